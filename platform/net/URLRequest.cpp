/*
 * Keeps a request's header fields as an ordered list of name and value pairs, and finds names with
 * an ASCII case-insensitive compare, so a name keeps the spelling it was first set with. Setting
 * replaces a field in place or removes it, adding joins values with a comma, and description
 * prints the absolute URL.
 */
#include "platform/net/URLRequest.h"

#include "platform/core/ASCIICase.h"

#include <algorithm>

namespace platform {

URLRequest::URLRequest(platform::URL url, URLRequestCachePolicy cachePolicy, Duration timeoutInterval) :
    url_(std::move(url)), cachePolicy_(cachePolicy), timeoutInterval_(timeoutInterval) {}

// Returns a mutable iterator, so the const lookup below repeats the same search instead of calling
// this.
std::vector<std::pair<std::string, std::string>>::iterator URLRequest::findField(std::string_view field) {
    return std::ranges::find_if(
        headerFields_, [&](const auto& entry) { return equalIgnoringASCIICase(entry.first, field); });
}

std::optional<std::string> URLRequest::valueForHTTPHeaderField(std::string_view field) const {
    auto found = std::ranges::find_if(
        headerFields_, [&](const auto& entry) { return equalIgnoringASCIICase(entry.first, field); });
    if (found == headerFields_.end())
        return std::nullopt;
    return found->second;
}

void URLRequest::setValue_forHTTPHeaderField(std::string value, std::string_view field) {
    auto found = findField(field);
    if (value.empty()) {
        if (found != headerFields_.end())
            headerFields_.erase(found);
        return;
    }
    // An existing field keeps its position and first spelling: setting "accept" after "Accept"
    // changes only the value.
    if (found != headerFields_.end())
        found->second = std::move(value);
    else
        headerFields_.emplace_back(std::string(field), std::move(value));
}

void URLRequest::addValue_forHTTPHeaderField(std::string_view value, std::string_view field) {
    auto found = findField(field);
    if (found == headerFields_.end()) {
        headerFields_.emplace_back(std::string(field), std::string(value));
        return;
    }
    found->second.append(",").append(value);
}

std::string URLRequest::description() const { return "<URLRequest " + url_.absoluteString() + ">"; }

} // namespace platform
