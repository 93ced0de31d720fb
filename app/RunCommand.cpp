/*
 * Implements the run command: main handles help, parse turns the arguments into Options or an
 * error text, and run carries one launch through. run first checks everything that can be refused
 * before launch: the bundle folder and its plists, the device profile, the URL, the scenario, and
 * the container and install. It then swaps in a fresh run loop on a real or virtual clock, starts
 * the simulated device, picks the web engine, registers plugins and classes, and launches the app
 * by the class name AppDelegate. After advancing app time it runs the --eval scripts and writes
 * the screenshot. RunScope restores loop, sink, container, application and engine on every return
 * after it is made.
 */
#include "app/RunCommand.h"

#include "app/AdManager.h"
#include "app/AppDelegate.h"
#include "app/Scenario.h"
#include "app/ScenarioRunner.h"
#include "app/plugins/AppPlugins.h"
#include "medley/internal/MedleyConfigStore.h"
#include "platform/core/ClassRegistry.h"
#include "platform/core/Log.h"
#include "platform/foundation/AppContainer.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/RealClock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/URL.h"
#include "platform/foundation/VirtualClock.h"
#include "platform/sim/Automation.h"
#include "platform/sim/DeviceProfile.h"
#include "platform/ui/Application.h"
#include "platform/ui/LaunchOptions.h"
#include "platform/web/WebView.h"
#include "platform/web/WebViewFactory.h"
#include "platform/web/webkit/DesktopWindow.h"
#include "trellis/TRLBuiltInPlugins.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <memory>

namespace {

// Flushes after each line so log output appears as it is written, even when out is buffered or
// piped.
class StreamLogSink final : public platform::LogSink {
public:
    explicit StreamLogSink(std::ostream& out) : out_(out) {}
    void writeLine(std::string_view line) override {
        out_ << line << '\n';
        out_.flush();
    }

private:
    std::ostream& out_;
};

// Puts the process back as it was before the run, whatever way the run ends.
class RunScope {
public:
    // The loop is swapped here. The sink and container are swapped only through setSink and
    // setContainer, each of which keeps what it replaces for the destructor.
    explicit RunScope(std::shared_ptr<platform::RunLoop> loop) : previousLoop_(platform::RunLoop::main()) {
        platform::RunLoop::setMain(std::move(loop));
    }
    // Tears down the app objects first, then the sink, container and loop. Last, the web engine
    // goes back to headless.
    ~RunScope() {
        // The banner and the configurations belong to this run's container and loop.
        AdManager::getInstance()->removeAdView();
        MedleyConfigStore::resetStore();
        platform::Application::sharedApplication().reset();
        platform::SystemLog::shared().setSink(previousSink_);
        platform::AppContainer::setCurrent(previousContainer_);
        platform::RunLoop::setMain(previousLoop_);
        // Switches only when the engine differs, so a headless run makes no useEngine call here.
        if (platform::WebViewFactory::engine() != platform::WebEngine::Headless)
            (void)platform::WebViewFactory::useEngine(platform::WebEngine::Headless);
    }
    RunScope(const RunScope&) = delete;
    RunScope& operator=(const RunScope&) = delete;

    void setSink(std::shared_ptr<platform::LogSink> sink) {
        previousSink_ = platform::SystemLog::shared().setSink(std::move(sink));
    }
    void setContainer(std::shared_ptr<platform::AppContainer> container) {
        previousContainer_ = platform::AppContainer::setCurrent(std::move(container));
    }

private:
    std::shared_ptr<platform::RunLoop> previousLoop_;
    std::shared_ptr<platform::LogSink> previousSink_;
    std::shared_ptr<platform::AppContainer> previousContainer_;
};

std::optional<std::string> checkBundle(const std::string& path) {
    auto& files = platform::FileManager::defaultManager();
    bool isDirectory = false;
    if (!files.fileExistsAtPath(path, &isDirectory) || !isDirectory)
        return "no app bundle folder at " + path;
    std::string infoPath = path + "/Info.plist";
    if (!files.fileExistsAtPath(infoPath))
        return "the bundle has no Info.plist: " + infoPath;
    for (std::string_view name : {"Info.plist", "Trellis.plist", "Settings.plist"}) {
        std::string plistPath = path + "/" + std::string(name);
        if (!files.fileExistsAtPath(plistPath))
            continue;
        auto list = platform::PropertyList::fromFile(plistPath);
        if (list.isError())
            return "cannot read " + plistPath + ": " + list.error().localizedDescription();
        if (!list.value().isDictionary())
            return plistPath + " is not a dictionary";
    }
    return std::nullopt;
}

// The page's web view, once the app delegate has made it.
std::shared_ptr<platform::WebView> pageWebView(platform::Application& application) {
    // Null until the delegate exists, its controller is set and the controller has a web view;
    // callers treat null as no page.
    auto delegate = std::dynamic_pointer_cast<AppDelegate>(application.delegate());
    return delegate && delegate->viewController() ? delegate->viewController()->webView() : nullptr;
}

// App time that no run reaches: a run with a window lasts until it is closed.
constexpr double untilClosed = 1e9;

// Accepts only a whole-string, finite, non-negative number. For example, "2.5" gives 2.5, while
// "2s", "-1" and "inf" give nullopt.
std::optional<double> parseSeconds(std::string_view text) {
    double value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value) || value < 0)
        return std::nullopt;
    return value;
}

} // namespace

// Walks the arguments once, so options may come in any order around the single bare BUNDLE. The
// combination rules are checked after the loop, so "--window --engine webkit" and "--engine webkit
// --window" are treated alike.
std::variant<RunCommand::Options, std::string> RunCommand::parse(std::span<const std::string_view> arguments) {
    Options options;
    bool haveBundle = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        std::string_view argument = arguments[i];
        // value() consumes the next argument by advancing i, so the loop skips it. It yields
        // nullopt when the option is the last argument.
        auto value = [&]() -> std::optional<std::string> {
            if (i + 1 >= arguments.size())
                return std::nullopt;
            return std::string(arguments[++i]);
        };
        if (argument == "--virtual-time") {
            options.virtualTime = true;
            continue;
        }
        if (argument == "--window") {
            options.window = true;
            continue;
        }
        if (argument == "--engine") {
            auto engine = value();
            if (!engine)
                return std::string("--engine needs a value: headless or webkit");
            if (*engine != "headless" && *engine != "webkit")
                return "--engine is headless or webkit, not '" + *engine + "'";
            // A later --engine overrides an earlier one.
            options.webKitEngine = *engine == "webkit";
            continue;
        }
        if (argument == "--device" || argument == "--container" || argument == "--for" || argument == "--open-url"
            || argument == "--eval" || argument == "--screenshot" || argument == "--scenario") {
            auto text = value();
            if (!text)
                return std::string(argument) + " needs a value";
            // --scenario is the only value option refused when repeated. A repeated --device,
            // --container, --open-url, --screenshot or --for keeps the last value, while --eval
            // collects its scripts in order.
            if (argument == "--scenario" && options.scenarioPath)
                return std::string("only one --scenario may be given");
            if (argument == "--device")
                options.devicePath = *text;
            else if (argument == "--container")
                options.containerPath = *text;
            else if (argument == "--open-url")
                options.openURL = *text;
            else if (argument == "--eval")
                options.scripts.push_back(*text);
            else if (argument == "--screenshot")
                options.screenshotPath = *text;
            else if (argument == "--scenario")
                options.scenarioPath = *text;
            else if (auto seconds = parseSeconds(*text)) {
                options.seconds = *seconds;
                // Records that --for was used, because with --window an unset time means until the
                // window closes. For example, "--window --for 0" runs 0 seconds rather than until
                // closed.
                options.secondsGiven = true;
            } else
                return "--for needs a number of seconds, not '" + *text + "'";
            continue;
        }
        // Any other argument starting with "--" is rejected. A bare word is the bundle, and a
        // second bare word is an error.
        if (argument.starts_with("--"))
            return "unknown option " + std::string(argument);
        if (haveBundle)
            return "only one BUNDLE may be given";
        options.bundlePath = std::string(argument);
        haveBundle = true;
    }
    if (!haveBundle)
        return std::string("no BUNDLE given");
    if (options.webKitEngine && options.virtualTime)
        return std::string("--virtual-time cannot be used with --engine webkit: the engine's own timers run on real "
                           "time, so app time cannot skip ahead of them");
    if (options.window && !options.webKitEngine)
        return std::string("--window needs --engine webkit: the headless engine draws nothing of the page");
    return options;
}

int RunCommand::run(const Options& options, std::ostream& out, std::ostream& err) {
    if (auto problem = checkBundle(options.bundlePath)) {
        err << "tamberwhisk run: " << *problem << '\n';
        return Failed;
    }
    // Without --device the built-in phone profile is used.
    auto profile = platform::sim::DeviceProfile::phone();
    if (options.devicePath) {
        auto loaded = platform::sim::DeviceProfile::fromFile(*options.devicePath);
        if (loaded.isError()) {
            err << "tamberwhisk run: bad device profile " << *options.devicePath << ": "
                << loaded.error().localizedDescription() << '\n';
            return Failed;
        }
        profile = loaded.releaseValue();
    }
    std::optional<platform::URL> openURL;
    if (options.openURL) {
        openURL = platform::URL::URLWithString(*options.openURL);
        if (!openURL) {
            err << "tamberwhisk run: not a URL: " << *options.openURL << '\n';
            return Failed;
        }
    }

    std::optional<Scenario> scenario;
    if (options.scenarioPath) {
        auto loaded = Scenario::fromFile(*options.scenarioPath);
        if (loaded.isError()) {
            err << "tamberwhisk run: bad scenario " << *options.scenarioPath << ": "
                << loaded.error().localizedDescription() << '\n';
            return Failed;
        }
        scenario = loaded.releaseValue();
    }

    // An existing --container folder is reused; otherwise a temporary container is made. The
    // bundle is installed before the run loop is swapped, so an install failure leaves the process
    // untouched.
    auto container = options.containerPath ? platform::AppContainer::openAt(*options.containerPath)
                                           : platform::AppContainer::createTemporary();
    if (container.isError()) {
        err << "tamberwhisk run: cannot make the app container: " << container.error().localizedDescription() << '\n';
        return Failed;
    }
    if (auto installed = container.value()->installBundle(options.bundlePath); installed.isError()) {
        err << "tamberwhisk run: cannot install " << options.bundlePath << ": "
            << installed.error().localizedDescription() << '\n';
        return Failed;
    }

    std::shared_ptr<platform::Clock> clock;
    // On the virtual clock, advance can skip idle periods. On the real clock, the run takes wall
    // time.
    if (options.virtualTime)
        clock = std::make_shared<platform::VirtualClock>();
    else
        clock = std::make_shared<platform::RealClock>();
    auto loop = platform::RunLoop::create(clock);
    // From here on, every return passes through RunScope's destructor.
    RunScope scope(loop);
    scope.setContainer(container.value());
    platform::sim::Automation::startDevice(profile);
    // After the device, whose screen scale the engine draws at.
    if (options.webKitEngine) {
        if (auto started = platform::WebViewFactory::useEngine(platform::WebEngine::WebKit); started.isError()) {
            err << "tamberwhisk run: " << started.error().localizedDescription() << '\n';
            return Failed;
        }
    }
    // Registered before launch, since the launch below finds the delegate by the name
    // AppDelegate::registerClasses gives it.
    registerBuiltInPlugins(platform::ClassRegistry::shared());
    registerAppPlugins(platform::ClassRegistry::shared());
    AppDelegate::registerClasses(platform::ClassRegistry::shared());
    // The sink is swapped to out only now, so lines logged during device start-up and registration
    // go to the previous sink.
    scope.setSink(std::make_shared<StreamLogSink>(out));

    err << "tamberwhisk run: " << options.bundlePath << " in " << container.value()->homeDirectory() << '\n';
    auto& application = platform::Application::sharedApplication();
    auto launchOptions = openURL ? platform::LaunchOptions::withURL(*openURL) : platform::LaunchOptions();
    if (auto launched = application.launchWithDelegateClassName("AppDelegate", launchOptions); launched.isError()) {
        err << "tamberwhisk run: " << launched.error().localizedDescription() << '\n';
        return Failed;
    }

    platform::sim::Automation automation(loop);
    // Declared after the loop and the automation handle it acts through, so
    // its pending steps are cancelled before they go.
    std::optional<ScenarioRunner> runner;
    // For example, the default is 10 seconds. With a window and no --for it is untilClosed. It is
    // then raised to the last scenario step, so --for 5 with a last step at 12 runs 12 seconds,
    // and --for 20 runs 20.
    double runSeconds = options.seconds;
    // A window stays until the person closes it, unless a time was given.
    if (options.window && !options.secondsGiven)
        runSeconds = untilClosed;
    if (scenario) {
        runSeconds = std::max(runSeconds, scenario->lastStepTime());
        runner.emplace(std::move(*scenario),
            ScenarioContext(automation, out, err, [&application] { return pageWebView(application); }));
        runner->start(*loop);
    }
    std::unique_ptr<platform::DesktopWindow> window;
    if (options.window) {
        window = platform::DesktopWindow::open(
            [&automation](platform::Point point) { automation.click(point); }, [&loop] { loop->stop(); });
        err << "tamberwhisk run: the phone is in a window; close it to end the run\n";
    }
    // Runs the loop, and with it the scenario steps, for runSeconds of app time.
    automation.advance(platform::seconds(runSeconds));
    // The window is destroyed as soon as the timed run ends, before the scripts and the
    // screenshot.
    window.reset();

    auto webView = pageWebView(application);
    for (const auto& script : options.scripts) {
        // With no web view each script still prints an "=> " line with an empty result, so there
        // is one line per --eval.
        std::string result = webView ? webView->stringByEvaluatingJavaScriptFromString(script) : std::string();
        // One line, like every log line: a page cannot forge the lines after it.
        out << "=> " << platform::oneLogLine(result) << '\n';
    }
    // Flushed before the screenshot, so the "=> " lines are out even when the screenshot fails.
    out.flush();

    if (options.screenshotPath) {
        if (auto written = automation.screenshot(*options.screenshotPath); written.isError()) {
            err << "tamberwhisk run: cannot write the screenshot: " << written.error().localizedDescription() << '\n';
            return Failed;
        }
    }
    // A failed scenario turns an otherwise complete run into Failed; a run without a scenario
    // returns Ran.
    return runner && runner->failed() ? Failed : Ran;
}

int RunCommand::main(std::span<const std::string_view> arguments, std::ostream& out, std::ostream& err) {
    // "--help" or "-h" anywhere, even where an option expects a value, prints the usage and
    // returns Ran without parsing. For example, "--eval -h" shows help.
    for (auto argument : arguments) {
        if (argument == "--help" || argument == "-h") {
            out << Usage;
            return Ran;
        }
    }
    auto parsed = parse(arguments);
    if (auto* problem = std::get_if<std::string>(&parsed)) {
        // Parse errors print the reason, a blank line, then the usage.
        err << "tamberwhisk run: " << *problem << "\n\n" << Usage;
        return Failed;
    }
    return run(std::get<Options>(parsed), out, err);
}
