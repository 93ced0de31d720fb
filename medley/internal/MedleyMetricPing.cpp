/*
 * Builds and sends the metric pings. queryValue makes each value safe inside a query. pingURL puts
 * the escaped application key, network id and locale, plus the network type, into a query and
 * resolves it against a base address. send issues the request with no delegate.
 */
#include "medley/internal/MedleyMetricPing.h"

#include "platform/core/Format.h"
#include "platform/foundation/PercentEscapes.h"
#include "platform/net/URLConnection.h"

#include <string>

// The platform's escapes run first. Then each & = + ? left in their output is swapped for its %XX
// form. For example, "a&b" comes out as "a%26b" when the platform leaves & unescaped.
std::string MedleyMetricPing::queryValue(std::string_view text) {
    std::string escaped;
    for (char c : platform::stringByAddingPercentEscapesUsingEncoding(text)) {
        switch (c) {
        case '&':
            escaped += "%26";
            break;
        case '=':
            escaped += "%3D";
            break;
        case '+':
            escaped += "%2B";
            break;
        case '?':
            escaped += "%3F";
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

std::optional<platform::URL> MedleyMetricPing::pingURL(const platform::URL& base, std::string_view appKey,
    std::string_view nid, int networkType, std::string_view localeIdentifier) {
    auto query = platform::format("?appid=%@&nid=%@&type=%d&country_code=%@&appver=%d&client=1", queryValue(appKey),
        queryValue(nid), networkType, queryValue(localeIdentifier), ClientVersion);
    // The optional is empty when resolution fails, so callers send nothing rather than a malformed
    // address.
    return platform::URL::URLWithString_relativeToURL(query, base);
}

void MedleyMetricPing::send(const platform::URL& url) {
    platform::URLConnection::connectionWithRequest_delegate(platform::URLRequest(url), {});
}
