#pragma once
// The URL loading system's errors: domain "NSURLErrorDomain" with the
// platform's negative codes, the failing URL in the user info.

#include "platform/core/Error.h"
#include "platform/foundation/URL.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace platform {

struct URLError {
    static constexpr std::string_view Domain = "NSURLErrorDomain";
    static constexpr std::string_view FailingURLStringKey = "NSErrorFailingURLStringKey";

    enum Code : std::int64_t {
        Unknown = -1,
        Cancelled = -999,
        BadURL = -1000,
        TimedOut = -1001,
        UnsupportedURL = -1002,
        CannotFindHost = -1003,
        CannotConnectToHost = -1004,
        NetworkConnectionLost = -1005,
        HTTPTooManyRedirects = -1007,
        ResourceUnavailable = -1008,
        NotConnectedToInternet = -1009,
        RedirectToNonExistentLocation = -1010,
        BadServerResponse = -1011,
        CannotDecodeContentData = -1016,
        RequestBodyStreamExhausted = -1021,
        FileDoesNotExist = -1100,
        FileIsDirectory = -1101,
        NoPermissionsToReadFile = -1102,
        DataLengthExceedsMaximum = -1103,
        SecureConnectionFailed = -1200,
        ServerCertificateUntrusted = -1202,
        CannotCreateFile = -3000,
        CannotWriteToFile = -3003,
    };

    // An error of this domain with the description, the failing URL and the
    // underlying error when there is one.
    static Error make(Code code, std::string description, const URL& failingURL,
        std::shared_ptr<const Error> underlyingError = nullptr);
    // The same with the platform's sentence for the code.
    static Error make(Code code, const URL& failingURL, std::shared_ptr<const Error> underlyingError = nullptr);
    static std::string defaultDescription(Code code);
    // DataLengthExceedsMaximum for a response body longer than the request's
    // limit: "The response body is larger than the limit of <limit> bytes set
    // for this request."
    static Error bodyExceedsLimit(const URL& failingURL, std::uint64_t limit);
};

} // namespace platform
