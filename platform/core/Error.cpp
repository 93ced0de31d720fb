/*
 * Builds errors and their texts. fromErrno maps an errno value to a Cocoa-domain file code and
 * keeps the raw POSIX error, with strerror's text, as the underlying error. Both descriptions fall
 * back to a generic sentence when the user info has no description text.
 */
#include "platform/core/Error.h"

#include "platform/core/Format.h"

#include <cerrno>
#include <cstring>

namespace platform {

Error::Error(std::string domain, std::int64_t code, Dictionary userInfo, std::shared_ptr<const Error> underlyingError) :
    domain_(std::move(domain)),
    code_(code),
    userInfo_(std::move(userInfo)),
    underlyingError_(std::move(underlyingError)) {}

Error Error::withDescription(
    std::string domain, std::int64_t code, std::string description, std::shared_ptr<const Error> underlyingError) {
    Dictionary userInfo;
    userInfo.set(std::string(LocalizedDescriptionKey), std::move(description));
    return Error(std::move(domain), code, std::move(userInfo), std::move(underlyingError));
}

Error Error::fromErrno(int errnoValue, std::string_view operation, std::string_view path) {
    std::int64_t code = FileReadUnknown;
    // Groups errno values by effect: ENOSPC and EDQUOT give 640, EEXIST gives 516, and any value
    // not listed stays 256.
    switch (errnoValue) {
    case ENOENT:
    case ENOTDIR:
        code = FileNoSuchFile;
        break;
    case EACCES:
    case EPERM:
    case EROFS:
        code = FileWriteNoPermission;
        break;
    case ENOSPC:
    case EDQUOT:
        code = FileWriteOutOfSpace;
        break;
    case EFBIG:
    case ENOMEM:
    case EOVERFLOW:
        code = FileReadTooLarge;
        break;
    case EEXIST:
        code = FileWriteFileExists;
        break;
    default:
        code = FileReadUnknown;
    }
    // The underlying error keeps the errno value itself as its code in the POSIX domain.
    auto posix = std::make_shared<const Error>(
        withDescription(std::string(POSIXErrorDomain), errnoValue, std::strerror(errnoValue)));
    // With operation "open", path "/tmp/x" and ENOENT, the code is 4 and the text reads open
    // failed for "/tmp/x": followed by strerror's text.
    return withDescription(std::string(CocoaErrorDomain), code,
        format("%@ failed for \"%@\": %s", operation, path, std::strerror(errnoValue)), posix);
}

std::string Error::localizedDescription() const {
    // A description entry that is missing or not text falls through to the generic sentence.
    if (auto* description = userInfo_.get(LocalizedDescriptionKey).text())
        return *description;
    // For domain "D" and code 7 without a description, the sentence ends in "(D error 7.)".
    return format("The operation couldn\xE2\x80\x99t be completed. (%@ error %lld.)", domain_, code_);
}

std::string Error::description() const {
    // Goes through localizedDescription, so the generic sentence appears in quotes when there is
    // no description.
    return format("Error Domain=%@ Code=%lld \"%@\"", domain_, code_, localizedDescription());
}

} // namespace platform
