/*
 * Builds the refusal response from the refused URL, status 401 and one authentication header; the
 * factory returns it shared and immutable.
 */
#include "trellis/TRLHTTPURLResponse.h"

TRLHTTPURLResponse::TRLHTTPURLResponse(const platform::URL& url) :
    platform::HTTPURLResponse(
        url, StatusCode, {{std::string(AuthenticateField), std::string(AuthenticateValue)}}, /*requestTime*/ 1.0) {}

std::shared_ptr<const TRLHTTPURLResponse> TRLHTTPURLResponse::initWithUnauthorizedURL(const platform::URL& url) {
    return std::make_shared<const TRLHTTPURLResponse>(url);
}
