#pragma once
// platform::WebViewConfiguration — what a web view needs to know
// about the device it runs on and the limits it enforces. A plain value.

#include "platform/foundation/Clock.h"
#include "platform/web/HTMLParser.h"
#include "platform/web/SubresourceLoader.h"

#include <memory>
#include <string>

namespace platform {

struct WebViewConfiguration {
    // The device model ("iPhone", "iPad", "iPod touch") and system version the
    // user agent names.
    std::string deviceModel = "iPhone";
    std::string systemVersion = "5.1";
    // Folder of the local storage files; empty keeps local storage in memory.
    std::string localStorageDirectory;
    // Folder of an engine's other website data (databases, caches, compiled
    // content rules); empty keeps them in memory or in temporary files. The
    // headless engine keeps no such data.
    std::string websiteDataDirectory;
    // CPU time a script may run before it is stopped: long enough for any real
    // page's work, short enough that a runaway loop does not hang the app.
    Duration scriptTimeLimit = std::chrono::seconds(10);
    // What parsing one document or fragment may take.
    HTMLParser::Budget parseBudget;
    // Where documents and scripts come from; the platform's loader when null.
    std::shared_ptr<SubresourceLoader> subresourceLoader;

    // The store folder of the current app container's library for
    // systemVersion, website data in its "Library/WebKit/WebsiteData"; the
    // other fields keep their defaults.
    static WebViewConfiguration forCurrentContainer(std::string deviceModel, std::string systemVersion);

    // "Mozilla/5.0 (iPhone; CPU iPhone OS 5_1 like Mac OS X) AppleWebKit/534.46
    // (KHTML, like Gecko) Mobile/9B176": the model's first word, and the
    // version with "_" for ".". Tablets say "CPU OS".
    std::string userAgent() const;
};

} // namespace platform
