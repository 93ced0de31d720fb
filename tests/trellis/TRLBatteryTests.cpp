/*
 * Integration tests that drive the Battery plugin from page script through the bridge. Each test
 * calls start or stop with trellis.exec or trellis.send, feeds readings into the shared Battery
 * singleton, and reads back the statuses that the page's record function pushed into results. The
 * fixture resets the singleton both before and after each test, so monitoring flags and readings
 * never carry over between tests.
 */
#include "platform/sensors/Battery.h"
#include "tests/trellis/BridgeFixture.h"

#include <gtest/gtest.h>

namespace {

using platform::Battery;
using platform::BatteryState;

class BatteryPluginTest : public tw::test::BridgeTest {
protected:
    BatteryPluginTest() {
        battery.reset();
        host->setPluginsMap(TRLCommandHost::pluginsMapFromPlugins(platform::Dictionary {{"Battery", "TRLBattery"}}));
        loadBridgePage();
        evaluate("function record(status) { results.push(status); }");
    }
    ~BatteryPluginTest() override {
        host->dropPlugins();
        battery.reset();
    }

    // Due work runs first so that queued answers reach the page. Each status is then reduced to
    // [isPlugged, level].
    std::string answered() {
        runDueWork();
        return evaluate("JSON.stringify(results.map(function (s) { return [s.isPlugged, s.level]; }))");
    }

    // This is a reference to the process-wide singleton, which is why the fixture resets it.
    Battery& battery = Battery::shared();
};

TEST_F(BatteryPluginTest, start_answers_nothing_then_every_change_with_level_and_plug_state) {
    evaluate("trellis.exec('Battery', 'start', [], {}, record);");
    EXPECT_TRUE(battery.isMonitoringEnabled());
    EXPECT_EQ(answered(), "[]");

    // Level 0.5 is reported as 50, and the Charging state reports isPlugged true.
    battery.setReading({BatteryState::Charging, 0.5}); // state and level: two answers
    EXPECT_EQ(answered(), "[[true,50],[true,50]]");
    // Full at the same level gives one answer, Unplugged at 0.25 gives two [false,25], and Unknown
    // with level -1 gives two answers whose level is null.
    battery.setReading({BatteryState::Full, 0.5});
    battery.setReading({BatteryState::Unplugged, 0.25});
    battery.setReading({BatteryState::Unknown, -1});
    EXPECT_EQ(answered(), "[[true,50],[true,50],[true,50],[false,25],[false,25],[false,null],[false,null]]");
}

// The second start replaces the stored callback, so 'first' is never called. stop then answers
// record once, with the reading in effect after reset.
TEST_F(BatteryPluginTest, stop_answers_the_stored_callback_once_more_and_ends_monitoring) {
    evaluate("trellis.exec('Battery', 'start', [], {}, function () { results.push('first'); });"
             "trellis.exec('Battery', 'start', [], {}, record);"
             "trellis.send('Battery', 'stop', []);");
    runDueWork();
    EXPECT_EQ(answered(), "[[false,80]]");
    EXPECT_FALSE(battery.isMonitoringEnabled());
    // Monitoring is turned back on by hand, yet a new reading sends nothing, because stop dropped
    // the callback.
    battery.setMonitoringEnabled(true);
    battery.setReading({BatteryState::Charging, 0.9});
    EXPECT_EQ(answered(), "[[false,80]]");
}

// With no stored callback, stop has nobody to answer, but it still turns monitoring off.
TEST_F(BatteryPluginTest, stop_without_start_sends_nothing_but_ends_monitoring) {
    battery.setMonitoringEnabled(true);
    evaluate("trellis.exec('Battery', 'stop', [], {}, record);");
    EXPECT_EQ(answered(), "[]");
    EXPECT_FALSE(battery.isMonitoringEnabled());
}

// A null callback argument still starts monitoring; readings then go to nobody.
TEST_F(BatteryPluginTest, a_start_without_callback_monitors_and_answers_nobody) {
    evaluate("trellis.send('Battery', 'start', [null]);");
    battery.setReading({BatteryState::Charging, 0.5});
    EXPECT_EQ(answered(), "[]");
    EXPECT_TRUE(battery.isMonitoringEnabled());
}

} // namespace
