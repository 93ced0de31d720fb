/*
 * Checks how Locale splits an identifier into language and country codes, and that the
 * process-wide current locale can be switched.
 */
#include "platform/foundation/Locale.h"

#include <gtest/gtest.h>

using platform::Locale;

TEST(Locale, reads_language_and_country_codes_from_the_identifier) {
    struct Case {
        const char* identifier;
        std::optional<std::string> language;
        std::optional<std::string> country;
    };
    // The rows show the rules. "_" and "-" both separate parts, text after "@" is dropped, a
    // four-letter script part is skipped, and a country is two letters (uppercased) or three
    // digits. A language that is too long, such as "english", gives no codes at all.
    const Case cases[] = {
        {"en_US", "en", "US"},
        {"en", "en", std::nullopt},
        {"de_DE@calendar=gregorian", "de", "DE"},
        {"zh_Hans_CN", "zh", "CN"},
        {"zh_Hans", "zh", std::nullopt},
        {"es_419", "es", "419"},
        {"en-GB", "en", "GB"},
        {"fr_fr", "fr", "FR"},
        {"en_US_POSIX", "en", "US"},
        {"haw_US", "haw", "US"},
        {"_SE", std::nullopt, "SE"},
        {"", std::nullopt, std::nullopt},
        {"english_US", std::nullopt, std::nullopt},
        {"en_USA", "en", std::nullopt},
    };
    for (const Case& row : cases) {
        Locale locale(row.identifier);
        EXPECT_EQ(locale.localeIdentifier(), row.identifier);
        EXPECT_EQ(locale.languageCode(), row.language) << row.identifier;
        EXPECT_EQ(locale.countryCode(), row.country) << row.identifier;
    }
}

TEST(Locale, current_locale_follows_the_process_identifier) {
    EXPECT_EQ(Locale::currentLocale().localeIdentifier(), "en_US");
    // The test switches to sv_SE, then restores en_US before checking, so later tests still start
    // from en_US.
    Locale::setCurrentLocaleIdentifier("sv_SE");
    Locale current = Locale::currentLocale();
    Locale::setCurrentLocaleIdentifier("en_US");
    EXPECT_EQ(current.localeIdentifier(), "sv_SE");
    EXPECT_EQ(current.countryCode(), "SE");
}
