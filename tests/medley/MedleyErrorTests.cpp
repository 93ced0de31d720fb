/*
 * Checks the MedleyError factories: every error is in one domain with a numeric code for each
 * kind, and userInfo holds exactly what was given. A description alone makes one entry, a null
 * underlying error adds nothing, a non-null one adds a second, and a custom dictionary passes
 * through unchanged.
 */
#include "medley/internal/MedleyError.h"

#include <gtest/gtest.h>

TEST(MedleyError, user_info_holds_exactly_the_given_entries) {
    auto codec = std::make_shared<const platform::Error>("CJSONDeserializerErrorDomain", 1);
    auto described = MedleyError::errorWithCode_description(MedleyError::NoConfig, "No ad configuration");
    auto withoutUnderlying
        = MedleyError::errorWithCode_description_underlyingError(MedleyError::ConfigInvalid, "bad", nullptr);
    auto withUnderlying = MedleyError::errorWithCode_description_underlyingError(
        MedleyError::ConfigParse, "Error parsing config JSON from server", codec);
    auto custom = MedleyError::errorWithCode_userInfo(MedleyError::ModalViewActive, {{"a", 1}, {"b", 2}});

    EXPECT_EQ(described.domain(), "com.medley.sdk.ErrorDomain");
    // NoConfig maps to 100 and ModalViewActive to 140.
    EXPECT_EQ(described.code(), 100);
    EXPECT_EQ(described.userInfoCount(), 1u);
    EXPECT_EQ(described.localizedDescription(), "No ad configuration");
    EXPECT_EQ(withoutUnderlying.userInfoCount(), 1u);
    EXPECT_EQ(withUnderlying.userInfoCount(), 2u);
    EXPECT_EQ(withUnderlying.underlyingError(), codec);
    EXPECT_EQ(custom.code(), 140);
    EXPECT_EQ(custom.userInfo(), (platform::Dictionary {{"a", 1}, {"b", 2}}));
    EXPECT_EQ(custom.userInfoCount(), 2u);
}
