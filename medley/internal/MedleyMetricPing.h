#pragma once
// MedleyMetricPing — the fire-and-forget request that reports one impression
// or click to the metrics service: the query
// "?appid=KEY&nid=NID&type=TYPE&country_code=LOCALE&appver=300&client=1"
// on a base address ("exmet.php" for impressions, "exclick.php" for clicks on
// the mediation service, unless the application names others). Each value is
// percent-escaped, so a network id or key from the server can add no
// parameters of its own. Main thread for send; the rest is pure.

#include "platform/foundation/URL.h"

#include <optional>
#include <string>
#include <string_view>

class MedleyMetricPing {
public:
    static constexpr int ClientVersion = 300;
    static constexpr std::string_view ImpressionScript = "exmet.php";
    static constexpr std::string_view ClickScript = "exclick.php";

    // The ping's address on base (its path kept, its query replaced); none
    // when the result is not a URL.
    static std::optional<platform::URL> pingURL(const platform::URL& base, std::string_view appKey,
        std::string_view nid, int networkType, std::string_view localeIdentifier);
    // text as one query value: the platform's escapes, and & = + ? escaped
    // too, so a value can add no parameters of its own.
    static std::string queryValue(std::string_view text);
    // Sends a GET for url with no one listening; the answer and any failure are ignored.
    static void send(const platform::URL& url);
};
