#pragma once
// platform::WebKitContentRules — host shell patterns (WebContentFilter) as a
// WebKit content-rule list: block every http(s) and ws(s) load, then lift
// the block for URLs whose host matches an allowed pattern. WebKit's URL
// filters are a small regular-expression language without alternation, so
// each pattern becomes one rule; "*" and "?" match only characters that can
// be part of a host, so a pattern can never reach into a path or query.
// Any thread; no state.

#include <string>
#include <vector>

namespace platform {

class WebKitContentRules {
public:
    // The rule list as JSON text.
    static std::string fromHostPatterns(const std::vector<std::string>& patterns);
    // One shell pattern as the URL filter that matches a URL on that host.
    static std::string URLFilterForHostPattern(const std::string& pattern);
};

} // namespace platform
