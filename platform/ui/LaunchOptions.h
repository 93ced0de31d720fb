#pragma once
// platform::LaunchOptions — what the system tells an app about why it was
// launched: entries by key, each a property value or a URL. A plain value;
// main thread.

#include "platform/core/Value.h"
#include "platform/foundation/URL.h"

#include <map>
#include <string>
#include <string_view>
#include <variant>

namespace platform {

class LaunchOptions {
public:
    // The URL the app was asked to open.
    static constexpr std::string_view URLKey = "UIApplicationLaunchOptionsURLKey";
    // The bundle identifier of the app that asked.
    static constexpr std::string_view SourceApplicationKey = "UIApplicationLaunchOptionsSourceApplicationKey";

    LaunchOptions() = default;
    // Options with the URL under URLKey.
    static LaunchOptions withURL(const URL& url);

    void set(std::string key, Value value) { entries_.insert_or_assign(std::move(key), std::move(value)); }
    void set(std::string key, URL url) { entries_.insert_or_assign(std::move(key), std::move(url)); }

    bool empty() const { return entries_.empty(); }
    bool contains(std::string_view key) const { return entries_.find(key) != entries_.end(); }
    // The entry when it is a URL; null when absent or of another kind.
    const URL* url(std::string_view key) const;
    // The entry when it is a property value; null when absent or a URL.
    const Value* value(std::string_view key) const;

private:
    std::map<std::string, std::variant<Value, URL>, std::less<>> entries_;
};

} // namespace platform
