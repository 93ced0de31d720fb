#pragma once
// platform::WebKitEngine — what the WebKitGTK web views of the process share:
// GTK started on a display, GLib's main context run inside the main RunLoop,
// one web context per website-data folder (local storage and the rest inside
// the app container), and the app's host rule (WebContentFilter) compiled
// into WebKit content rules, since WebKit loads pages and sub-resources in
// its own processes where the platform's request filter never sees them.
//
// start() once, on the main thread, before the first view; it fails when
// there is no display server to draw on. Main thread.

#include "platform/core/ErrorOr.h"
#include "platform/foundation/Clock.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

typedef struct _WebKitWebContext WebKitWebContext;
typedef struct _WebKitUserContentFilter WebKitUserContentFilter;
typedef struct _WebKitUserContentFilterStore WebKitUserContentFilterStore;

namespace platform {

class GLibMainContextLoop;
struct WebViewConfiguration;

class WebKitEngine {
public:
    static constexpr std::string_view NoDisplayMessage
        = "the WebKit engine draws on a display server, and none could be opened (DISPLAY or WAYLAND_DISPLAY "
          "unset or not answering); run under a desktop session or a virtual one, e.g. xvfb-run -a";

    // Starts GTK; an error with NoDisplayMessage when no display opens.
    static ErrorOr<void> start();
    static bool isStarted();
    // The engine; start() must have succeeded.
    static WebKitEngine& shared();

    // The web context for the configuration's data folders, made once per
    // folder (an ephemeral one when the configuration keeps nothing on disk).
    WebKitWebContext* contextFor(const WebViewConfiguration& configuration);
    // The content rules compiled from WebContentFilter now, for the
    // configuration's folders; null when every host is allowed or the rules
    // could not be compiled (logged). Compiled again when the rule changed.
    WebKitUserContentFilter* contentFilterFor(const WebViewConfiguration& configuration);

    // Runs the main context inside the current main RunLoop (again after a
    // new main loop was installed).
    void attachToMainRunLoop();
    // Runs GLib's sources alone until done() or timeout (real time).
    bool iterateUntil(const std::function<bool()>& done, Duration timeout);

private:
    struct DataFolder {
        WebKitWebContext* context = nullptr;
        WebKitUserContentFilterStore* filterStore = nullptr;
        WebKitUserContentFilter* filter = nullptr;
        std::uint64_t filterGeneration = 0;
        bool filterCompiled = false;
    };

    WebKitEngine();
    DataFolder& folderFor(const WebViewConfiguration& configuration);
    WebKitUserContentFilter* compile(DataFolder& folder, const std::string& rules);

    std::shared_ptr<GLibMainContextLoop> glib_;
    std::map<std::string, DataFolder> folders_;
    std::string temporaryFolder_;
};

} // namespace platform
