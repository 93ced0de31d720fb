/*
 * Checks that version-like texts compare digit runs by numeric value rather than character by
 * character. Leading zeros are ignored, and runs too large for 64 bits are still ordered.
 */
#include "platform/core/NumericCompare.h"

#include <gtest/gtest.h>

TEST(NumericCompare, digit_runs_compare_by_value) {
    struct Case {
        const char* left;
        const char* right;
        std::strong_ordering expected;
    };
    // "4.10" beats "4.9" because 10 is greater than 9. "5.0" beats "5" because it has extra text
    // after an equal prefix.
    const Case cases[] = {
        {"5.1", "5.1", std::strong_ordering::equal},
        {"5.1", "5.0.1", std::strong_ordering::greater},
        {"4.10", "4.9", std::strong_ordering::greater},
        {"5.0", "5", std::strong_ordering::greater},
        {"05.1", "5.1", std::strong_ordering::equal},
        {"4.3.2", "5.0", std::strong_ordering::less},
        {"10.0", "9.3", std::strong_ordering::greater},
        {"", "0", std::strong_ordering::less},
        {"5.1b", "5.1a", std::strong_ordering::greater},
        {"99999999999999999999.1", "99999999999999999998.9", std::strong_ordering::greater},
    };
    for (const Case& testCase : cases)
        EXPECT_EQ(platform::compareNumerically(testCase.left, testCase.right), testCase.expected)
            << testCase.left << " vs " << testCase.right;
}
