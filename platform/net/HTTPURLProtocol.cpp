/*
 * Runs one HTTP or HTTPS load as a libcurl easy handle driven by the CurlSession of the protocol's
 * run loop. startLoading checks the URL, configures the handle, adds it to the session and starts
 * an idle timer. While the transfer runs, the static callbacks feed receiveHeaderLine, the
 * response-body limit, the request-body reader and the progress counters, and each of them
 * refreshes lastActivity_. The session later calls curlTransferDidComplete or
 * curlTransferAbandoned. Each of those, like any failure in startLoading, calls end() first, so
 * ended_ is set, and then makes a single terminal call to the client: a failure, a redirect or the
 * finish. Redirects are never followed by curl; they are rebuilt here and handed to the client.
 */
#include "platform/net/HTTPURLProtocol.h"

#include "platform/net/HTTPCookieStorage.h"
#include "platform/net/HTTPText.h"
#include "platform/net/NetworkConditions.h"
#include "platform/net/URLError.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <span>

namespace platform {

namespace {

// The length past which folded continuation lines are no longer appended to a header value.
constexpr int maximumHeaderLine = 64 * 1024;

// Names must not be empty or hold a colon, a space, a tab, CR, LF or NUL, and values must not hold
// CR, LF or NUL. Otherwise one field could turn into extra header lines; fields that fail are left
// out.
bool isSafeField(const std::string& name, const std::string& value) {
    auto hasBreak = [](const std::string& text) {
        return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos;
    };
    return !name.empty() && name.find_first_of(": \t") == std::string::npos && !hasBreak(name) && !hasBreak(value);
}

// Only these statuses take part in the redirect handling; a 304 or 300 is delivered as an ordinary
// response.
bool isRedirectStatus(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Results not listed here become Unknown; errorForResult still attaches curl's own message as the
// underlying error.
URLError::Code codeForResult(CURLcode result) {
    switch (result) {
    case CURLE_UNSUPPORTED_PROTOCOL:
        return URLError::UnsupportedURL;
    case CURLE_URL_MALFORMAT:
        return URLError::BadURL;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        return URLError::CannotFindHost;
    case CURLE_COULDNT_CONNECT:
        return URLError::CannotConnectToHost;
    case CURLE_OPERATION_TIMEDOUT:
        return URLError::TimedOut;
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_PARTIAL_FILE:
    case CURLE_GOT_NOTHING:
        return URLError::NetworkConnectionLost;
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
        return URLError::BadServerResponse;
    case CURLE_TOO_MANY_REDIRECTS:
        return URLError::HTTPTooManyRedirects;
    case CURLE_BAD_CONTENT_ENCODING:
        return URLError::CannotDecodeContentData;
    case CURLE_PEER_FAILED_VERIFICATION:
        return URLError::ServerCertificateUntrusted;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
        return URLError::SecureConnectionFailed;
    default:
        return URLError::Unknown;
    }
}

} // namespace

HTTPURLProtocol::HTTPURLProtocol(
    URLRequest request, std::shared_ptr<URLProtocolClient> client, std::shared_ptr<RunLoop> loop) :
    URLProtocol(std::move(request), std::move(client), std::move(loop)),
    timeout_(this->request().timeoutInterval() > Duration::zero() ? this->request().timeoutInterval()
                                                                  : URLRequest::defaultTimeoutInterval) {}

HTTPURLProtocol::~HTTPURLProtocol() {
    if (idleTimer_)
        idleTimer_->invalidate();
    if (easy_)
        curl_easy_cleanup(easy_);
    curl_url_cleanup(curlURL_);
    curl_slist_free_all(headerList_);
}

bool HTTPURLProtocol::canInitWithRequest(const URLRequest& request) {
    auto scheme = request.URL().scheme();
    return equalIgnoringASCIICase(scheme, "http") || equalIgnoringASCIICase(scheme, "https");
}

void HTTPURLProtocol::startLoading() {
    // A protocol starts at most once; a start after the end, or a second start, does nothing.
    if (running_ || ended_)
        return;
    auto loop = runLoop();
    // Without a live run loop the load neither starts nor reports anything.
    if (!loop)
        return;
    // With no network interface at all, the load fails before any curl handle is made.
    if (NetworkConditions::shared().interface() == NetworkConditions::Interface::None) {
        end();
        client()->URLProtocol_didFailWithError(
            *this, URLError::make(URLError::NotConnectedToInternet, request().URL()));
        return;
    }
    session_ = CurlSession::forLoop(loop);
    easy_ = curl_easy_init();
    if (!easy_) {
        end();
        client()->URLProtocol_didFailWithError(*this, URLError::make(URLError::Unknown, request().URL()));
        return;
    }
    // Each failure calls end() first, so ended_ is set before the client hears of it.
    if (auto configured = configureTransfer(); configured.isError()) {
        end();
        client()->URLProtocol_didFailWithError(*this, configured.releaseError());
        return;
    }
    // startUptime_ is the base for the response's request time, and lastActivity_ is the base for
    // the idle timeout.
    startUptime_ = loop->clock().uptime();
    lastActivity_ = startUptime_;
    running_ = session_->add(easy_, std::static_pointer_cast<HTTPURLProtocol>(shared_from_this()));
    if (!running_) {
        end();
        client()->URLProtocol_didFailWithError(*this, URLError::make(URLError::Unknown, request().URL()));
        return;
    }
    // The first idle check runs a full timeout after the start; checkIdle then reschedules from
    // the last activity.
    scheduleIdleCheck(timeout_);
}

void HTTPURLProtocol::stopLoading() { end(); }

// Can be called more than once. The handle is removed from the session only while it is running;
// it is freed in the destructor.
void HTTPURLProtocol::end() {
    ended_ = true;
    if (running_ && session_)
        session_->remove(easy_);
    running_ = false;
    if (idleTimer_)
        idleTimer_->invalidate();
    idleTimer_ = nullptr;
}

ErrorOr<void> HTTPURLProtocol::readURLForCurl() {
    const URL& url = request().URL();
    curlURL_ = curl_url();
    if (!curlURL_)
        return URLError::make(URLError::Unknown, url);
    // curl parses the URL's absolute string into curlURL_, and the same parsed handle is later
    // given to the transfer, so the URL that was checked is the URL that is loaded.
    if (CURLUcode code = curl_url_set(curlURL_, CURLUPART_URL, url.absoluteString().c_str(), 0); code != CURLUE_OK) {
        auto underlying
            = std::make_shared<const Error>(Error::withDescription("libcurl", code, curl_url_strerror(code)));
        return URLError::make(URLError::BadURL, url, std::move(underlying));
    }
    auto part = [this](CURLUPart which) -> std::optional<std::string> {
        char* text = nullptr;
        if (curl_url_get(curlURL_, which, &text, 0) != CURLUE_OK || !text)
            return std::nullopt;
        std::string value(text);
        curl_free(text);
        return value;
    };
    std::string scheme = part(CURLUPART_SCHEME).value_or("");
    std::string host = part(CURLUPART_HOST).value_or("");
    // curl gives IPv6 hosts inside brackets while URL::host() is compared without them, so the
    // brackets are stripped. For example, "[::1]" becomes "::1".
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    std::optional<int> port;
    if (auto digits = part(CURLUPART_PORT)) {
        int value = -1;
        auto [end, error] = std::from_chars(digits->data(), digits->data() + digits->size(), value);
        // A port that does not parse completely becomes -1, which never equals a URL port and so
        // forces the mismatch error. When curl gives no port, port stays empty.
        port = error == std::errc() && end == digits->data() + digits->size() ? value : -1;
    }
    // curl decodes escapes in a host and reads numeric forms ("2130706433")
    // as addresses; a URL it reads otherwise than uriparser does could reach
    // a host the request filter never judged.
    bool agrees = equalIgnoringASCIICase(scheme, url.scheme()) && equalIgnoringASCIICase(host, url.host())
        && port == url.port() && !part(CURLUPART_ZONEID);
    if (!agrees) {
        auto authority = [](std::string_view scheme, std::string_view host, std::optional<int> port) {
            return std::string(scheme) + "://" + std::string(host) + (port ? ":" + std::to_string(*port) : "");
        };
        return URLError::make(URLError::BadURL,
            "bad URL: the network library reads it as " + authority(scheme, host, port) + ", not as "
                + authority(url.scheme(), url.host(), url.port()),
            url);
    }
    return {};
}

ErrorOr<void> HTTPURLProtocol::configureTransfer() {
    const URLRequest& request = this->request();
    if (auto read = readURLForCurl(); read.isError())
        return read;
    auto check = [](CURLcode code) { return code == CURLE_OK; };
    // The calls run in order, and the first one that fails stops the chain and fails the load as
    // Unknown. Taken together they do the following: only http and https are allowed, no signals
    // are used, no proxy is used (an empty proxy string), redirects are not followed, every
    // content encoding curl supports is decoded, curl's message goes to errorBuffer_, and this
    // object is passed to each callback. The progress callback only runs because NOPROGRESS is 0.
    bool ok = check(curl_easy_setopt(easy_, CURLOPT_CURLU, curlURL_))
        && check(curl_easy_setopt(easy_, CURLOPT_PROTOCOLS_STR, "http,https"))
        && check(curl_easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L)) && check(curl_easy_setopt(easy_, CURLOPT_PROXY, ""))
        && check(curl_easy_setopt(easy_, CURLOPT_FOLLOWLOCATION, 0L))
        && check(curl_easy_setopt(easy_, CURLOPT_ACCEPT_ENCODING, ""))
        && check(curl_easy_setopt(easy_, CURLOPT_ERRORBUFFER, errorBuffer_))
        && check(curl_easy_setopt(easy_, CURLOPT_HEADERFUNCTION, &HTTPURLProtocol::headerCallback))
        && check(curl_easy_setopt(easy_, CURLOPT_HEADERDATA, this))
        && check(curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, &HTTPURLProtocol::writeCallback))
        && check(curl_easy_setopt(easy_, CURLOPT_WRITEDATA, this))
        && check(curl_easy_setopt(easy_, CURLOPT_XFERINFOFUNCTION, &HTTPURLProtocol::progressCallback))
        && check(curl_easy_setopt(easy_, CURLOPT_XFERINFODATA, this))
        && check(curl_easy_setopt(easy_, CURLOPT_NOPROGRESS, 0L));
    if (!ok)
        return URLError::make(URLError::Unknown, request.URL());

    const std::string& method = request.HTTPMethod();
    const Bytes& body = request.HTTPBody();
    // A body stream takes priority over HTTPBody. Its length, known in advance, is sent as
    // Content-Length, and its bytes are pulled through readCallback. A stream with a method other
    // than POST keeps the POST body setup and sends the method name instead.
    if (const auto& stream = request.HTTPBodyStream()) {
        bodyReader_ = HTTPBodyStream::open(stream);
        curl_easy_setopt(easy_, CURLOPT_POST, 1L);
        curl_easy_setopt(easy_, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(stream->length()));
        curl_easy_setopt(easy_, CURLOPT_READFUNCTION, &HTTPURLProtocol::readCallback);
        curl_easy_setopt(easy_, CURLOPT_READDATA, this);
        curl_easy_setopt(easy_, CURLOPT_SEEKFUNCTION, &HTTPURLProtocol::seekCallback);
        curl_easy_setopt(easy_, CURLOPT_SEEKDATA, this);
        if (method != "POST")
            curl_easy_setopt(easy_, CURLOPT_CUSTOMREQUEST, method.c_str());
    } else if (method == "GET") {
        curl_easy_setopt(easy_, CURLOPT_HTTPGET, 1L);
    } else if (method == "HEAD") {
        curl_easy_setopt(easy_, CURLOPT_NOBODY, 1L);
    } else {
        // A POST with an empty body still sets POSTFIELDS, pointing at a static empty string, so a
        // Content-Length of 0 is sent. curl does not copy POSTFIELDS, so the bytes stay in the
        // request this protocol owns for the whole transfer.
        if (method == "POST" || !body.empty()) {
            static const char empty[] = "";
            curl_easy_setopt(easy_, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
            curl_easy_setopt(
                easy_, CURLOPT_POSTFIELDS, body.empty() ? empty : reinterpret_cast<const char*>(body.data()));
        }
        // For example, a PUT with a body sends its bytes as POST fields under the method name PUT;
        // a PUT with no body only gets the method name.
        if (method != "POST")
            curl_easy_setopt(easy_, CURLOPT_CUSTOMREQUEST, method.c_str());
    }

    bool setsExpect = false;
    for (const auto& [name, value] : request.allHTTPHeaderFields()) {
        if (!isSafeField(name, value))
            continue;
        setsExpect = setsExpect || equalIgnoringASCIICase(name, "Expect");
        // "Name;" is curl's form for sending a header with an empty value; "Name:" with nothing
        // after it would remove the header instead.
        std::string line = value.empty() ? name + ";" : name + ": " + value;
        headerList_ = curl_slist_append(headerList_, line.c_str());
    }
    if (!setsExpect)
        headerList_ = curl_slist_append(headerList_, "Expect:");
    curl_easy_setopt(easy_, CURLOPT_HTTPHEADER, headerList_);

    // Cookie handling is attached last, after all other options are set.
    if (request.HTTPShouldHandleCookies())
        HTTPCookieStorage::sharedHTTPCookieStorage().attachToTransfer(easy_, request);
    return {};
}

// Answering the full length tells curl to go on; any other count would abort the transfer.
std::size_t HTTPURLProtocol::headerCallback(char* data, std::size_t size, std::size_t count, void* protocol) {
    auto length = size * count;
    static_cast<HTTPURLProtocol*>(protocol)->receiveHeaderLine(std::string_view(data, length));
    return length;
}

void HTTPURLProtocol::receiveHeaderLine(std::string_view line) {
    noteActivity();
    // Each status line starts a new response: the fields collected so far are cleared, so interim
    // 1xx and redirect responses do not leak headers into the final one. Example: "HTTP/1.1 404
    // Not Found" gives 404. A line with no space, or digits that fail to parse, leaves the status
    // at 0.
    if (line.starts_with("HTTP/")) {
        auto space = line.find(' ');
        auto digits = space == std::string_view::npos ? std::string_view() : line.substr(space + 1, 3);
        statusCode_ = 0;
        std::from_chars(digits.data(), digits.data() + digits.size(), statusCode_);
        headerFields_.clear();
        readingHeaders_ = true;
        return;
    }
    // Lines outside a header block, such as trailers after the body, are ignored.
    if (!readingHeaders_)
        return;
    if (trimmedHTTPWhitespace(line).empty()) {
        headersEnded();
        return;
    }
    // A line starting with a space or tab continues the previous field and is joined to it with
    // one space. Once the value reaches the size limit, further continuations are dropped.
    if ((line.front() == ' ' || line.front() == '\t') && !headerFields_.empty()) {
        if (headerFields_.back().second.size() < maximumHeaderLine)
            headerFields_.back().second.append(" ").append(trimmedHTTPWhitespace(line));
        return;
    }
    auto colon = line.find(':');
    // A line with no colon is ignored.
    if (colon == std::string_view::npos)
        return;
    headerFields_.emplace_back(std::string(trimmedHTTPWhitespace(line.substr(0, colon))),
        std::string(trimmedHTTPWhitespace(line.substr(colon + 1))));
}

void HTTPURLProtocol::headersEnded() {
    readingHeaders_ = false;
    // Informational responses such as 100 Continue are not passed on; the next status line starts
    // the real one.
    if (statusCode_ >= 100 && statusCode_ < 200)
        return;
    auto loop = runLoop();
    double requestTime = loop ? toSeconds(loop->clock().uptime() - startUptime_) : 0;
    response_ = std::make_shared<const HTTPURLResponse>(request().URL(), statusCode_, headerFields_, requestTime);
    // A redirect status without a Location header is delivered as an ordinary response. A real
    // redirect keeps its response for the redirect call at completion.
    redirecting_ = isRedirectStatus(statusCode_) && response_->valueForHTTPHeaderField("Location").has_value();
    if (!redirecting_)
        client()->URLProtocol_didReceiveResponse_cacheStoragePolicy(*this, response_, URLCacheStoragePolicy::Allowed);
}

std::size_t HTTPURLProtocol::readCallback(char* data, std::size_t size, std::size_t count, void* protocol) {
    auto* self = static_cast<HTTPURLProtocol*>(protocol);
    // A curl read error is stored and reported only when the transfer completes, where it takes
    // priority over curl's own result.
    auto read = self->bodyReader_->read(std::span(reinterpret_cast<std::uint8_t*>(data), size * count));
    if (read.isError()) {
        // Ends the transfer; curl reports it as aborted and the load fails with this error.
        self->bodyError_ = read.releaseError();
        return CURL_READFUNC_ABORT;
    }
    // Only successful reads count as activity.
    self->noteActivity();
    return read.value();
}

int HTTPURLProtocol::seekCallback(void* protocol, curl_off_t offset, int origin) {
    // curl rewinds only to send the body again from its start.
    if (offset != 0 || origin != SEEK_SET)
        return CURL_SEEKFUNC_CANTSEEK;
    auto* self = static_cast<HTTPURLProtocol*>(protocol);
    // Opening a new reader restarts the body from its first byte; the old reader and any file it
    // had open are dropped.
    self->bodyReader_ = HTTPBodyStream::open(self->request().HTTPBodyStream());
    return CURL_SEEKFUNC_OK;
}

std::size_t HTTPURLProtocol::writeCallback(char* data, std::size_t size, std::size_t count, void* protocol) {
    auto length = size * count;
    auto* self = static_cast<HTTPURLProtocol*>(protocol);
    self->noteActivity();
    // The bodies of redirect responses are accepted but thrown away, and they do not count toward
    // the limit.
    if (!self->redirecting_ && length > 0) {
        auto limit = self->request().maximumResponseBodyLength();
        // The min keeps the unsigned subtraction from wrapping. Example: with a limit of 100 and
        // 90 bytes delivered, 11 more bytes exceed the 10 that remain, so the load stops without
        // delivering them.
        if (limit && length > *limit - std::min(self->bodyDelivered_, *limit)) {
            // Stops reading here: curl ends the transfer with a write error.
            self->bodyTooLong_ = true;
            // Answering 0 instead of the length makes curl end the transfer with a write error;
            // bodyTooLong_ then decides the error reported.
            return 0;
        }
        self->bodyDelivered_ += length;
        auto* bytes = reinterpret_cast<const std::uint8_t*>(data);
        self->client()->URLProtocol_didLoadData(*self, Bytes(bytes, bytes + length));
    }
    return length;
}

int HTTPURLProtocol::progressCallback(
    void* protocol, curl_off_t, curl_off_t downloaded, curl_off_t, curl_off_t uploaded) {
    auto* self = static_cast<HTTPURLProtocol*>(protocol);
    // curl passes running totals, so only an increase counts as activity; for the upload, the
    // difference is the count of newly sent bytes.
    if (downloaded > self->bytesReceived_) {
        self->bytesReceived_ = downloaded;
        self->noteActivity();
    }
    if (uploaded > self->bytesSent_) {
        auto sent = uploaded - self->bytesSent_;
        self->bytesSent_ = uploaded;
        self->noteActivity();
        auto expected = static_cast<std::int64_t>(self->request().HTTPBodyLength());
        self->client()->URLProtocol_didSendBodyData_totalBytesWritten_totalBytesExpectedToWrite(
            *self, sent, self->bytesSent_, expected);
    }
    // Answering 0 lets the transfer continue.
    return 0;
}

void HTTPURLProtocol::noteActivity() {
    if (auto loop = runLoop())
        lastActivity_ = loop->clock().uptime();
}

void HTTPURLProtocol::scheduleIdleCheck(Duration delay) {
    auto loop = runLoop();
    if (!loop)
        return;
    // The timer holds only a weak pointer, so a pending check neither keeps the protocol alive nor
    // runs after it is gone.
    std::weak_ptr<HTTPURLProtocol> weakSelf = std::static_pointer_cast<HTTPURLProtocol>(shared_from_this());
    // An external deadline: a virtual clock does not jump to it before the
    // server has had that much real time to answer.
    idleTimer_ = loop->startExternalDeadline(delay, [weakSelf] {
        if (auto self = weakSelf.lock())
            self->checkIdle();
    });
}

void HTTPURLProtocol::checkIdle() {
    auto loop = runLoop();
    if (ended_ || !loop)
        return;
    Duration idle = loop->clock().uptime() - lastActivity_;
    // Activity since the last check pushes the deadline out. Example: with a 60 s timeout and 45 s
    // idle, the next check comes in 15 s.
    if (idle < timeout_) {
        scheduleIdleCheck(timeout_ - idle);
        return;
    }
    // The client callback may release the last reference, so one is held until this method
    // returns.
    auto keepAlive = shared_from_this();
    end();
    client()->URLProtocol_didFailWithError(*this, URLError::make(URLError::TimedOut, request().URL()));
}

std::optional<URLRequest> HTTPURLProtocol::redirectedRequest() const {
    char* location = nullptr;
    // curl reports the resolved Location target even though it does not follow it. Without one, or
    // when URL cannot parse it, there is no next request.
    if (curl_easy_getinfo(easy_, CURLINFO_REDIRECT_URL, &location) != CURLE_OK || !location)
        return std::nullopt;
    auto target = URL::URLWithString(location);
    if (!target)
        return std::nullopt;
    URLRequest next = request();
    const URL& current = request().URL();
    next.setURL(*target);
    const std::string& method = next.HTTPMethod();
    // 303 turns every method except HEAD into GET, and 301 or 302 does so only for POST; then the
    // body and its type and length headers are set to empty. 307 and 308 keep the method and body.
    bool becomesGet
        = (statusCode_ == 303 && method != "HEAD") || ((statusCode_ == 301 || statusCode_ == 302) && method == "POST");
    if (becomesGet) {
        next.setHTTPMethod("GET");
        next.setHTTPBody({});
        next.setValue_forHTTPHeaderField("", "Content-Type");
        next.setValue_forHTTPHeaderField("", "Content-Length");
    }
    // A change of host, scheme or port sets Authorization and Cookie to empty in the new request.
    // Host and scheme compare without ASCII case.
    if (!equalIgnoringASCIICase(target->host(), current.host())
        || !equalIgnoringASCIICase(target->scheme(), current.scheme()) || target->port() != current.port()) {
        next.setValue_forHTTPHeaderField("", "Authorization");
        next.setValue_forHTTPHeaderField("", "Cookie");
    }
    return next;
}

Error HTTPURLProtocol::errorForResult(CURLcode result) const {
    // curl's detailed message in errorBuffer_ is preferred; when it is empty, the generic text for
    // the result code is used.
    std::string message = errorBuffer_[0] ? std::string(errorBuffer_) : std::string(curl_easy_strerror(result));
    auto underlying = std::make_shared<const Error>(Error::withDescription("libcurl", result, std::move(message)));
    return URLError::make(codeForResult(result), request().URL(), std::move(underlying));
}

void HTTPURLProtocol::curlTransferDidComplete(CURLcode result) {
    // The session has already let go of the handle, so running_ is cleared before end(), which
    // then does not try to remove it again.
    running_ = false;
    if (ended_)
        return;
    auto keepAlive = shared_from_this();
    std::optional<URLRequest> next;
    // The redirect target is read before end() is called.
    if (result == CURLE_OK && redirecting_)
        next = redirectedRequest();
    end();
    // The checks run in a fixed order of precedence: a body read error, then the response limit,
    // then curl's own failure, then a redirect (with or without a target), and only then the
    // finish. A body read error or an exceeded limit also makes curl fail, so those two must come
    // before the generic result check.
    if (bodyError_) {
        auto underlying = std::make_shared<const Error>(std::move(*bodyError_));
        client()->URLProtocol_didFailWithError(*this,
            URLError::make(URLError::RequestBodyStreamExhausted,
                "The request body could not be read: " + underlying->localizedDescription(), request().URL(),
                underlying));
    } else if (bodyTooLong_) {
        client()->URLProtocol_didFailWithError(
            *this, URLError::bodyExceedsLimit(request().URL(), *request().maximumResponseBodyLength()));
    } else if (result != CURLE_OK) {
        client()->URLProtocol_didFailWithError(*this, errorForResult(result));
    } else if (redirecting_ && next) {
        client()->URLProtocol_wasRedirectedToRequest_redirectResponse(*this, std::move(*next), response_);
    } else if (redirecting_) {
        client()->URLProtocol_didFailWithError(
            *this, URLError::make(URLError::RedirectToNonExistentLocation, request().URL()));
    } else {
        client()->URLProtocolDidFinishLoading(*this);
    }
}

// Called when the session drops the transfer without a result; unless the load has already ended,
// the client gets a Cancelled error.
void HTTPURLProtocol::curlTransferAbandoned() {
    running_ = false;
    if (ended_)
        return;
    end();
    client()->URLProtocol_didFailWithError(*this, URLError::make(URLError::Cancelled, request().URL()));
}

} // namespace platform
