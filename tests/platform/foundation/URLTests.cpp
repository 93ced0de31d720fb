/*
 * Exercises URL parsing, resolution against a base, component accessors, file URLs, equality and
 * path appending, mostly through tables that print the failing input. Parsing keeps the text as
 * written, so absoluteString round-trips exactly, while path and lastPathComponent are unescaped.
 * Invalid texts, over-long texts and relative bases give an empty result instead of a URL.
 */
#include "platform/foundation/URL.h"

#include "platform/core/Format.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

using namespace std::string_literals;
using platform::URL;

namespace {

struct Resolution {
    std::string reference;
    std::string expected;
};

void expectResolutions(const std::string& baseText, const std::vector<Resolution>& cases) {
    auto base = URL::URLWithString(baseText);
    // ASSERT_TRUE returns only from this helper, so a bad base skips the remaining cases of this
    // call.
    ASSERT_TRUE(base) << baseText;
    for (const auto& [reference, expected] : cases) {
        auto resolved = URL::URLWithString_relativeToURL(reference, *base);
        ASSERT_TRUE(resolved) << "\"" << reference << "\"";
        EXPECT_EQ(resolved->absoluteString(), expected) << "\"" << reference << "\"";
    }
}

// Turns an empty result into "(none)", so a failed resolution shows up in the mismatch message
// instead of being dereferenced.
std::string absoluteStringOf(const std::optional<URL>& url) { return url ? url->absoluteString() : "(none)"; }

} // namespace

// The base has a segment parameter and a query, so each reference shows which parts it takes from
// the base. "g" replaces the last segment d;p, "?y" keeps the path and swaps the query, "#s" keeps
// both, and the empty reference returns the base itself.
TEST(URL, resolves_the_normal_examples_of_reference_resolution) {
    expectResolutions("http://a/b/c/d;p?q",
        {
            {"g:h", "g:h"},
            {"g", "http://a/b/c/g"},
            {"./g", "http://a/b/c/g"},
            {"g/", "http://a/b/c/g/"},
            {"/g", "http://a/g"},
            {"//g", "http://g"},
            {"?y", "http://a/b/c/d;p?y"},
            {"g?y", "http://a/b/c/g?y"},
            {"#s", "http://a/b/c/d;p?q#s"},
            {"g#s", "http://a/b/c/g#s"},
            {"g?y#s", "http://a/b/c/g?y#s"},
            {";x", "http://a/b/c/;x"},
            {"g;x", "http://a/b/c/g;x"},
            {"g;x?y#s", "http://a/b/c/g;x?y#s"},
            {"", "http://a/b/c/d;p?q"},
            {".", "http://a/b/c/"},
            {"./", "http://a/b/c/"},
            {"..", "http://a/b/"},
            {"../", "http://a/b/"},
            {"../g", "http://a/b/g"},
            {"../..", "http://a/"},
            {"../../", "http://a/"},
            {"../../g", "http://a/g"},
        });
}

TEST(URL, resolves_the_abnormal_examples_of_reference_resolution_strictly) {
    expectResolutions("http://a/b/c/d;p?q",
        {
            {"../../../g", "http://a/g"},
            {"../../../../g", "http://a/g"},
            {"/./g", "http://a/g"},
            {"/../g", "http://a/g"},
            {"g.", "http://a/b/c/g."},
            {".g", "http://a/b/c/.g"},
            {"g..", "http://a/b/c/g.."},
            {"..g", "http://a/b/c/..g"},
            {"./../g", "http://a/b/g"},
            {"./g/.", "http://a/b/c/g/"},
            {"g/./h", "http://a/b/c/g/h"},
            {"g/../h", "http://a/b/c/h"},
            {"g;x=1/./y", "http://a/b/c/g;x=1/y"},
            {"g;x=1/../y", "http://a/b/c/y"},
            {"g?y/./x", "http://a/b/c/g?y/./x"},
            {"g?y/../x", "http://a/b/c/g?y/../x"},
            {"g#s/./x", "http://a/b/c/g#s/./x"},
            {"g#s/../x", "http://a/b/c/g#s/../x"},
            {"http:g", "http:g"},
        });
}

// Case, brackets, ports and escapes from the base are kept as written, and the base's fragment is
// dropped. An absolute reference resolves even against a relative base, with its own dot segments
// removed.
TEST(URL, resolution_keeps_what_the_base_wrote_and_drops_its_fragment) {
    struct Case {
        std::string base;
        std::string reference;
        std::string expected;
    };
    const Case cases[] = {
        {"http://[::1]:8080/a/b", "c", "http://[::1]:8080/a/c"},
        {"http://[::1]:8080/a/b", "?q", "http://[::1]:8080/a/b?q"},
        {"http://127.0.0.1:9/a", "b", "http://127.0.0.1:9/b"},
        {"HTTP://Example.COM/a/b", "c", "HTTP://Example.COM/a/c"},
        {"http://a/b?q#f", "", "http://a/b?q"},
        {"http://a/b%20c/d", "e%41", "http://a/b%20c/e%41"},
        {"relative/base", "http://x/./y", "http://x/y"},
    };
    for (const auto& [base, reference, expected] : cases) {
        auto resolved = URL::URLWithString_relativeToURL(reference, *URL::URLWithString(base));
        EXPECT_EQ(absoluteStringOf(resolved), expected) << base << " + " << reference;
    }
}

// A reference starting with '?' keeps the base's scheme, host, port and path, replaces any old
// query and drops a fragment, as "#top" shows.
TEST(URL, configuration_query_replaces_the_query_of_the_base_and_keeps_its_path) {
    // %@ takes the string and %d the integer, giving ?appid=5a1f-key&appver=300&client=1.
    std::string query = platform::format("?appid=%@&appver=%d&client=1", "5a1f-key", 300);
    struct Case {
        std::string base;
        std::string expected;
    };
    const Case cases[] = {
        {"http://ads.example.com/getInfo.php", "http://ads.example.com/getInfo.php?appid=5a1f-key&appver=300&client=1"},
        {"http://ads.example.com/v2/getInfo.php?appid=old#top",
            "http://ads.example.com/v2/getInfo.php?appid=5a1f-key&appver=300&client=1"},
        {"http://127.0.0.1:8123/getInfo.php", "http://127.0.0.1:8123/getInfo.php?appid=5a1f-key&appver=300&client=1"},
    };
    for (const auto& [base, expected] : cases) {
        auto configURL = URL::URLWithString_relativeToURL(query, *URL::URLWithString(base));
        ASSERT_TRUE(configURL) << base;
        EXPECT_EQ(configURL->absoluteString(), expected);
        EXPECT_EQ(configURL->query(), "appid=5a1f-key&appver=300&client=1");
    }
}

TEST(URL, parses_components_as_written) {
    struct Case {
        std::string text;
        std::string scheme;
        std::string host;
        std::optional<int> port;
        std::string path;
        std::string query;
        std::string fragment;
        std::string resourceSpecifier;
    };
    // path is unescaped and loses a trailing slash unless it is the root. The host loses its
    // brackets. resourceSpecifier is everything after the scheme's colon. Ports outside 0 to
    // 65535, an overflowing one, or an empty one give no port, yet the text still parses. Leading
    // zeros in 00080 give 80.
    const Case cases[] = {
        {"http://a/b/c/d;p?q", "http", "a", std::nullopt, "/b/c/d;p", "q", "", "//a/b/c/d;p?q"},
        {"HTTP://User:pw@Example.COM:8080/a%20b/c%C3%A9.txt?x=1&y=%20#top", "HTTP", "Example.COM", 8080, "/a b/cé.txt",
            "x=1&y=%20", "top", "//User:pw@Example.COM:8080/a%20b/c%C3%A9.txt?x=1&y=%20#top"},
        {"http://[::1]:8080/x/", "http", "::1", 8080, "/x", "", "", "//[::1]:8080/x/"},
        {"http://[v1.fe80::a]/", "http", "v1.fe80::a", std::nullopt, "/", "", "", "//[v1.fe80::a]/"},
        {"mailto:someone@example.com?subject=hi", "mailto", "", std::nullopt, "someone@example.com", "subject=hi", "",
            "someone@example.com?subject=hi"},
        {"file:///tmp/a%20b.txt", "file", "", std::nullopt, "/tmp/a b.txt", "", "", "///tmp/a%20b.txt"},
        {"sub/page.html?x#y", "", "", std::nullopt, "sub/page.html", "x", "y", "sub/page.html?x#y"},
        {"?appid=1", "", "", std::nullopt, "", "appid=1", "", "?appid=1"},
        {"//cdn.example.com/lib.js", "", "cdn.example.com", std::nullopt, "/lib.js", "", "",
            "//cdn.example.com/lib.js"},
        {"http://a", "http", "a", std::nullopt, "", "", "", "//a"},
        {"http://a?#", "http", "a", std::nullopt, "", "", "", "//a?#"},
        {"http://a:/", "http", "a", std::nullopt, "/", "", "", "//a:/"},
        {"http://a:00080/", "http", "a", 80, "/", "", "", "//a:00080/"},
        {"http://a:65535/", "http", "a", 65535, "/", "", "", "//a:65535/"},
        {"http://a:65536/", "http", "a", std::nullopt, "/", "", "", "//a:65536/"},
        {"http://a:99999999999999999999/", "http", "a", std::nullopt, "/", "", "", "//a:99999999999999999999/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto url = URL::URLWithString(c.text);
        ASSERT_TRUE(url);
        EXPECT_EQ(url->absoluteString(), c.text);
        EXPECT_EQ(url->scheme(), c.scheme);
        EXPECT_EQ(url->host(), c.host);
        EXPECT_EQ(url->port(), c.port);
        EXPECT_EQ(url->path(), c.path);
        EXPECT_EQ(url->query(), c.query);
        EXPECT_EQ(url->fragment(), c.fragment);
        EXPECT_EQ(url->resourceSpecifier(), c.resourceSpecifier);
    }
}

// lastPathComponent is "/" for the root and empty without a path. An extension needs a name before
// the final dot and text after it, so ".profile" and "name." have none, and the query is ignored.
TEST(URL, last_path_component_and_extension_come_from_the_unescaped_path) {
    struct Case {
        std::string text;
        std::string lastPathComponent;
        std::string pathExtension;
    };
    const Case cases[] = {
        {"http://a/b/c.tar.gz", "c.tar.gz", "gz"},
        {"http://a/b/dir/", "dir", ""},
        {"http://a/", "/", ""},
        {"http://a", "", ""},
        {"file:///home/user/.profile", ".profile", ""},
        {"file:///tmp/a%20b.html?x.y", "a b.html", "html"},
        {"file:///tmp/name.", "name.", ""},
        {"sub/page.html", "page.html", "html"},
    };
    for (const auto& [text, lastPathComponent, pathExtension] : cases) {
        auto url = URL::URLWithString(text);
        ASSERT_TRUE(url) << text;
        EXPECT_EQ(url->lastPathComponent(), lastPathComponent) << text;
        EXPECT_EQ(url->pathExtension(), pathExtension) << text;
    }
}

// Unescaping %00 or %FF would give a NUL or invalid UTF-8, so the whole path reads as empty. The
// texts still parse, as the unchecked dereference below expects.
TEST(URL, path_is_empty_when_its_escapes_hide_a_nul_byte_or_bytes_that_are_not_utf8) {
    struct Case {
        std::string text;
        std::string path;
    };
    const Case cases[] = {
        {"file:///Documents/evil%00.txt", ""},
        {"file:///Documents/%FF", ""},
        {"file:///Documents/%C3%A9", "/Documents/é"},
    };
    for (const auto& [text, path] : cases) {
        EXPECT_EQ(URL::URLWithString(text)->path(), path) << text;
    }
}

TEST(URL, refuses_texts_that_are_not_uri_references) {
    // Literals with an embedded NUL use the s suffix so the std::string keeps the bytes after it.
    // The last entry is one byte over maximumLength.
    const std::string texts[] = {
        "",
        " http://a/",
        "http://a b/",
        "http://a/\tb",
        "http://a/\nb",
        "http://a/\0b"s,
        "http://a/\x7f",
        "http://a/\xc3\xa9",
        "%zz",
        "http://a/%2",
        "http://a/%G0",
        "http://[::1/",
        "http://[::g]/",
        "1abc:x",
        "http://a/<b>",
        "http://a/{x}",
        "http://a/b#c#d",
        "\xff\xfe\x00\x01"s,
        std::string(URL::maximumLength + 1, 'a'),
    };
    for (const auto& text : texts) {
        EXPECT_FALSE(URL::URLWithString(text)) << text.substr(0, 40);
    }
}

// References are checked like URLWithString input, and a base without a scheme such as "rel/x"
// resolves nothing.
TEST(URL, resolution_refuses_invalid_references_and_relative_bases) {
    auto base = *URL::URLWithString("http://a/b");
    auto relativeBase = *URL::URLWithString("rel/x");
    EXPECT_FALSE(URL::URLWithString_relativeToURL("a b", base));
    EXPECT_FALSE(URL::URLWithString_relativeToURL("%zz", base));
    EXPECT_FALSE(URL::URLWithString_relativeToURL(std::string(URL::maximumLength + 1, 'a'), base));
    EXPECT_FALSE(URL::URLWithString_relativeToURL("g", relativeBase));
}

// Spaces, non-ASCII bytes, %, ?, # and brackets are escaped, while ;, =, @ and : are not.
// isDirectory adds one trailing slash, which path() drops again except at the root. The string
// parses back to an equal URL.
TEST(URL, file_urls_escape_the_path_and_give_it_back) {
    struct Case {
        std::string path;
        bool isDirectory;
        std::string absoluteString;
        std::string pathBack;
    };
    const Case cases[] = {
        {"/tmp/a b.txt", false, "file:///tmp/a%20b.txt", "/tmp/a b.txt"},
        {"/tmp/Ünïcode/日本.html", false, "file:///tmp/%C3%9Cn%C3%AFcode/%E6%97%A5%E6%9C%AC.html",
            "/tmp/Ünïcode/日本.html"},
        {"/tmp/100%?#[x].txt", false, "file:///tmp/100%25%3F%23%5Bx%5D.txt", "/tmp/100%?#[x].txt"},
        {"/a;b=c/d@e:f", false, "file:///a;b=c/d@e:f", "/a;b=c/d@e:f"},
        {"/tmp/www", true, "file:///tmp/www/", "/tmp/www"},
        {"/tmp/www/", true, "file:///tmp/www/", "/tmp/www"},
        {"/", true, "file:///", "/"},
    };
    for (const auto& [path, isDirectory, absoluteString, pathBack] : cases) {
        SCOPED_TRACE(path);
        auto url = URL::fileURLWithPath(path, isDirectory);
        EXPECT_EQ(url.absoluteString(), absoluteString);
        EXPECT_EQ(url.path(), pathBack);
        EXPECT_TRUE(url.isFileURL());
        EXPECT_EQ(URL::URLWithString(absoluteString), url);
    }
}

// A path without a leading slash is joined to the process's current directory.
TEST(URL, relative_file_path_is_taken_from_the_current_directory) {
    auto url = URL::fileURLWithPath("some dir/x.txt");
    EXPECT_EQ(url.path(), (std::filesystem::current_path() / "some dir/x.txt").string());
}

// The trailing slash of the directory URL makes "sub/page.html" resolve inside "my www" instead of
// replacing it.
TEST(URL, start_page_resolves_inside_a_directory_url) {
    auto www = URL::fileURLWithPath("/app/Tamberwhisk.app/my www", true);
    auto startPage = URL::URLWithString_relativeToURL("sub/page.html", www);
    ASSERT_TRUE(startPage);
    EXPECT_EQ(startPage->absoluteString(), "file:///app/Tamberwhisk.app/my%20www/sub/page.html");
    EXPECT_EQ(startPage->path(), "/app/Tamberwhisk.app/my www/sub/page.html");
}

// Only the scheme decides, compared without case, so "file:x" counts but a host named file does
// not.
TEST(URL, is_a_file_url_only_for_the_file_scheme_in_any_case) {
    struct Case {
        std::string text;
        bool isFileURL;
    };
    const Case cases[] = {
        {"file:///x", true},
        {"FILE:///x", true},
        {"file:x", true},
        {"files:///x", false},
        {"http://file/x", false},
        {"/x", false},
    };
    for (const auto& [text, isFileURL] : cases) {
        EXPECT_EQ(URL::URLWithString(text)->isFileURL(), isFileURL) << text;
    }
}

// Equality compares absolute strings, so a resolved URL equals a parsed one, and a trailing slash
// makes two URLs differ.
TEST(URL, equal_when_the_absolute_strings_are_equal_and_prints_them) {
    auto url = *URL::URLWithString("http://a/b?c=1");
    URL copy = url;
    EXPECT_EQ(copy, url);
    EXPECT_EQ(url, URL::URLWithString_relativeToURL("b?c=1", *URL::URLWithString("http://a/x")));
    EXPECT_NE(url, *URL::URLWithString("http://a/b?c=2"));
    EXPECT_NE(*URL::URLWithString("http://a/b"), *URL::URLWithString("http://a/b/"));
    EXPECT_EQ(platform::format("Requesting custom ad at %@", url), "Requesting custom ad at http://a/b?c=1");
    EXPECT_EQ(url.description(), url.absoluteString());
}

// The component is escaped including ? and #, and a leading slash on it is dropped. The base's
// query and fragment stay behind the new path.
TEST(URL, appending_a_path_component_escapes_it_and_keeps_query_and_fragment) {
    struct Case {
        std::string base;
        std::string component;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {"http://a/b", "c d", "http://a/b/c%20d"},
        {"http://a/b/", "c", "http://a/b/c"},
        {"http://a", "c", "http://a/c"},
        {"http://a/b?q#f", "c", "http://a/b/c?q#f"},
        {"file:///tmp/dir/", "x?#.txt", "file:///tmp/dir/x%3F%23.txt"},
        {"file:///tmp/dir/", "/x", "file:///tmp/dir/x"},
        {"?q", "a:b", std::nullopt},
    };
    for (const auto& [base, component, expected] : cases) {
        auto appended = URL::URLWithString(base)->URLByAppendingPathComponent(component);
        // Maps an empty result to nullopt so one comparison covers the failing case as well.
        EXPECT_EQ(appended ? std::optional(appended->absoluteString()) : std::nullopt, expected)
            << base << " + " << component;
    }
}
