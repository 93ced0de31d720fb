/*
 * Reads optional language and country codes out of a locale identifier when a Locale is built, and
 * keeps the process-wide current identifier behind a mutex. The constructor drops keywords after
 * '@', splits the rest on '_' or '-', and walks the parts in order: language, an optional
 * four-letter script, then a region. currentLocale builds a new Locale from a locked copy of that
 * identifier.
 */
#include "platform/foundation/Locale.h"

#include "platform/core/ASCIICase.h"

#include <algorithm>
#include <cctype>
#include <mutex>
#include <string_view>
#include <vector>

namespace platform {

namespace {

// An empty part counts as neither letters nor digits. The cast keeps bytes above 0x7F from
// reaching the ctype test as negative values.
bool allOf(std::string_view text, int (*test)(int)) {
    return !text.empty()
        && std::all_of(text.begin(), text.end(), [test](char c) { return test(static_cast<unsigned char>(c)) != 0; });
}

struct ProcessLocale {
    std::mutex mutex;
    std::string identifier = "en_US";
};

ProcessLocale& processLocale() {
    // A function-local static, so it is initialized once, even with concurrent first calls.
    static ProcessLocale locale;
    return locale;
}

} // namespace

Locale::Locale(std::string identifier) : identifier_(std::move(identifier)) {
    std::string_view text = identifier_;
    text = text.substr(0, text.find('@'));
    std::vector<std::string_view> parts;
    while (!text.empty()) {
        auto separator = text.find_first_of("_-");
        parts.push_back(text.substr(0, separator));
        // "zh_Hans_CN@calendar=x" splits into zh, Hans and CN. A trailing separator adds no part,
        // but "en__US" yields an empty middle part.
        text = separator == std::string_view::npos ? std::string_view() : text.substr(separator + 1);
    }
    if (parts.empty())
        return;
    // language [_Script] [_REGION] [_VARIANT...]
    std::size_t next = 0;
    if (parts[0].size() >= 2 && parts[0].size() <= 3 && allOf(parts[0], std::isalpha)) {
        languageCode_ = asciiLowercased(parts[0]);
        next = 1;
    } else if (!parts[0].empty()) {
        // A first part that is not two or three letters leaves both codes empty: "english_US" has
        // no country.
        return;
    } else {
        // An empty first part, as in "_US", skips the language, so the region is still read:
        // country "US", no language.
        next = 1;
    }
    if (next < parts.size() && parts[next].size() == 4 && allOf(parts[next], std::isalpha))
        ++next;
    if (next < parts.size()) {
        std::string_view region = parts[next];
        // A region of any other shape leaves the country empty: "en_USA" has none.
        if ((region.size() == 2 && allOf(region, std::isalpha)) || (region.size() == 3 && allOf(region, std::isdigit)))
            countryCode_ = asciiUppercased(region);
    }
}

Locale Locale::currentLocale() { return Locale(currentLocaleIdentifier()); }

std::string Locale::currentLocaleIdentifier() {
    auto& locale = processLocale();
    std::scoped_lock lock(locale.mutex);
    return locale.identifier;
}

void Locale::setCurrentLocaleIdentifier(std::string identifier) {
    auto& locale = processLocale();
    std::scoped_lock lock(locale.mutex);
    locale.identifier = std::move(identifier);
}

} // namespace platform
