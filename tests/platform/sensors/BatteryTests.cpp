/*
 * Checks the shared battery. Readings stay hidden as Unknown state and level -1 until monitoring
 * is enabled. While monitoring, each changed state or level posts its own notification. The
 * fixture collects both notifications into `posted` and resets the battery before and after each
 * test.
 */
#include "platform/sensors/Battery.h"

#include "platform/foundation/NotificationCenter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using platform::Battery;
using platform::BatteryState;

class BatteryTest : public ::testing::Test {
protected:
    BatteryTest() {
        battery.reset();
        for (auto name : {Battery::StateDidChangeNotification, Battery::LevelDidChangeNotification})
            platform::NotificationCenter::defaultCenter().addObserver(
                observer, std::string(name), [this](const platform::Notification& n) { posted.push_back(n.name()); });
    }
    ~BatteryTest() override { battery.reset(); }

    Battery& battery = Battery::shared();
    // Used only as the identity under which the observers are registered.
    std::shared_ptr<int> observer = std::make_shared<int>();
    std::vector<std::string> posted;
};

TEST_F(BatteryTest, reads_unknown_and_posts_nothing_while_not_monitoring) {
    battery.setReading({BatteryState::Charging, 0.5});
    EXPECT_EQ(battery.state(), BatteryState::Unknown);
    EXPECT_FLOAT_EQ(battery.level(), -1);
    EXPECT_TRUE(posted.empty());

    // Enabling monitoring exposes the stored reading at once but posts nothing.
    battery.setMonitoringEnabled(true);
    EXPECT_EQ(battery.state(), BatteryState::Charging);
    EXPECT_FLOAT_EQ(battery.level(), 0.5);
    EXPECT_TRUE(posted.empty());
}

TEST_F(BatteryTest, posts_one_notification_per_changed_value_while_monitoring) {
    battery.setMonitoringEnabled(true);
    // This matches the reading the reset leaves in place, so nothing is posted.
    battery.setReading({BatteryState::Unplugged, 0.8}); // unchanged
    battery.setReading({BatteryState::Charging, 0.8});
    battery.setReading({BatteryState::Charging, 0.9});
    // Both values change here, giving a state notification followed by a level one.
    battery.setReading({BatteryState::Full, 1});
    EXPECT_EQ(posted,
        (std::vector<std::string> {std::string(Battery::StateDidChangeNotification),
            std::string(Battery::LevelDidChangeNotification), std::string(Battery::StateDidChangeNotification),
            std::string(Battery::LevelDidChangeNotification)}));
}

} // namespace
