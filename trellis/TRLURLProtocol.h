#pragma once
// TRLURLProtocol — the process-wide request filter. Registered once with the
// URL loading system (the application delegate does it in init, before any
// view exists), it answers every http, https, ftp or ftps request to a host
// that the host's whitelist does not allow with TRLHTTPURLResponse and the
// rejection text, so nothing refused reaches the network. Other requests go
// on to the network untouched.
//
// The whitelist is the host's: the application delegate installs a provider
// (setHostWhitelistProvider) that answers the host's whitelist once the host
// has built it, or none before. The first request that finds one captures it
// for the rest of the process; a later change of the host's whitelist is not
// seen. Until then nothing is refused.
//
// Threads: the class operations may run on any thread (the provider is
// called from the thread of the request that captures, outside any lock, so
// it must be safe there). Instances live on the loop of their load.

#include "trellis/TRLWhitelist.h"

#include "platform/net/URLProtocol.h"

#include <functional>
#include <memory>

class TRLURLProtocol final : public platform::URLProtocol {
public:
    using WhitelistProvider = std::function<std::shared_ptr<const TRLWhitelist>()>;

    using platform::URLProtocol::URLProtocol;

    // Registers the filter with the URL loading system; only the first call in
    // the process does anything.
    static void registerURLProtocol();
    static void registerTrellisHttpURLProtocol() { registerURLProtocol(); }

    // Where the filter finds the host's whitelist; replaces any earlier provider.
    static void setHostWhitelistProvider(WhitelistProvider provider);
    // Forgets the captured whitelist, so that the next request captures again.
    // For a process that builds a new host; also used by tests.
    static void forgetCapturedWhitelist();

    // True when the filter must answer request: its scheme (in any case) is
    // one the whitelist judges and its URL is not allowed.
    static bool canInitWithRequest(const platform::URLRequest& request);
    static platform::URLRequest canonicalRequestForRequest(const platform::URLRequest& request) { return request; }
    static bool requestIsCacheEquivalent_toRequest(const platform::URLRequest&, const platform::URLRequest&) {
        return false;
    }

    // Answers with the refusal: response (not to be cached), the rejection
    // text as ASCII, end.
    void startLoading() override;
    void stopLoading() override {}
};
