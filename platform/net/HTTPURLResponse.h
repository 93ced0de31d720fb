#pragma once
// platform::HTTPURLResponse — the answer of an HTTP server: status code and
// header fields besides what every URLResponse has. Header names compare
// without regard to case; fields that came more than once are joined with
// ", " in one entry. The MIME type, text encoding and expected length come
// from the "Content-Type" and "Content-Length" fields. Immutable once made.

#include "platform/net/URLResponse.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

using HTTPHeaderFields = std::vector<std::pair<std::string, std::string>>;

class HTTPURLResponse : public URLResponse {
public:
    // requestTime: seconds the request took, as the loading system measured it.
    HTTPURLResponse(platform::URL url, int statusCode, const HTTPHeaderFields& headerFields, double requestTime = 0);

    int statusCode() const { return statusCode_; }
    // In the order first received.
    const HTTPHeaderFields& allHeaderFields() const { return headerFields_; }
    std::optional<std::string> valueForHTTPHeaderField(std::string_view field) const;
    double requestTime() const { return requestTime_; }

    std::string description() const override;

private:
    int statusCode_;
    HTTPHeaderFields headerFields_;
    double requestTime_;
};

} // namespace platform
