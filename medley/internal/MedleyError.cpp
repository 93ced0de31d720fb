/*
 * Builds MedleyError values in the layer's domain from a user-info dictionary, or from a
 * description with an optional underlying error.
 */
#include "medley/internal/MedleyError.h"

MedleyError::MedleyError(Code code, platform::Dictionary userInfo) :
    platform::Error(std::string(Domain), code, std::move(userInfo)) {}

// A description alone, with no underlying error.
MedleyError::MedleyError(Code code, std::string description) : MedleyError(code, std::move(description), nullptr) {}

MedleyError::MedleyError(Code code, std::string description, std::shared_ptr<const platform::Error> underlyingError) :
    platform::Error(platform::Error::withDescription(
        std::string(Domain), code, std::move(description), std::move(underlyingError))) {}
