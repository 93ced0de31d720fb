/*
 * Keeps one process-wide host rule behind a mutex. Setting or clearing the rule bumps a generation
 * counter. allowsHost copies the rule under the lock and then matches outside it.
 */
#include "platform/web/WebContentFilter.h"

#include <fnmatch.h>
#include <mutex>

namespace platform {

namespace {

struct FilterState {
    std::mutex mutex;
    // nullopt means no rule, so every host is allowed; an empty vector allows none.
    std::optional<std::vector<std::string>> patterns;
    std::uint64_t generation = 0;
};

FilterState& state() {
    static FilterState filter;
    return filter;
}

} // namespace

void WebContentFilter::setAllowedHosts(std::vector<std::string> patterns) {
    std::lock_guard lock(state().mutex);
    state().patterns = std::move(patterns);
    ++state().generation;
}

void WebContentFilter::clearAllowedHosts() {
    std::lock_guard lock(state().mutex);
    state().patterns.reset();
    ++state().generation;
}

std::optional<std::vector<std::string>> WebContentFilter::allowedHosts() {
    std::lock_guard lock(state().mutex);
    return state().patterns;
}

bool WebContentFilter::allowsHost(std::string_view host) {
    // The copy lets fnmatch run without holding the lock.
    auto patterns = allowedHosts();
    if (!patterns)
        return true;
    std::string text(host);
    for (const auto& pattern : *patterns) {
        // A zero result means a match; the first matching pattern ends the search.
        if (::fnmatch(pattern.c_str(), text.c_str(), 0) == 0)
            return true;
    }
    return false;
}

std::uint64_t WebContentFilter::generation() {
    std::lock_guard lock(state().mutex);
    return state().generation;
}

} // namespace platform
