// join_files.h - opening the listing and creating the document, with the checks that keep a
// join from deleting what it should not or from emptying its own input.
#pragma once
#include <cstdio>

// Opens the named listing for reading bytes as they are. Returns null when it cannot be
// opened or names a folder (which opens on some systems and then fails every read).
std::FILE* open_listing(const char* name);

// Creates the named output for writing bytes as they are, replacing an old file of that
// name. The name is deleted first only when it is a regular file or a symbolic link that
// does not lead into /proc (so "/dev/stdout" survives); a FIFO, a device or /dev/null is
// opened as it is. When the old file could not be deleted and is the open `input` itself,
// opening it would empty the input, so null is returned instead.
std::FILE* create_document(const char* name, std::FILE* input);

// Puts the standard streams into byte mode where the platform has another one.
void standard_streams_as_bytes();
