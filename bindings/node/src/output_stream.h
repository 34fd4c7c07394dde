// output_stream.h - stdio streams over strings in memory, for the library's listings and their
// reports: a failed write (no memory) keeps its errno. Files and descriptors the library
// writes itself.
#pragma once
#include <cstdio>
#include <string>

struct Sink {
    std::string* memory = nullptr;   // appended to
    int error = 0;                   // the errno of the first failed write, 0 while none failed
};

// A stream that writes to `sink`, or null with errno set. The sink must outlive the stream; fclose it before reading sink.error.
std::FILE* open_sink_stream(Sink& sink);
