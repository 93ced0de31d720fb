#pragma once
// RunCommand — `tamberwhisk run BUNDLE [options]`: runs the app bundle in the
// folder BUNDLE on the simulated device. The bundle is installed into an app
// container (a fresh temporary one, or --container DIR, created if missing
// and kept), the device profile applied, and the app launched from its
// delegate "AppDelegate" (with --open-url in the launch options). The steps
// of a --scenario file run at their times after launch. After --for seconds
// of app time, or at the last scenario step when that is later (on a virtual
// clock with --virtual-time, where idle time is skipped), every --eval script
// runs in the page's web view and its result is printed as "=> RESULT" (one
// line: line breaks in it written as "\n" and "\r", as in log lines);
// --screenshot writes the screen as PNG. With --engine webkit the page runs
// in WebKitGTK and is drawn (on real time, on a display server); --window
// shows the phone in a desktop window until it is closed or --for ends.
//
// Output: every system-log line as it is written, one per line, and the
// "=> " lines go to out; the launcher's own messages go to err. Exit status
// 0 after a run, 2 for bad options, a bundle, profile or scenario that cannot
// be used (refused before launch), or a screenshot that could not be
// written. Main thread.

#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

class RunCommand {
public:
    enum ExitStatus : int { Ran = 0, Failed = 2 };

    struct Options {
        std::string bundlePath;
        std::optional<std::string> devicePath;
        std::optional<std::string> containerPath;
        double seconds = 10;
        // --for was given (with --window the run otherwise lasts until the window closes).
        bool secondsGiven = false;
        bool virtualTime = false;
        std::optional<std::string> openURL;
        std::vector<std::string> scripts;
        std::optional<std::string> screenshotPath;
        std::optional<std::string> scenarioPath;
        bool webKitEngine = false;
        bool window = false;
    };

    static constexpr const char* Usage = R"(usage: tamberwhisk run BUNDLE [--device PROFILE.json] [--container DIR]
                       [--for SECONDS] [--virtual-time] [--open-url URL]
                       [--scenario FILE.json] [--eval SCRIPT]... [--screenshot FILE.png]
                       [--engine headless|webkit] [--window]

Runs the app bundle in the folder BUNDLE (Info.plist, Trellis.plist, optional
Settings.plist, the encrypted start page index.html, the www/ folder) on the
simulated device.

  --device PROFILE.json  the device profile (default: the built-in phone)
  --container DIR        the app container to install into; created when
                         missing and kept (default: a fresh temporary one)
  --for SECONDS          app time to run before the scripts (default 10, or
                         until the window is closed with --window); with a
                         scenario, the run lasts at least until its last step
  --virtual-time         run on a virtual clock that skips idle time
  --open-url URL         launch with URL in the launch options
  --scenario FILE.json   drive the phone with the timed steps of FILE.json
                         (taps, alert buttons, network, rotation, life-cycle
                         events, URLs, scripts, screenshots; a JSON array of
                         {"at": SECONDS, ACTION: VALUE}); checked before launch
  --eval SCRIPT          after the run, evaluate SCRIPT in the page and print
                         "=> RESULT" (repeatable, in order)
  --screenshot FILE.png  write the screen to FILE.png at the end
  --engine ENGINE        the web view's engine: "headless" (the default:
                         JavaScriptCore, nothing of the page is drawn) or
                         "webkit" (WebKitGTK: the page is laid out and drawn,
                         so screenshots show it; needs a display server, e.g.
                         run under xvfb-run -a; real time only, so not with
                         --virtual-time)
  --window               show the phone in a desktop window of the device's
                         screen size (with --engine webkit): the page with
                         the native views over it; a click is a tap; closing
                         the window ends the run

Standard output carries every system-log line and the "=> " lines; the
launcher's messages go to standard error. Exit status 0 after a run, 2 for
bad options, a bundle, profile or scenario that cannot be used (nothing is
launched then), or a screenshot that could not be written.
)";

    // The options after "run"; an error text when they are not usable.
    static std::variant<Options, std::string> parse(std::span<const std::string_view> arguments);
    static int run(const Options& options, std::ostream& out, std::ostream& err);
    // parse, then run; "--help" prints the usage to out.
    static int main(std::span<const std::string_view> arguments, std::ostream& out, std::ostream& err);
};
