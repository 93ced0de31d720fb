#pragma once
// TRLLocationData — what the location plugin keeps about position requests:
// the last fix, the one-shot requests waiting for the next fix (in the order
// they came) and the position watches (watch id → callback identifier, in
// the order they were added). Plain data; main thread only.

#include "platform/core/Value.h"
#include "platform/sensors/LocationManager.h"

#include <optional>
#include <string>
#include <vector>

class TRLLocationData {
public:
    std::optional<platform::Location> locationInfo;
    std::vector<std::string> locationCallbacks;
    // Watch id → callback identifier.
    platform::Dictionary watchCallbacks;
    unsigned locationStatus = 0;
};
