/*
 * Drives one load through the URLProtocol registry on a run loop. start posts load(), which picks
 * a protocol class, canonicalizes the request and starts a protocol whose client is this
 * connection. Each protocol event is re-posted to the loop and runs only while the connection has
 * not ended and that protocol is still the current one. Redirects go back through load() and are
 * counted. finish and fail end the load and then call the completion handler and the delegate. A
 * process-wide counter tracks loads that were started and have not ended.
 */
#include "platform/net/URLConnection.h"

#include "platform/net/URLError.h"

#include <algorithm>
#include <atomic>
#include <optional>
#include <utility>

namespace platform {

std::shared_ptr<URLConnection> URLConnection::create(
    URLRequest request, std::weak_ptr<URLConnectionDelegate> delegate, std::shared_ptr<RunLoop> loop) {
    if (!loop)
        loop = RunLoop::main();
    return std::shared_ptr<URLConnection>(new URLConnection(std::move(request), std::move(delegate), std::move(loop)));
}

std::shared_ptr<URLConnection> URLConnection::connectionWithRequest_delegate(
    URLRequest request, std::weak_ptr<URLConnectionDelegate> delegate) {
    auto connection = create(std::move(request), std::move(delegate));
    connection->start();
    return connection;
}

std::shared_ptr<URLConnection> URLConnection::initWithRequest_delegate(
    URLRequest request, std::weak_ptr<URLConnectionDelegate> delegate) {
    return connectionWithRequest_delegate(std::move(request), std::move(delegate));
}

std::shared_ptr<URLConnection> URLConnection::sendAsynchronousRequest_queue_completionHandler(
    URLRequest request, std::shared_ptr<RunLoop> loop, std::function<void(ErrorOr<URLConnectionResult>)> completion) {
    auto connection = create(std::move(request), {}, std::move(loop));
    connection->completion_ = std::move(completion);
    connection->start();
    return connection;
}

ErrorOr<URLConnectionResult> URLConnection::sendSynchronousRequest(
    const URLRequest& request, const std::shared_ptr<RunLoop>& callerLoop) {
    auto caller = callerLoop ? callerLoop : RunLoop::main();
    // The private loop runs on the caller's clock through an aliasing pointer that keeps the
    // caller's loop alive, and it waits on sources the same way the caller's loop does.
    auto loop = RunLoop::create(std::shared_ptr<Clock>(caller, &caller->clock()));
    loop->setSourceWait(caller->sourceWait());
    std::optional<ErrorOr<URLConnectionResult>> outcome;
    auto connection = sendAsynchronousRequest_queue_completionHandler(
        request, loop, [&outcome](ErrorOr<URLConnectionResult> result) { outcome.emplace(std::move(result)); });
    loop->runUntil([&] { return outcome.has_value(); }, Duration::max());
    // If the loop returns before the completion ran, cancel clears completion_, so the handler can
    // never write to outcome after this frame is gone; the result is TimedOut.
    if (!outcome) {
        connection->cancel();
        return URLError::make(URLError::TimedOut, request.URL());
    }
    return std::move(*outcome);
}

URLConnection::URLConnection(
    URLRequest request, std::weak_ptr<URLConnectionDelegate> delegate, std::shared_ptr<RunLoop> loop) :
    originalRequest_(request),
    currentRequest_(std::move(request)),
    delegate_(std::move(delegate)),
    loop_(std::move(loop)) {}

namespace {

std::atomic<int> liveLoads {0};

} // namespace

int URLConnection::loadsInFlight() { return liveLoads.load(); }

URLConnection::~URLConnection() {
    // A connection destroyed while still counted and not ended gives back its count, and any
    // protocol it still holds is stopped.
    if (countedInFlight_ && !ended_)
        --liveLoads;
    if (protocol_)
        protocol_->stopLoading();
}

void URLConnection::start() {
    if (started_)
        return;
    started_ = true;
    // If the loop is already gone, the connection is only marked started: it is never counted and
    // never loads.
    if (auto loop = loop_.lock()) {
        countedInFlight_ = true;
        ++liveLoads;
        loop->dispatch([self = shared_from_this()] { self->load(self->originalRequest_); });
    }
}

void URLConnection::cancel() {
    // Marking it started keeps a later start() from loading. cancel ends the load without calling
    // fail, and it clears completion_, so neither the handler nor the delegate hears of the
    // cancellation.
    started_ = true;
    if (ended_)
        return;
    completion_ = nullptr;
    end(true);
}

void URLConnection::load(URLRequest request) {
    auto loop = loop_.lock();
    if (ended_ || !loop)
        return;
    auto protocolClass = URLProtocol::classForRequest(request);
    // A request no class accepts fails with UnsupportedURL, and so does a class that makes no
    // protocol.
    if (!protocolClass) {
        currentRequest_ = std::move(request);
        fail(URLError::make(URLError::UnsupportedURL, currentRequest_.URL()));
        return;
    }
    currentRequest_ = protocolClass->canonicalRequestForRequest(request);
    auto self = shared_from_this();
    // Aliasing pointer: the client shares ownership of the whole connection, so a protocol keeps
    // its connection alive while it holds the client.
    std::shared_ptr<URLProtocolClient> client(self, static_cast<URLProtocolClient*>(self.get()));
    auto protocol = protocolClass->makeProtocol(currentRequest_, std::move(client), std::move(loop));
    if (!protocol) {
        fail(URLError::make(URLError::UnsupportedURL, currentRequest_.URL()));
        return;
    }
    protocol_ = protocol;
    protocol->startLoading();
}

void URLConnection::deliver(URLProtocol& protocol, std::function<void(URLConnection&)> event) {
    std::weak_ptr<Object> source = protocol.weak_from_this();
    auto loop = loop_.lock();
    if (!loop) {
        // Nothing can be delivered any more; let go of the protocol so that
        // neither keeps the other alive.
        end(false);
        return;
    }
    loop->dispatch([self = shared_from_this(), source = std::move(source), event = std::move(event)] {
        const auto& current = self->protocol_;
        // If neither owner_before holds, both pointers share one owner, meaning the event's
        // protocol is the current one. Events from a protocol replaced by a redirect, or arriving
        // after end, are dropped.
        if (self->ended_ || !current || source.owner_before(current) || current.owner_before(source))
            return;
        event(*self);
    });
}

void URLConnection::URLProtocol_wasRedirectedToRequest_redirectResponse(
    URLProtocol& protocol, URLRequest newRequest, std::shared_ptr<const URLResponse>) {
    deliver(protocol,
        [newRequest = std::move(newRequest)](URLConnection& self) mutable { self.follow(std::move(newRequest)); });
}

void URLConnection::URLProtocol_didReceiveResponse_cacheStoragePolicy(
    URLProtocol& protocol, std::shared_ptr<const URLResponse> response, URLCacheStoragePolicy) {
    deliver(protocol, [response = std::move(response)](URLConnection& self) {
        // Response and data are collected only when there is a completion handler, which receives
        // them at finish.
        if (self.completion_)
            self.completionResponse_ = response;
        if (auto delegate = self.delegate_.lock())
            delegate->connection_didReceiveResponse(self, response);
    });
}

void URLConnection::URLProtocol_didLoadData(URLProtocol& protocol, Bytes data) {
    deliver(protocol, [data = std::move(data)](URLConnection& self) {
        if (!self.acceptsBodyBytes(data.size()))
            return;
        if (self.completion_)
            self.completionData_.insert(self.completionData_.end(), data.begin(), data.end());
        if (auto delegate = self.delegate_.lock())
            delegate->connection_didReceiveData(self, data);
    });
}

void URLConnection::URLProtocol_didSendBodyData_totalBytesWritten_totalBytesExpectedToWrite(
    URLProtocol& protocol, std::int64_t bytesWritten, std::int64_t totalWritten, std::int64_t totalExpected) {
    deliver(protocol, [=](URLConnection& self) {
        if (auto delegate = self.delegate_.lock())
            delegate->connection_didSendBodyData_totalBytesWritten_totalBytesExpectedToWrite(
                self, bytesWritten, totalWritten, totalExpected);
    });
}

void URLConnection::URLProtocolDidFinishLoading(URLProtocol& protocol) {
    deliver(protocol, [](URLConnection& self) { self.finish(); });
}

void URLConnection::URLProtocol_didFailWithError(URLProtocol& protocol, Error error) {
    deliver(protocol, [error = std::move(error)](URLConnection& self) { self.fail(error); });
}

bool URLConnection::acceptsBodyBytes(std::size_t count) {
    // The caller's limit holds whatever a protocol or a redirect makes of the request.
    auto limit = originalRequest_.maximumResponseBodyLength();
    // The remaining room is the limit minus the bytes so far, clamped at zero. With limit 100 and
    // 90 received, a 10-byte chunk passes, while an 11-byte chunk fails with bodyExceedsLimit and
    // stops the protocol, and that chunk is not delivered.
    if (!limit || count <= *limit - std::min(bodyLength_, *limit)) {
        bodyLength_ += count;
        return true;
    }
    fail(URLError::bodyExceedsLimit(currentRequest_.URL(), *limit), true);
    return false;
}

void URLConnection::follow(URLRequest request) {
    // Clearing protocol_ makes late events of the old hop fail the current-protocol check. The
    // body count restarts, so the limit applies to each hop's body.
    protocol_ = nullptr;
    bodyLength_ = 0;
    // The count covers the whole load; the redirect that takes it past maximumRedirects fails
    // before anything is loaded.
    if (++redirects_ > maximumRedirects) {
        fail(URLError::make(URLError::HTTPTooManyRedirects, request.URL()));
        return;
    }
    load(std::move(request));
}

void URLConnection::finish() {
    // end runs first, so a handler that cancels or drops the connection finds it already ended.
    // end(false) leaves the protocol alone because it has finished by itself. std::exchange lets
    // the completion run at most once.
    end(false);
    if (auto completion = std::exchange(completion_, nullptr)) {
        completion(URLConnectionResult {std::move(completionResponse_), std::move(completionData_)});
    }
    if (auto delegate = delegate_.lock())
        delegate->connectionDidFinishLoading(*this);
}

void URLConnection::fail(const Error& error, bool stopProtocol) {
    // stopProtocol is true only when the connection fails a running protocol itself, as on the
    // body limit; failures the protocol reports leave it alone.
    end(stopProtocol);
    if (auto completion = std::exchange(completion_, nullptr))
        completion(error);
    if (auto delegate = delegate_.lock())
        delegate->connection_didFailWithError(*this, error);
}

void URLConnection::end(bool stopProtocol) {
    // ended_ guards the counter, so each counted load is decremented once, whether here or in the
    // destructor.
    if (countedInFlight_ && !ended_)
        --liveLoads;
    ended_ = true;
    // The protocol is taken out of protocol_ before stopLoading runs, so any event it posts while
    // stopping finds no current protocol.
    auto protocol = std::move(protocol_);
    protocol_ = nullptr;
    if (stopProtocol && protocol)
        protocol->stopLoading();
}

} // namespace platform
