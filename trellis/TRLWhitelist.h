#pragma once
// TRLWhitelist — the network hosts the application may talk to, from the
// "ExternalHosts" patterns of its settings. Each pattern becomes one regular
// expression when the whitelist is built; URLIsAllowed answers whether a URL's
// host matches one of them as a whole (case-sensitively).
//
// Pattern syntax: "*" alone allows every host; a leading "*." also matches the
// bare domain; a trailing ".*" on a name that is not an IPv4 pattern is one of
// the top-level domains below; "*" elsewhere is any run of characters; "."
// is a dot. A pattern that does not form a valid expression matches nothing
// (and is logged when the whitelist is built).
//
// Immutable once built, so any thread may ask it (the request filter does,
// from wherever a request starts).

#include "platform/core/Object.h"
#include "platform/core/Value.h"
#include "platform/foundation/URL.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace re2 {
class RE2;
}

class TRLWhitelist final : public platform::Object {
public:
    // What replaces the "*" of a trailing ".*".
    static constexpr std::string_view TopLevelDomainAlternation = "(aero|asia|arpa|biz|cat|com|coop|edu|gov|info|int|"
                                                                  "jobs|mil|mobi|museum|name|net|org|pro|tel|travel|"
                                                                  "xxx|[a-z][a-z])";

    // initWithArray: stores the patterns (none when the settings have no
    // "ExternalHosts") and builds the expressions. Entries that are not text
    // match nothing.
    explicit TRLWhitelist(std::optional<platform::Array> patterns);
    static std::shared_ptr<const TRLWhitelist> initWithArray(std::optional<platform::Array> patterns);
    ~TRLWhitelist() override;

    // The patterns as given; none when the settings had none.
    const std::optional<platform::Array>& whitelist() const { return whitelist_; }
    // One expression per text pattern before any "*" entry; none when there
    // were no patterns.
    const std::optional<std::vector<std::string>>& expandedWhitelist() const { return expandedWhitelist_; }
    // A pattern was exactly "*".
    bool allowAll() const { return allowAll_; }

    // Four "."-separated parts, each "*" or a decimal number from 0 to 255.
    static bool isIPv4Address(std::string_view pattern);
    // "http", "https", "ftp" and "ftps", exactly; other schemes are not judged here.
    static bool schemeIsAllowed(std::string_view scheme);
    bool URLIsAllowed(const platform::URL& url) const;
    // The same rule as shell patterns over the whole host (fnmatch), for web
    // engines that load outside the request filter: a leading "*." gives the
    // bare domain and "*.<domain>", a trailing ".*" one pattern per
    // top-level domain. None when every host is allowed; empty when none is.
    std::optional<std::vector<std::string>> hostPatterns() const;
    static std::string errorStringForURL(const platform::URL& url);

private:
    void processWhitelist();
    static std::string expandedPattern(const std::string& pattern);

    std::optional<platform::Array> whitelist_;
    std::optional<std::vector<std::string>> expandedWhitelist_;
    bool allowAll_ = false;
    // Parallel to expandedWhitelist_; null where the expression is invalid.
    std::vector<std::unique_ptr<const re2::RE2>> expressions_;
};
