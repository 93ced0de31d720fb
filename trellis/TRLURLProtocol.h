#pragma once
// TRLURLProtocol — the process-wide request filter. Registered once with the
// URL loading system (the application delegate does it in init, before any
// view exists), it answers every http, https, ftp or ftps request to a host
// that the host's whitelist does not allow with TRLHTTPURLResponse and the
// rejection text, so nothing refused reaches the network. Other requests go
// on to the network untouched.
//
// The whitelist is the host's, handed over in one explicit step: the host
// calls setWhitelist() as soon as it has built its whitelist. Until then
// nothing is refused; a host that builds its whitelist again (its view
// reloaded) hands over the new one, which judges every later request.
//
// Threads: the class operations may run on any thread; the whitelist is
// immutable, so judging needs no lock beyond taking the current pointer.
// Instances live on the loop of their load.

#include "trellis/TRLWhitelist.h"

#include "platform/net/URLProtocol.h"

#include <memory>

class TRLURLProtocol final : public platform::URLProtocol {
public:
    using platform::URLProtocol::URLProtocol;

    // Registers the filter with the URL loading system; only the first call in
    // the process does anything.
    static void registerURLProtocol();
    static void registerTrellisHttpURLProtocol() { registerURLProtocol(); }

    // The whitelist every later request is judged by; null refuses nothing.
    static void setWhitelist(std::shared_ptr<const TRLWhitelist> whitelist);
    static std::shared_ptr<const TRLWhitelist> whitelist();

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
