#pragma once
// The app on the simulated phone for one test: a bundle written into a
// temporary folder (Info.plist, Trellis.plist, the bridge script, a start
// page stored both plain in www/ and encrypted at the top), installed into a
// fresh current app container and launched from "AppDelegate" on the virtual
// main loop, with the system log captured.

#include "app/AppDelegate.h"
#include "medley/internal/MedleyView.h"
#include "platform/core/Value.h"
#include "platform/ui/LaunchOptions.h"
#include "platform/web/HeadlessWebView.h"
#include "tests/support/CurrentAppContainer.h"
#include "tests/support/SimulatedDevice.h"
#include "tests/support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tw::test {

class AppTest : public ::testing::Test {
protected:
    AppTest();
    ~AppTest() override;

    // A start page that loads the bridge script, then body.
    static std::string pageWith(std::string_view body);
    // Writes the start page plainly at www/<relative> and encrypted as the bundle's index.html.
    void writeStartPage(std::string_view html, std::string_view relative = "index.html");
    void writePlist(std::string_view name, const platform::Dictionary& contents);
    // Trellis.plist: the given entries over a "Plugins" map with the debug console.
    void writeSettings(platform::Dictionary entries = {});

    // Installs the bundle, launches, and lets 5 s of app time pass.
    void launch(const platform::LaunchOptions& options = {});
    void run(double seconds);

    std::shared_ptr<AppDelegate> appDelegate() const;
    std::shared_ptr<TRLViewController> host() const;
    std::shared_ptr<platform::HeadlessWebView> webView() const;
    std::string evaluate(std::string_view script) const;
    bool logged(std::string_view line) const { return device.log.contains(line); }
    // The banner views in the page's web view.
    std::vector<std::shared_ptr<MedleyView>> bannersInWebView() const;
    // How many log lines are exactly line.
    long loggedCount(std::string_view line) const;

    SimulatedDevice device;
    CurrentAppContainer container;
    TemporaryDirectory bundle;
};

} // namespace tw::test
