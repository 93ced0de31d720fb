/*
 * Lookups return a pointer into the map only when the key exists and its variant holds the asked
 * kind, so a URL entry reads as null through value().
 */
#include "platform/ui/LaunchOptions.h"

namespace platform {

LaunchOptions LaunchOptions::withURL(const URL& url) {
    LaunchOptions options;
    options.set(std::string(URLKey), url);
    return options;
}

const URL* LaunchOptions::url(std::string_view key) const {
    auto found = entries_.find(key);
    return found == entries_.end() ? nullptr : std::get_if<URL>(&found->second);
}

const Value* LaunchOptions::value(std::string_view key) const {
    auto found = entries_.find(key);
    return found == entries_.end() ? nullptr : std::get_if<Value>(&found->second);
}

} // namespace platform
