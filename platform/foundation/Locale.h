#pragma once
// platform::Locale — a locale identifier such as "en_US", "zh_Hans_CN" or
// "es_419" and the language and country codes read from it.
//
// currentLocale() is made from the process's locale identifier, which the
// simulated device profile sets (setCurrentLocaleIdentifier) and which is
// "en_US" until then. The identifier is kept as given; "-" separates parts as
// well as "_", and "@" starts keywords that carry no codes. Locale values are
// immutable; the process identifier may be read and set from any thread.

#include <optional>
#include <string>

namespace platform {

class Locale {
public:
    explicit Locale(std::string identifier);

    static Locale currentLocale();
    static std::string currentLocaleIdentifier();
    static void setCurrentLocaleIdentifier(std::string identifier);

    const std::string& localeIdentifier() const { return identifier_; }
    // The language part in lower case ("en"); none when the identifier has none.
    const std::optional<std::string>& languageCode() const { return languageCode_; }
    // The region part in upper case: two letters ("US") or three digits ("419");
    // none for an identifier without a region, such as "en" or "zh_Hans".
    const std::optional<std::string>& countryCode() const { return countryCode_; }

private:
    std::string identifier_;
    std::optional<std::string> languageCode_;
    std::optional<std::string> countryCode_;
};

} // namespace platform
