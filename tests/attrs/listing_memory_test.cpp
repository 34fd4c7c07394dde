// SPDX-License-Identifier: MIT
// quarvel-attrs' listing of one input when the lexer cannot have the memory that its
// batches of attributes take (their records, on the first batch): the listing fails with
// ENOMEM, and the program then says so and exits 2, where it once went on as if the input
// had ended.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <new>

#include "api/lexer_handle.h"
#include "attrs/attrs_listing.h"
#include "support/scratch_stream.h"

namespace {

bool refuse_records = false;

ListingResult list_bytes(const char* bytes, int rules, int& error) {
    std::FILE* in = temporary_stream();
    EXPECT_NE(in, nullptr);
    std::fputs(bytes, in);
    std::rewind(in);
    AttrsOptions options;
    options.rules = rules;
    FieldWriter out;
    const ListingResult result = list_attributes(in, "in.html", nullptr, options, out);
    error = errno;
    std::fclose(in);
    return result;
}

}  // namespace

// Clang links ThreadSanitizer's runtime in whole, with an operator new[] of its own: a second
// one here would not link, so there the allocations cannot be stood in for.
#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define RUNTIME_OWNS_NEW 1
#endif
#endif

#ifndef RUNTIME_OWNS_NEW
// The program's arrays allocated without throwing, as the library allocates them, with the
// records of attributes refused while a test asks.
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    constexpr std::size_t records_bytes = sizeof(TagAttributes) * quarvel_lexer::records_most;
    if (refuse_records && size == records_bytes) return nullptr;
    try {
        return ::operator new[](size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
#endif

TEST(AttrsListingMemory, RecordsRefusedFailTheInputUnderEachRules) {
#ifdef RUNTIME_OWNS_NEW
    GTEST_SKIP() << "the sanitizer's runtime allocates the arrays";
#endif
    // A tag of no attributes: a listing that ends well writes nothing.
    for (const int rules : {QUARVEL_RULES_HTML, QUARVEL_RULES_XML, QUARVEL_RULES_LISTING}) {
        int error = 0;
        EXPECT_EQ(list_bytes("<p>\n", rules, error), ListingResult::listed) << rules;
        refuse_records = true;
        errno = 0;
        EXPECT_EQ(list_bytes("<p>\n", rules, error), ListingResult::read_failed) << rules;
        refuse_records = false;
        EXPECT_EQ(error, ENOMEM) << rules;
    }
}
