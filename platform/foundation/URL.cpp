/*
 * Each URL is parsed once by uriparser, which reports parts as pointers into the text. Those
 * become offsets kept with the text in a shared Parts, and the accessors slice that text.
 * Resolving, file URLs and appending each build a new text and pass it through Parts::parse, so
 * every URL's ranges come from the same parse. Paths are escaped with the legacy percent-escape
 * set plus "?".
 */
#include "platform/foundation/URL.h"

#include "platform/core/ASCIICase.h"
#include "platform/foundation/PercentEscapes.h"

#include <uriparser/Uri.h>

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>

namespace platform {

namespace {

// A part of the text, by offset, so that it survives moving the text.
struct Range {
    // present tells an absent part from an empty one.
    std::size_t begin = 0;
    std::size_t length = 0;
    bool present = false;
};

// A uriparser parse result that frees itself.
class ParsedURI {
public:
    explicit ParsedURI(std::string_view text) {
        // uriparser wants a non-null start even for empty text.
        const char* first = text.empty() ? "" : text.data();
        // On success uri_ points into text, so text must stay in place while this object is read.
        valid_ = uriParseSingleUriExA(&uri_, first, first + text.size(), nullptr) == URI_SUCCESS;
    }
    ParsedURI() = default;
    ~ParsedURI() {
        if (valid_) {
            uriFreeUriMembersA(&uri_);
        }
    }
    ParsedURI(const ParsedURI&) = delete;
    ParsedURI& operator=(const ParsedURI&) = delete;

    bool resolve(const ParsedURI& reference, const ParsedURI& base) {
        valid_ = uriAddBaseUriExA(&uri_, &reference.uri_, &base.uri_, URI_RESOLVE_STRICTLY) == URI_SUCCESS;
        return valid_;
    }

    // uriparser writes IP addresses from their binary form, which would spell
    // "[::1]" out in full; the literal is written as it was given instead.
    std::string toString() {
        // With ip4 and ip6 cleared, the writer uses the host's own text, and an IPv6 host goes
        // through the IP-future field. All three fields are restored afterwards so that the
        // destructor frees what the parser allocated.
        UriIp4* ip4 = std::exchange(uri_.hostData.ip4, nullptr);
        UriIp6* ip6 = std::exchange(uri_.hostData.ip6, nullptr);
        UriTextRangeA ipFuture = uri_.hostData.ipFuture;
        if (ip6 != nullptr) {
            uri_.hostData.ipFuture = uri_.hostText;
        }
        std::string text;
        int required = 0;
        if (uriToStringCharsRequiredA(&uri_, &required) == URI_SUCCESS) {
            // required leaves out the terminator and written counts it, hence the extra byte here
            // and the written - 1 below.
            text.resize(static_cast<std::size_t>(required) + 1);
            int written = 0;
            if (uriToStringA(text.data(), &uri_, required + 1, &written) == URI_SUCCESS && written > 0) {
                text.resize(static_cast<std::size_t>(written) - 1);
            } else {
                text.clear();
            }
        }
        uri_.hostData.ip4 = ip4;
        uri_.hostData.ip6 = ip6;
        uri_.hostData.ipFuture = ipFuture;
        return text;
    }

    bool valid() const { return valid_; }
    const UriUriA& uri() const { return uri_; }

private:
    UriUriA uri_ {};
    bool valid_ = false;
};

// Path escaping: the legacy set, less "?", which would start the query.
std::string escapedForPath(std::string_view path) {
    std::string legacy = stringByAddingPercentEscapesUsingEncoding(path);
    std::string escaped;
    escaped.reserve(legacy.size());
    for (char character : legacy) {
        if (character == '?') {
            escaped += "%3F";
        } else {
            escaped += character;
        }
    }
    return escaped;
}

} // namespace

struct URL::Parts {
    std::string text;
    Range scheme;
    Range host;
    Range port;
    Range path;
    Range query;
    Range fragment;

    // An absent part has begin 0 and length 0, so it views as empty.
    std::string_view view(const Range& range) const { return std::string_view(text).substr(range.begin, range.length); }

    static std::optional<URL> parse(std::string text);
};

std::optional<URL> URL::Parts::parse(std::string text) {
    // Empty and over-long texts give no URL before any parsing.
    if (text.empty() || text.size() > maximumLength) {
        return std::nullopt;
    }
    ParsedURI parsed(text);
    if (!parsed.valid()) {
        return std::nullopt;
    }
    const UriUriA& uri = parsed.uri();
    auto range = [&text](const UriTextRangeA& part) {
        if (part.first == nullptr) {
            return Range {};
        }
        // uriparser may point an empty part at a constant of its own.
        if (part.first == part.afterLast) {
            return Range {0, 0, true};
        }
        return Range {static_cast<std::size_t>(part.first - text.data()),
            static_cast<std::size_t>(part.afterLast - part.first), true};
    };

    auto parts = std::make_shared<Parts>();
    parts->scheme = range(uri.scheme);
    parts->host = range(uri.hostText);
    parts->port = range(uri.portText);
    parts->query = range(uri.query);
    parts->fragment = range(uri.fragment);

    // In a valid reference the authority holds no "/", "?" or "#", and the
    // path no "?" or "#", so the path lies between them.
    std::size_t pathBegin = parts->scheme.present ? parts->scheme.length + 1 : 0;
    if (text.compare(pathBegin, 2, "//") == 0) {
        pathBegin = std::min(text.find_first_of("/?#", pathBegin + 2), text.size());
    }
    std::size_t pathEnd = std::min(text.find_first_of("?#", pathBegin), text.size());
    parts->path = Range {pathBegin, pathEnd - pathBegin, true};

    // The offsets were taken from text before this move and stay right even when a short string's
    // characters change address.
    parts->text = std::move(text);
    return URL(std::move(parts));
}

std::optional<URL> URL::URLWithString(std::string_view text) { return Parts::parse(std::string(text)); }

std::optional<URL> URL::URLWithString_relativeToURL(std::string_view text, const URL& base) {
    // The limit is checked here because this reference is parsed before Parts::parse runs; empty
    // text is allowed.
    if (text.size() > maximumLength) {
        return std::nullopt;
    }
    ParsedURI reference(text);
    if (!reference.valid()) {
        return std::nullopt;
    }
    // A reference with a scheme does not read the base, which need not be absolute then.
    bool referenceIsAbsolute = reference.uri().scheme.first != nullptr;
    // An absolute reference serves as its own base, so base's text is not parsed at all.
    ParsedURI parsedBase(referenceIsAbsolute ? text : base.text());
    ParsedURI resolved;
    if (!parsedBase.valid() || !resolved.resolve(reference, parsedBase)) {
        return std::nullopt;
    }
    // Reparsing gives ranges into the resolved text and applies the length limit to the result.
    return Parts::parse(resolved.toString());
}

URL URL::fileURLWithPath(std::string_view path, bool isDirectory) {
    std::string absolute;
    // A relative path is joined to the current directory, or to "/" if that cannot be read.
    // Directory "/home/u" and path "a" give "/home/u/a"; an empty path gives the directory itself.
    if (!path.starts_with('/')) {
        std::error_code error;
        absolute = std::filesystem::current_path(error).string();
        if (error || absolute.empty()) {
            absolute = "/";
        }
        if (!path.empty() && !absolute.ends_with('/')) {
            absolute += '/';
        }
    }
    absolute += path;
    std::string text = "file://" + escapedForPath(absolute);
    // A directory URL gets one trailing "/"; an existing one is kept rather than doubled.
    if (isDirectory && !text.ends_with('/')) {
        text += '/';
    }
    // The escaped path is always valid; the fallback only keeps this total.
    if (auto url = Parts::parse(std::move(text))) {
        return *url;
    }
    return *Parts::parse("file:///");
}

std::string_view URL::text() const { return parts_->text; }

std::string_view URL::escapedPath() const { return parts_->view(parts_->path); }

std::string URL::scheme() const { return std::string(parts_->view(parts_->scheme)); }

std::string URL::host() const { return std::string(parts_->view(parts_->host)); }

std::optional<int> URL::port() const {
    std::string_view digits = parts_->view(parts_->port);
    if (digits.empty()) {
        return std::nullopt;
    }
    int value = 0;
    for (char digit : digits) {
        // Checking after each digit keeps value within int: "70000" passes 65535 at its last digit
        // and gives none.
        value = value * 10 + (digit - '0');
        if (value > 65535) {
            return std::nullopt;
        }
    }
    return value;
}

std::string URL::path() const {
    // A failed unescape or a NUL byte gives an empty path. Trailing slashes are then trimmed down
    // to one character: "/a/b//" gives "/a/b" and "/" stays "/".
    auto unescaped = stringByReplacingPercentEscapesUsingEncoding(escapedPath());
    if (!unescaped || unescaped->find('\0') != std::string::npos) {
        return {};
    }
    while (unescaped->size() > 1 && unescaped->ends_with('/')) {
        unescaped->pop_back();
    }
    return *unescaped;
}

std::string URL::query() const { return std::string(parts_->view(parts_->query)); }

std::string URL::fragment() const { return std::string(parts_->view(parts_->fragment)); }

std::string URL::resourceSpecifier() const {
    const Range& scheme = parts_->scheme;
    // The scheme starts the text when present, so its length plus the colon is all there is to
    // skip.
    return std::string(text().substr(scheme.present ? scheme.length + 1 : 0));
}

std::string URL::lastPathComponent() const {
    std::string fullPath = path();
    // A path of at most one character ("" or "/") is its own last component. For a path with no
    // "/", npos + 1 wraps to 0 and the path comes back whole.
    if (fullPath.size() <= 1) {
        return fullPath;
    }
    return fullPath.substr(fullPath.rfind('/') + 1);
}

std::string URL::pathExtension() const {
    std::string name = lastPathComponent();
    std::size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0) {
        return {};
    }
    return name.substr(dot + 1);
}

bool URL::isFileURL() const { return equalIgnoringASCIICase(parts_->view(parts_->scheme), "file"); }

std::optional<URL> URL::URLByAppendingPathComponent(std::string_view component) const {
    const Range& pathRange = parts_->path;
    std::string_view before = text().substr(0, pathRange.begin);
    std::string_view oldPath = escapedPath();
    std::string escaped = escapedForPath(component);
    std::string text(before);
    text += oldPath;
    if (escaped.starts_with('/')) {
        if (oldPath.ends_with('/')) {
            escaped.erase(0, 1);
        }
    } else if (oldPath.empty() ? parts_->host.present : !oldPath.ends_with('/')) {
        text += '/';
    }
    text += escaped;
    text += this->text().substr(pathRange.begin + pathRange.length);

    auto appended = Parts::parse(std::move(text));
    // A component such as "a:b" appended to an empty relative path would
    // otherwise turn into a scheme.
    if (!appended || appended->text().substr(0, appended->parts_->path.begin) != before) {
        return std::nullopt;
    }
    return appended;
}

} // namespace platform
