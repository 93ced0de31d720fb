#pragma once
// TRLHTTPURLResponse — the answer the request filter gives in place of a
// request to a host outside the whitelist: status 401 with the header
// "WWW-Authenticate: Digest realm = "Trellis.plist/ExternalHosts"" for the
// refused URL. The filter sends it with the rejection text as its body and
// forbids caching it. Immutable; any thread.

#include "platform/net/HTTPURLResponse.h"

#include <memory>

class TRLHTTPURLResponse final : public platform::HTTPURLResponse {
public:
    static constexpr int StatusCode = 401;
    static constexpr std::string_view AuthenticateField = "WWW-Authenticate";
    static constexpr std::string_view AuthenticateValue = "Digest realm = \"Trellis.plist/ExternalHosts\"";

    // initWithUnauthorizedURL:
    explicit TRLHTTPURLResponse(const platform::URL& url);
    static std::shared_ptr<const TRLHTTPURLResponse> initWithUnauthorizedURL(const platform::URL& url);
};
