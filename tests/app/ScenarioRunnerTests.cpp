// Scenario steps on the virtual main loop, acting on native views the test
// puts on screen: where a tap lands, which alert button is pressed, and when.

#include "app/Scenario.h"
#include "app/ScenarioRunner.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/graphics/Image.h"
#include "platform/sensors/Accelerometer.h"
#include "platform/sensors/Battery.h"
#include "platform/services/ImagePickerController.h"
#include "platform/sensors/LocationHardware.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Control.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"
#include "tests/support/SimulatedDevice.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Forwards each alert button press to the callback as the pressed button's index, so tests can
// record presses through the fixture's timeline.
class AlertButtonRecorder final : public platform::AlertViewDelegate {
public:
    explicit AlertButtonRecorder(std::function<void(int)> pressed) : pressed_(std::move(pressed)) {}
    void alertView_clickedButtonAtIndex(platform::AlertView&, int index) override { pressed_(index); }

private:
    std::function<void(int)> pressed_;
};

// Each test gets a fresh simulated device, a key window with two tap targets, and a runner that
// reports step problems to err and the rest to out.
class ScenarioRunnerTest : public testing::Test {
protected:
    void SetUp() override {
        // The window spans the main screen so taps anywhere on it reach the hit test.
        window = std::make_shared<platform::Window>(platform::Screen::mainScreen().bounds());
        window->makeKeyAndVisible();
        // Two 100x100 controls: "left" covers x 0 to 100 and "right" covers x 200 to 300, so a tap
        // at x 50 hits left, x 250 hits right, and x 400 hits nothing.
        for (auto [name, x] : {std::pair {"left", 0.0}, std::pair {"right", 200.0}}) {
            auto control = std::make_shared<platform::Control>(platform::Rect(x, 0, 100, 100));
            control->addAction([this, name](platform::Control&) { record(name); });
            window->addSubview(control);
        }
    }

    // Records what happened, with the app time since the runner started.
    void record(const std::string& what) {
        // Times are formatted by cutting std::to_string to three characters, so 1.5 s gives
        // "1.500000" and then "1.5". That only reads right for times under 10 s.
        double since = platform::toSeconds(device.mainLoop.clock->uptime() - started);
        happened.push_back(what + " at " + std::to_string(since).substr(0, 3));
    }

    void start(std::string_view json) {
        auto scenario = Scenario::fromJSON(json);
        ASSERT_TRUE(scenario.hasValue()) << scenario.error().localizedDescription();
        // The runner takes ownership of the parsed scenario and acts through the device's
        // automation hooks, so steps drive the same simulated hardware the test inspects.
        runner.emplace(scenario.releaseValue(), ScenarioContext(device.automation, out, err, nullptr));
        // The start time is taken just before the runner starts, so step times and recorded times
        // count from here, not from any earlier advance of the clock.
        started = device.mainLoop.clock->uptime();
        runner->start(*device.mainLoop.loop);
    }

    tw::test::SimulatedDevice device;
    std::shared_ptr<platform::Window> window;
    std::ostringstream out;
    std::ostringstream err;
    std::optional<ScenarioRunner> runner;
    platform::Duration started {};
    std::vector<std::string> happened;
};

// The alert has cancel button "No" at index 0 and "Yes" at index 1.
TEST_F(ScenarioRunnerTest, steps_act_at_their_times_from_the_start_and_equal_times_in_file_order) {
    auto recorder
        = std::make_shared<AlertButtonRecorder>([this](int index) { record("alert " + std::to_string(index)); });
    auto alert = std::make_shared<platform::AlertView>("Save?", "", recorder, "No", std::vector<std::string> {"Yes"});
    alert->show();
    // These three seconds pass before the runner exists, and the step times still count from the
    // start call.
    device.automation.advance(platform::seconds(3));
    // The steps are deliberately out of order. They run by time, and equal times keep file order,
    // so at 1 s left fires before right. At 1.5 s the press on button 1 closes the alert, so the
    // following press on button 0 finds no alert, and the tap at x 400 hits no control.
    start(R"([
        {"at": 2, "tap": [250, 50]},
        {"at": 1, "tap": [50, 50]},
        {"at": 1, "tap": [250, 50]},
        {"at": 0, "tap": [50, 50]},
        {"at": 1.5, "alertButton": 1},
        {"at": 1.5, "alertButton": 0},
        {"at": 1.5, "tap": [400, 50]}
    ])");
    // At 1.9 s the step at 2 s is still pending, so the runner is not finished. The extra 0.1 s
    // reaches it.
    device.automation.advance(platform::seconds(1.9));
    EXPECT_FALSE(runner->finished());
    device.automation.advance(platform::seconds(0.1));

    EXPECT_TRUE(runner->finished());
    EXPECT_EQ(happened,
        (std::vector<std::string> {"left at 0.0", "left at 1.0", "right at 1.0", "alert 1 at 1.5", "right at 2.0"}));
    // Step numbers count from zero in file order, not run order: the alertButton 0 entry is the
    // sixth in the file and is reported as step 5.
    EXPECT_EQ(err.str(),
        "tamberwhisk run: scenario step 5 (alertButton): no alert with a button 0 on screen\n"
        "tamberwhisk run: scenario step 6 (tap): nothing on screen at 400, 50\n");
    // Steps that cannot act are reported on err, but they do not mark the runner as failed.
    EXPECT_FALSE(runner->failed());
}

TEST_F(ScenarioRunnerTest, acceleration_and_battery_change_the_sensors_at_their_times) {
    auto& battery = platform::Battery::shared();
    battery.setMonitoringEnabled(true);
    // The observer is only an identity token for the notification center, so any shared object
    // serves.
    auto observer = std::make_shared<int>();
    platform::NotificationCenter::defaultCenter().addObserver(observer,
        std::string(platform::Battery::LevelDidChangeNotification),
        [&](const platform::Notification&) { record("level " + std::to_string(battery.level()).substr(0, 4)); });
    start(R"([
        {"at": 1, "acceleration": [0, -1, 0.5]},
        {"at": 2, "battery": {"state": 2, "level": 0.5}}
    ])");
    // Battery state 2 in the scenario is expected to read back as Charging.
    device.automation.advance(platform::seconds(2));
    EXPECT_EQ(
        platform::Accelerometer::sharedAccelerometer().reading(), (platform::Accelerometer::Reading {0, -1, 0.5}));
    EXPECT_EQ(battery.state(), platform::BatteryState::Charging);
    EXPECT_EQ(happened, (std::vector<std::string> {"level 0.50 at 2.0"}));
}

TEST_F(ScenarioRunnerTest, location_steps_move_turn_fail_and_switch_the_location_hardware) {
    struct Recorder final : platform::LocationManagerDelegate {
        std::function<void(const std::string&)> record;
        void locationManager_didUpdateToLocation_fromLocation(platform::LocationManager&, const platform::Location& fix,
            const std::optional<platform::Location>&) override {
            record("fix " + std::to_string(fix.latitude).substr(0, 4) + " speed "
                + std::to_string(fix.speed).substr(0, 3));
        }
        void locationManager_didUpdateHeading(platform::LocationManager&, const platform::Heading& heading) override {
            record("heading " + std::to_string(static_cast<int>(heading.magneticHeading)));
        }
        void locationManager_didFailWithError(platform::LocationManager&, const platform::Error& error) override {
            record("error " + std::to_string(error.code()));
        }
    };
    auto recorder = std::make_shared<Recorder>();
    recorder->record = [this](const std::string& what) { record(what); };
    auto manager = platform::LocationManager::create();
    manager->setDelegate(recorder);
    // Both location and heading updates must be started for the delegate to receive fixes and
    // headings.
    manager->startUpdatingLocation();
    manager->startUpdatingHeading();
    start(R"([
        {"at": 1, "location": {"latitude": 12.5, "longitude": 3, "speed": 2}},
        {"at": 1.5, "heading": 271.5},
        {"at": 2, "locationError": 3},
        {"at": 3, "locationServices": false}
    ])");
    // Advancing past 3 s ensures the last step, at exactly 3 s, has run.
    device.automation.advance(platform::seconds(3.1));
    EXPECT_FALSE(platform::LocationHardware::shared().servicesEnabled());
    // Turning location services off reaches the delegate as error code 1, separate from the
    // explicit error 3 step.
    EXPECT_EQ(happened,
        (std::vector<std::string> {
            "fix 12.5 speed 2.0 at 1.0", "heading 271 at 1.5", "error 3 at 2.0", "error 1 at 3.0"}));
}

// Both alerts share one recorder, so only the title in the step tells them apart.
TEST_F(ScenarioRunnerTest, an_alert_button_step_may_name_the_alert) {
    auto recorder
        = std::make_shared<AlertButtonRecorder>([this](int index) { record("pressed " + std::to_string(index)); });
    std::make_shared<platform::AlertView>("Save?", "", recorder, std::nullopt, std::vector<std::string> {"A", "B"})
        ->show();
    std::make_shared<platform::AlertView>("Quit?", "", recorder, std::nullopt, std::vector<std::string> {"OK"})->show();
    start(R"([
        {"at": 1, "alertButton": {"title": "Save?", "button": 1}},
        {"at": 2, "alertButton": {"title": "Save?", "button": 0}}
    ])");
    // The first press closes "Save?", so the second step finds no alert with that title. "Quit?"
    // is never touched and stays on screen.
    device.automation.advance(platform::seconds(2));
    EXPECT_EQ(happened, (std::vector<std::string> {"pressed 1 at 1.0"}));
    EXPECT_EQ(err.str(),
        "tamberwhisk run: scenario step 1 (alertButton): no alert titled \"Save?\" with a button 0 on screen\n");
    EXPECT_EQ(platform::Application::sharedApplication().visibleAlertViews().size(), 1U);
}

// Records each picked item as its media type and integer orientation, and each cancel as "cancel".
class PickRecorder final : public platform::ImagePickerControllerDelegate {
public:
    std::vector<std::string> picked;
    void imagePickerController_didFinishPickingMediaWithInfo(
        platform::ImagePickerController&, const platform::ImagePickerInfo& info) override {
        picked.push_back(info.mediaType + " " + std::to_string(static_cast<int>(info.orientation)));
    }
    void imagePickerControllerDidCancel(platform::ImagePickerController&) override { picked.push_back("cancel"); }
};

TEST_F(ScenarioRunnerTest, picker_steps_act_on_the_picker_on_screen) {
    auto host = std::make_shared<platform::ViewController>();
    window->addSubview(host->view());
    auto picker = std::make_shared<platform::ImagePickerController>();
    auto recorder = std::make_shared<PickRecorder>();
    picker->setDelegate(recorder);
    // The picker is presented without animation, so it is on screen before the runner's first
    // step.
    host->presentModalViewController_animated(picker, false);
    // A real 2x2 PNG is written so the pickPhoto step has a readable file. Its path is spliced
    // into the raw JSON below.
    const std::string photo = ::testing::TempDir() + "tw_pick.png";
    ASSERT_FALSE(
        platform::Image::create(2, 2, 1, std::vector<std::uint32_t>(4, 0xFF00FF00))->writePNGToFile(photo).isError());
    start(R"([
        {"at": 1, "pickPhoto": {"path": ")"
        + photo + R"(", "orientation": 3}},
        {"at": 2, "pickMovie": {"path": "/no/such.mov"}},
        {"at": 3, "cancelPicker": true}
    ])");
    device.automation.advance(platform::seconds(3));
    // The missing movie file produces an error and no delegate call, so only the photo and the
    // cancel are recorded.
    EXPECT_EQ(recorder->picked, (std::vector<std::string> {"public.image 3", "cancel"}));
    EXPECT_NE(err.str().find("(pickMovie): no movie picked from /no/such.mov"), std::string::npos) << err.str();
    // Once the picker is dismissed, a cancel request finds no picker and reports false.
    host->dismissModalViewControllerAnimated(false);
    device.automation.advance(platform::seconds(1));
    EXPECT_FALSE(device.automation.cancelPicker());
}

TEST_F(ScenarioRunnerTest, steps_not_yet_run_never_run_once_the_runner_is_gone) {
    start(R"([{"at": 1, "tap": [50, 50]}, {"at": 2, "tap": [250, 50]}])");
    device.automation.advance(platform::seconds(1.5));
    // Destroying the runner after the first step means the pending tap at 2 s never fires, even
    // though the clock runs well past it.
    runner.reset();
    device.automation.advance(platform::seconds(5));
    EXPECT_EQ(happened, (std::vector<std::string> {"left at 1.0"}));
}

} // namespace
