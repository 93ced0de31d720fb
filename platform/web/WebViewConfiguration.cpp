/*
 * Builds web view configurations for the current app container and derives the user agent text
 * from the device model and system version; both read only plain fields, so a configuration can be
 * copied and changed freely before use.
 */
#include "platform/web/WebViewConfiguration.h"

#include "platform/core/Format.h"
#include "platform/foundation/SearchPaths.h"
#include "platform/web/LocalStorageDatabase.h"

#include <algorithm>

namespace platform {

WebViewConfiguration WebViewConfiguration::forCurrentContainer(std::string deviceModel, std::string systemVersion) {
    WebViewConfiguration configuration;
    configuration.deviceModel = std::move(deviceModel);
    configuration.systemVersion = std::move(systemVersion);
    // Only the first library folder found is used; with none, both folders stay empty and the
    // engine keeps its storage in memory.
    auto library = searchPathForDirectoriesInDomains(SearchPathDirectory::Library, UserDomainMask, true);
    if (!library.empty()) {
        configuration.localStorageDirectory
            = LocalStorageDatabase::directoryForSystemVersion(configuration.systemVersion, library.front());
        configuration.websiteDataDirectory = library.front() + "/WebKit/WebsiteData";
    }
    return configuration;
}

std::string WebViewConfiguration::userAgent() const {
    // With no space, find gives npos and substr keeps the whole model; "Abc def" gives "Abc".
    std::string model = deviceModel.substr(0, deviceModel.find(' '));
    std::string version = systemVersion;
    // A version of "5.1" becomes "5_1".
    std::ranges::replace(version, '.', '_');
    std::string system = model == "iPad" ? "OS" : "iPhone OS";
    return format("Mozilla/5.0 (%@; CPU %@ %@ like Mac OS X) AppleWebKit/534.46 (KHTML, like Gecko) Mobile/9B176",
        model, system, version);
}

} // namespace platform
