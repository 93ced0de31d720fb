#pragma once
// TRLBattery — pushes the battery's charge level and charging state to one
// long-lived page callback: "start" stores the callback (a second start only
// replaces it) and turns battery monitoring on; every state or level
// notification then answers it with {"isPlugged", "level"} (level in percent,
// null while unknown), keeping it. "stop" answers the stored callback a last
// time without keeping it, forgets it, turns monitoring off and stops
// observing; destruction turns monitoring off without answering (the page
// may be going too). Actions "start:withDict:" and
// "stop:withDict:". Main thread only.

#include "platform/core/ClassRegistry.h"
#include "platform/sensors/Battery.h"
#include "trellis/TRLPlugin.h"

#include <optional>
#include <string>

class TRLBattery final : public TRLPlugin {
public:
    ~TRLBattery() override;
    // Name "TRLBattery".
    static void registerClass(platform::ClassRegistry& registry);
    static const ActionTable& actionTable();
    const ActionTable& actions() const override { return actionTable(); }

    void start(platform::Array& arguments, platform::Dictionary& options);
    void stop(platform::Array& arguments, platform::Dictionary& options);

    // The message for the battery as the platform reports it now.
    platform::Dictionary getBatteryStatus();
    void updateBatteryStatus();

private:
    void stopMonitoring();

    std::optional<std::string> callbackId_;
    bool isPlugged_ = false;
    platform::BatteryState state_ = platform::BatteryState::Unknown;
    float level_ = -1;
    bool observing_ = false;
};
