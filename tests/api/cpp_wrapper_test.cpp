// SPDX-License-Identifier: MIT
// The C++ face of the interface: the lexer closes itself, moves, and hands out the same
// tokens and records as the C calls.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/api_support.h"
#include "quarvel/quarvel.hpp"

namespace {

TEST(CppLexer, TokensAsStringViewsAndRecordsAsStrings) {
    const std::string page = "<html>\n<body>Hello, world!</body>\n</html>\n";
    quarvel::Lexer lexer = quarvel::Lexer::over_memory(page);
    ASSERT_TRUE(lexer);
    std::vector<std::string> bytes;
    std::string records;
    while (auto token = lexer.next()) {
        bytes.emplace_back(quarvel::bytes_of(*token));
        records += quarvel::record_of(*token, QUARVEL_TERSE);
    }
    EXPECT_EQ(lexer.status(), QUARVEL_END);
    EXPECT_EQ(bytes, (std::vector<std::string>{"<html>", "\n", "<body>", "Hello, world!", "</body>", "\n",
                                               "</html>", "\n"}));
    EXPECT_EQ(records, "1000:<html>\n2001:\n1000:<body>\n2000:Hello, world!\n1000:</body>\n2001:\n"
                       "1000:</html>\n2001:\n");
    EXPECT_EQ(records, listing_of(page, QUARVEL_TERSE));
}

TEST(CppLexer, AFailedOpenIsFalseWithItsReason) {
    quarvel::Lexer lexer = quarvel::Lexer::over_fd(-1);
    EXPECT_FALSE(lexer);
    EXPECT_EQ(lexer.status(), QUARVEL_ERROR_BAD_DESCRIPTOR);
    EXPECT_FALSE(lexer.next());
    EXPECT_EQ(lexer.status(), QUARVEL_ERROR_NULL_ARGUMENT);
}

TEST(CppLexer, MovesLeaveOneOwner) {
    quarvel::Lexer first = quarvel::Lexer::over_memory("<a>b");
    quarvel::Lexer second = std::move(first);
    EXPECT_FALSE(first);  // a moved-from lexer is empty
    ASSERT_TRUE(second);
    quarvel::Lexer third = quarvel::Lexer::over_memory("<c>");
    third = std::move(second);  // the lexer over "<c>" is closed here
    auto token = third.next();
    ASSERT_TRUE(token);
    EXPECT_EQ(quarvel::bytes_of(*token), "<a>");
    int status = 0;
    EXPECT_EQ(quarvel::record_of(*token, 8u, &status), "");
    EXPECT_EQ(status, QUARVEL_ERROR_BAD_ARGUMENT);
}

}  // namespace
