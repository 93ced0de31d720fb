/*
 * Builds the ad server's address and the request URL for one banner load from a GADRequest.
 * serverURL keeps only the scheme, host and port of the Info.plist service URL, and falls back to
 * the default one when that value is missing or unusable. query writes the request's fields as
 * escaped name=value pairs joined by '&'. adURL resolves the ad path plus that query against the
 * server origin. Nothing is cached, so each call reads the bundle again.
 */
#include "adsdk/GADAdServer.h"

#include "platform/core/ASCIICase.h"
#include "platform/core/Format.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/PercentEscapes.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace {

std::optional<platform::URL> configuredServiceURL() {
    auto bundle = platform::Bundle::mainBundle();
    if (!bundle)
        return std::nullopt;
    auto* text = bundle->objectForInfoDictionaryKey(GADAdServer::ServiceURLKey).text();
    auto url = text ? platform::URL::URLWithString(*text) : std::nullopt;
    if (!url || url->host().empty())
        return std::nullopt;
    auto scheme = platform::asciiLowercased(url->scheme());
    if (scheme != "http" && scheme != "https")
        return std::nullopt;
    return url;
}

// Puts '&' only between pairs, so the first pair has no leading separator. Name and value are
// escaped by the same rule.
void addItem(std::string& query, std::string_view name, std::string_view value) {
    if (!query.empty())
        query += '&';
    query += platform::stringByAddingPercentEscapesForQueryValue(name);
    query += '=';
    query += platform::stringByAddingPercentEscapesForQueryValue(value);
}

// Formats the UTC calendar day. floor<days> rounds toward the past, so -0.5 s floors to -1 s and
// gives 1969-12-31, while 86399.5 s gives 1970-01-01.
std::string dayOf(platform::Date date) {
    using namespace std::chrono;
    // Within what the calendar types hold.
    double secondsSince1970 = std::clamp(date.secondsSince1970, -9e11, 9e11);
    // std::floor comes before the cast because the cast truncates toward zero, which would put
    // -0.5 s on 1970-01-01.
    auto day = floor<days>(sys_seconds(seconds(static_cast<std::int64_t>(std::floor(secondsSince1970)))));
    year_month_day civil(day);
    return platform::format("%04d-%02d-%02d", int(civil.year()), unsigned(civil.month()), unsigned(civil.day()));
}

} // namespace

platform::URL GADAdServer::serverURL() {
    auto service = configuredServiceURL().value_or(*platform::URL::URLWithString(DefaultServiceURL));
    std::string origin = service.scheme() + "://" + service.host();
    if (auto port = service.port())
        origin += platform::format(":%d", *port);
    return platform::URL::URLWithString(origin).value_or(*platform::URL::URLWithString(DefaultServiceURL));
}

// adunit, size and gender are always written, in that order. Size is rounded by %.0f, so 320.4 by
// 49.6 becomes "320x50". Location, birthday and keywords appear only when set, and an empty
// keyword list adds nothing. The parameters come out in the map's name order, each prefixed
// "param.".
std::string GADAdServer::query(const GADRequest& request, std::string_view adUnitID, platform::Size size) {
    std::string query;
    addItem(query, "adunit", adUnitID);
    addItem(query, "size", platform::format("%.0fx%.0f", size.width, size.height));
    addItem(query, "gender", platform::format("%d", int(request.gender())));
    if (auto birthday = request.birthday())
        addItem(query, "birthday", dayOf(*birthday));
    if (auto location = request.location()) {
        addItem(query, "lat", platform::format("%.6f", location->latitude));
        addItem(query, "lng", platform::format("%.6f", location->longitude));
        addItem(query, "acc", platform::format("%.6f", location->accuracy));
    }
    if (auto keywords = request.keywords())
        for (const std::string& keyword : *keywords)
            addItem(query, "kw", keyword);
    for (const auto& [name, value] : request.additionalParameters())
        addItem(query, "param." + name, value);
    return query;
}

// The relative part begins with '/', so it replaces any path of the server URL. The result is
// empty when the resolution fails.
std::optional<platform::URL> GADAdServer::adURL(
    const GADRequest& request, std::string_view adUnitID, platform::Size size) {
    return platform::URL::URLWithString_relativeToURL(
        std::string(AdPath) + "?" + query(request, adUnitID, size), serverURL());
}
