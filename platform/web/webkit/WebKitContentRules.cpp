#include "platform/web/webkit/WebKitContentRules.h"

#include "platform/core/Value.h"
#include "platform/foundation/JSONWriter.h"

#include <cctype>

namespace platform {

namespace {

// What may stand in a host: anything but the characters that end it.
constexpr std::string_view hostCharacter = "[^/:?#@]";

Value rule(std::string_view URLFilter, std::string_view action) {
    Dictionary trigger;
    trigger.set("url-filter", std::string(URLFilter));
    trigger.set("url-filter-is-case-sensitive", true);
    Dictionary type;
    type.set("type", std::string(action));
    Dictionary entry;
    entry.set("trigger", std::move(trigger));
    entry.set("action", std::move(type));
    return entry;
}

} // namespace

std::string WebKitContentRules::URLFilterForHostPattern(const std::string& pattern) {
    // Any scheme (only the blocked ones matter), optional user information.
    std::string filter = "^[a-z]+://([^/@]*@)?";
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        char character = pattern[i];
        if (character == '*') {
            filter += hostCharacter;
            filter += '*';
        } else if (character == '?') {
            filter += hostCharacter;
        } else if (character == '[') {
            // A set stands as it is, up to its closing bracket; "[!" negates as "[^".
            auto close = pattern.find(']', i + 2);
            if (close == std::string::npos) {
                filter += "\\[";
                continue;
            }
            std::string set = pattern.substr(i + 1, close - i - 1);
            if (!set.empty() && set.front() == '!')
                set.front() = '^';
            filter += "[" + set + "]";
            i = close;
        } else if (character == '\\' && i + 1 < pattern.size()) {
            filter += '\\';
            filter += pattern[++i];
        } else if (std::isalnum(static_cast<unsigned char>(character)) || character == '-' || character == '_') {
            filter += character;
        } else {
            filter += '\\';
            filter += character;
        }
    }
    // The host ends at a port or the path.
    return filter + "[:/]";
}

std::string WebKitContentRules::fromHostPatterns(const std::vector<std::string>& patterns) {
    Array rules;
    rules.push_back(rule("^https?://", "block"));
    rules.push_back(rule("^wss?://", "block"));
    for (const auto& pattern : patterns)
        rules.push_back(rule(URLFilterForHostPattern(pattern), "ignore-previous-rules"));
    return writeJSON(Value(std::move(rules)));
}

} // namespace platform
