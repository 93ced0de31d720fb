#pragma once
// platform::URL — an RFC 3986 URI reference, parsed and resolved by uriparser.
//
// An immutable value: copies share one parsed text, so copying is cheap and a
// URL may be read from any thread. Nothing is normalised: scheme and host keep
// the case they were written in (callers that compare schemes or hosts choose
// their own rule) and an IPv6 literal keeps its brackets and spelling.
// Every operation takes any bytes; text that is not a valid URI reference gives
// no URL, never a crash.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace platform {

class URL {
public:
    // Longer texts are refused rather than parsed.
    static constexpr std::size_t maximumLength = 2 * 1024 * 1024;

    // None when text is empty, too long or not a valid URI reference (spaces,
    // control or non-ASCII bytes, malformed percent escapes, bad IP literals).
    // A relative reference without a base is kept as written.
    static std::optional<URL> URLWithString(std::string_view text);
    // Resolves text against base as RFC 3986 section 5 does (strictly: "http:g"
    // stays "http:g"). Empty text gives the base without its fragment. None
    // when text is invalid, or when it is relative and base has no scheme.
    static std::optional<URL> URLWithString_relativeToURL(std::string_view text, const URL& base);
    // "file://" and the percent-escaped path. A relative path is taken from the
    // current directory; a directory URL ends in "/".
    static URL fileURLWithPath(std::string_view path, bool isDirectory = false);

    std::string absoluteString() const { return std::string(text()); }
    // What "%@" prints: the absolute string.
    std::string description() const { return absoluteString(); }

    // Empty when absent; as written otherwise.
    std::string scheme() const;
    // Without the brackets of an IP literal; empty when there is no authority.
    std::string host() const;
    // None when absent, empty or above 65535.
    std::optional<int> port() const;
    // The path with its escapes replaced, without a trailing "/" (the root
    // stays "/"); for a file URL, the file system path. Any ";parameters" are
    // part of it. Empty when the escapes do not give UTF-8 without NUL bytes.
    std::string path() const;
    // As written (escaped), without the "?" or "#"; empty when absent.
    std::string query() const;
    std::string fragment() const;
    // Everything after "scheme:"; the whole text when there is no scheme.
    std::string resourceSpecifier() const;
    // The last component of path(): "/" for the root, empty for an empty path.
    std::string lastPathComponent() const;
    // The text after the last "." of lastPathComponent(); empty when there is
    // none or the only dot starts the name (".profile").
    std::string pathExtension() const;
    // The scheme is "file", in any case.
    bool isFileURL() const;

    // The path with "/" and the escaped component appended; query and
    // fragment stay. None when the result would not be a valid URL of the
    // same scheme and authority.
    std::optional<URL> URLByAppendingPathComponent(std::string_view component) const;

    friend bool operator==(const URL& left, const URL& right) { return left.text() == right.text(); }

private:
    struct Parts;
    explicit URL(std::shared_ptr<const Parts> parts) : parts_(std::move(parts)) {}
    std::string_view text() const;
    std::string_view escapedPath() const;

    std::shared_ptr<const Parts> parts_;
};

} // namespace platform
