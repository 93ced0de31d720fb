#pragma once
// platform::URLConnection — loads one URL request asynchronously on a run loop
// (the main loop unless told otherwise) and tells its delegate, on that loop,
// what happens: the response, the body in pieces, upload progress, and then
// either the end or a failure, exactly one of the two. Nothing is delivered
// from within start() or any other call of the caller; everything arrives on
// later turns of the loop.
//
// Every load first passes the registered URL protocols (URLProtocol), then
// the built-in ones; a request that no protocol takes fails with
// UnsupportedURL. Redirects are followed (at most 16) and each hop passes the
// protocols again; the delegate sees only the final response. A body longer
// than the request's maximumResponseBodyLength fails the load with
// DataLengthExceedsMaximum; the delegate never gets a byte beyond the limit.
//
// Ownership: the delegate is held weakly; a gone delegate is told nothing and
// the load still runs to its end (a request sent for its side effect needs
// no delegate and no reference). A started connection keeps itself alive
// until it has finished, failed or been cancelled. After cancel() the delegate
// hears nothing more from the connection.
//
// Threads: create, start and cancel on the loop's thread.

#include "platform/core/ErrorOr.h"
#include "platform/net/URLProtocol.h"
#include "platform/net/URLRequest.h"
#include "platform/net/URLResponse.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace platform {

class URLConnection;

// Optional operations: the default bodies do nothing, which is what the
// connection does for a delegate that does not implement them.
class URLConnectionDelegate {
public:
    virtual ~URLConnectionDelegate() = default;

    // Once, before any data; an HTTP load answers with an HTTPURLResponse.
    virtual void connection_didReceiveResponse(URLConnection&, const std::shared_ptr<const URLResponse>&) {}
    virtual void connection_didReceiveData(URLConnection&, const Bytes&) {}
    // bytesWritten since the last report, totalBytesWritten so far, and the body's size.
    virtual void connection_didSendBodyData_totalBytesWritten_totalBytesExpectedToWrite(URLConnection&,
        std::int64_t /*bytesWritten*/, std::int64_t /*totalBytesWritten*/, std::int64_t /*totalBytesExpectedToWrite*/) {
    }
    virtual void connectionDidFinishLoading(URLConnection&) {}
    virtual void connection_didFailWithError(URLConnection&, const Error&) {}
};

// A whole answer: the response and its complete body.
struct URLConnectionResult {
    std::shared_ptr<const URLResponse> response;
    Bytes data;
};

class URLConnection final : private URLProtocolClient, public std::enable_shared_from_this<URLConnection> {
public:
    static constexpr int maximumRedirects = 16;

    // A connection that loads when start() is called, on loop.
    static std::shared_ptr<URLConnection> create(URLRequest request, std::weak_ptr<URLConnectionDelegate> delegate,
        std::shared_ptr<RunLoop> loop = RunLoop::main());
    // A connection that has started loading on the main loop.
    static std::shared_ptr<URLConnection> connectionWithRequest_delegate(
        URLRequest request, std::weak_ptr<URLConnectionDelegate> delegate);
    static std::shared_ptr<URLConnection> initWithRequest_delegate(
        URLRequest request, std::weak_ptr<URLConnectionDelegate> delegate);

    // Loads request on loop and calls completion there once with the whole
    // answer or the failure. An HTTP error status is an answer, not a failure.
    // Cancelling the returned connection drops the completion uncalled.
    static std::shared_ptr<URLConnection> sendAsynchronousRequest_queue_completionHandler(URLRequest request,
        std::shared_ptr<RunLoop> loop, std::function<void(ErrorOr<URLConnectionResult>)> completion);

    // Loads request and returns when it has ended. The calling loop
    // (callerLoop) is blocked meanwhile: the load runs on a private loop
    // that shares callerLoop's clock, so none of the caller's timers, posts
    // or other connections run during the call, as on the device, while the
    // load's time-out still runs on the platform clock (a virtual clock jumps
    // ahead, as after any blocking call). The load passes the URL protocols
    // like any other.
    // Loads started on some loop that have not finished, failed or been
    // cancelled yet (a process may wait for its fire-and-forget requests).
    static int loadsInFlight();

    static ErrorOr<URLConnectionResult> sendSynchronousRequest(
        const URLRequest& request, const std::shared_ptr<RunLoop>& callerLoop = RunLoop::main());

    ~URLConnection() override;

    // Begins loading on a later turn of the loop. Does nothing when started before.
    void start();
    // Stops loading; the delegate hears nothing more. Does nothing after the end.
    void cancel();

    const URLRequest& originalRequest() const { return originalRequest_; }
    // The request being loaded: the original, or the last redirect's.
    const URLRequest& currentRequest() const { return currentRequest_; }

private:
    URLConnection(URLRequest request, std::weak_ptr<URLConnectionDelegate> delegate, std::shared_ptr<RunLoop> loop);

    void URLProtocol_wasRedirectedToRequest_redirectResponse(
        URLProtocol& protocol, URLRequest newRequest, std::shared_ptr<const URLResponse> redirectResponse) override;
    void URLProtocol_didReceiveResponse_cacheStoragePolicy(
        URLProtocol& protocol, std::shared_ptr<const URLResponse> response, URLCacheStoragePolicy policy) override;
    void URLProtocol_didLoadData(URLProtocol& protocol, Bytes data) override;
    void URLProtocolDidFinishLoading(URLProtocol& protocol) override;
    void URLProtocol_didFailWithError(URLProtocol& protocol, Error error) override;
    void URLProtocol_didSendBodyData_totalBytesWritten_totalBytesExpectedToWrite(URLProtocol& protocol,
        std::int64_t bytesWritten, std::int64_t totalWritten, std::int64_t totalExpected) override;

    void load(URLRequest request);
    // Runs event on the loop if protocol is still the one loading by then.
    void deliver(URLProtocol& protocol, std::function<void(URLConnection&)> event);
    void follow(URLRequest request);
    void finish();
    // Ends the load with error; stopProtocol when the protocol is still loading.
    void fail(const Error& error, bool stopProtocol = false);
    // Counts count more body bytes; past the request's limit, fails the load
    // and answers false.
    bool acceptsBodyBytes(std::size_t count);
    // Ends the load: drops the protocol (stopping it unless it ended itself).
    void end(bool stopProtocol);

    URLRequest originalRequest_;
    URLRequest currentRequest_;
    std::weak_ptr<URLConnectionDelegate> delegate_;
    std::weak_ptr<RunLoop> loop_;
    std::shared_ptr<URLProtocol> protocol_;
    std::function<void(ErrorOr<URLConnectionResult>)> completion_;
    std::shared_ptr<const URLResponse> completionResponse_;
    Bytes completionData_;
    std::uint64_t bodyLength_ = 0;
    int redirects_ = 0;
    bool started_ = false;
    bool ended_ = false;
    bool countedInFlight_ = false;
};

} // namespace platform
