/*
 * Turns a list of host patterns into RE2 expressions once, at construction, and answers whether a
 * URL's host matches any of them. The constructor stores the array and calls processWhitelist.
 * That fills expandedWhitelist_ and expressions_ side by side, and sets allowAll_ when an entry is
 * exactly "*". URLIsAllowed only reads those results, while hostPatterns rebuilds the same rules
 * as shell globs. With no array, expandedWhitelist_ stays unset, so every URL is refused and a
 * line is logged.
 */
#include "trellis/TRLWhitelist.h"

#include "platform/core/Log.h"

#include <re2/re2.h>

#include <charconv>

namespace {

constexpr std::string_view NotInitializedLine
    = "ERROR: TRLWhitelist was not initialized properly, all urls will be disallowed.";

void replaceAll(std::string& text, std::string_view from, std::string_view to) {
    // Searching resumes after the inserted text, so a replacement that contains `from` is not
    // scanned again: "a*b" becomes "a.*b" and the next search starts at index 3.
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

} // namespace

TRLWhitelist::TRLWhitelist(std::optional<platform::Array> patterns) : whitelist_(std::move(patterns)) {
    processWhitelist();
}

std::shared_ptr<const TRLWhitelist> TRLWhitelist::initWithArray(std::optional<platform::Array> patterns) {
    return std::make_shared<const TRLWhitelist>(std::move(patterns));
}

TRLWhitelist::~TRLWhitelist() = default;

bool TRLWhitelist::isIPv4Address(std::string_view pattern) {
    int parts = 0;
    for (;;) {
        auto dot = pattern.find('.');
        auto part = pattern.substr(0, dot);
        if (part != "*") {
            int number = -1;
            auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), number);
            // from_chars would take a leading '-', and an empty part such as the middle of "1..2"
            // must fail too.
            bool digitsOnly = !part.empty() && part.front() != '-' && part.front() != '+';
            if (!digitsOnly || error != std::errc() || end != part.data() + part.size() || number < 0 || number > 255)
                return false;
        }
        // Counted after the part is checked, so "1.2.3.4.5" fails on its fifth part.
        if (++parts > 4)
            return false;
        if (dot == std::string_view::npos)
            return parts == 4;
        pattern.remove_prefix(dot + 1);
    }
}

bool TRLWhitelist::schemeIsAllowed(std::string_view scheme) {
    return scheme == "http" || scheme == "https" || scheme == "ftp" || scheme == "ftps";
}

std::string TRLWhitelist::expandedPattern(const std::string& pattern) {
    bool isIPv4 = isIPv4Address(pattern);
    std::string expanded = pattern;
    if (expanded.starts_with("*."))
        expanded.replace(0, 2, "(\\s{0}|*.)");
    if (!isIPv4 && expanded.ends_with(".*"))
        expanded.replace(expanded.size() - 1, 1, TopLevelDomainAlternation);
    replaceAll(expanded, ".", "\\.");
    replaceAll(expanded, "*", ".*");
    return expanded;
}

void TRLWhitelist::processWhitelist() {
    if (!whitelist_) {
        platform::log(NotInitializedLine);
        return;
    }
    std::vector<std::string> expanded;
    for (const auto& entry : *whitelist_) {
        const std::string* pattern = entry.text();
        if (!pattern) {
            platform::log("TRLWhitelist: host pattern %@ is not text; it matches nothing", entry);
            continue;
        }
        if (*pattern == "*") {
            allowAll_ = true;
            // Entries after the "*" are never expanded or compiled.
            break;
        }
        expanded.push_back(expandedPattern(*pattern));
        RE2::Options options;
        options.set_log_errors(false);
        auto expression = std::make_unique<const RE2>(expanded.back(), options);
        if (!expression->ok()) {
            platform::log("TRLWhitelist: host pattern '%@' is not a valid expression (%@); it matches nothing",
                *pattern, expression->error());
            expression = nullptr;
        }
        // A null is stored for an invalid expression so expressions_ stays index-aligned with
        // expandedWhitelist_.
        expressions_.push_back(std::move(expression));
    }
    expandedWhitelist_ = std::move(expanded);
}

bool TRLWhitelist::URLIsAllowed(const platform::URL& url) const {
    if (!expandedWhitelist_) {
        platform::log(NotInitializedLine);
        return false;
    }
    if (allowAll_)
        return true;
    const std::string host = url.host();
    for (const auto& expression : expressions_) {
        // FullMatch anchors at both ends, so "example.com.evil" does not match "example\.com".
        if (expression && RE2::FullMatch(host, *expression))
            return true;
    }
    platform::log(errorStringForURL(url));
    return false;
}

std::optional<std::vector<std::string>> TRLWhitelist::hostPatterns() const {
    if (allowAll_)
        return std::nullopt;
    std::vector<std::string> globs;
    if (!whitelist_)
        return globs;
    for (const auto& entry : *whitelist_) {
        const std::string* pattern = entry.text();
        if (!pattern)
            continue;
        // The shell-pattern characters other than "*" stand for themselves, as
        // host names never contain them.
        std::string glob;
        for (char character : *pattern) {
            if (character == '?' || character == '[' || character == ']' || character == '\\')
                glob += '\\';
            glob += character;
        }
        std::vector<std::string> stems {glob};
        if (glob.starts_with("*."))
            stems = {glob.substr(2), glob};
        for (const auto& stem : stems) {
            if (isIPv4Address(*pattern) || !stem.ends_with(".*")) {
                globs.push_back(stem);
                continue;
            }
            std::string domain = stem.substr(0, stem.size() - 1);
            // The outer parentheses are dropped and each '|' alternative is appended, so
            // "example.*" gives "example.aero" through "example.[a-z][a-z]", the last an unescaped
            // glob character class.
            std::string_view alternatives = TopLevelDomainAlternation.substr(1, TopLevelDomainAlternation.size() - 2);
            // Using <= lets the text after the last '|' be emitted, since bar becomes the size and
            // start then passes it.
            for (std::size_t start = 0; start <= alternatives.size();) {
                auto bar = alternatives.find('|', start);
                if (bar == std::string_view::npos)
                    bar = alternatives.size();
                globs.push_back(domain + std::string(alternatives.substr(start, bar - start)));
                start = bar + 1;
            }
        }
    }
    return globs;
}

std::string TRLWhitelist::errorStringForURL(const platform::URL& url) {
    return platform::format("ERROR whitelist rejection: url='%@'", url.absoluteString());
}
