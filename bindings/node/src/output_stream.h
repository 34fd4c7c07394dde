// output_stream.h - stdio streams over the addon's own sinks, for the library's listings: a
// descriptor whose failed write keeps its errno (so a full disk rejects with ENOSPC, not a
// bare "write failed"), or a string in memory.
#pragma once
#include <cstdio>
#include <string>

struct Sink {
    int fd = -1;                     // written with write(), never closed here
    std::string* memory = nullptr;   // or appended to
    int error = 0;                   // the errno of the first failed write, 0 while none failed
};

// A stream that writes to `sink`, or null with errno set. The sink must outlive the stream; fclose it before reading sink.error.
std::FILE* open_sink_stream(Sink& sink);
