#pragma once
// MedleyError — the error value of the mediation layer: a platform::Error in
// the domain "com.medley.sdk.ErrorDomain" with one of the codes below. The
// code is the only machine-readable part; the description says what happened.
// Any thread; errors are values and are never thrown.

#include "platform/core/Error.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class MedleyError : public platform::Error {
public:
    static constexpr std::string_view Domain = "com.medley.sdk.ErrorDomain";

    enum Code : std::int64_t {
        ConfigServerUnreachable = 10, // the configuration server cannot be contacted
        ConfigParse = 20, // the configuration JSON cannot be parsed
        ConfigInvalid = 30, // the configuration content is invalid
        AdServerConnection = 40, // connection to an ad server failed
        AdParse = 50, // ad JSON cannot be parsed
        AdInvalid = 60, // ad data is invalid
        AdImage = 70, // ad image data cannot be made into an image
        IgnoringNewAdRequests = 80, // new ad requests are being ignored
        AdRequestInProgress = 90, // an ad request is already in progress
        NoConfig = 100, // there is no configuration yet
        AdRequestTooSoon = 110, // a fresh ad was requested too soon after the last
        NoMoreNetworks = 120, // no ad network is left to try
        NoNetworkConnection = 130, // no network connection for rolling over
        ModalViewActive = 140, // a full-screen modal screen is showing
    };

    // The given user info as it is.
    MedleyError(Code code, platform::Dictionary userInfo);
    // User info with only the description under the localized-description key.
    MedleyError(Code code, std::string description);
    // The description and, when there is one, the underlying error.
    MedleyError(Code code, std::string description, std::shared_ptr<const platform::Error> underlyingError);

    static MedleyError errorWithCode_userInfo(Code code, platform::Dictionary userInfo) {
        return MedleyError(code, std::move(userInfo));
    }
    static MedleyError errorWithCode_description(Code code, std::string description) {
        return MedleyError(code, std::move(description));
    }
    static MedleyError errorWithCode_description_underlyingError(
        Code code, std::string description, std::shared_ptr<const platform::Error> underlyingError) {
        return MedleyError(code, std::move(description), std::move(underlyingError));
    }
};
