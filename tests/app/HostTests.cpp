// The web view host as the app runs it: launched from its delegate on the
// simulated phone, its start page decrypted and loaded in the headless web view.

#include "tests/app/AppFixture.h"

#include "app/MainViewController.h"

#include "platform/foundation/AppContainer.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Device.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Window.h"
#include "trellis/TRLPlugin.h"
#include "trellis/TRLURLProtocol.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

namespace {

using platform::Array;
using platform::Dictionary;
using platform::Value;
using tw::test::AppTest;

class HostTest : public AppTest {};

platform::URLRequest requestFor(std::string_view text) {
    return platform::URLRequest(*platform::URL::URLWithString(text));
}

// Unknown names and non-string entries are dropped and order is kept; when nothing is left,
// including for a missing value, the list is the single portrait value 1.
TEST(HostOrientations, names_become_values_and_an_empty_result_is_portrait) {
    struct Row {
        Value names;
        std::vector<int> expected;
    };
    const Row rows[] = {
        {Value(), {1}},
        {Value(Array {"UIInterfaceOrientationUnknownThing", 3}), {1}},
        {Value(Array {"UIInterfaceOrientationLandscapeLeft", "bogus", "UIInterfaceOrientationLandscapeRight"}), {4, 3}},
        {Value(Array {"UIInterfaceOrientationPortrait", "UIInterfaceOrientationPortraitUpsideDown"}), {1, 2}},
    };
    for (const auto& row : rows) {
        std::vector<int> values;
        for (const auto& value : TRLViewController::parseInterfaceOrientations(row.names))
            values.push_back(value.intValue());
        EXPECT_EQ(values, row.expected) << row.names.description();
    }
}

// The FaceUp device in the first row is not a supported orientation, so the status bar is forced
// even though its value stays 1.
TEST_F(HostTest, status_bar_is_forced_only_when_the_device_orientation_is_unsupported) {
    struct Row {
        Array supported;
        platform::DeviceOrientation orientation;
        bool forced;
        int statusBar;
    };
    const Row rows[] = {
        {{"UIInterfaceOrientationPortrait"}, platform::DeviceOrientation::FaceUp, true, 1},
        {{"UIInterfaceOrientationLandscapeRight", "UIInterfaceOrientationLandscapeLeft"},
            platform::DeviceOrientation::LandscapeLeft, false, 3},
        {{"UIInterfaceOrientationLandscapeLeft"}, platform::DeviceOrientation::Portrait, true, 4},
    };
    for (const auto& row : rows) {
        // The shared application keeps state across launches, so each row starts from a reset one
        // with a cleared log.
        platform::Application::sharedApplication().reset();
        device.log.clear();
        platform::Device::currentDevice().setOrientation(row.orientation);
        // The status bar starts at the row's expected value, except that the row expecting 4
        // starts at 1, so only a forced change can reach 4.
        platform::Application::sharedApplication().setStatusBarOrientation(
            static_cast<platform::InterfaceOrientation>(row.statusBar == 4 ? 1 : row.statusBar));
        writePlist("Info", Dictionary {{"UISupportedInterfaceOrientations", row.supported}});
        writeStartPage(pageWith(""));
        launch();
        int from = static_cast<int>(row.orientation);
        // The log names the target status bar value first and the device orientation it came from
        // second.
        EXPECT_EQ(
            logged(platform::format("AppDelegate forcing status bar to: %d from: %d", row.statusBar, from)), row.forced)
            << from;
        EXPECT_EQ(static_cast<int>(platform::Application::sharedApplication().statusBarOrientation()), row.statusBar);
    }
}

TEST_F(HostTest, the_page_decides_rotation_before_the_supported_list) {
    writePlist("Info",
        Dictionary {{"UISupportedInterfaceOrientations",
            Array {"UIInterfaceOrientationPortrait", "UIInterfaceOrientationLandscapeLeft"}}});
    writeStartPage(pageWith(""));
    launch();
    struct Row {
        const char* pageAnswer;
        platform::InterfaceOrientation orientation;
        bool expected;
    };
    // Without a page function the supported list answers (LandscapeLeft is listed, LandscapeRight
    // is not); a page's false refuses even the listed Portrait, and its true allows
    // PortraitUpsideDown, which the list lacks. The empty-string answer is expected to allow
    // LandscapeLeft.
    const Row rows[] = {
        {nullptr, platform::InterfaceOrientation::LandscapeLeft, true},
        {nullptr, platform::InterfaceOrientation::LandscapeRight, false},
        {"false", platform::InterfaceOrientation::Portrait, false},
        {"''", platform::InterfaceOrientation::LandscapeLeft, true},
        {"degrees === 180", platform::InterfaceOrientation::PortraitUpsideDown, true},
    };
    for (const auto& row : rows) {
        // Removed for every row, so a function defined for one row cannot answer for a later row
        // without one.
        evaluate("delete window.shouldRotateToOrientation");
        if (row.pageAnswer)
            evaluate(
                std::string("window.shouldRotateToOrientation = function(degrees) { return ") + row.pageAnswer + "; }");
        EXPECT_EQ(host()->shouldAutorotateToInterfaceOrientation(row.orientation), row.expected)
            << (row.pageAnswer ? row.pageAnswer : "no answer") << " " << static_cast<int>(row.orientation);
    }
}

// With a start page in a sub folder, the request URL points at it and relative scripts resolve
// against that folder.
TEST_F(HostTest, start_page_in_a_sub_folder_is_the_base_of_the_decrypted_markup) {
    bundle.write("www/sub/other.js", "window.fromSubFolder = 'yes';");
    writeStartPage(pageWith("<script src=\"other.js\"></script>"), "sub/page.html");
    ASSERT_FALSE(container->installBundle(bundle.path()).isError());
    auto controller = std::make_shared<MainViewController>();
    controller->init();
    controller->setStartPage("sub/page.html");
    controller->view();
    run(5);
    EXPECT_EQ(controller->webView()->request()->URL().path(), container->bundlePath() + "/www/sub/page.html");
    EXPECT_EQ(controller->webView()->stringByEvaluatingJavaScriptFromString("window.fromSubFolder"), "yes");
    // Looking up the bare file name does not find the page inside the sub folder.
    EXPECT_EQ(controller->pathForResource("page.html"), std::nullopt);
}

TEST_F(HostTest, missing_start_page_shows_the_error_page_and_lets_about_through_once) {
    launch();
    const char* message = "ERROR: Start Page at 'www/index.html' was not found.";
    EXPECT_TRUE(logged(message));
    EXPECT_NE(evaluate("document.body.textContent").find(message), std::string::npos);
    EXPECT_FALSE(host()->loadFromString());
    // The error page's own load uses up the single pass about: URLs get, so a later about:blank is
    // refused.
    EXPECT_FALSE(host()->webView_shouldStartLoadWithRequest_navigationType(
        *webView(), requestFor("about:blank"), platform::WebViewNavigationType::Other));
}

TEST_F(HostTest, missing_settings_or_plugins_stop_the_start_with_a_warning) {
    struct Row {
        bool writeList;
        const char* warning;
    };
    const Row rows[] = {
        {false, "WARNING: Trellis.plist is missing."},
        {true, "WARNING: Plugins key in Trellis.plist is missing! Trellis will not work, you need to have this key."},
    };
    // First the plist is missing altogether, then it exists without a Plugins key; either one
    // stops the start before a web view is made, though a key window still exists.
    for (const auto& row : rows) {
        platform::Application::sharedApplication().reset();
        device.log.clear();
        std::remove((bundle / "Trellis.plist").c_str());
        if (row.writeList)
            writePlist("Trellis", Dictionary {{"ExternalHosts", Array {"*"}}});
        writeStartPage(pageWith(""));
        launch();
        EXPECT_TRUE(logged(row.warning));
        EXPECT_EQ(host()->webView(), nullptr);
        EXPECT_TRUE(platform::Application::sharedApplication().keyWindow() != nullptr);
    }
}

TEST_F(HostTest, navigation_decisions) {
    // These schemes count as handled by other apps; x-nobody is not, so it is posted to the
    // plugins instead of opened.
    platform::Application::sharedApplication().setOtherAppURLSchemes({"mailto", "tel", "http", "https"});
    struct Row {
        const char* url;
        platform::WebViewNavigationType type;
        // The "OpenAllWhitelistURLsInWebView" setting the row runs under.
        bool openAllInWebView;
        bool allowed;
        const char* logLine;
        bool openedOutside;
        bool postedToPlugins;
    };
    using Type = platform::WebViewNavigationType;
    // trellis: URLs are never loaded and file URLs are; whitelisted hosts load only when clicked
    // unless OpenAllWhitelistURLsInWebView is set, and are otherwise opened outside; hosts off the
    // whitelist are refused, and tel: is let through.
    const Row rows[] = {
        {"trellis://ready", Type::Other, false, false, nullptr, false, false},
        {"file:///tmp/page.html", Type::Other, false, true, nullptr, false, false},
        {"http://games.example.com/a", Type::LinkClicked, false, true, nullptr, false, false},
        {"http://games.example.com/a", Type::Other, false, false, nullptr, true, false},
        {"https://games.example.com/a", Type::Other, true, true,
            "OpenAllWhitelistURLsInWebView set: opening in webview", false, false},
        {"http://elsewhere.org/", Type::LinkClicked, false, false, nullptr, false, false},
        {"mailto:someone@example.com", Type::LinkClicked, false, false,
            "AppDelegate::shouldStartLoadWithRequest: Received Unhandled URL mailto:someone@example.com", true, false},
        {"x-nobody:thing", Type::LinkClicked, false, false,
            "AppDelegate::shouldStartLoadWithRequest: Received Unhandled URL x-nobody:thing", false, true},
        {"tel:123", Type::LinkClicked, false, true, nullptr, false, false},
        {"about:blank", Type::Other, false, false, nullptr, false, false},
    };
    // Each pass relaunches with or without OpenAllWhitelistURLsInWebView and runs only the rows
    // written for that setting.
    for (bool openAll : {false, true}) {
        platform::Application::sharedApplication().reset();
        Dictionary settings {{"ExternalHosts", Array {"*.example.com"}}};
        if (openAll)
            settings.set("OpenAllWhitelistURLsInWebView", true);
        writeSettings(settings);
        writeStartPage(pageWith(""));
        launch();
        int posted = 0;
        // The observer is identified by this object; posted counts the HandleOpenURLNotification
        // posts for the current row.
        auto observer = std::make_shared<int>();
        platform::NotificationCenter::defaultCenter().addObserver(observer,
            std::string(TRLPlugin::HandleOpenURLNotification), [&](const platform::Notification&) { ++posted; });
        for (const auto& row : rows) {
            if (row.openAllInWebView != openAll)
                continue;
            device.log.clear();
            posted = 0;
            // The opened-URL count before the decision, so that a newly opened URL can be
            // detected.
            auto opened = platform::Application::sharedApplication().openedURLs().size();
            bool allowed
                = host()->webView_shouldStartLoadWithRequest_navigationType(*webView(), requestFor(row.url), row.type);
            EXPECT_EQ(allowed, row.allowed) << row.url;
            if (row.logLine) {
                EXPECT_TRUE(logged(row.logLine)) << row.url;
            }
            EXPECT_EQ(platform::Application::sharedApplication().openedURLs().size() > opened, row.openedOutside)
                << row.url;
            EXPECT_EQ(posted, row.postedToPlugins ? 1 : 0) << row.url;
        }
    }
}

TEST_F(HostTest, a_command_from_the_page_reaches_its_plugin) {
    writeStartPage(pageWith("<script>trellis.exec('Debug Console', 'log', ['hello'], {logLevel: 'WARN'});</script>"));
    launch();
    // The Debug Console plugin writes the logged text prefixed by the logLevel option.
    EXPECT_TRUE(logged("[WARN] hello"));
    // The queue is expected to have finished flushing once the command ran.
    EXPECT_EQ(evaluate("String(trellis.commandQueueFlushing)"), "false");
}

TEST_F(HostTest, memory_warning_waits_for_a_pending_plugin) {
    writeStartPage(pageWith(""));
    ASSERT_FALSE(container->installBundle(bundle.path()).isError());
    auto controller = std::make_shared<MainViewController>();
    controller->init();
    controller->view();
    run(5);
    auto plugin = controller->getCommandInstance("debug console");
    ASSERT_NE(plugin, nullptr);
    plugin->setHasPendingOperation(true);

    // While a plugin reports a pending operation the purge is put off and logged, and the view
    // stays loaded; once that is cleared, the next warning unloads the view and drops the web
    // view.
    device.automation.sendMemoryWarning();
    EXPECT_TRUE(logged(
        "Plugin 'TRLDebugConsole' has a pending operation, memory purge is delayed for didReceiveMemoryWarning."));
    EXPECT_TRUE(controller->isViewLoaded());

    plugin->setHasPendingOperation(false);
    device.automation.sendMemoryWarning();
    EXPECT_FALSE(controller->isViewLoaded());
    EXPECT_EQ(controller->webView(), nullptr);
}

TEST_F(HostTest, device_information_settings_and_native_ready_reach_the_page_after_every_load) {
    writePlist("Settings", Dictionary {{"difficulty", "hard"}, {"sound", false}});
    writeStartPage(pageWith("<script>window.readyCount = 0;"
                            "document.addEventListener('deviceready', function() { ++window.readyCount; });"
                            "</script>"));
    launch();
    EXPECT_EQ(evaluate("JSON.stringify(window.device)"),
        "{\"platform\":\"iPhone\",\"version\":\"5.1\",\"uuid\":\"" + container->uuid()
            + "\",\"name\":\"Tamberwhisk Phone\",\"trellis\":\"1.7.0\"}");
    EXPECT_EQ(evaluate("JSON.stringify(window.Settings)"), "{\"difficulty\":\"hard\",\"sound\":false}");
    // deviceready fires once per load: the reload starts a fresh page whose counter counts from 0
    // again, so 1 after the reload means it fired for the new page as well.
    EXPECT_EQ(evaluate("String(window.readyCount)"), "1");

    webView()->reload();
    run(5);
    EXPECT_EQ(evaluate("String(window.readyCount)"), "1");
    EXPECT_EQ(evaluate("window.device.uuid"), container->uuid());
}

TEST_F(HostTest, a_page_without_the_bridge_script_gets_the_error_text_logged_with_or_without_settings) {
    // The page has no bridge script, so the host's setInfo call fails with this exact text, logged
    // once per launch.
    const std::string error = "Error: executing module function 'setInfo' in module 'trellis/plugin/ios/device'. "
                              "Have you included the iOS version of the trellis-1.7.0.js file?";
    for (bool withSettings : {false, true}) {
        SCOPED_TRACE(withSettings ? "with Settings.plist" : "without Settings.plist");
        platform::Application::sharedApplication().reset();
        device.log.clear();
        std::remove((bundle / "Settings.plist").c_str());
        if (withSettings)
            writePlist("Settings", Dictionary {{"difficulty", "hard"}});
        writeStartPage("<html><body>plain</body></html>");
        launch();
        EXPECT_EQ(std::ranges::count(device.log.lines(), error), 1);
        // _nativeReady is still set, and Settings is filled only when Settings.plist exists.
        EXPECT_EQ(evaluate("String(window._nativeReady)"), "true");
        EXPECT_EQ(evaluate("JSON.stringify(window.Settings)"), withSettings ? "{\"difficulty\":\"hard\"}" : "");
    }
}

TEST_F(HostTest, launch_url_is_injected_after_every_load_before_the_host_answers) {
    writeStartPage(pageWith("<script>document.addEventListener('deviceready', function() {"
                            "window.seen = typeof invokeString === 'string' ? invokeString : 'none'; });</script>"));
    // Launching with a URL makes it the host's invokeString, which is set in the page before its
    // deviceready handler runs, and again after a reload.
    launch(platform::LaunchOptions::withURL(*platform::URL::URLWithString("x-demo:open?id=7")));
    EXPECT_TRUE(logged("Tamberwhisk launchOptions = x-demo:open?id=7"));
    EXPECT_EQ(host()->invokeString(), "x-demo:open?id=7");
    EXPECT_EQ(evaluate("window.seen"), "x-demo:open?id=7");

    webView()->reload();
    run(5);
    EXPECT_EQ(evaluate("window.seen"), "x-demo:open?id=7");
}

TEST_F(HostTest, outside_texts_cannot_break_out_of_their_script_literals) {
    // Mixes both quote kinds, a backslash and script text, so any unescaped insertion into a
    // script literal would run code.
    const std::string hostile = "a\"; window.pwned = true; \"\\'); window.pwned = true; ('";
    writeStartPage(pageWith("<script>function handleOpenURL(url) { window.opened = url; }</script>"));
    launch();
    host()->setInvokeString(hostile);
    webView()->reload();
    run(5);
    // After the reload the page's invokeString must equal the text byte for byte, and the alert
    // must show it unchanged, with no inserted code having run.
    EXPECT_EQ(evaluate("invokeString"), hostile);

    host()->javascriptAlert(hostile);
    ASSERT_FALSE(webView()->alerts().empty());
    EXPECT_EQ(webView()->alerts().back(), hostile);
    EXPECT_EQ(evaluate("String(window.pwned)"), "undefined");
}

TEST_F(HostTest, handle_open_url_tells_the_page_and_the_plugins) {
    writeStartPage(pageWith("<script>function handleOpenURL(url) { window.opened = url; }</script>"));
    launch();
    int posted = 0;
    auto observer = std::make_shared<int>();
    platform::NotificationCenter::defaultCenter().addObserver(
        observer, std::string(TRLPlugin::HandleOpenURLNotification), [&](const platform::Notification&) { ++posted; });

    // Opening no URL is refused and reaches neither the plugins nor the page.
    EXPECT_FALSE(device.automation.openURL(std::nullopt));
    EXPECT_EQ(posted, 0);
    EXPECT_EQ(evaluate("String(window.opened)"), "undefined");

    EXPECT_TRUE(device.automation.openURL(platform::URL::URLWithString("x-demo:level?n=3&name=%22q%22")));
    EXPECT_EQ(posted, 1);
    // The page receives the URL text as given, percent escapes included.
    EXPECT_EQ(evaluate("window.opened"), "x-demo:level?n=3&name=%22q%22");
}

TEST_F(HostTest, application_state_changes_become_document_events) {
    writeStartPage(pageWith("<script>window.events = [];"
                            "['resign', 'pause', 'resume', 'active'].forEach(function(name) {"
                            "document.addEventListener(name, function() { window.events.push(name); }); });"
                            "</script>"));
    launch();
    device.automation.resignActive();
    device.automation.enterBackground();
    device.automation.enterForeground();
    device.automation.becomeActive();
    // The four state changes map to resign, pause, resume and active, in the order they happen.
    EXPECT_EQ(evaluate("window.events.join()"), "resign,pause,resume,active");
}

TEST_F(HostTest, splash_image_shows_at_start_and_hides_after_the_first_load) {
    // Each pass relaunches with the splash auto-hidden or not; the bundle has no Default image,
    // which is logged, but the image view and spinner are still made.
    for (bool autoHide : {true, false}) {
        platform::Application::sharedApplication().reset();
        device.log.clear();
        writeSettings(Dictionary {{"AutoHideSplashScreen", autoHide}, {"TopActivityIndicator", "whiteLarge"}});
        writeStartPage(pageWith(""));
        launch();
        auto window = appDelegate()->window();
        auto image = std::dynamic_pointer_cast<platform::ImageView>(window->viewWithTag(1));
        auto spinner = std::dynamic_pointer_cast<platform::ActivityIndicatorView>(window->viewWithTag(2));
        ASSERT_NE(image, nullptr);
        ASSERT_NE(spinner, nullptr);
        EXPECT_TRUE(logged("WARNING: Splash-screen image 'Default' was not found. Orientation: 1, iPad: 0"));
        // TopActivityIndicator's whiteLarge selects the WhiteLarge spinner style.
        EXPECT_EQ(spinner->activityIndicatorViewStyle(), platform::ActivityIndicatorViewStyle::WhiteLarge);
        // Auto-hide hides the image after the first load; without it the image stays shown and the
        // spinner keeps animating.
        EXPECT_EQ(image->isHidden(), autoHide);
        EXPECT_EQ(spinner->isAnimating(), !autoHide);
    }
}

TEST_F(HostTest, the_host_hands_its_whitelist_to_the_request_filter_when_its_view_loads) {
    writeSettings(Dictionary {{"ExternalHosts", Array {"*.example.com"}}});
    writeStartPage(pageWith(""));
    // The request filter's whitelist is a shared slot, empty until a host's view loads and fills
    // it.
    EXPECT_EQ(TRLURLProtocol::whitelist(), nullptr);
    launch();
    ASSERT_NE(host()->whitelist(), nullptr);
    EXPECT_EQ(TRLURLProtocol::whitelist(), host()->whitelist());
    // Another delegate, as a second launch would build, changes nothing.
    auto other = std::make_shared<AppDelegate>();
    EXPECT_EQ(TRLURLProtocol::whitelist(), host()->whitelist());
    // The filter claims a request to a host off the whitelist.
    EXPECT_TRUE(TRLURLProtocol::canInitWithRequest(requestFor("http://elsewhere.org/")));
}

TEST_F(HostTest, without_an_app_container_termination_deletes_nothing) {
    // The process's fallback temporary folder is the machine's, not the app's.
    tw::test::TemporaryDirectory shared;
    const std::string leftover = shared.write("someone-elses.txt", "x");
    // TMPDIR is saved, pointed at a scratch folder holding someone else's file, and restored
    // afterwards so the change does not outlive the test.
    const char* previousTMPDIR = std::getenv("TMPDIR");
    const std::optional<std::string> savedTMPDIR
        = previousTMPDIR ? std::optional<std::string>(previousTMPDIR) : std::nullopt;
    setenv("TMPDIR", shared.path().c_str(), 1);
    // With no current container the controller has no temporary folder of its own to sweep.
    auto previous = platform::AppContainer::setCurrent(nullptr);
    {
        // Built in its own scope, so the controller is gone before the container and TMPDIR are
        // restored.
        auto controller = std::make_shared<TRLViewController>();
        controller->init();
        platform::NotificationCenter::defaultCenter().post(
            std::string(platform::Application::WillTerminateNotification));
    }
    platform::AppContainer::setCurrent(previous);
    if (savedTMPDIR)
        setenv("TMPDIR", savedTMPDIR->c_str(), 1);
    else
        unsetenv("TMPDIR");
    // The termination notification must leave the scratch folder's file in place and log why
    // nothing was swept.
    EXPECT_TRUE(std::filesystem::exists(leftover));
    EXPECT_TRUE(logged("Temporary folder not swept: no app container is current."));
}

TEST_F(HostTest, termination_empties_the_temporary_folder) {
    writeStartPage(pageWith(""));
    launch();
    std::string tmp = container->temporaryDirectory();
    // A file and nested folders are left in the container's temporary folder; termination must
    // remove them all while the folder itself remains, since is_empty requires it to exist.
    std::ofstream(tmp + "/leftover.txt") << "x";
    std::filesystem::create_directories(tmp + "/folder/inner");
    device.automation.terminate();
    EXPECT_TRUE(std::filesystem::is_empty(tmp));
}

} // namespace
