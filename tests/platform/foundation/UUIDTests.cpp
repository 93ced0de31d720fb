/*
 * Checks that generated identifiers are upper-case 8-4-4-4-12 hex with the version-4 and variant
 * digits, and that two calls differ.
 */
#include "platform/foundation/UUID.h"

#include <gtest/gtest.h>
#include <regex>

TEST(UUID, is_upper_case_version_4_text_and_never_repeats) {
    auto first = platform::UUID::generateString();
    auto second = platform::UUID::generateString();
    EXPECT_TRUE(std::regex_match(first, std::regex("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}")))
        << first;
    EXPECT_NE(first, second);
}
