// SPDX-License-Identifier: MIT
// Uses of quarvel::Lexer::over_memory. Built with QUARVEL_BAD_USE=N, the Nth bad use is in
// and the build must fail on the deleted overload; built without, only the uses that keep
// their bytes alive are in, and it must compile.
#include <memory_resource>
#include <string>
#include <string_view>

#include "quarvel/quarvel.hpp"

namespace {

std::string load() { return "<p>a page read from somewhere</p>"; }

}  // namespace

int uses() {
    int opened = 0;
#if !defined(QUARVEL_BAD_USE)
    const std::string page = load();
    std::string_view view = page;
    char buffer[] = "<b>";
    opened += bool(quarvel::Lexer::over_memory(page));       // an lvalue: the caller's bytes
    opened += bool(quarvel::Lexer::over_memory(view));       // a view of bytes that last
    opened += bool(quarvel::Lexer::over_memory("<a>"));      // a literal lives for ever
    opened += bool(quarvel::Lexer::over_memory(buffer));     // an array of the caller's
    opened += bool(quarvel::Lexer::over_memory(std::string_view("<i>")));
#elif QUARVEL_BAD_USE == 1
    opened += bool(quarvel::Lexer::over_memory(load()));     // the string a function returns
#elif QUARVEL_BAD_USE == 2
    std::string page = load();
    opened += bool(quarvel::Lexer::over_memory(std::move(page)));
#elif QUARVEL_BAD_USE == 3
    opened += bool(quarvel::Lexer::over_memory(std::string("<p>")));
#elif QUARVEL_BAD_USE == 4
    std::pmr::string page("<p>");  // another allocator: still a string that owns its bytes
    opened += bool(quarvel::Lexer::over_memory(std::pmr::string(page)));
#elif QUARVEL_BAD_USE == 5
    const std::string page = load();
    opened += bool(quarvel::Lexer::over_memory(static_cast<const std::string&&>(page)));
#endif
    return opened;
}
