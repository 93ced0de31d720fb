// The device plugins in the launched app, mapped in the bundle's
// Trellis.plist as a page built elsewhere would map them, driven by the
// simulated device.

#include "platform/sensors/LocationHardware.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Window.h"
#include "tests/app/AppFixture.h"
#include "trellis/TRLLocation.h"

#include <gtest/gtest.h>

namespace {

using platform::Dictionary;

class DevicePluginTest : public tw::test::AppTest {
protected:
    // Adds the three plugin mappings to whatever settings the test passes, writes a start page
    // declaring the results array that callbacks push into, then launches.
    void launchWithPlugins(Dictionary settings = {}) {
        settings.set("Plugins",
            Dictionary {
                {"Splash", "TRLSplashScreen"}, {"Battery", "TRLBattery"}, {"Accelerometer", "TRLAccelerometer"}});
        writeSettings(std::move(settings));
        writeStartPage(pageWith("<script>var results = [];</script>"));
        launch();
    }
};

TEST_F(DevicePluginTest, the_page_shows_and_hides_the_launch_image_and_spinner) {
    launchWithPlugins(Dictionary {{"AutoHideSplashScreen", true}});
    auto window = appDelegate()->window();
    // Tag 1 is looked up as the launch image and tag 2 as its spinner; with AutoHideSplashScreen
    // the image is expected hidden once the page has loaded.
    auto image = std::dynamic_pointer_cast<platform::ImageView>(window->viewWithTag(1));
    auto spinner = std::dynamic_pointer_cast<platform::ActivityIndicatorView>(window->viewWithTag(2));
    ASSERT_NE(image, nullptr);
    ASSERT_NE(spinner, nullptr);
    ASSERT_TRUE(image->isHidden());

    evaluate("trellis.exec('Splash', 'show', [])");
    // The short run lets the plugin command take effect before the views are checked.
    run(0.1);
    EXPECT_FALSE(image->isHidden());
    EXPECT_FALSE(spinner->isHidden());
    evaluate("trellis.exec('Splash', 'hide', [])");
    run(0.1);
    EXPECT_TRUE(image->isHidden());
    EXPECT_TRUE(spinner->isHidden());
}

TEST_F(DevicePluginTest, the_page_hears_the_battery_and_acceleration_the_device_reports) {
    launchWithPlugins();
    evaluate("trellis.exec('Battery', 'start', [], {}, function (s) { results.push(s.level); });");
    device.automation.setBattery({platform::BatteryState::Charging, 0.5});
    device.automation.setAcceleration({0, 0, 1});
    // The first request passes an empty callback; only the reading asked for after the half-second
    // run is recorded.
    evaluate("trellis.exec('Accelerometer', 'getAcceleration', [], {}, function () {});");
    run(0.5);
    evaluate("trellis.exec('Accelerometer', 'getAcceleration', [], {}, function (a) { results.push(a.z); });");
    run(0.1);
    // The battery level 0.5 is expected as 50, twice, and the acceleration z of 1 as -9.81.
    EXPECT_EQ(evaluate("JSON.stringify(results)"), "[50,50,-9.81]");
}

TEST_F(DevicePluginTest, with_enable_location_the_host_asks_for_a_position_at_start_as_invalid) {
    Dictionary settings {{"EnableLocation", true}};
    settings.set("Plugins", Dictionary {{"Geolocation", "TRLLocation"}});
    writeSettings(std::move(settings));
    writeStartPage(pageWith("<script>var results = [];</script>"));
    launch();
    auto location = std::dynamic_pointer_cast<TRLLocation>(host()->getCommandInstance("Geolocation"));
    ASSERT_NE(location, nullptr);
    // EnableLocation makes the host start location at launch, and its pending callback list holds
    // one INVALID entry before any fix arrives.
    ASSERT_TRUE(location->locationStarted());
    EXPECT_EQ(location->locationData()->locationCallbacks, std::vector<std::string> {"INVALID"});

    platform::Location fix;
    fix.latitude = 1;
    device.automation.deliverLocation(fix);
    run(0.1);
    // One delivered fix empties the callback list and, with no watch registered, stops location
    // updates.
    EXPECT_TRUE(location->locationData()->locationCallbacks.empty());
    EXPECT_FALSE(location->locationStarted()) << "no watch: the one fix ends the updates";
}

} // namespace
