#pragma once
// TRLPluginResult — the one form in which a plugin's answer travels back to
// the page: a status code, an optional payload and whether more answers for
// the same callback identifier may follow. As JSON it is
// {"status":<code>,"message":<payload or null>,"keepCallback":<bool>}; as a
// script it is a call of trellis.callbackSuccess or trellis.callbackError
// with the callback identifier (escaped for its string literal) and that JSON.
// Main thread only.

#include "platform/core/Object.h"
#include "platform/core/Value.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

enum class TRLResultStatus : int {
    NoResult = 0,
    Ok = 1,
    ClassNotFound = 2,
    IllegalAccess = 3,
    InstantiationError = 4,
    MalformedUrl = 5,
    IoError = 6,
    InvalidAction = 7,
    JsonError = 8,
    Error = 9,
};

class TRLPluginResult final : public platform::Object {
public:
    // init: status 0, no message.
    TRLPluginResult() = default;
    TRLPluginResult(TRLResultStatus status, std::optional<platform::Value> message) :
        status_(status), message_(std::move(message)) {}

    static std::shared_ptr<TRLPluginResult> initWithStatus_message(
        TRLResultStatus status, std::optional<platform::Value> message);
    // The message is the status text of the code ("OK", "Error", ...); none
    // for a code outside 0 to 9.
    static std::shared_ptr<TRLPluginResult> resultWithStatus(TRLResultStatus status);
    static std::shared_ptr<TRLPluginResult> resultWithStatus_messageAsString(
        TRLResultStatus status, std::string message);
    static std::shared_ptr<TRLPluginResult> resultWithStatus_messageAsArray(
        TRLResultStatus status, platform::Array message);
    static std::shared_ptr<TRLPluginResult> resultWithStatus_messageAsDictionary(
        TRLResultStatus status, platform::Dictionary message);
    static std::shared_ptr<TRLPluginResult> resultWithStatus_messageAsInt(TRLResultStatus status, std::int32_t message);
    static std::shared_ptr<TRLPluginResult> resultWithStatus_messageAsDouble(TRLResultStatus status, double message);
    // The message is {"code": errorCode}.
    static std::shared_ptr<TRLPluginResult> resultWithStatus_messageToErrorObject(
        TRLResultStatus status, std::int64_t errorCode);

    // The status texts, indexed by code; built on first use.
    static std::optional<std::string_view> statusText(TRLResultStatus status);
    // Drops the table of status texts; the next use builds it again.
    static void releaseStatus();

    TRLResultStatus status() const { return status_; }
    const std::optional<platform::Value>& message() const { return message_; }
    bool keepCallback() const { return keepCallback_; }
    void setKeepCallbackAsBool(bool keepCallback) { keepCallback_ = keepCallback; }

    std::string toJSONString() const;
    std::string toSuccessCallbackString(std::string_view callbackId) const;
    std::string toErrorCallbackString(std::string_view callbackId) const;

private:
    TRLResultStatus status_ = TRLResultStatus::NoResult;
    std::optional<platform::Value> message_;
    bool keepCallback_ = false;
};
