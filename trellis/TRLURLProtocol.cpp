/*
 * Keeps the current whitelist in a process-wide slot guarded by a mutex. The request filter reads
 * that slot: canInitWithRequest claims a request only when its lowercased scheme is one the
 * whitelist judges and the URL is refused, and startLoading then answers locally with an
 * unauthorized response and the rejection text.
 */
#include "trellis/TRLURLProtocol.h"

#include "trellis/TRLHTTPURLResponse.h"

#include "platform/core/ASCIICase.h"
#include "platform/web/WebContentFilter.h"

#include <mutex>

namespace {

struct FilterState {
    std::mutex mutex;
    std::shared_ptr<const TRLWhitelist> whitelist;
};

FilterState& filterState() {
    // A function-local static, so the slot exists on first use whatever the order of static
    // initialization.
    static FilterState state;
    return state;
}

} // namespace

void TRLURLProtocol::registerURLProtocol() {
    static std::once_flag once;
    std::call_once(once, [] { platform::URLProtocol::registerClass<TRLURLProtocol>(); });
}

// A null whitelist, or one whose hostPatterns() gives no value, clears the content filter's
// allowed hosts; otherwise its patterns are handed over.
void TRLURLProtocol::setWhitelist(std::shared_ptr<const TRLWhitelist> whitelist) {
    // Web engines that load outside the URL loading system get the same rule.
    if (auto patterns = whitelist ? whitelist->hostPatterns() : std::nullopt)
        platform::WebContentFilter::setAllowedHosts(std::move(*patterns));
    else
        platform::WebContentFilter::clearAllowedHosts();
    auto& state = filterState();
    std::lock_guard lock(state.mutex);
    state.whitelist = std::move(whitelist);
}

std::shared_ptr<const TRLWhitelist> TRLURLProtocol::whitelist() {
    auto& state = filterState();
    std::lock_guard lock(state.mutex);
    return state.whitelist;
}

bool TRLURLProtocol::canInitWithRequest(const platform::URLRequest& request) {
    // The pointer is copied under the lock, so the whitelist stays alive while this request is
    // judged even if setWhitelist replaces it meanwhile.
    auto whitelist = TRLURLProtocol::whitelist();
    if (!whitelist)
        return false;
    // The loading system takes schemes in any case, so the filter must too:
    // "HTTP://host" would otherwise pass unjudged.
    return TRLWhitelist::schemeIsAllowed(platform::asciiLowercased(request.URL().scheme()))
        && !whitelist->URLIsAllowed(request.URL());
}

void TRLURLProtocol::startLoading() {
    const platform::URL& url = request().URL();
    std::string text = TRLWhitelist::errorStringForURL(url);
    // The client gets the response first, then the body, then the finish.
    client()->URLProtocol_didReceiveResponse_cacheStoragePolicy(
        *this, TRLHTTPURLResponse::initWithUnauthorizedURL(url), platform::URLCacheStoragePolicy::NotAllowed);
    client()->URLProtocol_didLoadData(*this, platform::Bytes(text.begin(), text.end()));
    client()->URLProtocolDidFinishLoading(*this);
}
