/*
 * Checks that a view made by WebViewFactory passes its configuration to its pages:
 * navigator.platform shows the device model, and navigator.userAgent equals
 * configuration.userAgent(), joined by one space.
 */
#include "platform/web/WebView.h"
#include "platform/web/WebViewFactory.h"
#include "tests/support/VirtualMainLoop.h"

#include <gtest/gtest.h>

TEST(WebViewFactory, the_configuration_reaches_the_pages_of_the_view_it_makes) {
    tw::test::VirtualMainLoop mainLoop;
    platform::WebViewConfiguration configuration;
    configuration.deviceModel = "iPad";
    configuration.systemVersion = "4.3";
    auto webView = platform::WebViewFactory::create(configuration);
    ASSERT_NE(webView, nullptr);
    EXPECT_EQ(webView->stringByEvaluatingJavaScriptFromString("navigator.platform + ' ' + navigator.userAgent"),
        "iPad " + configuration.userAgent());
}
