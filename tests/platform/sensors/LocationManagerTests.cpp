/*
 * Tests a LocationManager fed by the shared simulated LocationHardware. Fixes and headings reach
 * the delegate only through the main loop, only while updating is on, and only once they pass the
 * distance or heading filter. Headings are turned to match the heading orientation. Refusals and
 * hardware failures arrive as errors, and a manager released before delivery hears nothing.
 * Hardware calls do not deliver directly, so `events` turns the loop once and takes whatever the
 * recorder collected.
 */
#include "platform/sensors/LocationHardware.h"
#include "platform/sensors/LocationManager.h"

#include "tests/support/VirtualMainLoop.h"
#include "tests/support/Watchdog.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using platform::Heading;
using platform::Location;
using platform::LocationHardware;
using platform::LocationManager;

class Recorder : public platform::LocationManagerDelegate {
public:
    void locationManager_didUpdateToLocation_fromLocation(
        LocationManager&, const Location& fix, const std::optional<Location>& previous) override {
        // std::to_string prints six decimals, so 10 becomes "10.000000" and the first seven
        // characters give "10.0000", while 1 gives "1.00000".
        events.push_back("fix " + std::to_string(fix.latitude).substr(0, 7) + (previous ? " after" : " first"));
    }
    void locationManager_didUpdateHeading(LocationManager&, const Heading& heading) override {
        // The heading is cut to whole degrees for comparison.
        events.push_back("heading " + std::to_string(static_cast<int>(heading.magneticHeading)));
    }
    void locationManager_didFailWithError(LocationManager&, const platform::Error& error) override {
        events.push_back("error " + std::to_string(error.code()));
    }
    std::vector<std::string> events;
};

Location fixAt(double latitude) {
    Location fix;
    fix.latitude = latitude;
    return fix;
}

Heading headingOf(double degrees) { return Heading::toward(degrees); }

class LocationManagerTest : public ::testing::Test {
protected:
    LocationManagerTest() {
        hardware.reset();
        manager->setDelegate(recorder);
    }
    ~LocationManagerTest() override { hardware.reset(); }

    std::vector<std::string> events() {
        // A zero-length run lets deliveries already posted to the loop go through; std::exchange
        // returns them and leaves the list empty for the next check.
        main.loop->runFor(platform::Duration::zero());
        return std::exchange(recorder->events, {});
    }

    tw::test::Watchdog watchdog;
    tw::test::VirtualMainLoop main;
    LocationHardware& hardware = LocationHardware::shared();
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
    std::shared_ptr<LocationManager> manager = LocationManager::create();
};

TEST_F(LocationManagerTest, fixes_arrive_on_the_loop_only_while_updating_and_beyond_the_distance_filter) {
    // No fix is delivered before updating starts.
    hardware.moveTo(fixAt(10));
    EXPECT_TRUE(events().empty());

    manager->setDistanceFilter(100);
    // Starting delivers the current position as the first fix, but only later, on the loop.
    manager->startUpdatingLocation();
    EXPECT_TRUE(recorder->events.empty()) << "never inside the call";
    EXPECT_EQ(events(), std::vector<std::string>({"fix 10.0000 first"}));
    // About 55 m is inside the 100 m filter and is dropped; the 220 m move below passes and
    // carries a previous fix.
    hardware.moveTo(fixAt(10.0005)); // about 55 m
    hardware.moveTo(fixAt(10.002)); // about 220 m
    EXPECT_EQ(events(), std::vector<std::string>({"fix 10.0020 after"}));
    // fixAt leaves the timestamp at its default, so a positive value shows the delivered fix gets
    // a timestamp of its own.
    EXPECT_GT(manager->location()->timestamp.secondsSince1970, 0);

    manager->stopUpdatingLocation();
    hardware.moveTo(fixAt(20));
    EXPECT_TRUE(events().empty());
}

TEST_F(LocationManagerTest, headings_pass_the_heading_filter_and_turn_with_the_orientation) {
    manager->setHeadingFilter(5);
    manager->startUpdatingHeading();
    hardware.turnTo(headingOf(10));
    // 12 is only 2 degrees from 10 and falls inside the 5-degree filter; 358 passes.
    hardware.turnTo(headingOf(12));
    hardware.turnTo(headingOf(358));
    EXPECT_EQ(events(), std::vector<std::string>({"heading 10", "heading 358"}));

    // LandscapeLeft turns 300 into 30, a 90-degree shift modulo 360; PortraitUpsideDown turns 300
    // into 120, a 180-degree shift.
    manager->setHeadingOrientation(platform::HeadingOrientation::LandscapeLeft);
    hardware.turnTo(headingOf(300));
    EXPECT_EQ(events(), std::vector<std::string>({"heading 30"}));
    manager->setHeadingOrientation(platform::HeadingOrientation::PortraitUpsideDown);
    hardware.turnTo(headingOf(300));
    EXPECT_EQ(events(), std::vector<std::string>({"heading 120"}));

    // While heading is unavailable, turns deliver nothing.
    hardware.setHeadingAvailable(false);
    hardware.turnTo(headingOf(200));
    EXPECT_TRUE(events().empty());
}

TEST_F(LocationManagerTest, refusals_and_failures_reach_running_managers_as_errors) {
    // With services disabled, starting yields an error instead of a fix.
    hardware.setServicesEnabled(false);
    manager->startUpdatingLocation();
    hardware.moveTo(fixAt(1));
    EXPECT_EQ(events(), std::vector<std::string>({"error 1"}));

    hardware.setServicesEnabled(true);
    manager->startUpdatingLocation();
    // The fix queued by starting is still delivered before the error caused by the denial.
    hardware.setAuthorizationStatus(platform::AuthorizationStatus::Denied);
    EXPECT_EQ(events(), std::vector<std::string>({"fix 1.00000 first", "error 1"}));

    hardware.setAuthorizationStatus(platform::AuthorizationStatus::Authorized);
    hardware.fail(LocationManager::HeadingFailure);
    // Both failures are queued before the loop turns, and stopping in between means the delegate
    // hears neither.
    manager->stopUpdatingLocation();
    hardware.fail(LocationManager::LocationUnknown);
    EXPECT_TRUE(events().empty()) << "stopped before the failure was delivered";
}

TEST_F(LocationManagerTest, a_manager_gone_before_delivery_hears_nothing) {
    manager->startUpdatingLocation();
    hardware.moveTo(fixAt(1));
    // Releasing the manager discards the fix already queued for it.
    manager.reset();
    EXPECT_TRUE(events().empty());
}

} // namespace
