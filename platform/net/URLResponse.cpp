/*
 * Stores the fields a response is made with and prints them; the expected length goes through
 * %lld, so UnknownLength shows as -1.
 */
#include "platform/net/URLResponse.h"

#include "platform/core/Format.h"

namespace platform {

URLResponse::URLResponse(platform::URL url, std::optional<std::string> MIMEType, std::int64_t expectedContentLength,
    std::optional<std::string> textEncodingName) :
    url_(std::move(url)),
    MIMEType_(std::move(MIMEType)),
    expectedContentLength_(expectedContentLength),
    textEncodingName_(std::move(textEncodingName)) {}

std::string URLResponse::description() const {
    return format("<URLResponse %@ %@ %lld>", url_, MIMEType_, expectedContentLength_);
}

} // namespace platform
