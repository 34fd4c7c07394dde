// SPDX-License-Identifier: MIT
// quarvel.hpp - a C++17 face on the C interface of quarvel.h: a lexer that closes itself, the
// bytes of a token as a std::string_view, records as std::string. Header-only: it adds no
// symbol to the library and throws nothing of its own (a std::string may still run out of
// memory). Everything quarvel.h says about ownership and errors holds here.
#pragma once
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "quarvel/quarvel.h"

namespace quarvel {

// The bytes of a token; valid as long as the token's are (until the lexer's next call).
inline std::string_view bytes_of(const quarvel_token& token) { return {token.bytes, token.length}; }

// The record of `token` in `layout`, as quarvel_record writes it; empty when that fails, with
// the error code at *status (QUARVEL_OK otherwise) and the notes at *notes when not null.
inline std::string record_of(const quarvel_token& token, unsigned layout, int* status = nullptr,
                             unsigned* notes = nullptr) {
    char buffer[QUARVEL_RECORD_MAX];
    const int length = quarvel_record(&token, layout, buffer, sizeof buffer, notes);
    if (status != nullptr) *status = length < 0 ? length : QUARVEL_OK;
    return length < 0 ? std::string() : std::string(buffer, static_cast<std::size_t>(length));
}

// One lexer, closed when it goes out of scope. Made by one of the over_* functions; false
// when that failed, with the reason in status().
class Lexer {
public:
    static Lexer over_stream(std::FILE* stream) { return Lexer(quarvel_open_stream, stream); }
    static Lexer over_fd(int fd) { return Lexer(quarvel_open_fd, fd); }
    static Lexer over_function(quarvel_read_function read, void* context) {
        return Lexer(quarvel_open_function, read, context);
    }
    // The bytes stay the caller's and must outlive the lexer.
    static Lexer over_memory(std::string_view bytes) {
        return Lexer(quarvel_open_memory, static_cast<const void*>(bytes.data()), bytes.size());
    }
    // A temporary that holds its bytes (a std::string returned by a function, std::move of
    // one) would be gone before the first token is read: such a call does not compile. Keep
    // the string in a variable that outlives the lexer, or pass a std::string_view of bytes
    // that last. String literals and lvalues take the overload above.
    template <class Owner, std::enable_if_t<!std::is_lvalue_reference_v<Owner> &&
                                                std::is_class_v<std::remove_cv_t<Owner>> &&
                                                !std::is_same_v<std::remove_cv_t<Owner>, std::string_view>,
                                            int> = 0>
    static Lexer over_memory(Owner&& temporary) = delete;

    Lexer(Lexer&& other) noexcept
        : lexer_(std::exchange(other.lexer_, nullptr)), status_(other.status_) {}
    Lexer& operator=(Lexer&& other) noexcept {
        if (this != &other) {
            quarvel_close(lexer_);
            lexer_ = std::exchange(other.lexer_, nullptr);
            status_ = other.status_;
        }
        return *this;
    }
    Lexer(const Lexer&) = delete;
    Lexer& operator=(const Lexer&) = delete;
    ~Lexer() { quarvel_close(lexer_); }

    explicit operator bool() const { return lexer_ != nullptr; }
    // The result of the open, then of the last next(): QUARVEL_OK, QUARVEL_TOKEN, QUARVEL_END
    // or an error code.
    int status() const { return status_; }
    quarvel_lexer* get() const { return lexer_; }

    // The next token; none at the end of the input or on an error, which status() tells apart.
    std::optional<quarvel_token> next() {
        quarvel_token token;
        status_ = quarvel_next(lexer_, &token);
        if (status_ != QUARVEL_TOKEN) return std::nullopt;
        return token;
    }
    int mend() { return quarvel_mend(lexer_); }
    int list(std::FILE* out, unsigned layout, const char* input_name = "-", std::FILE* messages = nullptr) {
        return quarvel_list(lexer_, out, layout, input_name, messages);
    }
    int list_fd(int fd, unsigned layout, const char* input_name = "-", std::FILE* messages = nullptr) {
        return quarvel_list_fd(lexer_, fd, layout, input_name, messages);
    }

private:
    template <class Open, class... Args>
    explicit Lexer(Open open, Args... args) : status_(open(&lexer_, args...)) {}

    quarvel_lexer* lexer_ = nullptr;
    int status_ = QUARVEL_OK;
};

}  // namespace quarvel
