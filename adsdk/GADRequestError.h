#pragma once
// GADRequestError — the ad network SDK's errors: domain "com.google.ads" and
// the codes below, with a description. Any thread.

#include "platform/core/Error.h"

#include <string>
#include <string_view>

class GADRequestError {
public:
    static constexpr std::string_view Domain = "com.google.ads";
    enum Code : std::int64_t {
        // The request cannot be made: no ad unit, or a later load replaced it.
        kGADErrorInvalidRequest = 0,
        kGADErrorNoFill = 1,
        // The ad server could not be reached.
        kGADErrorNetworkError = 2,
        // The ad server answered with a failure or with something that is not an ad.
        kGADErrorServerError = 3,
    };

    static platform::Error make(
        Code code, std::string description, std::shared_ptr<const platform::Error> underlyingError = nullptr) {
        return platform::Error::withDescription(
            std::string(Domain), code, std::move(description), std::move(underlyingError));
    }
};
