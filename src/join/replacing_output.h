// SPDX-License-Identifier: MIT
// replacing_output.h - a document that takes the place of an old file only once it is whole.
// The join writes under a temporary name in the old file's folder and renames it over the
// old name at the end. A join that fails, or finds nothing to join (a document named as the
// listing, say), removes the temporary instead, and the old file stays as it was.
#pragma once
#include <cstdio>
#include <string>

struct ReplacingOutput {
    std::FILE* stream = nullptr;  // the temporary, open for writing bytes; null before create
    std::string temporary;        // its name
};

// Creates the temporary beside the old file `name` (a regular file or a symbolic link, see
// is_replaceable_file) with the old file's mode, and its owner where that is permitted; a
// link gives the mode of the file it leads to. Returns false, having created nothing, when
// the folder takes no new file. Until put_in_place or discard, a signal that ends the
// program (hangup, interrupt, termination, file size limit) removes the temporary first.
bool create_replacing_output(const char* name, ReplacingOutput& output);

// After the stream was closed: renames the temporary over `name`, which replaces a link
// itself and leaves other hard links to the old file with the old bytes. Returns false when
// the rename failed; the temporary is removed then.
bool put_in_place(ReplacingOutput& output, const char* name);

// After the stream was closed: removes the temporary; the old file is not touched.
void discard(ReplacingOutput& output);
