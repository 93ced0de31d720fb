#pragma once
// platform::WebContentFilter — the hosts web content may load from over
// http(s) and WebSockets, for engines that load outside the platform's URL
// loading (WebKitGTK loads in its own processes, where the URL loading's
// request filter never sees the request). The app's request filter states
// its rule here as well; an engine that loads through the URL loading is
// covered by the filter itself and needs nothing from this.
//
// Hosts are POSIX shell patterns (fnmatch without flags: "*" any run of
// characters, "?" one character, "[a-z]" a set), each matched against the
// whole host, case-sensitively. No rule (the start, or clearAllowedHosts)
// allows every host; an empty list allows none.
//
// Process-wide; any thread. generation() changes with every rule set, so an
// engine can tell that what it compiled is out of date.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class WebContentFilter {
public:
    static void setAllowedHosts(std::vector<std::string> patterns);
    static void clearAllowedHosts();
    // The patterns; none when every host is allowed.
    static std::optional<std::vector<std::string>> allowedHosts();
    static bool allowsHost(std::string_view host);
    static std::uint64_t generation();
};

} // namespace platform
