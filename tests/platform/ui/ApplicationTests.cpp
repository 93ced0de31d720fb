/*
 * Tests how the application object moves between launch, foreground, background and termination,
 * what it tells its delegate and the notification center at each step, and how it handles
 * background tasks, URL opening, the status bar, delegates made by class name and device queries.
 * Each fixture test builds a SimulatedDevice and attaches a Recorder as delegate, so one log holds
 * delegate calls and notifications in the order they happen. Simulated time only moves when
 * device.automation.advance is called, so timers and later turns run only at those points.
 */
#include "platform/core/ClassRegistry.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "tests/support/SimulatedDevice.h"

#include <gtest/gtest.h>

using platform::Application;
using platform::InterfaceOrientation;
using platform::Rect;
using platform::seconds;

namespace {

// Writes every delegate call and every application notification into one log.
class Recorder final : public platform::Object, public platform::ApplicationDelegate {
public:
    Recorder() {
        for (std::string_view name : {Application::DidFinishLaunchingNotification,
                 Application::WillResignActiveNotification, Application::DidEnterBackgroundNotification,
                 Application::WillEnterForegroundNotification, Application::DidBecomeActiveNotification,
                 Application::WillTerminateNotification, Application::DidReceiveMemoryWarningNotification}) {
            // Each observer is registered with the recorder's lifetime token. Its callback removes
            // the fixed prefix from the notification name, so the log holds names such as
            // DidBecomeActiveNotification next to the delegate's lower-case entries.
            platform::NotificationCenter::defaultCenter().addObserver(
                lifetime, std::string(name), [this](const platform::Notification& notification) {
                    events.push_back(notification.name().substr(std::string_view("UIApplication").size()));
                });
        }
    }

    // Logs "-" when the launch options carry no URL. This is the entry a delegate made by class
    // name is checked against.
    bool application_didFinishLaunchingWithOptions(Application&, const platform::LaunchOptions& options) override {
        auto url = options.url(platform::LaunchOptions::URLKey);
        events.push_back("didFinishLaunching " + (url ? url->absoluteString() : std::string("-")));
        return true;
    }
    void applicationWillResignActive(Application&) override { events.push_back("willResignActive"); }
    void applicationDidEnterBackground(Application&) override { events.push_back("didEnterBackground"); }
    void applicationWillEnterForeground(Application&) override { events.push_back("willEnterForeground"); }
    void applicationDidBecomeActive(Application&) override { events.push_back("didBecomeActive"); }
    void applicationWillTerminate(Application&) override { events.push_back("willTerminate"); }
    void applicationDidReceiveMemoryWarning(Application&) override { events.push_back("memoryWarning"); }

    std::vector<std::string> events;
    // Passed as the owner argument of every observer added in the constructor.
    std::shared_ptr<int> lifetime = std::make_shared<int>();
};

// Members are built in declaration order: the simulated device first, then the shared application
// is looked up, then the recorder is made. SetUp attaches the recorder before any test body runs.
class ApplicationTest : public testing::Test {
protected:
    void SetUp() override { application.setDelegate(recorder); }

    tw::test::SimulatedDevice device;
    Application& application = Application::sharedApplication();
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
};

} // namespace

// In the expected log, each delegate call comes just before its notification. Calls that do not
// fit the current state add nothing: enterForeground right after launch, a second enterBackground,
// a second terminate, and becomeActive after termination. Leaving the active state logs two steps,
// willResignActive then didEnterBackground.
TEST_F(ApplicationTest, state_changes_tell_the_delegate_then_post_and_ignore_what_does_not_fit) {
    application.launch(platform::LaunchOptions::withURL(*platform::URL::URLWithString("x-demo:open?id=7")));
    application.enterForeground();
    application.becomeActive();
    application.enterBackground();
    EXPECT_EQ(application.applicationState(), Application::State::Background);
    application.enterBackground();
    application.enterForeground();
    application.becomeActive();
    application.receiveMemoryWarning();
    application.terminate();
    application.terminate();
    application.becomeActive();
    EXPECT_EQ(recorder->events,
        (std::vector<std::string> {"didFinishLaunching x-demo:open?id=7", "DidFinishLaunchingNotification",
            "didBecomeActive", "DidBecomeActiveNotification", "willResignActive", "WillResignActiveNotification",
            "didEnterBackground", "DidEnterBackgroundNotification", "willEnterForeground",
            "WillEnterForegroundNotification", "didBecomeActive", "DidBecomeActiveNotification", "memoryWarning",
            "DidReceiveMemoryWarningNotification", "willTerminate", "WillTerminateNotification"}));
}

// With multitasking off, enterBackground resigns active and then terminates instead of entering
// the background. A terminated app gets InvalidBackgroundTask from
// beginBackgroundTaskWithExpirationHandler.
TEST_F(ApplicationTest, going_to_the_background_terminates_an_app_that_cannot_stay_there) {
    auto profile = platform::sim::DeviceProfile::phone();
    profile.multitasking = false;
    platform::sim::Automation::startDevice(profile);
    // Sets the recorder again after the device is started with the new profile, before launch, so
    // the launch and later calls are logged.
    application.setDelegate(recorder);
    application.launch();
    // Drops the launch entries so that only the effect of going to the background is compared.
    recorder->events.clear();
    application.enterBackground();
    EXPECT_TRUE(application.isTerminated());
    EXPECT_EQ(recorder->events,
        (std::vector<std::string> {
            "willResignActive", "WillResignActiveNotification", "willTerminate", "WillTerminateNotification"}));
    EXPECT_EQ(application.beginBackgroundTaskWithExpirationHandler([] {}), Application::InvalidBackgroundTask);
}

// The "running" handler ends its own task from inside the expiration callback. The task ended by
// hand before backgrounding never expires.
TEST_F(ApplicationTest, background_tasks_left_running_expire_once_when_background_time_runs_out) {
    application.launch();
    std::vector<std::string> expired;
    auto ended = application.beginBackgroundTaskWithExpirationHandler([&] { expired.push_back("ended"); });
    Application::BackgroundTaskIdentifier running = 0;
    running = application.beginBackgroundTaskWithExpirationHandler([&] {
        expired.push_back("running");
        application.endBackgroundTask(running);
    });
    ASSERT_NE(ended, Application::InvalidBackgroundTask);
    ASSERT_NE(running, ended);
    application.endBackgroundTask(ended);
    // In the foreground the remaining time is effectively unbounded, so it is only checked against
    // a huge bound.
    EXPECT_GT(application.backgroundTimeRemaining(), 1e300);

    application.enterBackground();
    device.automation.advance(seconds(100));
    // 100 s into the background leaves 500 s, so the budget is 600 s. Nothing expires before the
    // budget runs out.
    EXPECT_DOUBLE_EQ(application.backgroundTimeRemaining(), 500);
    EXPECT_TRUE(expired.empty());
    device.automation.advance(seconds(500));
    // At the 600 s mark, only the task still open expires. Its handler ends it, which leaves no
    // tasks.
    EXPECT_EQ(expired, (std::vector<std::string> {"running"}));
    EXPECT_EQ(application.backgroundTaskCount(), 0u);
    device.automation.advance(seconds(1000));
    // A further 1000 s brings no second expiration.
    EXPECT_EQ(expired.size(), 1u);
}

// Returning to the foreground at 599 s, then waiting 10 s, would pass the 600 s budget if the
// clock kept running. No expiration shows that it stopped.
TEST_F(ApplicationTest, returning_to_the_foreground_stops_the_background_clock) {
    application.launch();
    int expirations = 0;
    application.beginBackgroundTaskWithExpirationHandler([&] { ++expirations; });
    application.enterBackground();
    device.automation.advance(seconds(599));
    application.enterForeground();
    device.automation.advance(seconds(10));
    EXPECT_EQ(expirations, 0);
}

// The four rows marked true are the only ones openURL records, and openedURLs keeps them in row
// order.
TEST_F(ApplicationTest, only_schemes_other_apps_handle_can_be_opened) {
    struct Row {
        const char* url;
        bool opens;
    };
    const Row rows[] = {
        {"mailto:someone@example.com", true},
        {"MAILTO:someone@example.com", true},
        {"https://example.com/", true},
        {"tel:+15551234", true},
        {"x-unknown-app://open", false},
        {"relative/path", false},
    };
    for (const Row& row : rows) {
        auto url = platform::URL::URLWithString(row.url);
        ASSERT_TRUE(url) << row.url;
        EXPECT_EQ(application.canOpenURL(*url), row.opens) << row.url;
        EXPECT_EQ(application.openURL(*url), row.opens) << row.url;
    }
    ASSERT_EQ(application.openedURLs().size(), 4u);
    // The second opened URL keeps its upper-case scheme as written, so scheme matching ignores
    // case and the URL is stored without normalising it.
    EXPECT_EQ(application.openedURLs()[1].absoluteString(), "MAILTO:someone@example.com");
}

// On a 320×480 screen, the status bar is a 20-point strip along the top edge of each orientation,
// and the application frame is the rest. For example, LandscapeRight puts the bar at x 300 to 320,
// leaving the frame 0 to 300 wide.
TEST_F(ApplicationTest, the_status_bar_takes_the_top_edge_of_its_orientation_from_the_application_frame) {
    struct Row {
        InterfaceOrientation orientation;
        Rect statusBar;
        Rect applicationFrame;
    };
    const Row rows[] = {
        {InterfaceOrientation::Portrait, {0, 0, 320, 20}, {0, 20, 320, 460}},
        {InterfaceOrientation::PortraitUpsideDown, {0, 460, 320, 20}, {0, 0, 320, 460}},
        {InterfaceOrientation::LandscapeRight, {300, 0, 20, 480}, {0, 0, 300, 480}},
        {InterfaceOrientation::LandscapeLeft, {0, 0, 20, 480}, {20, 0, 300, 480}},
    };
    for (const Row& row : rows) {
        application.setStatusBarOrientation(row.orientation);
        EXPECT_EQ(application.statusBarFrame(), row.statusBar);
        EXPECT_EQ(platform::Screen::mainScreen().applicationFrame(), row.applicationFrame);
    }
    application.setStatusBarHidden(true);
    // A hidden status bar has an empty frame and gives the application the whole screen.
    EXPECT_EQ(application.statusBarFrame(), Rect());
    EXPECT_EQ(platform::Screen::mainScreen().applicationFrame(), Rect(0, 0, 320, 480));
}

// An unknown class name returns an error and leaves the app unlaunched. After the delegate is
// cleared, a launch by registered name creates the delegate, keeps it as the application's
// delegate, launches without options, and ends Active. The class is removed at the end because the
// registry is shared.
TEST_F(ApplicationTest, a_delegate_made_from_its_class_name_is_kept_and_launched) {
    platform::ClassRegistry::shared().registerClass<Recorder>("TestAppDelegate");
    EXPECT_TRUE(application.launchWithDelegateClassName("NoSuchDelegate").isError());
    EXPECT_FALSE(application.isLaunched());
    application.setDelegate({});
    ASSERT_TRUE(application.launchWithDelegateClassName("TestAppDelegate").hasValue());
    auto made = std::dynamic_pointer_cast<Recorder>(application.delegate());
    ASSERT_TRUE(made);
    EXPECT_EQ(made->events.front(), "didFinishLaunching -");
    EXPECT_EQ(application.applicationState(), Application::State::Active);
    platform::ClassRegistry::shared().removeClass("TestAppDelegate");
}

// Rotations are only reported between begin and end. Beginning posts the current reading on a
// later turn, not during the call. A repeated rotation to the same orientation posts once, so the
// count is 2 after two FaceUp rotations.
TEST(Device, orientation_notifications_come_only_while_generated_and_start_with_a_first_reading) {
    tw::test::SimulatedDevice device;
    auto& phone = platform::Device::currentDevice();
    int notifications = 0;
    auto lifetime = std::make_shared<int>();
    platform::NotificationCenter::defaultCenter().addObserver(lifetime,
        std::string(platform::Device::OrientationDidChangeNotification),
        [&](const platform::Notification&) { ++notifications; });

    device.automation.rotate(platform::DeviceOrientation::LandscapeLeft);
    EXPECT_EQ(notifications, 0);
    phone.beginGeneratingDeviceOrientationNotifications();
    EXPECT_EQ(notifications, 0);
    device.automation.advance(seconds(0));
    EXPECT_EQ(notifications, 1);
    device.automation.rotate(platform::DeviceOrientation::FaceUp);
    device.automation.rotate(platform::DeviceOrientation::FaceUp);
    EXPECT_EQ(notifications, 2);
    EXPECT_EQ(phone.orientation(), platform::DeviceOrientation::FaceUp);
    phone.endGeneratingDeviceOrientationNotifications();
    device.automation.rotate(platform::DeviceOrientation::Portrait);
    EXPECT_EQ(notifications, 2);
}

// On a tablet profile, the interface idiom has an answer from version 3.2 and multitasking support
// from 4.0. Earlier versions return an empty optional. isPad answers for every version.
TEST(Device, questions_the_system_version_predates_have_no_answer) {
    tw::test::SimulatedDevice device;
    auto profile = platform::sim::DeviceProfile::tablet();
    struct Row {
        const char* version;
        bool knowsIdiom;
        bool knowsMultitasking;
    };
    const Row rows[] = {{"3.1.3", false, false}, {"3.2", true, false}, {"4.0", true, true}, {"5.1", true, true}};
    for (const Row& row : rows) {
        profile.systemVersion = row.version;
        profile.apply();
        auto& tablet = platform::Device::currentDevice();
        EXPECT_EQ(tablet.userInterfaceIdiom().has_value(), row.knowsIdiom) << row.version;
        EXPECT_EQ(tablet.isMultitaskingSupported().has_value(), row.knowsMultitasking) << row.version;
        EXPECT_TRUE(tablet.isPad());
    }
}
