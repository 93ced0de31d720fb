/*
 * Builds plugin results and turns them into JSON and page callback scripts. Every factory goes
 * through initWithStatus_message, which wraps the status and the optional payload in a shared
 * result. The status texts live in a table built on first use, which releaseStatus can drop and
 * which resultWithStatus reads for its message. Both callback strings embed the escaped identifier
 * and the output of toJSONString.
 */
#include "trellis/TRLPluginResult.h"

#include "platform/core/Format.h"
#include "trellis/JavaScriptString.h"
#include "json/JSONCoding.h"

#include <array>

namespace {

using StatusTexts = std::array<std::string_view, 10>;
// A function-local static pointer holds the table, so it is created only when statusText first
// needs it and can be reset and rebuilt. Its ten texts follow the order of the codes 0 to 9.
std::unique_ptr<StatusTexts>& statusTexts() {
    static std::unique_ptr<StatusTexts> texts;
    return texts;
}

} // namespace

std::shared_ptr<TRLPluginResult> TRLPluginResult::initWithStatus_message(
    TRLResultStatus status, std::optional<platform::Value> message) {
    return std::make_shared<TRLPluginResult>(status, std::move(message));
}

std::optional<std::string_view> TRLPluginResult::statusText(TRLResultStatus status) {
    auto& texts = statusTexts();
    // Built on demand, so a call after releaseStatus builds a fresh table.
    if (!texts)
        texts = std::make_unique<StatusTexts>(StatusTexts {"No result", "OK", "Class not found", "Illegal access",
            "Instantiation error", "Malformed url", "IO error", "Invalid action", "JSON error", "Error"});
    const auto code = static_cast<int>(status);
    // A code outside 0 to 9 can reach here through a cast to the enum; it gives no text instead of
    // an index past the array.
    if (code < 0 || code >= static_cast<int>(texts->size()))
        return std::nullopt;
    return (*texts)[static_cast<std::size_t>(code)];
}

void TRLPluginResult::releaseStatus() { statusTexts().reset(); }

std::shared_ptr<TRLPluginResult> TRLPluginResult::resultWithStatus(TRLResultStatus status) {
    auto text = statusText(status);
    // Status Error (9) gets the message "Error"; an out-of-range code gets no message, and its
    // JSON then carries null.
    return initWithStatus_message(status, text ? std::optional<platform::Value>(*text) : std::nullopt);
}

std::shared_ptr<TRLPluginResult> TRLPluginResult::resultWithStatus_messageAsString(
    TRLResultStatus status, std::string message) {
    return initWithStatus_message(status, platform::Value(std::move(message)));
}

std::shared_ptr<TRLPluginResult> TRLPluginResult::resultWithStatus_messageAsArray(
    TRLResultStatus status, platform::Array message) {
    return initWithStatus_message(status, platform::Value(std::move(message)));
}

std::shared_ptr<TRLPluginResult> TRLPluginResult::resultWithStatus_messageAsDictionary(
    TRLResultStatus status, platform::Dictionary message) {
    return initWithStatus_message(status, platform::Value(std::move(message)));
}

std::shared_ptr<TRLPluginResult> TRLPluginResult::resultWithStatus_messageAsInt(
    TRLResultStatus status, std::int32_t message) {
    return initWithStatus_message(status, platform::Value(message));
}

std::shared_ptr<TRLPluginResult> TRLPluginResult::resultWithStatus_messageAsDouble(
    TRLResultStatus status, double message) {
    return initWithStatus_message(status, platform::Value(message));
}

std::shared_ptr<TRLPluginResult> TRLPluginResult::resultWithStatus_messageToErrorObject(
    TRLResultStatus status, std::int64_t errorCode) {
    // The code is stored as a 64-bit integer, so errorCode 5 gives the message {"code":5}.
    return initWithStatus_message(status, platform::Value(platform::Dictionary {{"code", errorCode}}));
}

std::string TRLPluginResult::toJSONString() const {
    // An absent message becomes JSON null, so all three keys are always present. The status is
    // written as its integer code, so Ok gives "status":1.
    platform::Dictionary object {
        {"status", static_cast<std::int64_t>(status_)},
        {"message", message_ ? *message_ : platform::Value(nullptr)},
        {"keepCallback", keepCallback_},
    };
    return json::JSONString(platform::Value(std::move(object)));
}

std::string TRLPluginResult::toSuccessCallbackString(std::string_view callbackId) const {
    // The identifier is escaped because it sits inside single quotes in the script. The JSON is
    // inserted unquoted as the second argument.
    return platform::format(
        "trellis.callbackSuccess('%@',%@);", escapedForJavaScriptString(callbackId), toJSONString());
}

std::string TRLPluginResult::toErrorCallbackString(std::string_view callbackId) const {
    return platform::format("trellis.callbackError('%@',%@);", escapedForJavaScriptString(callbackId), toJSONString());
}
