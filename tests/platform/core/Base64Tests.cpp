/*
 * Round-trips short inputs through the Base64 encoder and decoder and checks that long output has
 * no line breaks. It also checks that the decoder skips characters outside the alphabet and yields
 * nothing for input too short to form a byte.
 */
#include "platform/core/Base64.h"

#include <gtest/gtest.h>

TEST(Base64, encodes_rfc4648_vectors_on_one_line) {
    const std::pair<std::string, std::string> vectors[]
        = {{"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="},
            {"foobar", "Zm9vYmFy"}, {"abc", "YWJj"}, {"ab", "YWI="}, {"a", "YQ=="}, {"\xFB\xFF", "+/8="}};
    for (auto& [plain, encoded] : vectors) {
        EXPECT_EQ(platform::base64EncodedString(plain), encoded);
        auto decoded = platform::dataFromBase64String(encoded);
        EXPECT_EQ(std::string(decoded.begin(), decoded.end()), plain);
    }
    // 100 bytes encode to 136 characters, which is long enough that a wrapping encoder would have
    // broken the line.
    EXPECT_EQ(platform::base64EncodedString(std::string(100, 'x')).find('\n'), std::string::npos);
}

TEST(Base64, decoding_skips_characters_outside_the_alphabet) {
    auto decoded = platform::dataFromBase64String(" Zm9v\nYm*Fy== ");
    EXPECT_EQ(std::string(decoded.begin(), decoded.end()), "foobar");
    EXPECT_TRUE(platform::dataFromBase64String("Z").empty());
    EXPECT_TRUE(platform::dataFromBase64String("===").empty());
}
