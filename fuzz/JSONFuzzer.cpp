// Feeds arbitrary bytes to both JSON readers and the writer. Aborts when the
// readers disagree, when written text does not read back to the value it came
// from, or when writing is not stable; the sanitizers catch everything else.

#include "json/CJSONDeserializer.h"
#include "json/JSONCoding.h"

#include <algorithm>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    auto value = json::objectFromJSONString(text);
    platform::Error error("", 0);
    auto deserialized = CJSONDeserializer::deserializer()->deserialize_error({data, size}, &error);
    if (value != deserialized)
        std::abort();
    if (!deserialized && (error.domain() != CJSONDeserializer::ErrorDomain || error.localizedDescription().empty()))
        std::abort();

    if (value) {
        auto written = json::JSONString(*value);
        auto reread = json::objectFromJSONString(written);
        if (!reread || *reread != *value || json::JSONString(*reread) != written)
            std::abort();
    }

    // Any text, even one that is not UTF-8, is written as a JSON string that reads back.
    auto reread = json::objectFromJSONString(json::JSONString(platform::Value(std::string(text))));
    if (!reread || !reread->isText())
        std::abort();
    bool ascii = std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (ascii && *reread->text() != text)
        std::abort();
    return 0;
}
