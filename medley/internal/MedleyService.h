#pragma once
// MedleyService — where the mediation service lives. Its scripts
// ("getInfo.php" for configurations, and the ad and metric scripts) are
// resolved against one base URL, which the application chooses: the main
// bundle's Info.plist value under "MedleyServiceURL" when it is an absolute
// http or https URL, else DefaultBaseURL, the address of the local development
// service. The base keeps its path, so a base in a folder ends with "/":
// "http://ads.example/medley/" serves "http://ads.example/medley/getInfo.php".
// Any thread.

#include "platform/foundation/URL.h"

#include <optional>
#include <string_view>

class MedleyService {
public:
    static constexpr std::string_view InfoDictionaryKey = "MedleyServiceURL";
    static constexpr std::string_view DefaultBaseURL = "http://127.0.0.1:8642/";

    static platform::URL baseURL();
    // The main bundle's Info.plist value under key when it is an absolute
    // http or https URL with a host; none otherwise.
    static std::optional<platform::URL> infoDictionaryHTTPURL(std::string_view key);
    // The script's address against the base; none when script is not a valid
    // relative reference.
    static std::optional<platform::URL> addressOf(std::string_view script);
};
