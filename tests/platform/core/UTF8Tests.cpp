/*
 * Checks that the UTF-8 validator gives the same verdict for each sample sequence wherever it sits
 * among ASCII bytes. It also checks that empty and all-ASCII text are accepted.
 */
#include "platform/core/UTF8.h"

#include <gtest/gtest.h>

#include <string>

using platform::isValidUTF8;

TEST(UTF8, validity_does_not_depend_on_where_a_sequence_falls) {
    struct Row {
        const char* name;
        std::string sequence;
        bool valid;
    };
    const Row rows[] = {
        {"two bytes", "\xC3\xA9", true},
        {"four bytes, highest", "\xF4\x8F\xBF\xBF", true},
        {"stray continuation", "\x80", false},
        {"never a lead byte", "\xFF", false},
        {"overlong", "\xC0\xAF", false},
        {"surrogate", "\xED\xA0\x80", false},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", false},
        {"cut short", "\xE2\x82", false},
    };
    // Every offset within and across the eight-byte words that ASCII is skipped in.
    for (const Row& row : rows) {
        for (std::size_t before = 0; before <= 17; ++before) {
            std::string text = std::string(before, 'a') + row.sequence;
            EXPECT_EQ(isValidUTF8(text), row.valid) << row.name << " after " << before;
            // Nine trailing ASCII bytes make sure a bad or cut-short sequence is also judged when
            // a full word of text follows it, not only at the end.
            text += std::string(9, 'z');
            EXPECT_EQ(isValidUTF8(text), row.valid) << row.name << " after " << before << ", then ASCII";
        }
    }
    EXPECT_TRUE(isValidUTF8(""));
    // A thousand ASCII bytes run through many eight-byte words with no multibyte sequence at all.
    EXPECT_TRUE(isValidUTF8(std::string(1000, 'x')));
}
