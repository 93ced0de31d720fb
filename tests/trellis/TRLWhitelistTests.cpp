/*
 * Tests TRLWhitelist. It expands host patterns containing "*" into regular expressions and allows
 * a URL only when the URL's whole host matches one of them. The tests cover pattern expansion,
 * host matching, the log lines for refusals and bad entries, the IPv4 pattern test and the scheme
 * test. They also check that WebContentFilter gives the same answers once
 * TRLURLProtocol::setWhitelist hands it the whitelist.
 */
#include "trellis/TRLWhitelist.h"

#include "platform/web/WebContentFilter.h"
#include "trellis/TRLURLProtocol.h"

#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

using platform::Array;
using platform::Value;

namespace {

Array patterns(std::initializer_list<const char*> texts) {
    Array array;
    for (const char* text : texts)
        array.push_back(Value(text));
    return array;
}

platform::URL url(const std::string& text) { return *platform::URL::URLWithString(text); }

// The class's own top-level-domain alternation, embedded in the expected expansions rather than
// spelled out.
const std::string TLDs(TRLWhitelist::TopLevelDomainAlternation);

} // namespace

TEST(TRLWhitelist, patterns_expand_to_expressions) {
    struct Row {
        const char* pattern;
        std::string expanded;
    };
    // Dots are escaped, and a leading "*." becomes a group matching either nothing or any prefix
    // ending in a dot, so "*.example.com" also covers example.com. A trailing "*" becomes ".*"
    // only in an IPv4 pattern; otherwise it becomes the TLD alternation, as with "300.1.1.*",
    // which fails the IPv4 test because 300 exceeds 255. A "*" anywhere else becomes ".*".
    const Row rows[] = {
        {"*.example.com", "(\\s{0}|.*\\.)example\\.com"},
        {"example.*", "example\\." + TLDs},
        {"192.168.1.*", "192\\.168\\.1\\..*"},
        {"app.example.com", "app\\.example\\.com"},
        {"300.1.1.*", "300\\.1\\.1\\." + TLDs},
        {"*.*", "(\\s{0}|.*\\.).*"},
        {"a*b.com", "a.*b\\.com"},
    };
    for (const auto& row : rows) {
        TRLWhitelist whitelist(patterns({row.pattern}));
        EXPECT_EQ(whitelist.expandedWhitelist(), std::vector<std::string> {row.expanded}) << row.pattern;
    }
}

TEST(TRLWhitelist, hosts_must_match_a_pattern_as_a_whole) {
    struct Row {
        Array patterns;
        const char* url;
        bool allowed;
    };
    // Rows show that the match covers the whole host. Under "example.*" the host example.co.uk is
    // refused, and a suffix such as ".evil.net" defeats the match. Comparison is case-sensitive,
    // so EXAMPLE.COM is refused, while user info, port, path and query play no part.
    const Row rows[] = {
        {patterns({"*"}), "http://anything.example.net/x", true},
        {patterns({"a.com", "*"}), "http://b.org/", true},
        {patterns({"*.example.com"}), "http://example.com/", true},
        {patterns({"*.example.com"}), "https://m.example.com/page", true},
        {patterns({"*.example.com"}), "http://example.com.example.net/", false},
        {patterns({"*.example.com"}), "http://badexample.com/", false},
        {patterns({"example.*"}), "http://example.com/", true},
        {patterns({"example.*"}), "http://example.org/", true},
        {patterns({"example.*"}), "http://example.co.uk/", false},
        {patterns({"10.0.0.*"}), "http://10.0.0.7/", true},
        {patterns({"10.0.0.*"}), "http://10.0.1.7/", false},
        {patterns({"300.1.1.*"}), "http://300.1.1.com/", true},
        {patterns({"300.1.1.*"}), "http://300.1.1.7/", false},
        {patterns({"example.com"}), "http://EXAMPLE.COM/", false},
        {patterns({"example.com"}), "http://user@example.com:8080/path?q", true},
        {patterns({"example.com"}), "http://example.com.evil.net/", false},
        {patterns({"other.com", "example.com"}), "ftp://example.com/", true},
    };
    tw::test::LogCapture log;
    for (const auto& row : rows) {
        auto whitelist = TRLWhitelist::initWithArray(row.patterns);
        EXPECT_EQ(whitelist->URLIsAllowed(url(row.url)), row.allowed) << row.url;
        // Web engines that load outside the request filter get the same answer
        // from the shell patterns the filter hands them.
        TRLURLProtocol::setWhitelist(whitelist);
        // setWhitelist also feeds the web content filter, so engines loading outside the request
        // filter get the same answer for the same host.
        EXPECT_EQ(platform::WebContentFilter::allowsHost(url(row.url).host()), row.allowed) << row.url;
    }
    TRLURLProtocol::setWhitelist(nullptr);
    // With the whitelist cleared, the content filter allows every host.
    EXPECT_TRUE(platform::WebContentFilter::allowsHost("any.host"));
}

TEST(TRLWhitelist, refusal_is_logged_with_the_url) {
    tw::test::LogCapture log;
    TRLWhitelist whitelist(patterns({"example.com"}));
    EXPECT_FALSE(whitelist.URLIsAllowed(url("http://evil.net/a?b=%20")));
    // The URL is logged exactly as written, percent escapes included, in the same text
    // errorStringForURL builds.
    EXPECT_EQ(log.lines(), std::vector<std::string> {"ERROR whitelist rejection: url='http://evil.net/a?b=%20'"});
    EXPECT_EQ(TRLWhitelist::errorStringForURL(url("http://x.org/")), "ERROR whitelist rejection: url='http://x.org/'");
}

TEST(TRLWhitelist, star_entry_allows_all_and_ends_the_list) {
    // A "*" entry allows everything and drops the entries after it; the entries before it are
    // still expanded.
    TRLWhitelist whitelist(patterns({"a.com", "*", "b.com"}));
    EXPECT_TRUE(whitelist.allowAll());
    EXPECT_EQ(whitelist.expandedWhitelist(), std::vector<std::string> {"a\\.com"});
}

TEST(TRLWhitelist, without_patterns_every_url_is_refused_and_logged) {
    const std::string line = "ERROR: TRLWhitelist was not initialized properly, all urls will be disallowed.";
    tw::test::LogCapture log;
    TRLWhitelist whitelist(std::nullopt);
    EXPECT_FALSE(whitelist.whitelist().has_value());
    EXPECT_FALSE(whitelist.expandedWhitelist().has_value());
    EXPECT_FALSE(whitelist.URLIsAllowed(url("http://example.com/")));
    // The test expects the same uninitialized line twice across construction and the check.
    EXPECT_EQ(log.lines(), (std::vector<std::string> {line, line}));
}

TEST(TRLWhitelist, pattern_that_is_no_valid_expression_matches_nothing_and_is_logged) {
    tw::test::LogCapture log;
    // Each bad entry is logged and matches nothing, but it does not stop the entries after it from
    // working.
    TRLWhitelist whitelist(Array {Value("bad(host"), Value(42), Value("good.com")});
    EXPECT_TRUE(whitelist.URLIsAllowed(url("http://good.com/")));
    EXPECT_FALSE(whitelist.URLIsAllowed(url("http://bad(host/")));
    auto lines = log.lines();
    ASSERT_GE(lines.size(), 2u);
    // Only the line's start is compared, since the expression error text follows it.
    EXPECT_TRUE(lines[0].starts_with("TRLWhitelist: host pattern 'bad(host' is not a valid expression")) << lines[0];
    EXPECT_EQ(lines[1], "TRLWhitelist: host pattern 42 is not text; it matches nothing");
}

TEST(TRLWhitelist, ipv4_patterns_have_four_parts_of_star_or_0_to_255) {
    struct Row {
        const char* pattern;
        bool isIPv4;
    };
    // Exactly four dot-separated parts, each "*" or a decimal from 0 to 255, with no sign, no
    // empty part and no surrounding spaces.
    const Row rows[] = {
        {"10.0.0.7", true},
        {"10.0.0.*", true},
        {"*.*.*.*", true},
        {"255.255.255.255", true},
        {"256.1.1.1", false},
        {"300.1.1.*", false},
        {"10.0.0", false},
        {"10.0.0.7.1", false},
        {"10.0..7", false},
        {"10.0.0.-1", false},
        {"a.b.c.d", false},
        {"10.0.0.7 ", false},
        {"", false},
    };
    for (const auto& row : rows)
        EXPECT_EQ(TRLWhitelist::isIPv4Address(row.pattern), row.isIPv4) << '"' << row.pattern << '"';
}

TEST(TRLWhitelist, only_the_web_and_ftp_schemes_are_judged) {
    for (const char* scheme : {"http", "https", "ftp", "ftps"})
        EXPECT_TRUE(TRLWhitelist::schemeIsAllowed(scheme)) << scheme;
    // Only the exact lower-case names are accepted, with no prefix or case folding.
    for (const char* scheme : {"HTTP", "file", "mailto", "trellis", "", "httpx"})
        EXPECT_FALSE(TRLWhitelist::schemeIsAllowed(scheme)) << scheme;
}
