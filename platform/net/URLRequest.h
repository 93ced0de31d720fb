#pragma once
// platform::URLRequest — what to load: a URL, the HTTP method, header fields,
// a body (bytes or a stream), a cache policy, a time-out, a limit on the response body and the URL
// of the main document the load belongs to. A plain value (copy it freely); no
// thread affinity.

#include "platform/core/Value.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/URL.h"
#include "platform/net/HTTPBodyStream.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

enum class URLRequestCachePolicy : int {
    UseProtocolCachePolicy = 0,
    ReloadIgnoringLocalCacheData = 1,
    ReturnCacheDataElseLoad = 2,
    ReturnCacheDataDontLoad = 3,
};

class URLRequest {
public:
    static constexpr Duration defaultTimeoutInterval = std::chrono::seconds(60);

    explicit URLRequest(platform::URL url,
        URLRequestCachePolicy cachePolicy = URLRequestCachePolicy::UseProtocolCachePolicy,
        Duration timeoutInterval = defaultTimeoutInterval);

    static URLRequest requestWithURL(platform::URL url) { return URLRequest(std::move(url)); }
    static URLRequest requestWithURL_cachePolicy_timeoutInterval(
        platform::URL url, URLRequestCachePolicy cachePolicy, Duration timeoutInterval) {
        return URLRequest(std::move(url), cachePolicy, timeoutInterval);
    }

    const platform::URL& URL() const { return url_; }
    void setURL(platform::URL url) { url_ = std::move(url); }

    // "GET" unless set.
    const std::string& HTTPMethod() const { return method_; }
    void setHTTPMethod(std::string method) { method_ = std::move(method); }

    // Header fields in the order first set; names compare without regard to case.
    const std::vector<std::pair<std::string, std::string>>& allHTTPHeaderFields() const { return headerFields_; }
    std::optional<std::string> valueForHTTPHeaderField(std::string_view field) const;
    // Replaces the field's value; an empty value removes the field.
    void setValue_forHTTPHeaderField(std::string value, std::string_view field);
    // Appends to an existing value with ","; sets the field when absent.
    void addValue_forHTTPHeaderField(std::string_view value, std::string_view field);

    // The body is either bytes held here or a stream read while it is sent;
    // setting one drops the other.
    const Bytes& HTTPBody() const { return body_; }
    void setHTTPBody(Bytes body) {
        body_ = std::move(body);
        bodyStream_ = nullptr;
    }
    const std::shared_ptr<const platform::HTTPBodyStream>& HTTPBodyStream() const { return bodyStream_; }
    void setHTTPBodyStream(std::shared_ptr<const platform::HTTPBodyStream> stream) {
        bodyStream_ = std::move(stream);
        body_.clear();
    }
    // The body's size, whichever form it has.
    std::uint64_t HTTPBodyLength() const { return bodyStream_ ? bodyStream_->length() : body_.size(); }

    URLRequestCachePolicy cachePolicy() const { return cachePolicy_; }
    void setCachePolicy(URLRequestCachePolicy policy) { cachePolicy_ = policy; }
    Duration timeoutInterval() const { return timeoutInterval_; }
    void setTimeoutInterval(Duration interval) { timeoutInterval_ = interval; }

    // Whether the URL loading system sends stored cookies with the request and
    // stores the cookies of its response (the cookie store's accept policy
    // still applies). Turn it off to send a "Cookie" header of one's own.
    bool HTTPShouldHandleCookies() const { return shouldHandleCookies_; }
    void setHTTPShouldHandleCookies(bool handle) { shouldHandleCookies_ = handle; }

    // The most bytes of response body (as delivered, after any content
    // decoding) the load accepts. A longer body fails the load with
    // URLError::DataLengthExceedsMaximum once the limit would be passed: no
    // byte beyond it is delivered or gathered. None, the default, sets no
    // limit; callers that gather a body in memory should set one.
    std::optional<std::uint64_t> maximumResponseBodyLength() const { return maximumResponseBodyLength_; }
    void setMaximumResponseBodyLength(std::optional<std::uint64_t> length) { maximumResponseBodyLength_ = length; }

    // The URL of the top-level document this load belongs to; none for loads
    // outside a web page.
    const std::optional<platform::URL>& mainDocumentURL() const { return mainDocumentURL_; }
    void setMainDocumentURL(std::optional<platform::URL> url) { mainDocumentURL_ = std::move(url); }

    // "<URLRequest URL>", as "%@" prints a request.
    std::string description() const;

private:
    std::vector<std::pair<std::string, std::string>>::iterator findField(std::string_view field);

    platform::URL url_;
    std::string method_ = "GET";
    std::vector<std::pair<std::string, std::string>> headerFields_;
    Bytes body_;
    std::shared_ptr<const platform::HTTPBodyStream> bodyStream_;
    URLRequestCachePolicy cachePolicy_;
    Duration timeoutInterval_;
    std::optional<platform::URL> mainDocumentURL_;
    std::optional<std::uint64_t> maximumResponseBodyLength_;
    bool shouldHandleCookies_ = true;
};

} // namespace platform
