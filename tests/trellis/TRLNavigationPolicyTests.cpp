/*
 * Table test for TRLNavigationPolicy::decide. Each row builds a HostState from a whitelist
 * pointer, the open-all setting, whether a document is shown and whether the page was loaded from
 * a string, then parses the URL and decides. Decisions are compared by enumerator name so that
 * failures print readable values along with the row's inputs. A LogCapture also checks that
 * refusing a URL outside the whitelist is logged as a whitelist rejection.
 */
#include "trellis/TRLNavigationPolicy.h"

#include "platform/foundation/URL.h"
#include "tests/support/LogCapture.h"
#include "trellis/TRLWhitelist.h"

#include <gtest/gtest.h>

namespace {

using Decision = TRLNavigationPolicy::Decision;
using Type = platform::WebViewNavigationType;

// Gives each Decision its enumerator name for readable failure output; "?" is returned only for a
// value outside the listed enumerators.
const char* nameOf(Decision decision) {
    switch (decision) {
    case Decision::DrainCommandQueue:
        return "DrainCommandQueue";
    case Decision::Allow:
        return "Allow";
    case Decision::AllowInWebViewBySetting:
        return "AllowInWebViewBySetting";
    case Decision::OpenInBrowser:
        return "OpenInBrowser";
    case Decision::Refuse:
        return "Refuse";
    case Decision::AllowErrorPage:
        return "AllowErrorPage";
    case Decision::HandOff:
        return "HandOff";
    }
    return "?";
}

} // namespace

TEST(TRLNavigationPolicy, decisions) {
    tw::test::LogCapture log;
    // A whitelist with one wildcard host pattern, used by most rows.
    const auto games = TRLWhitelist::initWithArray(platform::Array {"*.example.com"});
    // Built from nullopt; this differs from passing no whitelist (nullptr), yet both rows expect a
    // web URL to be refused.
    const auto uninitialised = TRLWhitelist::initWithArray(std::nullopt);
    struct Row {
        const char* url;
        Type type;
        const TRLWhitelist* whitelist;
        bool openAll;
        bool showsDocument;
        bool loadFromString;
        Decision expected;
    };
    // A raw pointer borrowed from `games`, which outlives every row.
    const TRLWhitelist* allowed = games.get();
    const Row rows[] = {
        // The bridge's signal wins over everything, whatever its case or type.
        {"trellis://ready", Type::Other, allowed, false, true, true, Decision::DrainCommandQueue},
        {"TRELLIS:ready", Type::LinkClicked, nullptr, false, false, false, Decision::DrainCommandQueue},
        {"file:///tmp/page.html", Type::Other, nullptr, false, true, false, Decision::Allow},
        // Whitelisted web URLs stay in the web view, except a script-opened one over a shown document.
        {"http://games.example.com/a", Type::LinkClicked, allowed, false, true, false, Decision::Allow},
        {"http://games.example.com/a", Type::Other, allowed, false, false, false, Decision::Allow},
        {"http://games.example.com/a", Type::Other, allowed, false, true, false, Decision::OpenInBrowser},
        {"HTTPS://example.com/", Type::Other, allowed, false, true, false, Decision::OpenInBrowser},
        {"https://games.example.com/a", Type::Other, allowed, true, true, false, Decision::AllowInWebViewBySetting},
        {"ftp://example.com/file", Type::FormSubmitted, allowed, false, true, false, Decision::Allow},
        // Outside the whitelist, or without one, web URLs are refused.
        {"http://elsewhere.org/", Type::LinkClicked, allowed, true, true, true, Decision::Refuse},
        {"http://games.example.com/a", Type::LinkClicked, uninitialised.get(), false, true, false, Decision::Refuse},
        {"http://games.example.com/a", Type::LinkClicked, nullptr, false, true, false, Decision::Refuse},
        // Other schemes: the host's error page once, then tel:, about:, and the rest handed off.
        {"about:blank", Type::Other, allowed, false, false, true, Decision::AllowErrorPage},
        {"about:blank", Type::Other, allowed, false, false, false, Decision::Refuse},
        {"tel:123", Type::LinkClicked, allowed, false, true, false, Decision::Allow},
        {"mailto:someone@example.com", Type::LinkClicked, allowed, false, true, false, Decision::HandOff},
        {"x-nobody:thing", Type::Other, nullptr, false, true, false, Decision::HandOff},
    };
    for (const Row& row : rows) {
        // HostState is filled in the order whitelist, open-all, shows-document,
        // loaded-from-string, matching the Row fields.
        const TRLNavigationPolicy::HostState state {row.whitelist, row.openAll, row.showsDocument, row.loadFromString};
        // The URLWithString result is dereferenced without a check, so every row's url must parse.
        const Decision decision = TRLNavigationPolicy::decide(*platform::URL::URLWithString(row.url), row.type, state);
        // Wrapping one side in std::string makes EXPECT_EQ compare text rather than char pointers.
        EXPECT_EQ(nameOf(decision), std::string(nameOf(row.expected)))
            << row.url << " type " << static_cast<int>(row.type) << " openAll " << row.openAll << " shows "
            << row.showsDocument << " errorPage " << row.loadFromString;
    }
    EXPECT_TRUE(log.contains("ERROR whitelist rejection: url='http://elsewhere.org/'"));
}
