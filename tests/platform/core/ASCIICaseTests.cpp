/*
 * Checks that the ASCII case helpers change and compare only the letters A to Z and a to z.
 * Digits, punctuation and the non-ASCII bytes in these rows pass through unchanged and must match
 * exactly.
 */
#include "platform/core/ASCIICase.h"

#include <gtest/gtest.h>

using namespace platform;

TEST(ASCIICase, changes_only_ascii_letters) {
    struct Row {
        std::string_view text, lower, upper;
    };
    // In the last two rows the only ASCII letter is the t, so only it may change in the uppercased
    // form.
    const Row rows[] = {
        {"", "", ""},
        {"HTTPS", "https", "HTTPS"},
        {"Content-Type: 1@[`{", "content-type: 1@[`{", "CONTENT-TYPE: 1@[`{"},
        // UTF-8 and Latin-1 bytes stay as they are, whatever the C locale would do.
        {"\xC3\x89t\xC3\xA9", "\xC3\x89t\xC3\xA9", "\xC3\x89T\xC3\xA9"},
        {"\xC9t\xE9", "\xC9t\xE9", "\xC9T\xE9"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(asciiLowercased(row.text), row.lower) << row.text;
        EXPECT_EQ(asciiUppercased(row.text), row.upper) << row.text;
    }
}

TEST(ASCIICase, comparisons_ignore_only_ascii_case) {
    struct Row {
        std::string_view left, right;
        bool equal, leftStartsWithRight;
    };
    // The prefix flag tests whether right starts left, so an empty right or an equal pair also
    // counts as a prefix.
    const Row rows[] = {
        {"JavaScript:alert(1)", "javascript:", false, true}, {"trellis", "TRELLIS", true, true}, {"", "", true, true},
        {"file", "files", false, false}, {"\xC3\xA9", "\xC3\x89", false, false},
        {"[", "{", false, false}, // differ by the same bit as a letter's case
    };
    for (const Row& row : rows) {
        EXPECT_EQ(equalIgnoringASCIICase(row.left, row.right), row.equal) << row.left << " / " << row.right;
        EXPECT_EQ(startsWithIgnoringASCIICase(row.left, row.right), row.leftStartsWithRight)
            << row.left << " / " << row.right;
    }
}
