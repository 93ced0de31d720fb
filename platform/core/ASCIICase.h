#pragma once
// ASCII case rules for the texts that are case-insensitive by protocol:
// URL schemes and hosts, HTTP field names, tag names, plugin and key names.
// Only A-Z and a-z change; every other byte (UTF-8 included) stays as it is,
// whatever the C locale says. Pure functions; any thread.

#include <string>
#include <string_view>

namespace platform {

constexpr char asciiLowercase(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }
constexpr char asciiUppercase(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

std::string asciiLowercased(std::string_view text);
std::string asciiUppercased(std::string_view text);

bool equalIgnoringASCIICase(std::string_view left, std::string_view right);
bool startsWithIgnoringASCIICase(std::string_view text, std::string_view prefix);

} // namespace platform
