#include "tokenizer/xml_file.h"

#include <cstdlib>
#include <cstring>

#include "common/my_fclose.h"
#include "tokenizer/token_state.h"

void* (*xml_file_allocate)(std::size_t bytes) = std::malloc;
unsigned xml_window_serial = 0;

namespace {
// One block read. The stream belongs to this source alone, so its lock buys nothing.
std::size_t read_block(unsigned char* into, std::FILE* stream) {
#if defined(__GLIBC__)
    return fread_unlocked(into, 1, xml_window_bytes, stream);
#else
    return std::fread(into, 1, xml_window_bytes, stream);
#endif
}
}  // namespace

XML_FILE* XML_attach(std::FILE* stream) {
    xml_clear_token_flags();
    xml_line = 1;
    xml_next_line = 1;
    auto* file = static_cast<XML_FILE*>(xml_file_allocate(sizeof(XML_FILE) + xml_read_slack));
    if (file == nullptr) {
        my_fclose(stream);
        return nullptr;
    }
    std::memset(static_cast<void*>(file), 0, sizeof(XML_FILE) + xml_read_slack);
    file->stream = stream;
    file->pos = xml_pushback_room;
    file->limit = xml_pushback_room;
    ++xml_window_serial;
    return file;
}

void XML_release(XML_FILE* file) {
    xml_clear_token_flags();
    if (file == nullptr) return;
    if (file->stream != nullptr) my_fclose(file->stream);
    std::memset(file, 0, sizeof *file);
    std::free(file);
}

void XML_fill(XML_FILE* file) {
    ++xml_window_serial;
    file->pos = xml_pushback_room;
    file->limit = xml_pushback_room;
    const std::size_t got = read_block(file->area + xml_pushback_room, file->stream);
    file->limit += static_cast<int>(got);
    if (got < static_cast<std::size_t>(xml_window_bytes)) {
        std::memset(file->area + file->limit, 0,
                    static_cast<std::size_t>(xml_pushback_room + xml_window_bytes - file->limit));
    }
}

