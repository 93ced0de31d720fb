#pragma once
// platform::URLProtocol — the interception point of the URL loading system.
// Every load of the process (connections, synchronous requests, the web view's
// subresources) first asks the registered protocol classes, most recently
// registered first, whether one of them answers the request; only when none
// does is it loaded by the built-in protocols (HTTP(S) on libcurl, file: from
// disk). A protocol that answers reports a response, data and the end (or a
// failure) to its client instead of anything reaching the network.
//
// Threads: registration and canInitWithRequest may run on any thread; the
// registry is guarded and a class's canInitWithRequest must be thread-safe.
// startLoading and stopLoading run on the run loop of the load; a protocol
// may call its client from any thread (the client hands the calls to that
// loop in order). After stopLoading the client ignores the protocol.

#include "platform/core/Error.h"
#include "platform/core/Object.h"
#include "platform/core/Value.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/URLRequest.h"
#include "platform/net/URLResponse.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace platform {

class URLProtocol;

// May a response be kept in a cache? There is no response cache yet; the
// policy travels with the response for when there is one.
enum class URLCacheStoragePolicy : int {
    Allowed = 0,
    AllowedInMemoryOnly = 1,
    NotAllowed = 2,
};

// What a protocol reports to; implemented by the loading system.
class URLProtocolClient {
public:
    virtual ~URLProtocolClient() = default;

    // The request goes on at another URL; the loading system stops this
    // protocol and loads newRequest through the protocol classes again.
    virtual void URLProtocol_wasRedirectedToRequest_redirectResponse(
        URLProtocol& protocol, URLRequest newRequest, std::shared_ptr<const URLResponse> redirectResponse)
        = 0;
    virtual void URLProtocol_didReceiveResponse_cacheStoragePolicy(
        URLProtocol& protocol, std::shared_ptr<const URLResponse> response, URLCacheStoragePolicy policy)
        = 0;
    virtual void URLProtocol_didLoadData(URLProtocol& protocol, Bytes data) = 0;
    virtual void URLProtocolDidFinishLoading(URLProtocol& protocol) = 0;
    virtual void URLProtocol_didFailWithError(URLProtocol& protocol, Error error) = 0;
    // Upload progress of the request body: bytes sent since the last report,
    // in all, and the body's size.
    virtual void URLProtocol_didSendBodyData_totalBytesWritten_totalBytesExpectedToWrite(
        URLProtocol&, std::int64_t, std::int64_t, std::int64_t) {}
};

// The class-level side of a protocol: which requests it answers, and making
// an instance for one. Register with URLProtocol::registerClass<P>() for a
// protocol P with the static operations below, or subclass this directly.
class URLProtocolClass {
public:
    virtual ~URLProtocolClass() = default;

    virtual bool canInitWithRequest(const URLRequest& request) const = 0;
    virtual URLRequest canonicalRequestForRequest(const URLRequest& request) const { return request; }
    virtual std::shared_ptr<URLProtocol> makeProtocol(
        const URLRequest& request, std::shared_ptr<URLProtocolClient> client, std::shared_ptr<RunLoop> loop) const = 0;
};

class URLProtocol : public Object {
public:
    // The protocol keeps its client until it is destroyed; the loading system
    // drops the protocol once it has finished, failed or been stopped.
    URLProtocol(URLRequest request, std::shared_ptr<URLProtocolClient> client, std::shared_ptr<RunLoop> loop);

    const URLRequest& request() const { return request_; }
    const std::shared_ptr<URLProtocolClient>& client() const { return client_; }
    // The loop the load runs on (none once it is gone): schedule any timers
    // and sources of the load here.
    std::shared_ptr<RunLoop> runLoop() const { return loop_.lock(); }

    virtual void startLoading() = 0;
    virtual void stopLoading() = 0;

    // Registers a class; loads consult it before every class registered earlier.
    static void registerClass(std::shared_ptr<const URLProtocolClass> protocolClass);
    template <typename P>
    static std::shared_ptr<const URLProtocolClass> registerClass();
    static void unregisterClass(const std::shared_ptr<const URLProtocolClass>& protocolClass);

    // The registered class that answers request, else the built-in one for its
    // scheme (http, https, file); none when nothing can load it.
    static std::shared_ptr<const URLProtocolClass> classForRequest(const URLRequest& request);

private:
    URLRequest request_;
    std::shared_ptr<URLProtocolClient> client_;
    std::weak_ptr<RunLoop> loop_;
};

// Adapts a protocol class P with static canInitWithRequest and
// canonicalRequestForRequest and the URLProtocol constructor.
template <typename P>
class URLProtocolClassOf final : public URLProtocolClass {
public:
    bool canInitWithRequest(const URLRequest& request) const override { return P::canInitWithRequest(request); }
    URLRequest canonicalRequestForRequest(const URLRequest& request) const override {
        return P::canonicalRequestForRequest(request);
    }
    std::shared_ptr<URLProtocol> makeProtocol(const URLRequest& request, std::shared_ptr<URLProtocolClient> client,
        std::shared_ptr<RunLoop> loop) const override {
        return std::make_shared<P>(request, std::move(client), std::move(loop));
    }
};

template <typename P>
std::shared_ptr<const URLProtocolClass> URLProtocol::registerClass() {
    auto protocolClass = std::make_shared<const URLProtocolClassOf<P>>();
    registerClass(protocolClass);
    return protocolClass;
}

} // namespace platform
