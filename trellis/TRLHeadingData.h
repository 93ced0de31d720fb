#pragma once
// TRLHeadingData — what the location plugin keeps about compass requests
// while heading updates run: their state, the last heading, the one-shot
// requests waiting for a heading, the callback identifier of the one heading
// watch (headingFilter), when heading information was last returned, and the
// idle timeout after which a heading without a watch stops updates. Plain
// data; main thread only.

#include "platform/core/Value.h"
#include "platform/sensors/LocationManager.h"

#include <optional>
#include <string>
#include <vector>

class TRLHeadingData {
public:
    enum Status : unsigned { Stopped = 0, Starting = 1, Running = 2, Failed = 3 };

    Status headingStatus = Stopped;
    std::optional<platform::Heading> headingInfo;
    std::vector<std::string> headingCallbacks;
    std::optional<std::string> headingFilter;
    std::optional<platform::Date> headingTimestamp;
    // Seconds.
    int timeout = 10;
};
