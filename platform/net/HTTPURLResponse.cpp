/*
 * Builds an HTTP response from a status code and raw header fields. The constructor takes the MIME
 * type and charset from Content-Type and the expected length from Content-Length, reading both
 * from the raw fields. It then stores one entry per field name, with repeated fields joined in the
 * order first seen. Lookups afterwards use the same case-insensitive first-match search over the
 * joined list.
 */
#include "platform/net/HTTPURLResponse.h"

#include "platform/core/Format.h"
#include "platform/net/HTTPText.h"

#include <algorithm>
#include <charconv>

namespace platform {

namespace {

// Each name keeps the position and spelling of its first occurrence, and later values under that
// name in any case are appended: [("Set-Cookie","a"),("set-cookie","b")] becomes
// [("Set-Cookie","a, b")].
HTTPHeaderFields joinedFields(const HTTPHeaderFields& fields) {
    HTTPHeaderFields joined;
    for (const auto& field : fields) {
        auto found = std::ranges::find_if(
            joined, [&](const auto& entry) { return equalIgnoringASCIICase(entry.first, field.first); });
        if (found == joined.end())
            joined.push_back(field);
        else
            found->second.append(", ").append(field.second);
    }
    return joined;
}

// Only the first match counts, so on the raw fields the constructor passes, a repeated
// Content-Type or Content-Length is read from its first occurrence only.
std::optional<std::string> fieldValue(const HTTPHeaderFields& fields, std::string_view name) {
    auto found
        = std::ranges::find_if(fields, [&](const auto& entry) { return equalIgnoringASCIICase(entry.first, name); });
    if (found == fields.end())
        return std::nullopt;
    return found->second;
}

// "text/html; charset=UTF-8" gives the type "text/html" and the charset "UTF-8".
std::pair<std::optional<std::string>, std::optional<std::string>> contentType(const HTTPHeaderFields& fields) {
    auto value = fieldValue(fields, "Content-Type");
    if (!value)
        return {};
    std::string_view rest(*value);
    auto semicolon = rest.find(';');
    std::optional<std::string> type;
    if (auto mime = trimmedHTTPWhitespace(rest.substr(0, semicolon)); !mime.empty())
        type = asciiLowercased(mime);
    std::optional<std::string> charset;
    // Each further semicolon starts a parameter, and a later non-empty charset replaces an earlier
    // one: "text/plain; charset=a; charset=\"b\"" gives type "text/plain" and charset "b", with
    // the quotes stripped.
    while (semicolon != std::string_view::npos) {
        rest.remove_prefix(semicolon + 1);
        semicolon = rest.find(';');
        auto parameter = trimmedHTTPWhitespace(rest.substr(0, semicolon));
        auto equals = parameter.find('=');
        if (equals == std::string_view::npos
            || !equalIgnoringASCIICase(trimmedHTTPWhitespace(parameter.substr(0, equals)), "charset"))
            continue;
        auto name = trimmedHTTPWhitespace(parameter.substr(equals + 1));
        if (name.size() >= 2 && name.front() == '"' && name.back() == '"')
            name = name.substr(1, name.size() - 2);
        if (!name.empty())
            charset = std::string(name);
    }
    return {type, charset};
}

std::int64_t contentLength(const HTTPHeaderFields& fields) {
    auto value = fieldValue(fields, "Content-Length");
    if (!value)
        return URLResponse::UnknownLength;
    auto text = trimmedHTTPWhitespace(*value);
    std::int64_t length = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), length);
    // Anything but a whole non-negative decimal counts as unknown: "12abc", an empty value, "-1"
    // or a number too large for int64 all give UnknownLength.
    if (error != std::errc() || end != text.data() + text.size() || text.empty() || length < 0)
        return URLResponse::UnknownLength;
    return length;
}

} // namespace

HTTPURLResponse::HTTPURLResponse(
    platform::URL url, int statusCode, const HTTPHeaderFields& headerFields, double requestTime) :
    URLResponse(
        std::move(url), contentType(headerFields).first, contentLength(headerFields), contentType(headerFields).second),
    statusCode_(statusCode),
    headerFields_(joinedFields(headerFields)),
    requestTime_(requestTime) {}

std::optional<std::string> HTTPURLResponse::valueForHTTPHeaderField(std::string_view field) const {
    return fieldValue(headerFields_, field);
}

std::string HTTPURLResponse::description() const { return format("<HTTPURLResponse %@ %d>", URL(), statusCode_); }

} // namespace platform
