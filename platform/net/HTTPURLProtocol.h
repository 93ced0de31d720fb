#pragma once
// platform::HTTPURLProtocol — the built-in protocol for http: and https: URLs:
// one libcurl transfer on the CurlSession of the load's run loop.
//
// - The URL is read by curl once, into the handle the transfer uses, and
//   only when curl reads the same scheme, host and port as platform::URL
//   (uriparser) does, which is what the request filter judged; otherwise the
//   load fails with BadURL. So the two parsers cannot disagree on the host.
// - The request's method, header fields and body are sent as given (no
//   "Expect: 100-continue"); a body stream is read in pieces as curl sends it,
//   with its length as Content-Length, and a read failure fails the load with
//   RequestBodyStreamExhausted; fields whose name or value could break the
//   request (line breaks, NUL, a colon in the name) are left out. Proxies from
//   the environment are not used. Compressed bodies are decoded.
// - The time-out is an idle time-out on the loop's clock: the load fails with
//   TimedOut when nothing is sent or received for timeoutInterval (60 s when
//   the request's is not positive). It is an external deadline
//   (RunLoop::startExternalDeadline): a virtual clock reaches it only after
//   that much real time, so a jump of the clock never times out a server that
//   answers in time.
// - Redirects (301, 302, 303, 307, 308 with a Location) are not followed here:
//   the client is told, and loads the new request through the protocol
//   classes again, so every hop passes the registered protocols. 303, and 301
//   or 302 after a POST, continue as a body-less GET; "Authorization" and
//   "Cookie" fields are dropped when the host or scheme changes.
// - While the device has no network (NetworkConditions' interface "none") a
//   load fails at once with NotConnectedToInternet and nothing is sent, as on
//   a phone in flight mode; 127.0.0.1 counts as a host out on the network.
// - Cookies follow HTTPCookieStorage's accept policy.
// - A body longer than the request's maximumResponseBodyLength stops the
//   transfer as the limit would be passed (DataLengthExceedsMaximum).
//
// Failures are URL errors whose underlying error is libcurl's (domain
// "libcurl", curl's code and message).

#include "platform/core/ErrorOr.h"
#include "platform/net/CurlSession.h"
#include "platform/net/HTTPURLResponse.h"
#include "platform/net/URLProtocol.h"

#include <curl/curl.h>

#include <optional>
#include <string_view>

namespace platform {

class HTTPURLProtocol final : public URLProtocol, public CurlTransfer {
public:
    HTTPURLProtocol(URLRequest request, std::shared_ptr<URLProtocolClient> client, std::shared_ptr<RunLoop> loop);
    ~HTTPURLProtocol() override;

    static bool canInitWithRequest(const URLRequest& request);
    static URLRequest canonicalRequestForRequest(const URLRequest& request) { return request; }

    void startLoading() override;
    void stopLoading() override;

private:
    void curlTransferDidComplete(CURLcode result) override;
    void curlTransferAbandoned() override;

    ErrorOr<void> configureTransfer();
    // Has curl read the request's URL into curlURL_; BadURL unless curl reads
    // the same scheme, host and port as uriparser did.
    ErrorOr<void> readURLForCurl();
    static std::size_t headerCallback(char* data, std::size_t size, std::size_t count, void* protocol);
    static std::size_t readCallback(char* data, std::size_t size, std::size_t count, void* protocol);
    static int seekCallback(void* protocol, curl_off_t offset, int origin);
    static std::size_t writeCallback(char* data, std::size_t size, std::size_t count, void* protocol);
    static int progressCallback(
        void* protocol, curl_off_t downloadTotal, curl_off_t downloaded, curl_off_t uploadTotal, curl_off_t uploaded);
    void receiveHeaderLine(std::string_view line);
    void headersEnded();
    void noteActivity();
    void scheduleIdleCheck(Duration delay);
    void checkIdle();
    std::optional<URLRequest> redirectedRequest() const;
    Error errorForResult(CURLcode result) const;
    // Ends the load for good: no curl handle in the session, no timer.
    void end();

    CURL* easy_ = nullptr;
    CURLU* curlURL_ = nullptr;
    curl_slist* headerList_ = nullptr;
    char errorBuffer_[CURL_ERROR_SIZE] = {};
    std::shared_ptr<CurlSession> session_;
    bool running_ = false;
    bool ended_ = false;

    int statusCode_ = 0;
    HTTPHeaderFields headerFields_;
    bool readingHeaders_ = false;
    bool redirecting_ = false;
    std::shared_ptr<const HTTPURLResponse> response_;
    std::int64_t bytesSent_ = 0;
    std::int64_t bytesReceived_ = 0;
    std::uint64_t bodyDelivered_ = 0;
    std::unique_ptr<HTTPBodyStreamReader> bodyReader_;
    std::optional<Error> bodyError_;
    bool bodyTooLong_ = false;

    Duration timeout_;
    Duration startUptime_ {};
    Duration lastActivity_ {};
    std::shared_ptr<Timer> idleTimer_;
};

} // namespace platform
