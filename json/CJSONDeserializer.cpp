/*
 * Turns a byte span into a property value through the platform JSON reader; on failure it fills
 * the caller's error, if one is given, in this class's domain.
 */
#include "json/CJSONDeserializer.h"

#include "platform/core/Format.h"
#include "platform/foundation/JSONReader.h"

std::shared_ptr<CJSONDeserializer> CJSONDeserializer::deserializer() { return std::make_shared<CJSONDeserializer>(); }

std::optional<platform::Value> CJSONDeserializer::deserialize_error(
    std::span<const std::uint8_t> data, platform::Error* error) const {
    auto result = platform::readJSON(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
    if (!result.value && error) {
        auto& failure = result.failure;
        // Only NestingTooDeep gets its own code; every other failure is ErrorCodeInvalidJSON, with
        // the reader's message and byte offset in the description.
        auto code = failure.reason == platform::JSONReadFailure::Reason::NestingTooDeep ? ErrorCodeNestingTooDeep
                                                                                        : ErrorCodeInvalidJSON;
        *error = platform::Error::withDescription(std::string(ErrorDomain), code,
            platform::format("The data is not valid JSON: %@ (at byte %lu)", failure.message, failure.offset));
    }
    return std::move(result.value);
}
