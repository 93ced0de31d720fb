/*
 * Keeps the simulated reading even while monitoring is off, so turning monitoring on later exposes
 * it without a post. Changes are found by comparing the new reading with the stored one before it
 * is replaced.
 */
#include "platform/sensors/Battery.h"

#include "platform/foundation/NotificationCenter.h"

#include <string>

namespace platform {

Battery& Battery::shared() {
    static Battery battery;
    return battery;
}

void Battery::setReading(Reading reading) {
    bool stateChanged = reading.state != hardware_.state;
    bool levelChanged = reading.level != hardware_.level;
    hardware_ = reading;
    if (!monitoring_)
        return;
    // An observer may turn monitoring off while handling the first notification.
    if (stateChanged)
        NotificationCenter::defaultCenter().post(std::string(StateDidChangeNotification));
    if (levelChanged && monitoring_)
        NotificationCenter::defaultCenter().post(std::string(LevelDidChangeNotification));
}

void Battery::reset() {
    monitoring_ = false;
    hardware_ = {};
}

} // namespace platform
