/*
 * Tests the deserializer's one entry point. On success it returns the parsed Value, of any kind at
 * the top level, and leaves the error untouched. On failure it returns a false result and fills
 * the error with CJSONDeserializer's domain, a code, and a description ending in the byte offset
 * of the fault. A null error pointer is accepted in both cases.
 */
#include "json/CJSONDeserializer.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Views the text's bytes without copying them, so the view is valid only while text is.
std::span<const std::uint8_t> bytesOf(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

} // namespace

TEST(CJSONDeserializer, reads_any_top_level_value) {
    auto deserializer = CJSONDeserializer::deserializer();
    platform::Error error("untouched", 0);
    EXPECT_EQ(deserializer->deserialize_error(bytesOf(R"({"ration":[1,"2"]})"), &error),
        platform::Value(platform::Dictionary {{"ration", platform::Array {1, "2"}}}));
    EXPECT_EQ(deserializer->deserialize_error(bytesOf("[]"), &error), platform::Value(platform::Array {}));
    EXPECT_EQ(deserializer->deserialize_error(bytesOf("\"x\""), nullptr), platform::Value("x"));
    EXPECT_EQ(error.domain(), "untouched");
}

TEST(CJSONDeserializer, failure_names_the_fault_and_where_it_is) {
    struct Row {
        std::string data;
        std::int64_t code;
        std::string description;
    };
    // Offsets count from 0, so "[1,x]" fails at the x, byte 3. 600 opening brackets fail at byte
    // 512, the first bracket past the 512 levels allowed, with the nesting code instead of the
    // invalid-JSON one.
    const Row rows[] = {
        {"", CJSONDeserializer::ErrorCodeInvalidJSON, "The data is not valid JSON: The document is empty. (at byte 0)"},
        {"[1,x]", CJSONDeserializer::ErrorCodeInvalidJSON, "The data is not valid JSON: Invalid value. (at byte 3)"},
        {"{} {}", CJSONDeserializer::ErrorCodeInvalidJSON,
            "The data is not valid JSON: The document root must not be followed by other values. (at byte 3)"},
        {std::string(600, '['), CJSONDeserializer::ErrorCodeNestingTooDeep,
            "The data is not valid JSON: Arrays and objects nest deeper than 512 levels. (at byte 512)"},
    };
    for (auto& row : rows) {
        platform::Error error("untouched", 0);
        EXPECT_FALSE(CJSONDeserializer::deserializer()->deserialize_error(bytesOf(row.data), &error));
        EXPECT_EQ(error.domain(), CJSONDeserializer::ErrorDomain);
        EXPECT_EQ(error.code(), row.code);
        EXPECT_EQ(error.localizedDescription(), row.description);
    }
    EXPECT_FALSE(CJSONDeserializer::deserializer()->deserialize_error(bytesOf("nope"), nullptr));
}
