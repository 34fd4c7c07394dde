// SPDX-License-Identifier: MIT
// The byte source: window refills, the end of input, and push-back.
#include <gtest/gtest.h>

#include <string>

#include "support/token_capture.h"
#include "program/xml_fgets.h"
#include "tokenizer/xml_file.h"

namespace {

TEST(XmlFile, DeliversEveryByteAcrossWindowsThenMinusOne) {
    std::string input;
    // The 300 bytes run through 0 and 255, so a zero byte must not end the input and 255 must come
    // back as 255, distinct from the -1 of the end.
    for (int i = 0; i < 300; ++i) input += static_cast<char>(i % 256);
    XML_FILE* file = XML_attach(stream_of(input));
    // Position and limit are equal, so nothing is buffered until the first XML_getc refills.
    EXPECT_EQ(file->pos, 20);
    EXPECT_EQ(file->limit, 20);
    for (int i = 0; i < 300; ++i) ASSERT_EQ(XML_getc(file), i % 256) << "byte " << i;
    // Earlier refills took 256 bytes; the last brought 44, leaving the limit at 64.
    EXPECT_EQ(file->limit, 20 + 300 - 256) << "the last refill came short";
    EXPECT_EQ(XML_getc(file), -1);
    EXPECT_EQ(XML_getc(file), -1) << "the end repeats";
    for (int i = file->limit; i < 152; ++i) EXPECT_EQ(file->area[i], 0) << "past the bytes read";
    XML_release(file);
}

TEST(XmlFile, PushedBackBytesComeAgainLastInFirstOut) {
    XML_FILE* file = XML_attach(stream_of("xyz"));
    // Pushes 'a' to 'u'; 'u' finds no room, so reading gives 't' down to 'a' before the stream's
    // own 'x'.
    for (int i = 0; i < 21; ++i) XML_ungetc('a' + i, file);  // 20 fit in front of the window
    for (int i = 19; i >= 0; --i) ASSERT_EQ(XML_getc(file), 'a' + i);
    EXPECT_EQ(XML_getc(file), 'x') << "the twenty-first was dropped";
    XML_ungetc(-1, file);
    EXPECT_EQ(XML_getc(file), 'y') << "-1 is not pushed back";
    XML_ungetc(0x1FF, file);
    EXPECT_EQ(XML_getc(file), 0xFF) << "only the low 8 bits are kept";
    XML_release(file);
}

TEST(XmlFile, PushBackAfterTheEndIsDeliveredThenTheEndAgain) {
    XML_FILE* file = XML_attach(stream_of(""));
    EXPECT_EQ(XML_getc(file), -1);
    XML_ungetc('<', file);
    EXPECT_EQ(XML_getc(file), '<');
    EXPECT_EQ(XML_getc(file), -1);
    XML_release(file);
}

void* no_memory(std::size_t) { return nullptr; }

TEST(XmlFile, AttachWithoutMemoryClosesTheStreamAndGivesNull) {
    // The allocator is a global shared by the tests, so malloc is put back before anything is
    // checked.
    xml_file_allocate = no_memory;
    XML_FILE* file = XML_attach(stream_of("abc"));
    xml_file_allocate = std::malloc;
    EXPECT_EQ(file, nullptr);
    XML_release(nullptr);  // harmless
}

}  // namespace
