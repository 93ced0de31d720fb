// The in-app browser: presenting, the toolbar's two sets, a page loaded
// from a real server, mail links, link-out, closing, rotation, and the
// back item's arrow.

#include "medley/adapters/customview/MedleyBackButton.h"
#include "medley/adapters/customview/MedleyWebBrowserController.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"
#include "tests/support/LocalHTTPServer.h"
#include "tests/support/SimulatedDevice.h"

#include <gtest/gtest.h>

namespace {

using Style = platform::ViewController::ModalTransitionStyle;

// Counts closes. When dropOnClose is set, it also releases the fixture's strong reference to the
// browser from inside the close callback.
class ClosedCounter : public MedleyWebBrowserControllerDelegate {
public:
    void webBrowserClosed(MedleyWebBrowserController& controller) override {
        ++closed;
        if (dropOnClose)
            browser.reset();
        (void)controller;
    }
    int closed = 0;
    bool dropOnClose = false;
    std::shared_ptr<MedleyWebBrowserController> browser;
};

// A presenting controller that allows only portrait and landscape-left, so the browser's rotation
// answers can be compared with its presenter's.
class PortraitAndLandscapeLeft : public platform::ViewController {
public:
    bool shouldAutorotateToInterfaceOrientation(platform::InterfaceOrientation orientation) override {
        return orientation == platform::InterfaceOrientation::Portrait
            || orientation == platform::InterfaceOrientation::LandscapeLeft;
    }
};

class MedleyWebBrowserControllerTest : public testing::Test {
protected:
    // The window shows presenter as its root so the browser can be presented modally from it. The
    // browser is stored in the counter, which is also set as its delegate.
    MedleyWebBrowserControllerTest() {
        window->setRootViewController(presenter);
        window->makeKeyAndVisible();
        counter->browser = MedleyWebBrowserController::createBrowser();
        browser()->setDelegate(counter);
    }
    const std::shared_ptr<MedleyWebBrowserController>& browser() { return counter->browser; }
    // Runs the simulated main loop until done returns true or five minutes of loop time pass; page
    // loads go to the local server.
    bool run(const std::function<bool()>& done) {
        return device.mainLoop.loop->runUntil(done, std::chrono::minutes(5));
    }

    tw::test::SimulatedDevice device;
    // /landing links to /second, so loading both gives the web view a previous page for the back
    // item.
    tw::test::LocalHTTPServer server {[](httplib::Server& routes) {
        routes.Get("/landing", [](const httplib::Request&, httplib::Response& response) {
            response.set_content("<html><body><a href=\"/second\">on</a></body></html>", "text/html");
        });
        routes.Get("/second", [](const httplib::Request&, httplib::Response& response) {
            response.set_content("<html><body>second</body></html>", "text/html");
        });
    }};
    std::shared_ptr<platform::Window> window
        = std::make_shared<platform::Window>(platform::Screen::mainScreen().bounds());
    std::shared_ptr<PortraitAndLandscapeLeft> presenter = std::make_shared<PortraitAndLandscapeLeft>();
    std::shared_ptr<ClosedCounter> counter = std::make_shared<ClosedCounter>();
};

TEST(MedleyWebBrowserControllerStyles, animation_types_choose_the_modal_transition) {
    // Types 1 and 2 give a horizontal flip and 7 a cross-dissolve; every other type listed,
    // including 0, 8 and 9, covers vertically.
    const std::pair<int, Style> rows[] = {{0, Style::CoverVertical}, {1, Style::FlipHorizontal},
        {2, Style::FlipHorizontal}, {3, Style::CoverVertical}, {4, Style::CoverVertical}, {5, Style::CoverVertical},
        {6, Style::CoverVertical}, {7, Style::CrossDissolve}, {8, Style::CoverVertical}, {9, Style::CoverVertical}};
    for (const auto& [type, style] : rows)
        EXPECT_EQ(MedleyWebBrowserController::transitionStyleFor(type), style) << type;
}

TEST_F(MedleyWebBrowserControllerTest, the_toolbar_shows_stop_while_loading_and_reload_when_loaded) {
    browser()->presentWithController_transition(presenter, 1);
    EXPECT_EQ(presenter->modalViewController(), browser());
    EXPECT_EQ(browser()->modalTransitionStyle(), Style::FlipHorizontal);
    const auto& items = browser()->toolBar()->items();
    // Before any load the toolbar shows the loaded set.
    EXPECT_EQ(items, browser()->loadedButtons());
    using Items = std::vector<std::shared_ptr<platform::BarButtonItem>>;
    // Drops the flexible spaces so that only the real items are compared.
    auto buttons = [](Items list) {
        std::erase_if(list, [](const auto& item) { return item->isFlexibleSpace(); });
        return list;
    };
    EXPECT_EQ(buttons(browser()->loadingButtons()),
        (Items {browser()->backButton(), browser()->forwardButton(), browser()->linkOutButton(),
            browser()->stopButton(), browser()->closeButton()}));
    EXPECT_EQ(buttons(browser()->loadedButtons()),
        (Items {browser()->backButton(), browser()->forwardButton(), browser()->linkOutButton(),
            browser()->reloadButton(), browser()->closeButton()}));
    // Counting its flexible spaces, the loading set has seven items around the five buttons.
    EXPECT_EQ(browser()->loadingButtons().size(), 7u);

    // Builds a run condition that holds once the toolbar shows exactly the given set.
    auto shows = [this](const Items& items) {
        return [this, shown = &items] { return browser()->toolBar()->items() == *shown; };
    };
    browser()->loadURL(server.url("/landing"));
    // While /landing loads, the loading set is shown, the network activity indicator is on, and
    // stop is enabled while reload and back are not.
    ASSERT_TRUE(run(shows(browser()->loadingButtons())));
    EXPECT_TRUE(platform::Application::sharedApplication().isNetworkActivityIndicatorVisible());
    EXPECT_TRUE(browser()->stopButton()->isEnabled());
    EXPECT_FALSE(browser()->reloadButton()->isEnabled());
    EXPECT_FALSE(browser()->backButton()->isEnabled());

    ASSERT_TRUE(run(shows(browser()->loadedButtons())));
    EXPECT_FALSE(platform::Application::sharedApplication().isNetworkActivityIndicatorVisible());
    EXPECT_FALSE(browser()->stopButton()->isEnabled());
    EXPECT_TRUE(browser()->reloadButton()->isEnabled());
    EXPECT_TRUE(browser()->linkOutButton()->isEnabled());
    EXPECT_FALSE(browser()->backButton()->isEnabled());

    // A load started on the web view itself rather than through loadURL still switches the toolbar
    // sets. Afterwards back is enabled because there is a previous page.
    browser()->webView()->loadRequest(platform::URLRequest(server.url("/second")));
    ASSERT_TRUE(run(shows(browser()->loadingButtons())));
    ASSERT_TRUE(run(shows(browser()->loadedButtons())));
    EXPECT_TRUE(browser()->backButton()->isEnabled());
}

TEST_F(MedleyWebBrowserControllerTest, mail_links_go_to_the_mail_application_and_the_load_is_still_allowed) {
    browser()->presentWithController_transition(presenter, 0);
    auto mail = platform::URL::URLWithString("mailto:house@example.org").value();
    // A mailto link is both allowed and opened through the application. An http link is allowed
    // without being opened, so only the mail URL is recorded.
    EXPECT_TRUE(browser()->webView_shouldStartLoadWithRequest_navigationType(
        *browser()->webView(), platform::URLRequest(mail), platform::WebViewNavigationType::LinkClicked));
    EXPECT_TRUE(browser()->webView_shouldStartLoadWithRequest_navigationType(*browser()->webView(),
        platform::URLRequest(server.url("/second")), platform::WebViewNavigationType::LinkClicked));
    EXPECT_EQ(platform::Application::sharedApplication().openedURLs(), std::vector<platform::URL> {mail});
}

TEST_F(MedleyWebBrowserControllerTest, link_out_opens_the_page_in_the_system_browser_and_stays_presented) {
    browser()->presentWithController_transition(presenter, 0);
    browser()->loadURL(server.url("/landing"));
    ASSERT_TRUE(run([&] { return browser()->webView()->request() && !browser()->webView()->isLoading(); }));
    // Link-out opens the current page's URL through the application; the browser stays presented
    // and the delegate hears no close.
    browser()->linkOutButton()->sendAction();
    EXPECT_EQ(
        platform::Application::sharedApplication().openedURLs(), std::vector<platform::URL> {server.url("/landing")});
    EXPECT_EQ(presenter->modalViewController(), browser());
    EXPECT_EQ(counter->closed, 0);
}

TEST_F(MedleyWebBrowserControllerTest, a_tap_on_the_close_item_dismisses_it_and_the_delegate_may_drop_it) {
    counter->dropOnClose = true;
    std::weak_ptr<MedleyWebBrowserController> weak = browser();
    browser()->presentWithController_transition(presenter, 0);
    // Advancing one second lets the presentation finish before the close item's frame is looked
    // up.
    device.automation.advance(platform::seconds(1));
    auto bar = browser()->toolBar();
    auto frame = bar->frameForItem(*browser()->closeButton());
    ASSERT_TRUE(frame);
    // The item's centre is converted from toolbar to window coordinates and then to the window's
    // superview, which gives the point the tap uses.
    auto onScreen = window->convertPointToSuperview(bar->convertPoint_toView(frame->center(), nullptr));
    ASSERT_TRUE(device.automation.tap(onScreen));
    // The dismissal happens at once, but the close notice arrives on a later loop turn. The
    // delegate then releases the browser, and the expired weak pointer shows it is gone.
    EXPECT_FALSE(presenter->modalViewController());
    ASSERT_TRUE(run([&] { return counter->closed == 1; }));
    EXPECT_TRUE(weak.expired());
}

TEST_F(MedleyWebBrowserControllerTest, it_rotates_as_its_presenting_controller_answers) {
    browser()->presentWithController_transition(presenter, 0);
    // The browser answers as its presenter does: yes to landscape-left and no to landscape-right.
    EXPECT_TRUE(browser()->shouldAutorotateToInterfaceOrientation(platform::InterfaceOrientation::LandscapeLeft));
    EXPECT_FALSE(browser()->shouldAutorotateToInterfaceOrientation(platform::InterfaceOrientation::LandscapeRight));
}

TEST_F(MedleyWebBrowserControllerTest, shown_again_with_earlier_content_it_starts_with_a_fresh_web_view) {
    browser()->loadURL(server.url("/landing"));
    ASSERT_TRUE(run([&] { return browser()->webView()->request() && !browser()->webView()->isLoading(); }));
    auto first = browser()->webView();
    // Presenting discards the earlier content. The new web view has no request, sits directly
    // above the toolbar, keeps the old tag and replaces the old view in the browser's view.
    browser()->presentWithController_transition(presenter, 0);
    auto fresh = browser()->webView();
    EXPECT_NE(fresh, first);
    EXPECT_FALSE(fresh->request());
    EXPECT_EQ(fresh->frame().maxY(), browser()->toolBar()->frame().minY());
    EXPECT_EQ(fresh->tag(), first->tag());
    EXPECT_EQ(fresh->superview(), browser()->view());
    EXPECT_FALSE(first->superview());
}

TEST(MedleyBackButton, the_arrow_is_a_white_triangle_pointing_left_drawn_with_the_origin_at_the_lower_left) {
    auto arrow = MedleyBackButton::arrowImage();
    ASSERT_TRUE(arrow);
    // The arrow is a 25 × 25 image at scale 1.
    EXPECT_EQ(arrow->pixelWidth(), 25);
    EXPECT_EQ(arrow->pixelHeight(), 25);
    EXPECT_EQ(arrow->scale(), 1);
    // (x, y) of the bitmap is pixel column x, row 24 - y from the top.
    EXPECT_EQ(arrow->colorAt(14, 24 - 11), platform::Color::whiteColor());
    EXPECT_EQ(arrow->colorAt(17, 24 - 16), platform::Color::whiteColor());
    EXPECT_GT(arrow->colorAt(6, 24 - 11).alpha, 0);
    EXPECT_EQ(arrow->colorAt(6, 24 - 14).alpha, 0);
    EXPECT_EQ(arrow->colorAt(21, 24 - 11).alpha, 0);
    EXPECT_EQ(arrow->colorAt(10, 24 - 2).alpha, 0);
    // A default-constructed MedleyBackButton's image is also 25 pixels wide.
    EXPECT_EQ(MedleyBackButton().image()->pixelWidth(), 25);
}

} // namespace
