// SPDX-License-Identifier: MIT
#include "tokenizer/xml_file.h"

#include <cstring>

// Moves input bytes through a fixed window: starting leaves it empty, a fill replaces it with the
// next block, and giving back rewinds the input over the bytes not yet handed out.
void xml_file_start(XML_FILE* file) {
    std::memset(file->area, 0, sizeof file->area);
    std::memset(file->slack, 0, sizeof file->slack);
    file->pos = xml_pushback_room;
    file->limit = xml_pushback_room;
    file->window_base = static_cast<std::int64_t>(file->input.base + file->input.next);
    ++file->serial;
}

bool XML_read_failed(const XML_FILE* file) { return file != nullptr && file->input.failed; }

void XML_fill(XML_FILE* file) {
    ++file->serial;
    file->pos = xml_pushback_room;
    file->limit = xml_pushback_room;
    const std::size_t got = byte_input_take(file->input, file->area + xml_pushback_room,
                                            static_cast<std::size_t>(xml_window_bytes));
    file->limit += static_cast<int>(got);
    // The input stands past the block by now, so the window's offset lies `got` bytes back: 300
    // after taking 44 gives 256.
    file->window_base = static_cast<std::int64_t>(file->input.base + file->input.next - got);
    file->fill_serial = file->serial;
    if (got < static_cast<std::size_t>(xml_window_bytes)) {
        std::memset(file->area + file->limit, 0,
                    static_cast<std::size_t>(xml_pushback_room + xml_window_bytes - file->limit));
    }
}

bool xml_file_give_back(XML_FILE* file) {
    if (file->pos >= file->limit) return true;
    if (file->pos < xml_pushback_room || file->serial != file->fill_serial) return false;
    const auto left = static_cast<std::size_t>(file->limit - file->pos);
    if (left > file->input.next) return false;
    file->input.next -= left;
    // Keeps xml_file_offset unchanged: with 128 bytes taken from offset 0 and 100 left,
    // window_base becomes -100 and pos 148, which is still offset 28.
    file->window_base -= static_cast<std::int64_t>(left);
    file->pos = file->limit;
    return true;
}
