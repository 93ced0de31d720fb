// Runs the parsing cases of the public JSON test suite: y_ files must read,
// n_ files must not, i_ files may go either way. None may crash.

#include "json/CJSONDeserializer.h"
#include "json/JSONCoding.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

// Reads in binary mode so each suite file's bytes, including any carriage returns or invalid
// UTF-8, reach both parsers untranslated.
std::string contentsOf(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

} // namespace

TEST(JSONTestSuite, accepts_every_valid_document_and_refuses_every_invalid_one) {
    const std::filesystem::path folder = TW_TESTDATA_DIR "/json-test-suite/test_parsing";
    ASSERT_TRUE(std::filesystem::is_directory(folder)) << folder;
    // Offending file names are collected and compared with empty vectors at the end, so one run
    // reports every failing file instead of stopping at the first.
    std::vector<std::string> wronglyRefused, wronglyAccepted, notRoundTripped;
    auto deserializer = CJSONDeserializer::deserializer();
    for (auto& entry : std::filesystem::directory_iterator(folder)) {
        auto name = entry.path().filename().string();
        auto text = contentsOf(entry.path());
        auto read = json::objectFromJSONString(text);
        // Starts with an empty domain and code 0; when deserialization fails, the check below
        // requires the deserializer to have put its own domain here.
        platform::Error error("", 0);
        auto deserialized = deserializer->deserialize_error(
            std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), &error);
        // Both entry points must agree on every file, on the value and on whether anything was
        // read at all; i_ files are held only to this and to the round trip.
        EXPECT_EQ(read, deserialized) << name;
        if (!deserialized) {
            EXPECT_EQ(error.domain(), CJSONDeserializer::ErrorDomain) << name;
        }
        if (name.starts_with("y_") && !read)
            wronglyRefused.push_back(name);
        if (name.starts_with("n_") && read)
            wronglyAccepted.push_back(name);
        // An accepted value written back to text and read again must compare equal to the first
        // reading.
        if (read && json::objectFromJSONString(json::JSONString(*read)) != read)
            notRoundTripped.push_back(name);
    }
    EXPECT_EQ(wronglyRefused, std::vector<std::string> {});
    EXPECT_EQ(wronglyAccepted, std::vector<std::string> {});
    EXPECT_EQ(notRoundTripped, std::vector<std::string> {});
}
