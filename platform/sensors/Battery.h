#pragma once
// platform::Battery — the device's battery as the app sees it: a monitoring
// flag, the charging state and the charge level. While monitoring is off the
// state reads Unknown and the level -1, and no notification is posted; while
// it is on, a change of state posts StateDidChangeNotification and a change
// of level LevelDidChangeNotification on the default notification centre, at
// once. Turning monitoring on posts nothing: the first notification comes
// with the first change.
//
// The simulated hardware (device profile, automation API) sets the state and
// level; the level is 0…1, or -1 when unknown. Main thread only.

#include <string_view>

namespace platform {

enum class BatteryState : int { Unknown = 0, Unplugged = 1, Charging = 2, Full = 3 };

class Battery {
public:
    static constexpr std::string_view StateDidChangeNotification = "UIDeviceBatteryStateDidChangeNotification";
    static constexpr std::string_view LevelDidChangeNotification = "UIDeviceBatteryLevelDidChangeNotification";

    struct Reading {
        BatteryState state = BatteryState::Unplugged;
        double level = 0.8;
        friend bool operator==(const Reading&, const Reading&) = default;
    };

    static Battery& shared();

    bool isMonitoringEnabled() const { return monitoring_; }
    void setMonitoringEnabled(bool enabled) { monitoring_ = enabled; }
    BatteryState state() const { return monitoring_ ? hardware_.state : BatteryState::Unknown; }
    float level() const { return monitoring_ ? static_cast<float>(hardware_.level) : -1.0F; }

    // The simulated hardware changes; notifications as described above.
    void setReading(Reading reading);
    const Reading& reading() const { return hardware_; }
    // Monitoring off, the default reading.
    void reset();

private:
    Battery() = default;

    bool monitoring_ = false;
    Reading hardware_;
};

} // namespace platform
