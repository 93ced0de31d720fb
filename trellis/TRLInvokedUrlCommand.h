#pragma once
// TRLInvokedUrlCommand — one command of the page: service (className),
// action (methodName), the argument array (element 0 by convention the
// callback identifier) and the options dictionary. Arguments and options are
// shared, mutable containers: actions take them apart in place even through a
// const command. Main thread only.

#include "platform/core/Object.h"
#include "platform/core/Value.h"

#include <memory>
#include <optional>
#include <string>

class TRLInvokedUrlCommand final : public platform::Object {
public:
    // commandFromObject: copies "className", "methodName", "arguments" and
    // "options". Absent keys stay absent. A key of the wrong JSON type, or an
    // object that is no dictionary, makes the command malformed, and the
    // bridge refuses it.
    static std::shared_ptr<TRLInvokedUrlCommand> commandFromObject(const platform::Value& object);

    const std::optional<std::string>& className() const { return className_; }
    const std::optional<std::string>& methodName() const { return methodName_; }
    // Absent ones read as empty containers.
    platform::Array& arguments() const { return *arguments_; }
    platform::Dictionary& options() const { return *options_; }
    bool isMalformed() const { return malformed_; }

    void setClassName(std::optional<std::string> name) { className_ = std::move(name); }
    void setMethodName(std::optional<std::string> name) { methodName_ = std::move(name); }
    void setArguments(platform::Array arguments) { *arguments_ = std::move(arguments); }
    void setOptions(platform::Dictionary options) { *options_ = std::move(options); }

private:
    std::optional<std::string> className_;
    std::optional<std::string> methodName_;
    std::shared_ptr<platform::Array> arguments_ = std::make_shared<platform::Array>();
    std::shared_ptr<platform::Dictionary> options_ = std::make_shared<platform::Dictionary>();
    bool malformed_ = false;
};
