/*
 * Tests reading and writing JSON text as Value trees. Each round-trip case reads text, compares
 * the result strictly by kind and value, writes it back and reads that again. Both reading entry
 * points must agree, integers stay integers within 64 bits, and doubles are written so they read
 * back as doubles. The other tests cover negative zero, exact double round trips, escaping, values
 * with no JSON kind, rejected text and the nesting limit of 512.
 */
#include "json/JSONCoding.h"

#include "platform/core/Format.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <map>
#include <random>

using platform::Array;
using platform::Dictionary;
using platform::Value;

namespace {

// One round-trip row; written may differ from text in spacing, escapes, repeated keys and number
// form.
struct RoundTripCase {
    std::string text; // what is read
    Value value; // what it reads as (equality is strict about kinds)
    std::string written; // what writing that value gives
};

} // namespace

TEST(JSONCoding, reads_and_writes_values_back_to_equal_text) {
    const RoundTripCase rows[] = {
        {"true", Value(true), "true"},
        {"[false,0,1,0.0]", Array {false, 0, 1, 0.0}, "[false,0,1,0.0]"},
        {" null ", Value(), "null"},
        {"-12", -12, "-12"},
        {"9223372036854775807", std::numeric_limits<std::int64_t>::max(), "9223372036854775807"},
        {"-9223372036854775808", std::numeric_limits<std::int64_t>::min(), "-9223372036854775808"},
        // Beyond 64 bits integers become doubles.
        {"9223372036854775808", 9223372036854775808.0, "9223372036854775808.0"},
        {"18446744073709551616", 18446744073709551616.0, "18446744073709551616.0"},
        {"1.0", 1.0, "1.0"},
        {"1E2", 100.0, "100.0"},
        {"0.1", 0.1, "0.1"},
        {"-2.5e-3", -0.0025, "-0.0025"},
        {"1e20", 1e20, "1e+20"},
        {"1.7976931348623157e308", std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
        {"5e-324", 5e-324, "5e-324"},
        {"1e-400", 0.0, "0.0"},
        {R"("")", "", R"("")"},
        {R"("a\/b\\c\"d")", "a/b\\c\"d", R"("a/b\\c\"d")"},
        {R"("\u00e9\u20AC\ud83d\ude00")", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80",
            "\"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\""},
        {R"("\u0000x")", std::string("\0x", 2), R"("\u0000x")"},
        {"\"\xE2\x80\xA8\"", "\xE2\x80\xA8", "\"\xE2\x80\xA8\""},
        // Member order is kept; a repeated key keeps its first place and its last value.
        {R"({"b":1,"a":[true,null,{}],"b":2})", Dictionary {{"b", 2}, {"a", Array {true, Value(), Dictionary {}}}},
            R"({"b":2,"a":[true,null,{}]})"},
        {R"( { "z" : { "y" : [ [ ] , { "" : "" } ] } } )",
            Dictionary {{"z", Dictionary {{"y", Array {Array {}, Dictionary {{"", ""}}}}}}},
            R"({"z":{"y":[[],{"":""}]}})"},
    };
    // For these rows, reading the written text must give the same value again, so writing loses
    // nothing that reading produced.
    for (auto& row : rows) {
        SCOPED_TRACE(row.text);
        auto read = json::objectFromJSONString(row.text);
        ASSERT_TRUE(read);
        EXPECT_EQ(*read, row.value);
        EXPECT_EQ(json::mutableObjectFromJSONString(row.text), read);
        EXPECT_EQ(json::JSONString(*read), row.written);
        EXPECT_EQ(json::objectFromJSONString(row.written), read);
    }
}

TEST(JSONCoding, negative_zero_stays_a_negative_double) {
    // "-0" has no fraction yet reads as a double, because only a double can keep the sign of zero.
    for (auto text : {"-0", "-0.0", "-0e3"}) {
        auto read = json::objectFromJSONString(text);
        ASSERT_TRUE(read && read->isDouble()) << text;
        EXPECT_TRUE(std::signbit(*read->number())) << text;
        EXPECT_EQ(json::JSONString(*read), "-0.0");
    }
}

TEST(JSONCoding, every_double_reads_back_bit_for_bit) {
    // A fixed seed keeps the 20000 bit patterns the same on every run; infinities and NaNs are
    // skipped because the writer turns them into null.
    std::mt19937_64 random(20240601);
    for (int i = 0; i < 20000; ++i) {
        double number = std::bit_cast<double>(random());
        if (!std::isfinite(number))
            continue;
        auto text = json::JSONString(number);
        auto read = json::objectFromJSONString(text);
        ASSERT_TRUE(read && read->isDouble()) << text;
        // Comparing bits rather than values catches a lost sign on zero and a rounding error in
        // the last digit.
        ASSERT_EQ(std::bit_cast<std::uint64_t>(*read->number()), std::bit_cast<std::uint64_t>(number)) << text;
    }
}

TEST(JSONCoding, writer_escapes_every_control_character) {
    const std::map<char, std::string> shortForms
        = {{'\b', "\\b"}, {'\t', "\\t"}, {'\n', "\\n"}, {'\f', "\\f"}, {'\r', "\\r"}};
    for (int c = 0; c < 0x20; ++c) {
        std::string text = {'a', static_cast<char>(c), 'b'};
        auto escape = shortForms.contains(char(c)) ? shortForms.at(char(c)) : platform::format("\\u%04X", c);
        auto written = json::JSONString(Value(text));
        EXPECT_EQ(written, "\"a" + escape + "b\"") << c;
        EXPECT_EQ(json::objectFromJSONString(written), Value(text)) << c;
    }
    EXPECT_EQ(json::JSONString(Value("\x7F/")), "\"\x7F/\"");
}

TEST(JSONCoding, writer_turns_values_without_a_json_kind_into_json) {
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double infinity = std::numeric_limits<double>::infinity();
    // NaN and the infinities become null, bytes become base64 text ("abc" as "YWJj"), and a date
    // becomes milliseconds since 1970, so Date{1.5} writes 1500.0. Every result must read as JSON
    // again.
    const std::pair<Value, std::string> rows[] = {
        {Array {nan, infinity, -infinity}, "[null,null,null]"},
        {platform::Bytes {'a', 'b', 'c'}, R"("YWJj")"},
        {platform::Date {1.5}, "1500.0"},
        {platform::Date::fromMillisecondsSince1970(1700000000123.0), "1700000000123.0"},
        // Bytes that are not UTF-8 become U+FFFD, in texts and keys alike.
        {Dictionary {{"k\xFF", "a\xC3"}}, "{\"k\xEF\xBF\xBD\":\"a\xEF\xBF\xBD\"}"},
        {"\xED\xA0\x80z", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBDz\""},
    };
    for (auto& [value, written] : rows) {
        EXPECT_EQ(json::JSONString(value), written);
        EXPECT_TRUE(json::objectFromJSONString(written)) << written;
    }
}

// All of these fall outside strict JSON: truncation, trailing commas, single quotes, bare keys,
// NaN and Infinity, comments, trailing values, embedded NUL, leading zeros or plus signs, hex,
// numbers too large for a double (unlike "1e-400", which reads as 0.0), raw tabs in strings, bad
// escapes, and a byte order mark.
TEST(JSONCoding, text_that_is_not_json_reads_as_none) {
    const std::string rows[] = {
        "",
        "   \n",
        "[1,2",
        R"({"a":1)",
        R"("abc)",
        "[1,]",
        R"({"a":1,})",
        R"({'a':1})",
        "{a:1}",
        "'a'",
        "NaN",
        "[Infinity]",
        "-Infinity",
        "// note\n1",
        "/* note */ 1",
        "1 2",
        "{} x",
        "[] ]",
        std::string("1\0 2", 4),
        std::string("\"a\0\"", 4),
        "01",
        "1.",
        ".5",
        "-",
        "1e",
        "+1",
        "0x10",
        "1e400",
        "[-1e309]",
        "tru",
        "nul",
        R"("\x41")",
        R"("\u12")",
        "\"a\tb\"",
        // Lone or broken surrogates, escaped or raw; invalid or truncated UTF-8.
        R"("\ud800")",
        R"("\udc00")",
        R"("\ud800\u0041")",
        R"(["\ude00\ud83d"])",
        R"({"\udfff":1})",
        "\"\xED\xA0\x80\"",
        "\"\xC3\"",
        "\"\xC0\xAF\"",
        "\"\xF5\x80\x80\x80\"",
        "\xEF\xBB\xBF{}",
    };
    for (auto& text : rows)
        EXPECT_FALSE(json::objectFromJSONString(text)) << text;
}

// 512 levels read and write back unchanged, while 513 levels fail. So do a million levels, closed
// or not, and 100000 nested objects, and each must be refused without running out of stack.
TEST(JSONCoding, nesting_is_limited_without_exhausting_the_stack) {
    auto nested = [](std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); };
    auto deepest = json::objectFromJSONString(nested(512));
    ASSERT_TRUE(deepest);
    EXPECT_EQ(json::JSONString(*deepest), nested(512));
    EXPECT_FALSE(json::objectFromJSONString(nested(513)));
    EXPECT_FALSE(json::objectFromJSONString(nested(1'000'000)));
    EXPECT_FALSE(json::objectFromJSONString(std::string(1'000'000, '[')));
    std::string objects;
    for (int i = 0; i < 100'000; ++i)
        objects += R"({"a":)";
    EXPECT_FALSE(json::objectFromJSONString(objects + "1" + std::string(100'000, '}')));
}
