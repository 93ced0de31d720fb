/*
 * Drives the simulated device's automation interface. It covers taps and clicks resolved by hit
 * testing, alert buttons pressed by index or by title, screenshots saved as images, URLs opened
 * through the application delegate, modal screens dismissed, and network or host reachability
 * changed while the app runs. The fixture's SimulatedDevice supplies the automation object and a
 * main loop, and SetUp adds a key window over the whole screen. Controls made with button() append
 * their name to taps when their action runs, and alert delegates are small recorders, so each test
 * checks the order of recorded events.
 */
#include "platform/graphics/Image.h"
#include "platform/net/Reachability.h"
#include "platform/services/LeaderboardViewController.h"
#include "platform/ui/AlertLayout.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Control.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "tests/support/SimulatedDevice.h"
#include "tests/support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <numbers>
#include <string>
#include <vector>

using platform::Control;
using platform::Rect;
using platform::View;

namespace {

class AutomationTest : public testing::Test {
protected:
    // The window takes the main screen's bounds, so the points used below are window points too.
    // It is made key and visible so that automation has a window to act on.
    void SetUp() override {
        window = std::make_shared<platform::Window>(platform::Screen::mainScreen().bounds());
        window->makeKeyAndVisible();
    }

    // Each control logs its name to taps every time its action runs. The returned pointer lets the
    // test tap it by reference or change its state.
    std::shared_ptr<Control> button(Rect frame, const std::string& name, View& parent) {
        auto control = std::make_shared<Control>(frame);
        control->addAction([this, name](Control&) { taps.push_back(name); });
        parent.addSubview(control);
        return control;
    }

    tw::test::SimulatedDevice device;
    std::shared_ptr<platform::Window> window;
    std::vector<std::string> taps;
};

// Returns true only when a URL was passed, and the URL test checks that openURL hands this result
// back.
class URLRecorder final : public platform::ApplicationDelegate {
public:
    bool application_handleOpenURL(platform::Application&, const std::optional<platform::URL>& url) override {
        opened.push_back(url ? url->absoluteString() : "(none)");
        return url.has_value();
    }
    std::vector<std::string> opened;
};

} // namespace

TEST_F(AutomationTest, a_tap_reaches_the_frontmost_control_under_the_point) {
    auto ok = button({20, 400, 100, 40}, "ok", *window);
    auto hidden = button({200, 400, 100, 40}, "hidden", *window);
    hidden->setHidden(true);
    // The plain view added next spans x 0...320, y 90...150. It lies in front of "covered" (y
    // 100...140) and takes any tap on it.
    auto covered = button({20, 100, 100, 40}, "covered", *window);
    window->addSubview(std::make_shared<View>(Rect(0, 90, 320, 60)));
    // A panel turned a quarter: its button's frame in the panel is (0, 0, 40, 20).
    auto panel = std::make_shared<View>(Rect(200, 200, 100, 40));
    panel->setTransform(platform::AffineTransform::makeRotation(std::numbers::pi / 2));
    window->addSubview(panel);
    auto turned = button({0, 0, 40, 20}, "turned", *panel);

    // (70, 420) is inside "ok", which spans x 20...120, y 400...440.
    EXPECT_TRUE(device.automation.tap(platform::Point {70, 420}));
    EXPECT_TRUE(device.automation.tap(ok));
    // (250, 420) falls in the hidden button's frame. The tap still returns true but logs nothing,
    // because the hidden control is skipped, while tapping the hidden control itself returns
    // false.
    EXPECT_TRUE(device.automation.tap(platform::Point {250, 420}));
    EXPECT_FALSE(device.automation.tap(hidden));
    EXPECT_FALSE(device.automation.tap(covered));
    EXPECT_TRUE(device.automation.tap(turned));
    // Turned clockwise about the panel's centre (250, 220), the button covers x 250...270, y 170...210.
    EXPECT_TRUE(device.automation.tap(platform::Point {265, 180}));
    // Tapping a disabled control still returns true, but its action does not run. The log holds
    // only the two "ok" entries from the first two taps.
    ok->setEnabled(false);
    EXPECT_TRUE(device.automation.tap(ok));
    EXPECT_EQ(taps, (std::vector<std::string> {"ok", "ok", "turned", "turned"}));
}

TEST_F(AutomationTest, alert_buttons_tell_the_delegate_which_was_pressed) {
    struct Recorder final : platform::AlertViewDelegate {
        void alertView_clickedButtonAtIndex(platform::AlertView& alert, int index) override {
            events.push_back(alert.title() + " clicked " + std::to_string(index));
        }
        void alertView_didDismissWithButtonIndex(platform::AlertView& alert, int index) override {
            events.push_back(alert.title() + " dismissed " + std::to_string(index));
        }
        std::vector<std::string> events;
    };
    auto recorder = std::make_shared<Recorder>();
    // "Cancel" takes index 0 and the other titles follow, so "OK" is index 1. With no cancel
    // title, the index is -1 and "A" and "B" take 0 and 1.
    auto first
        = std::make_shared<platform::AlertView>("First", "", recorder, "Cancel", std::vector<std::string> {"OK"});
    auto second = std::make_shared<platform::AlertView>(
        "Second", "", recorder, std::nullopt, std::vector<std::string> {"A", "B"});
    EXPECT_EQ(first->cancelButtonIndex(), 0);
    EXPECT_EQ(first->buttonTitleAtIndex(1), "OK");
    EXPECT_EQ(second->cancelButtonIndex(), -1);
    first->show();
    second->show();
    // The test drops its own reference. The shown alert stays alive while on screen and is
    // released once a press dismisses it, which expired() confirms.
    std::weak_ptr<platform::AlertView> shownOnly = second;
    second.reset();

    // Presses act on the newest alert, "Second", which has only indexes 0 and 1.
    EXPECT_FALSE(device.automation.pressAlertButton(2));
    EXPECT_TRUE(device.automation.pressAlertButton(1));
    EXPECT_TRUE(shownOnly.expired());
    // Dismissing in code gives only the dismissed callback, with no clicked event, and leaves no
    // alert for the last press.
    first->dismissWithClickedButtonIndex_animated(0, true);
    EXPECT_FALSE(device.automation.pressAlertButton(0));
    EXPECT_EQ(
        recorder->events, (std::vector<std::string> {"Second clicked 1", "Second dismissed 1", "First dismissed 0"}));
}

TEST_F(AutomationTest, a_click_while_alerts_are_up_goes_to_the_newest_alert_and_presses_the_button_under_it) {
    struct Recorder final : platform::AlertViewDelegate {
        void alertView_clickedButtonAtIndex(platform::AlertView& alert, int index) override {
            events.push_back(alert.title() + " clicked " + std::to_string(index));
        }
        std::vector<std::string> events;
    };
    auto recorder = std::make_shared<Recorder>();
    auto older
        = std::make_shared<platform::AlertView>("Older", "", recorder, std::nullopt, std::vector<std::string> {"A"});
    auto newer
        = std::make_shared<platform::AlertView>("Newer", "Sure?", recorder, "Cancel", std::vector<std::string> {"OK"});
    older->show();
    newer->show();
    // AlertLayout gives the newer alert's title and button frames for these screen bounds, so the
    // clicks below hit known parts of it.
    platform::AlertLayout layout(*newer, platform::Screen::mainScreen().bounds());

    // The alert is modal: a click beside its buttons does nothing at all.
    EXPECT_FALSE(device.automation.click(layout.titleFrame().center()));
    // A click far from any alert is also swallowed and returns false.
    EXPECT_FALSE(device.automation.click({1, 1}));
    // Button 1 of the newer alert is "OK"; the older alert beneath it gets nothing.
    EXPECT_TRUE(device.automation.click(layout.buttonFrames().at(1).center()));
    EXPECT_EQ(recorder->events, std::vector<std::string> {"Newer clicked 1"});
}

TEST_F(AutomationTest, a_named_alert_button_presses_the_newest_alert_with_that_title) {
    struct Recorder final : platform::AlertViewDelegate {
        void alertView_clickedButtonAtIndex(platform::AlertView& alert, int index) override {
            events.push_back(alert.message() + " " + std::to_string(index));
        }
        std::vector<std::string> events;
    };
    auto recorder = std::make_shared<Recorder>();
    // The test keeps no reference to these alerts after showing them.
    for (const char* message : {"older", "newer"}) {
        std::make_shared<platform::AlertView>(
            "Save?", message, recorder, std::nullopt, std::vector<std::string> {"A", "B"})
            ->show();
    }
    std::make_shared<platform::AlertView>("Quit?", "top", recorder, std::nullopt, std::vector<std::string> {"OK"})
        ->show();

    // The "Save?" alerts have two buttons, so index 2 fails, and no alert is titled "Delete?".
    EXPECT_FALSE(device.automation.pressAlertButton("Save?", 2));
    EXPECT_FALSE(device.automation.pressAlertButton("Delete?", 0));
    // The newest "Save?" alert, with message "newer", is found beneath "Quit?". Once it is gone,
    // the next press reaches the "older" one. A press without a title goes to "Quit?" on top.
    EXPECT_TRUE(device.automation.pressAlertButton("Save?", 1));
    EXPECT_TRUE(device.automation.pressAlertButton("Save?", 0));
    EXPECT_TRUE(device.automation.pressAlertButton(0));
    EXPECT_EQ(recorder->events, (std::vector<std::string> {"newer 1", "older 0", "top 0"}));
}

TEST_F(AutomationTest, a_screenshot_draws_the_alerts_on_screen_over_a_dimmed_screen) {
    tw::test::TemporaryDirectory directory;
    window->setBackgroundColor({0, 1, 0, 1});
    auto alert = std::make_shared<platform::AlertView>(
        "Hello", "", std::weak_ptr<platform::AlertViewDelegate>(), std::nullopt, std::vector<std::string> {"OK"});
    alert->show();
    ASSERT_TRUE(device.automation.screenshot(directory / "alert.png").hasValue());
    auto image = platform::Image::imageWithContentsOfFile(directory / "alert.png");
    ASSERT_TRUE(image.hasValue());
    // Pixel (20, 900) lies near the bottom-left corner, away from the alert panel checked at the
    // centre. A green value between 0.5 and 0.7 shows the green window through a darkening layer.
    platform::Color corner = image.value()->colorAt(20, 900);
    EXPECT_LT(corner.green, 0.7) << "dimmed";
    EXPECT_GT(corner.green, 0.5);
    platform::Color panel = image.value()->colorAt(320, 420);
    EXPECT_GT(panel.blue, panel.green) << "the alert's panel in the middle";
}

TEST_F(AutomationTest, opening_a_url_asks_the_application_delegate) {
    auto recorder = std::make_shared<URLRecorder>();
    platform::Application::sharedApplication().setDelegate(recorder);
    EXPECT_TRUE(device.automation.openURL(platform::URL::URLWithString("x-demo:open?id=7")));
    // With no URL the delegate records "(none)" and returns false, and openURL passes that on.
    EXPECT_FALSE(device.automation.openURL(std::nullopt));
    EXPECT_EQ(recorder->opened, (std::vector<std::string> {"x-demo:open?id=7", "(none)"}));
}

TEST_F(AutomationTest, a_screenshot_is_the_screen_in_pixels) {
    tw::test::TemporaryDirectory directory;
    window->setBackgroundColor({0, 1, 0, 1});
    ASSERT_TRUE(device.automation.screenshot(directory / "screen.png").hasValue());
    auto image = platform::Image::imageWithContentsOfFile(directory / "screen.png");
    ASSERT_TRUE(image.hasValue());
    // These are pixel dimensions for the default device that SimulatedDevice starts.
    EXPECT_EQ(image.value()->pixelWidth(), 640);
    EXPECT_EQ(image.value()->pixelHeight(), 960);
    EXPECT_EQ(image.value()->colorAt(320, 600), (platform::Color {0, 1, 0, 1}));
}

TEST_F(AutomationTest, dismissing_closes_the_screen_on_top_when_it_lets_itself_be_closed) {
    // Closes the screen from its own finish callback, which is how dismissModal gets a leaderboard
    // screen to go away.
    struct Closer final : platform::LeaderboardViewControllerDelegate {
        void leaderboardViewControllerDidFinish(platform::LeaderboardViewController& screen) override {
            ++finished;
            screen.dismissModalViewControllerAnimated(true);
        }
        int finished = 0;
    };
    auto root = std::make_shared<platform::ViewController>();
    window->setRootViewController(root);
    // No modal is presented yet.
    EXPECT_FALSE(device.automation.dismissModal());

    // A plain screen goes; under it, the game service screen waits for its delegate.
    auto board = std::make_shared<platform::LeaderboardViewController>();
    root->presentModalViewController_animated(board, false);
    auto plain = std::make_shared<platform::ViewController>();
    board->presentModalViewController_animated(plain, false);
    // The plain screen on top is removed outright, leaving the leaderboard screen.
    EXPECT_TRUE(device.automation.dismissModal());
    EXPECT_EQ(board->modalViewController(), nullptr);

    // Without a delegate the leaderboard screen is not closed and stays presented on root.
    EXPECT_FALSE(device.automation.dismissModal());
    EXPECT_EQ(root->modalViewController(), board);
    auto closer = std::make_shared<Closer>();
    board->setLeaderboardDelegate(closer);
    // With a delegate, dismissModal triggers the finish callback once, and the delegate's own
    // dismissal clears root's modal.
    EXPECT_TRUE(device.automation.dismissModal());
    EXPECT_EQ(closer->finished, 1);
    EXPECT_EQ(root->modalViewController(), nullptr);
}

TEST_F(AutomationTest, the_network_and_a_host_change_while_the_app_runs_and_watchers_hear_later) {
    auto config = platform::Reachability::createWithName("config.example");
    std::vector<std::uint32_t> heard;
    config->setCallback([&](platform::Reachability&, std::uint32_t flags) { heard.push_back(flags); });
    ASSERT_TRUE(config->scheduleWithRunLoop(device.mainLoop.loop));
    // A zero-length advance delivers the first callback, Reachable, without moving time.
    device.automation.advance(platform::Duration::zero());

    device.automation.setNetwork(platform::sim::DeviceProfile::Network::None);
    // setNetwork does not call back synchronously; the change to no network is heard at the next
    // advance, as 0.
    EXPECT_EQ(heard.size(), 1u) << "not within the call";
    device.automation.advance(platform::Duration::zero());
    device.automation.setNetwork(platform::sim::DeviceProfile::Network::WiFi);
    // The host condition is set with different letter case yet applies to "config.example". The
    // advance below delivers two callbacks in order: Reachable for the Wi-Fi change, then 0 for
    // the unresolvable host.
    device.automation.setHostReachability("Config.Example", platform::NetworkConditions::HostCondition::Unresolvable);
    device.automation.advance(platform::Duration::zero());
    // Clearing the host condition brings Reachable back at the next advance.
    device.automation.setHostReachability("config.example", std::nullopt);
    device.automation.advance(platform::Duration::zero());
    EXPECT_EQ(heard,
        (std::vector<std::uint32_t> {
            platform::ReachabilityReachable, 0, platform::ReachabilityReachable, 0, platform::ReachabilityReachable}));
}
