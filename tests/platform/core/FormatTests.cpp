#include "platform/core/Format.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

using platform::format;

namespace {

// One row: the expected text and the format call, made inside the test so
// that a call that crashes is reported under its row's test.
struct FormatCase {
    std::string expected;
    std::string formatText;
    std::function<std::string()> formatted;
};

template <typename... Arguments>
FormatCase row(std::string expected, std::string formatText, Arguments... arguments) {
    return {std::move(expected), formatText, [formatText, arguments...] { return format(formatText, arguments...); }};
}

void PrintTo(const FormatCase& row, std::ostream* out) {
    *out << '"' << row.formatText << "\" gives \"" << row.expected << '"';
}

} // namespace

class FormatTable : public testing::TestWithParam<FormatCase> {};

TEST_P(FormatTable, prints_as_the_platform_does) { EXPECT_EQ(GetParam().formatted(), GetParam().expected); }

INSTANTIATE_TEST_SUITE_P(Conversions, FormatTable,
    testing::Values(
        // Integers with flags, width and precision.
        row("42", "%d", 42), row("-7", "%i", -7), row("007", "%03d", 7), row("  7", "%3d", 7), row("7  |", "%-3d|", 7),
        row("+5", "%+d", 5), row(" 5", "% d", 5), row("00042", "%.5d", 42),
        // %d takes 32 bits; the l, ll and q modifiers take 64.
        row("-1", "%d", std::int64_t(0xFFFFFFFF)), row("4294967295", "%ld", std::int64_t(0xFFFFFFFF)),
        row("9223372036854775807", "%lld", std::numeric_limits<std::int64_t>::max()),
        row("18446744073709551615", "%qu", std::numeric_limits<std::uint64_t>::max()), row("4294967295", "%u", -1),
        row("18446744073709551615", "%lu", -1L),
        // Hexadecimal, as byte dumps and colours use it.
        row("0A", "%02X", 10), row("ff", "%x", 255), row("0xff", "%#x", 255), row("17", "%o", 15),
        // Floating point.
        row("3.142", "%.3f", 3.14159), row("2", "%.00f", 1.5), row("4.90", "%.02f", 4.9), row("30.000000", "%lf", 30.0),
        row("1.000000", "%f", 1), row("  1.50", "%6.2f", 1.5), row("1.5e+10", "%g", 1.5e10),
        // Characters and C texts.
        row("A", "%c", 'A'), row("A", "%c", 65), row("\xC3\xA9", "%C", 0xE9), row("abc", "%s", "abc"),
        row("ab", "%.2s", "abc"), row("  ab", "%4s", "ab"),
        // Objects.
        row("hello", "%@", std::string("hello")), row("12", "%@", platform::Value(12)),
        row("1", "%@", platform::Value(true)), row("0.5", "%@", platform::Value(0.5)), row("(null)", "%@", nullptr),
        row("(null)", "%@", std::optional<std::string>()), row("(null)", "%@", std::shared_ptr<platform::Value>()),
        row("x", "%@", std::make_shared<platform::Value>("x")), row("  ab", "%4@", "ab"),
        // Percent signs, missing arguments and unknown conversions.
        row("100%", "%d%%", 100), row("0 (null)", "%d %@"), row("%k", "%k"), row("tail %", "tail %"),
        row("[WARN] hello", "[%@] %@", "WARN", "hello"),
        row("?appid=key&appver=200&client=1", "?appid=%@&appver=%d&client=1", "key", 200)));

TEST(Format, star_width_and_precision_take_arguments) { EXPECT_EQ(format("%*d|%.*f", 4, 7, 2, 3.14159), "   7|3.14"); }
