/*
 * Tests the percent-escape helpers with tables of input and expected output. Adding escapes each
 * byte outside a set of URL characters as %XX in upper-case hex, working on the UTF-8 bytes.
 * Replacing reverses that and returns nullopt for malformed escapes or for a result that is not
 * valid UTF-8. The query-value variant keeps only the unreserved characters, and a round-trip test
 * ties adding and replacing together.
 */
#include "platform/foundation/PercentEscapes.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace std::string_literals;
using platform::stringByAddingPercentEscapesUsingEncoding;
using platform::stringByReplacingPercentEscapesUsingEncoding;

TEST(PercentEscapes, adding_keeps_the_legal_url_characters_and_escapes_every_other_byte_in_upper_case) {
    struct Case {
        std::string text;
        std::string escaped;
    };
    // Percent itself is escaped to %25, so text that already looks escaped comes back unchanged
    // after a round trip. A multibyte character becomes one escape per byte.
    const Case cases[] = {
        {"", ""},
        {"plain-Text_0.9~", "plain-Text_0.9~"},
        {"!$&'()*+,-./:;=?@_~", "!$&'()*+,-./:;=?@_~"},
        {"a b", "a%20b"},
        {"\"#%<>[\\]^`{|}", "%22%23%25%3C%3E%5B%5C%5D%5E%60%7B%7C%7D"},
        {"\t\r\n\x7f", "%09%0D%0A%7F"},
        {"\0"s, "%00"},
        {"é€😀", "%C3%A9%E2%82%AC%F0%9F%98%80"},
        {"%41", "%2541"},
    };
    for (const auto& [text, escaped] : cases) {
        EXPECT_EQ(stringByAddingPercentEscapesUsingEncoding(text), escaped) << text;
    }
}

TEST(PercentEscapes, replacing_decodes_either_case_and_refuses_malformed_escapes_or_text_that_is_not_utf8) {
    struct Case {
        std::string text;
        std::optional<std::string> replaced;
    };
    // Hex digits are accepted in either case, a plus sign is not turned into a space, and
    // unescaped non-ASCII text passes through if it is valid UTF-8.
    const Case cases[] = {
        {"a%20b", "a b"},
        {"%c3%A9", "é"},
        {"%2541", "%41"},
        {"a+b", "a+b"},
        {"raw é stays", "raw é stays"},
        {"%00", "\0"s},
        {"", ""},
        {"%", std::nullopt},
        {"abc%4", std::nullopt},
        {"%zz", std::nullopt},
        {"%4G", std::nullopt},
        {"% 41", std::nullopt},
        {"%C3", std::nullopt}, // truncated sequence
        {"%FF", std::nullopt}, // never in UTF-8
        {"%C0%AF", std::nullopt}, // overlong "/"
        {"%ED%A0%80", std::nullopt}, // surrogate
        {"%F4%90%80%80", std::nullopt}, // above U+10FFFF
        {"\xff", std::nullopt},
    };
    // The decoded bytes are checked as UTF-8 too. An escape that yields a truncated, overlong,
    // surrogate or out-of-range sequence is refused just like a raw invalid byte.
    for (const auto& [text, replaced] : cases) {
        EXPECT_EQ(stringByReplacingPercentEscapesUsingEncoding(text), replaced) << text;
    }
}

TEST(PercentEscapes, adding_then_replacing_gives_the_text_back) {
    // All 128 ASCII bytes, NUL and control characters included, in one string.
    std::string everyASCII;
    for (int byte = 0; byte < 0x80; ++byte) {
        everyASCII += static_cast<char>(byte);
    }
    const std::string texts[] = {
        "",
        "%41",
        "100% sure",
        "%%%",
        "%2541%",
        "a+b=c&d",
        "\"<script>alert('x')</script>\"",
        "C:\\dir\\file name.txt",
        "#frag?q",
        "line\r\nbreak",
        "é€😀",
        "nul\0inside"s,
        everyASCII,
    };
    // Adding must escape every byte that replacing treats specially, or these texts would not
    // survive; for example, %41 has to become %2541 so that it is not decoded into another
    // character.
    for (const auto& text : texts) {
        EXPECT_EQ(stringByReplacingPercentEscapesUsingEncoding(stringByAddingPercentEscapesUsingEncoding(text)), text)
            << text;
    }
}

TEST(PercentEscapes, a_query_value_keeps_only_the_unreserved_characters) {
    struct Case {
        std::string text;
        std::string escaped;
    };
    // Unlike adding, this also escapes the delimiters & = # + % ? /, so a value cannot split a
    // query into extra parameters.
    const Case cases[] = {
        {"", ""},
        {"plain-Text_0.9~", "plain-Text_0.9~"},
        {"a&b=c#d+e%f?g/h", "a%26b%3Dc%23d%2Be%25f%3Fg%2Fh"},
        {"a b", "a%20b"},
        {"x\0y\0"s, "x%00y%00"},
        {"é", "%C3%A9"},
    };
    for (const auto& [text, escaped] : cases)
        EXPECT_EQ(platform::stringByAddingPercentEscapesForQueryValue(text), escaped) << text;
}
