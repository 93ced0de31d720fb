#include "platform/core/Format.h"

#include <gtest/gtest.h>
#include <limits>

using platform::format;

struct FormatCase {
    std::string expected;
    std::string actual;
};

void PrintTo(const FormatCase& row, std::ostream* out) { *out << row.expected; }

class FormatTable : public testing::TestWithParam<FormatCase> {};

TEST_P(FormatTable, prints_as_the_platform_does) { EXPECT_EQ(GetParam().actual, GetParam().expected); }

INSTANTIATE_TEST_SUITE_P(Conversions, FormatTable,
    testing::Values(
        // Integers with flags, width and precision.
        FormatCase {"42", format("%d", 42)}, FormatCase {"-7", format("%i", -7)}, FormatCase {"007", format("%03d", 7)},
        FormatCase {"  7", format("%3d", 7)}, FormatCase {"7  |", format("%-3d|", 7)},
        FormatCase {"+5", format("%+d", 5)}, FormatCase {" 5", format("% d", 5)},
        FormatCase {"00042", format("%.5d", 42)},
        // %d takes 32 bits; the l, ll and q modifiers take 64.
        FormatCase {"-1", format("%d", std::int64_t(0xFFFFFFFF))},
        FormatCase {"4294967295", format("%ld", std::int64_t(0xFFFFFFFF))},
        FormatCase {"9223372036854775807", format("%lld", std::numeric_limits<std::int64_t>::max())},
        FormatCase {"18446744073709551615", format("%qu", std::numeric_limits<std::uint64_t>::max())},
        FormatCase {"4294967295", format("%u", -1)}, FormatCase {"18446744073709551615", format("%lu", -1L)},
        // Hexadecimal, as byte dumps and colours use it.
        FormatCase {"0A", format("%02X", 10)}, FormatCase {"ff", format("%x", 255)},
        FormatCase {"0xff", format("%#x", 255)}, FormatCase {"17", format("%o", 15)},
        // Floating point.
        FormatCase {"3.142", format("%.3f", 3.14159)}, FormatCase {"2", format("%.00f", 1.5)},
        FormatCase {"4.90", format("%.02f", 4.9)}, FormatCase {"30.000000", format("%lf", 30.0)},
        FormatCase {"1.000000", format("%f", 1)}, FormatCase {"  1.50", format("%6.2f", 1.5)},
        FormatCase {"1.5e+10", format("%g", 1.5e10)},
        // Characters and C texts.
        FormatCase {"A", format("%c", 'A')}, FormatCase {"A", format("%c", 65)},
        FormatCase {"\xC3\xA9", format("%C", 0xE9)}, FormatCase {"abc", format("%s", "abc")},
        FormatCase {"ab", format("%.2s", "abc")}, FormatCase {"  ab", format("%4s", "ab")},
        // Objects.
        FormatCase {"hello", format("%@", std::string("hello"))}, FormatCase {"12", format("%@", platform::Value(12))},
        FormatCase {"1", format("%@", platform::Value(true))}, FormatCase {"0.5", format("%@", platform::Value(0.5))},
        FormatCase {"(null)", format("%@", nullptr)}, FormatCase {"(null)", format("%@", std::optional<std::string>())},
        FormatCase {"(null)", format("%@", std::shared_ptr<platform::Value>())},
        FormatCase {"x", format("%@", std::make_shared<platform::Value>("x"))},
        FormatCase {"  ab", format("%4@", "ab")},
        // Percent signs, missing arguments and unknown conversions.
        FormatCase {"100%", format("%d%%", 100)}, FormatCase {"0 (null)", format("%d %@")},
        FormatCase {"%k", format("%k")}, FormatCase {"tail %", format("tail %")},
        FormatCase {"[WARN] hello", format("[%@] %@", "WARN", "hello")},
        FormatCase {"?appid=key&appver=200&client=1", format("?appid=%@&appver=%d&client=1", "key", 200)}));

TEST(Format, star_width_and_precision_take_arguments) { EXPECT_EQ(format("%*d|%.*f", 4, 7, 2, 3.14159), "   7|3.14"); }
