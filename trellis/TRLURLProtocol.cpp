#include "trellis/TRLURLProtocol.h"

#include "trellis/TRLHTTPURLResponse.h"

#include "platform/core/ASCIICase.h"

#include <mutex>

namespace {

struct FilterState {
    std::mutex mutex;
    TRLURLProtocol::WhitelistProvider provider;
    std::shared_ptr<const TRLWhitelist> captured;
};

FilterState& filterState() {
    static FilterState state;
    return state;
}

std::shared_ptr<const TRLWhitelist> capturedWhitelist() {
    auto& state = filterState();
    TRLURLProtocol::WhitelistProvider provider;
    {
        std::lock_guard lock(state.mutex);
        if (state.captured || !state.provider)
            return state.captured;
        provider = state.provider;
    }
    auto whitelist = provider();
    if (!whitelist)
        return nullptr;
    std::lock_guard lock(state.mutex);
    if (!state.captured)
        state.captured = std::move(whitelist);
    return state.captured;
}

} // namespace

void TRLURLProtocol::registerURLProtocol() {
    static std::once_flag once;
    std::call_once(once, [] { platform::URLProtocol::registerClass<TRLURLProtocol>(); });
}

void TRLURLProtocol::setHostWhitelistProvider(WhitelistProvider provider) {
    auto& state = filterState();
    std::lock_guard lock(state.mutex);
    state.provider = std::move(provider);
}

void TRLURLProtocol::forgetCapturedWhitelist() {
    auto& state = filterState();
    std::lock_guard lock(state.mutex);
    state.captured = nullptr;
}

bool TRLURLProtocol::canInitWithRequest(const platform::URLRequest& request) {
    auto whitelist = capturedWhitelist();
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
    client()->URLProtocol_didReceiveResponse_cacheStoragePolicy(
        *this, TRLHTTPURLResponse::initWithUnauthorizedURL(url), platform::URLCacheStoragePolicy::NotAllowed);
    client()->URLProtocol_didLoadData(*this, platform::Bytes(text.begin(), text.end()));
    client()->URLProtocolDidFinishLoading(*this);
}
