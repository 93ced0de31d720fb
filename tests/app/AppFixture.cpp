/*
 * Builds the app bundle for each test and drives the launched app. The constructor registers all
 * plugin and delegate classes and writes default files, which a test may overwrite before
 * launch(). launch() installs the folder into the current app container, starts "AppDelegate" and
 * advances virtual time. The accessors walk from the shared application's delegate to its view
 * controller and then its headless web view, each returning null when a link is missing. The
 * destructor resets the shared application and the URL whitelist, because both outlive the test.
 */
#include "tests/app/AppFixture.h"

#include "app/StartPageCipher.h"
#include "app/plugins/AppPlugins.h"
#include "platform/core/ClassRegistry.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
#include "trellis/TRLBuiltInPlugins.h"
#include "trellis/TRLURLProtocol.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace tw::test {

namespace {

// Reads the bridge script from the source tree; if the file is missing, the result is an empty
// string.
std::string bridgeScript() {
    std::ifstream file(TW_SOURCE_DIR "/www/trellis-1.7.0.js");
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

} // namespace

AppTest::AppTest() {
    registerBuiltInPlugins(platform::ClassRegistry::shared());
    registerAppPlugins(platform::ClassRegistry::shared());
    AppDelegate::registerClasses(platform::ClassRegistry::shared());
    // Clears any whitelist left by an earlier test.
    TRLURLProtocol::setWhitelist(nullptr);
    bundle.write("www/trellis-1.7.0.js", bridgeScript());
    writePlist("Info", platform::Dictionary {{"CFBundleIdentifier", "com.example.test"}});
    writeSettings();
}

AppTest::~AppTest() {
    platform::Application::sharedApplication().reset();
    TRLURLProtocol::setWhitelist(nullptr);
}

std::string AppTest::pageWith(std::string_view body) {
    return "<html><head><script src=\"trellis-1.7.0.js\"></script></head><body>" + std::string(body) + "</body></html>";
}

// The plain copy is served under www/; the encrypted copy sits at the top level as index.html.
// value() assumes encryption succeeds.
void AppTest::writeStartPage(std::string_view html, std::string_view relative) {
    bundle.write("www/" + std::string(relative), html);
    auto stored = StartPageCipher::encrypt(
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(html.data()), html.size()));
    bundle.write(
        "index.html", std::string_view(reinterpret_cast<const char*>(stored.value().data()), stored.value().size()));
}

void AppTest::writePlist(std::string_view name, const platform::Dictionary& contents) {
    auto xml = platform::PropertyList::toXML(platform::Value(contents));
    bundle.write(std::string(name) + ".plist",
        std::string_view(reinterpret_cast<const char*>(xml.value().data()), xml.value().size()));
}

void AppTest::writeSettings(platform::Dictionary entries) {
    // The debug-console plugin map is added only when the caller gives no "Plugins", so a caller's
    // map replaces it entirely.
    if (!entries.contains("Plugins"))
        entries.set("Plugins", platform::Dictionary {{"Debug Console", "TRLDebugConsole"}});
    writePlist("Trellis", entries);
}

void AppTest::launch(const platform::LaunchOptions& options) {
    // ASSERT leaves launch() early, and the run below never happens.
    ASSERT_FALSE(container->installBundle(bundle.path()).isError());
    auto launched = platform::Application::sharedApplication().launchWithDelegateClassName("AppDelegate", options);
    ASSERT_FALSE(launched.isError());
    run(5);
}

// Advances the simulated device's virtual clock; nothing waits in real time.
void AppTest::run(double seconds) { device.automation.advance(platform::seconds(seconds)); }

std::shared_ptr<AppDelegate> AppTest::appDelegate() const {
    return std::dynamic_pointer_cast<AppDelegate>(platform::Application::sharedApplication().delegate());
}

std::shared_ptr<TRLViewController> AppTest::host() const {
    auto delegate = appDelegate();
    return delegate ? delegate->viewController() : nullptr;
}

std::shared_ptr<platform::HeadlessWebView> AppTest::webView() const {
    auto controller = host();
    // Null when no delegate or controller exists yet, or when the web view is not headless.
    return controller ? std::dynamic_pointer_cast<platform::HeadlessWebView>(controller->webView()) : nullptr;
}

std::vector<std::shared_ptr<MedleyView>> AppTest::bannersInWebView() const {
    std::vector<std::shared_ptr<MedleyView>> banners;
    // Looks only at the web view's direct subviews.
    for (auto& subview : webView()->subviews())
        if (auto banner = std::dynamic_pointer_cast<MedleyView>(subview))
            banners.push_back(banner);
    return banners;
}

// Counts exact matches only, not lines that merely contain the text.
long AppTest::loggedCount(std::string_view line) const { return std::ranges::count(device.log.lines(), line); }

std::string AppTest::evaluate(std::string_view script) const {
    auto view = webView();
    // Empty when there is no web view, so callers cannot tell that case from an empty result.
    return view ? view->stringByEvaluatingJavaScriptFromString(script) : std::string();
}

} // namespace tw::test
