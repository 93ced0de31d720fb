/*
 * Builds the loading system's errors. Each one carries the domain, the code, a description under
 * the localized-description key and the failing URL's absolute string, plus an underlying error
 * when one is given. A caller passes its own sentence, takes the fixed sentence for the code, or
 * uses bodyExceedsLimit for a body over the request's limit.
 */
#include "platform/net/URLError.h"

namespace platform {

Error URLError::make(
    Code code, std::string description, const URL& failingURL, std::shared_ptr<const Error> underlyingError) {
    // Both keys are always set, even when the description is empty.
    Dictionary userInfo {
        {std::string(Error::LocalizedDescriptionKey), Value(std::move(description))},
        {std::string(FailingURLStringKey), Value(failingURL.absoluteString())},
    };
    return Error(std::string(Domain), code, std::move(userInfo), std::move(underlyingError));
}

Error URLError::make(Code code, const URL& failingURL, std::shared_ptr<const Error> underlyingError) {
    // Works like the first overload, with the description taken from defaultDescription.
    return make(code, defaultDescription(code), failingURL, std::move(underlyingError));
}

Error URLError::bodyExceedsLimit(const URL& failingURL, std::uint64_t limit) {
    // The limit is written in decimal: a limit of 1048576 gives "The response body is larger than
    // the limit of 1048576 bytes set for this request."
    return make(DataLengthExceedsMaximum,
        "The response body is larger than the limit of " + std::to_string(limit) + " bytes set for this request.",
        failingURL);
}

std::string URLError::defaultDescription(Code code) {
    // Every enumerator has a case. Unknown breaks out, and any other number cast to Code falls out
    // of the switch too; both end at "unknown error".
    switch (code) {
    case Cancelled:
        return "cancelled";
    case BadURL:
        return "bad URL";
    case TimedOut:
        return "The request timed out.";
    case UnsupportedURL:
        return "unsupported URL";
    case CannotFindHost:
        return "A server with the specified hostname could not be found.";
    case CannotConnectToHost:
        return "Could not connect to the server.";
    case NetworkConnectionLost:
        return "The network connection was lost.";
    case HTTPTooManyRedirects:
        return "too many HTTP redirects";
    case ResourceUnavailable:
        return "The requested resource is unavailable.";
    case NotConnectedToInternet:
        return "The Internet connection appears to be offline.";
    case RedirectToNonExistentLocation:
        return "redirect to non-existent location";
    case BadServerResponse:
        return "The server returned an invalid response.";
    case CannotDecodeContentData:
        return "cannot decode content data";
    case RequestBodyStreamExhausted:
        return "request body stream exhausted";
    case FileDoesNotExist:
        return "The requested URL was not found on this server.";
    case FileIsDirectory:
        return "file is directory";
    case NoPermissionsToReadFile:
        return "The file could not be read because you don't have permission to view it.";
    case DataLengthExceedsMaximum:
        return "resource exceeds maximum size";
    case SecureConnectionFailed:
        return "An SSL error has occurred and a secure connection to the server cannot be made.";
    case ServerCertificateUntrusted:
        return "The certificate for this server is invalid.";
    case CannotCreateFile:
        return "The file could not be created.";
    case CannotWriteToFile:
        return "The file could not be written.";
    case Unknown:
        break;
    }
    return "unknown error";
}

} // namespace platform
