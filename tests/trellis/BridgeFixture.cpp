/*
 * Sets up the trellis bridge fixture. BridgeTest registers the probe and some other classes, maps
 * service names to them, and makes a BridgeHost the web view's delegate, so a "trellis:"
 * navigation from the page drains its command queue into the plugins. BridgeProbe actions copy
 * what they receive into a process-wide call list, then answer either straight into the page or
 * through the deferred success and error paths. load swaps in a temporary delegate to wait for a
 * page, and the other helpers feed fetch answers by script and read page values back as JSON.
 */
#include "tests/trellis/BridgeFixture.h"

#include "platform/core/ClassRegistry.h"
#include "platform/foundation/URL.h"
#include "trellis/TRLBuiltInPlugins.h"
#include "trellis/TRLPluginResult.h"
#include "trellis/TRLQueue.h"
#include "json/JSONCoding.h"

namespace tw::test {

// Function-local static, so every BridgeProbe instance and every test share one list; the
// BridgeTest constructor clears it.
std::vector<ProbeCall>& BridgeProbe::calls() {
    static std::vector<ProbeCall> calls;
    return calls;
}

std::vector<std::string>& BridgeProbe::notices() {
    static std::vector<std::string> notices;
    return notices;
}

// Built once from the base table, so inherited actions stay; the host looks actions up by these
// full selectors, with ":withDict:" appended to the page's action name.
const TRLPlugin::ActionTable& BridgeProbe::actionTable() {
    static const ActionTable table = [] {
        ActionTable actions = TRLPlugin::actionTable();
        actions.add("echo:withDict:", &BridgeProbe::echo)
            .add("echoLater:withDict:", &BridgeProbe::echoLater)
            .add("fail:withDict:", &BridgeProbe::fail)
            .add("getLocation:withDict:", &BridgeProbe::getLocation);
        return actions;
    }();
    return table;
}

// Copies arguments and options into Values before the action pops from them, so a call records the
// containers as they arrived, along with the instance's settings.
void BridgeProbe::record(std::string selector, platform::Array& arguments, platform::Dictionary& options) {
    calls().push_back({std::move(selector), this, platform::Value(arguments), platform::Value(options), settings()});
}

namespace {
struct NotAPlugin final : platform::Object {};

// Takes the first argument off the array as the callback id; a missing or non-text first element
// gives the empty string. For ["B2", 7] this returns "B2" and leaves [7], so echo answers 7.
std::string callbackIdFrom(platform::Array& arguments) {
    auto callbackId = TRLQueue::pop(arguments);
    return callbackId && callbackId->isText() ? *callbackId->text() : std::string();
}
} // namespace

void BridgeProbe::echo(platform::Array& arguments, platform::Dictionary& options) {
    record("echo:withDict:", arguments, options);
    const std::string callbackId = callbackIdFrom(arguments);
    auto message = TRLQueue::queueHead(arguments);
    // Writing the callback script straight into the page delivers the answer inside the current
    // drain, unlike echoLater's deferred path.
    writeJavascript(
        TRLPluginResult::initWithStatus_message(TRLResultStatus::Ok, message)->toSuccessCallbackString(callbackId));
}

void BridgeProbe::echoLater(platform::Array& arguments, platform::Dictionary& options) {
    record("echoLater:withDict:", arguments, options);
    const std::string callbackId = callbackIdFrom(arguments);
    auto message = TRLQueue::queueHead(arguments);
    success_callbackId(*TRLPluginResult::initWithStatus_message(TRLResultStatus::Ok, message), callbackId);
}

void BridgeProbe::fail(platform::Array& arguments, platform::Dictionary& options) {
    record("fail:withDict:", arguments, options);
    const std::string callbackId = callbackIdFrom(arguments);
    error_callbackId(*TRLPluginResult::resultWithStatus_messageToErrorObject(TRLResultStatus::Error, 3), callbackId);
}

void BridgeProbe::getLocation(platform::Array& arguments, platform::Dictionary& options) {
    record("getLocation:withDict:", arguments, options);
    // Actions take their arguments apart in place.
    TRLQueue::pop(arguments);
    // Setting a key here lets tests see that the action works on the command's own dictionary.
    options.set("seen", true);
}

void BridgeProbe::handleOpenURL(const platform::Notification& notification) {
    // Base handling runs first; only a notification whose object is a URL is recorded.
    TRLPlugin::handleOpenURL(notification);
    if (auto url = notification.object().value<platform::URL>())
        notices().push_back("open " + url->absoluteString());
}

bool BridgeHost::webView_shouldStartLoadWithRequest_navigationType(
    platform::WebView&, const platform::URLRequest& request, platform::WebViewNavigationType) {
    // Loads of any other scheme go ahead. A "trellis:" load is the page's signal: it is drained
    // synchronously here and then cancelled, so the page stays where it is.
    if (request.URL().scheme() != "trellis")
        return true;
    flushCommandQueue();
    return false;
}

BridgeTest::BridgeTest() {
    auto& registry = platform::ClassRegistry::shared();
    registerBuiltInPlugins(registry);
    registry.registerClass<BridgeProbe>("BridgeProbe");
    // The same class under a second name gives a separate instance, since the host keeps one
    // instance per class name.
    registry.registerClass<BridgeProbe>("BridgeProbeTwin");
    registry.registerClass<NotAPlugin>("NotAPlugin");
    BridgeProbe::calls().clear();
    BridgeProbe::notices().clear();

    host->setCommandDelegate(host);
    host->setWebView(webView);
    webView->setDelegate(host);
    // The debug console's entry is not a dictionary, so that plugin is made without settings.
    host->setSettings(platform::Dictionary {
        {"BridgeProbe", platform::Dictionary {{"answer", 42}}},
        {"TRLDebugConsole", "not a dictionary"},
    });
    // "Bridge Probe" and "Geolocation" map to one class and so share one instance; "Ghost" names a
    // class that was never registered.
    host->setPluginsMap(TRLCommandHost::pluginsMapFromPlugins(platform::Dictionary {
        {"Bridge Probe", "BridgeProbe"},
        {"Geolocation", "BridgeProbe"},
        {"Twin", "BridgeProbeTwin"},
        {"Debug Console", "TRLDebugConsole"},
        {"NetworkStatus", "TRLConnection"},
        {"File", "TRLFile"},
        {"Ghost", "TRLNoSuchClass"},
        {"Unplugged", "NotAPlugin"},
    }));
}

BridgeTest::~BridgeTest() {
    // Plugins go first, while the web view still exists; then any work still due on the loop runs
    // while the host, log and loop are alive.
    host->dropPlugins();
    webView.reset();
    runDueWork();
}

void BridgeTest::load(std::string html) {
    bool finished = false;
    struct LoadWatcher final : platform::WebViewDelegate {
        bool* finished;
        explicit LoadWatcher(bool* flag) : finished(flag) {}
        void webViewDidFinishLoad(platform::WebView&) override { *finished = true; }
        void webView_didFailLoadWithError(platform::WebView&, const platform::Error&) override { *finished = true; }
    };
    // The watcher flags both finish and failure, so the wait ends either way; the host is made
    // delegate again afterwards.
    auto watcher = std::make_shared<LoadWatcher>(&finished);
    webView->setDelegate(watcher);
    // The base URL sits in the www directory, so relative script paths such as trellis-1.7.0.js
    // resolve against it.
    webView->loadHTMLString(std::move(html), platform::URL::fileURLWithPath(TW_SOURCE_DIR "/www/index.html"));
    // Waits at most one minute of virtual loop time; on timeout ASSERT_TRUE returns from load.
    ASSERT_TRUE(mainLoop.loop->runUntil([&] { return finished; }, std::chrono::minutes(1)));
    webView->setDelegate(host);
}

void BridgeTest::loadBridgePage() {
    load("<html><head><script src=\"trellis-1.7.0.js\"></script>"
         "<script>var results = [];</script></head><body></body></html>");
    // A failed load also ends the wait, so this check is what proves the bridge script loaded.
    ASSERT_EQ(evaluate("typeof trellis.exec"), "function");
}

void BridgeTest::loadWirePage() {
    load(R"(<html><head><script>
var answers = [], fetches = [], delivered = [];
window.trellis = {
    commandQueueFlushing: false,
    require: function (id) {
        if (id !== 'trellis/plugin/ios/nativecomm')
            throw new Error('no module ' + id);
        return function () {
            fetches.push(trellis.commandQueueFlushing);
            return answers.length ? answers.shift() : '[]';
        };
    },
    callbackSuccess: function (id, result) { delivered.push(['success', id, result]); },
    callbackError: function (id, result) { delivered.push(['error', id, result]); }
};
</script></head><body></body></html>)");
}

void BridgeTest::signalWithAnswers(const std::vector<std::string>& answers) {
    platform::Array texts;
    for (const auto& answer : answers)
        texts.push_back(platform::Value(answer));
    // Answers are stored as a JSON array of strings, e.g. {"[]"} becomes answers = ["[]"]; setting
    // location.href to a trellis URL then fires the host's synchronous drain.
    evaluate("answers = " + json::JSONString(platform::Value(texts)) + "; location.href = 'trellis://ready';");
}

platform::Value BridgeTest::pageValue(std::string_view expression) {
    // Round-trips through JSON.stringify; text that fails to parse yields an empty Value.
    auto value = json::objectFromJSONString(evaluate("JSON.stringify(" + std::string(expression) + ")"));
    return value ? *value : platform::Value();
}

} // namespace tw::test
