// file_access.h - opening the input and creating the output, with the checks that keep a
// listing from reading nothing while looking successful or from deleting what it should not.
#pragma once
#include <cstdio>

// Opens the named input for reading in text mode. Returns null when it cannot be opened or
// names a directory (which would open on some systems and then fail every read); a stream
// opened on a directory is closed again before null is returned.
std::FILE* open_input(const char* name);

// Creates the named output for writing in text mode, replacing an old file of that name.
// The name is deleted first only when it is a regular file or a symbolic link that does not
// lead into /proc (so "/dev/stdout" survives); a FIFO, a device or /dev/null is opened as it
// is. `input` is the open input: when the old file could not be deleted and is the input
// itself, creating it would empty the input, so null is returned instead.
std::FILE* create_output(const char* name, std::FILE* input);

// Whether two open streams are one and the same regular file. Standard output appended to
// the input (`quarvel a.html >>a.html`) is such a pair: every record written would be read
// again and the listing would never end, so the listing refuses it. False on platforms
// without file identities.
bool same_regular_file(std::FILE* a, std::FILE* b);
