#pragma once
// CJSONDeserializer — the mediation layer's JSON codec: bytes of a JSON
// document to a property value, or an error that says what is wrong and where.
//
// Any thread; a deserializer holds no state, so one may be shared. Reads the
// same way as json::objectFromJSONString (see platform/foundation/JSONReader.h).

#include "platform/core/Error.h"
#include "platform/core/Value.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

class CJSONDeserializer {
public:
    static constexpr std::string_view ErrorDomain = "CJSONDeserializerErrorDomain";
    enum ErrorCode : std::int64_t {
        ErrorCodeInvalidJSON = 1, // not a JSON document (the description names the fault and its byte offset)
        ErrorCodeNestingTooDeep = 2, // arrays and objects nested beyond the reader's limit
    };

    static std::shared_ptr<CJSONDeserializer> deserializer();

    // The value of the JSON document in data, or none with *error set (error may be null).
    std::optional<platform::Value> deserialize_error(std::span<const std::uint8_t> data, platform::Error* error) const;
};
