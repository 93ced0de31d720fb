#pragma once
// platform::Error — a failure as a value: a domain, an integer code, and user
// info holding a localized description, an optional underlying error and any
// other entries. Errors are never thrown.

#include "platform/core/Value.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace platform {

class Error {
public:
    static constexpr std::string_view LocalizedDescriptionKey = "NSLocalizedDescription";
    static constexpr std::string_view UnderlyingErrorKey = "NSUnderlyingError";
    static constexpr std::string_view CocoaErrorDomain = "NSCocoaErrorDomain";
    static constexpr std::string_view POSIXErrorDomain = "NSPOSIXErrorDomain";

    // The file and property-list error codes of the Cocoa domain that callers map to their own codes.
    enum CocoaCode : std::int64_t {
        FileNoSuchFile = 4,
        FileReadUnknown = 256,
        FileReadNoSuchFile = 260,
        FileReadTooLarge = 263,
        FileWriteUnknown = 512,
        FileWriteNoPermission = 513,
        FileWriteFileExists = 516,
        FileWriteOutOfSpace = 640,
        PropertyListReadCorrupt = 3840,
        PropertyListWriteInvalid = 3851,
    };

    Error(std::string domain, std::int64_t code, Dictionary userInfo = {},
        std::shared_ptr<const Error> underlyingError = nullptr);

    // An error whose user info holds only a description (and the underlying error when given).
    static Error withDescription(std::string domain, std::int64_t code, std::string description,
        std::shared_ptr<const Error> underlyingError = nullptr);
    // A Cocoa-domain error for a failed system call, from its errno value.
    static Error fromErrno(int errnoValue, std::string_view operation, std::string_view path);

    const std::string& domain() const { return domain_; }
    std::int64_t code() const { return code_; }
    // Entries other than the underlying error.
    const Dictionary& userInfo() const { return userInfo_; }
    const std::shared_ptr<const Error>& underlyingError() const { return underlyingError_; }
    // The number of user-info entries, the underlying error included.
    std::size_t userInfoCount() const { return userInfo_.size() + (underlyingError_ ? 1 : 0); }

    // The description from the user info, or the platform's generic sentence.
    std::string localizedDescription() const;
    // "Error Domain=D Code=C \"description\"", as "%@" prints an error.
    std::string description() const;

private:
    std::string domain_;
    std::int64_t code_;
    Dictionary userInfo_;
    std::shared_ptr<const Error> underlyingError_;
};

} // namespace platform
