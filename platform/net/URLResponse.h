#pragma once
// platform::URLResponse — what a load answered before its body: the URL, the
// MIME type and text encoding of the body, and its expected length. Loads of
// file: URLs and of the URL protocols answer with one; HTTP loads answer with
// the subclass HTTPURLResponse. Immutable once made, so any thread may read it.

#include "platform/foundation/URL.h"

#include <cstdint>
#include <optional>
#include <string>

namespace platform {

class URLResponse {
public:
    // The length when the body's size is not known in advance.
    static constexpr std::int64_t UnknownLength = -1;

    URLResponse(platform::URL url, std::optional<std::string> MIMEType, std::int64_t expectedContentLength,
        std::optional<std::string> textEncodingName);
    virtual ~URLResponse() = default;

    const platform::URL& URL() const { return url_; }
    // Lower case, without parameters ("text/html"); none when not known.
    const std::optional<std::string>& MIMEType() const { return MIMEType_; }
    // UnknownLength when not known.
    std::int64_t expectedContentLength() const { return expectedContentLength_; }
    // The charset the body is declared in, as declared ("utf-8"); none when
    // not declared.
    const std::optional<std::string>& textEncodingName() const { return textEncodingName_; }

    virtual std::string description() const;

private:
    platform::URL url_;
    std::optional<std::string> MIMEType_;
    std::int64_t expectedContentLength_;
    std::optional<std::string> textEncodingName_;
};

} // namespace platform
