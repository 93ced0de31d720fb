#pragma once
// GADAdServer — where the simulated ad network SDK asks for its banners and
// how a request is written there. The ad server lives on the host of the
// mediation service: the scheme, host and port of the main bundle's Info.plist
// "MedleyServiceURL" when that is an absolute http or https URL, else of the
// local development service (http://127.0.0.1:8642/), at the path AdPath.
//
// The query carries every field of the request, each name and value
// percent-escaped as a query value, in this order:
//   adunit=<ad unit>&size=<width>x<height>&gender=<0|1|2>
//   [&birthday=<YYYY-MM-DD, UTC>] [&lat=..&lng=..&acc=..] [&kw=<keyword>]...
//   [&param.<name>=<value>]...      (additional parameters, by name)
// docs/medley.md describes the answer. Any thread.

#include "adsdk/GADRequest.h"
#include "platform/foundation/URL.h"
#include "platform/graphics/Geometry.h"

#include <optional>
#include <string>
#include <string_view>

class GADAdServer {
public:
    static constexpr std::string_view AdPath = "/gad/ad.php";
    static constexpr std::string_view ServiceURLKey = "MedleyServiceURL";
    static constexpr std::string_view DefaultServiceURL = "http://127.0.0.1:8642/";
    // The answer's header naming where a tap on the ad leads.
    static constexpr std::string_view LandingURLHeader = "X-Ad-Landing-URL";

    // "http://host:port" of the ad server.
    static platform::URL serverURL();
    // "adunit=...&size=...&...", without the "?".
    static std::string query(const GADRequest& request, std::string_view adUnitID, platform::Size size);
    static std::optional<platform::URL> adURL(
        const GADRequest& request, std::string_view adUnitID, platform::Size size);
};
