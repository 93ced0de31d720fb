/*
 * Checks conversion between UTF-8 and UTF-16: bytes that do not form a valid sequence, and lone
 * surrogates, turn into U+FFFD, while valid text, including a character outside the BMP and an
 * embedded NUL, converts exactly.
 */
#include "platform/web/JSString.h"

#include <gtest/gtest.h>

TEST(JSString, malformed_utf8_becomes_replacement_characters) {
    // How many replacement characters each bad sequence yields is fixed by the expected string.
    const std::pair<std::string, std::u16string> cases[] = {
        {"plain ascii", u"plain ascii"},
        {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", u"caf\u00e9 \u20ac \U0001F600"},
        {"\xC3", u"\uFFFD"},
        {"a\xE2\x82z", u"a\uFFFDz"},
        {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
        {"\xC0\xAF", u"\uFFFD\uFFFD"},
        {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {std::string("nul\0inside", 10), std::u16string(u"nul\0inside", 10)},
    };
    for (const auto& [utf8, utf16] : cases)
        EXPECT_EQ(platform::utf16FromUTF8(utf8), utf16) << utf8;
}

TEST(JSString, lone_surrogates_become_replacement_characters_in_utf8) {
    EXPECT_EQ(platform::utf8FromUTF16(u"\U0001F600 \u00e9"), "\xF0\x9F\x98\x80 \xC3\xA9");
    // A high surrogate followed by 'b' and a low surrogate at the end are both unpaired, so each
    // becomes the three-byte UTF-8 form of U+FFFD.
    EXPECT_EQ(platform::utf8FromUTF16(std::u16string {u'a', char16_t(0xD800), u'b', char16_t(0xDC00)}),
        "a\xEF\xBF\xBD" "b\xEF\xBF\xBD");
}
