/*
 * Finds the mediation service's base address and joins script names to it. infoDictionaryHTTPURL
 * checks the Info.plist entry, baseURL falls back to the built-in default when that check fails,
 * and addressOf resolves a script against the result.
 */
#include "medley/internal/MedleyService.h"

#include "platform/core/ASCIICase.h"
#include "platform/foundation/Bundle.h"

#include <algorithm>

std::optional<platform::URL> MedleyService::infoDictionaryHTTPURL(std::string_view key) {
    auto bundle = platform::Bundle::mainBundle();
    if (!bundle)
        return std::nullopt;
    auto* text = bundle->objectForInfoDictionaryKey(key).text();
    if (!text)
        return std::nullopt;
    auto url = platform::URL::URLWithString(*text);
    if (!url || url->host().empty())
        return std::nullopt;
    auto scheme = platform::asciiLowercased(url->scheme());
    if (scheme != "http" && scheme != "https")
        return std::nullopt;
    return url;
}

platform::URL MedleyService::baseURL() {
    if (auto configured = infoDictionaryHTTPURL(InfoDictionaryKey))
        return *configured;
    // Dereferenced unchecked, so DefaultBaseURL must stay a parsable absolute URL.
    return *platform::URL::URLWithString(DefaultBaseURL);
}

std::optional<platform::URL> MedleyService::addressOf(std::string_view script) {
    return platform::URL::URLWithString_relativeToURL(script, baseURL());
}
