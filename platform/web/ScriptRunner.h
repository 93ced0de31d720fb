#pragma once
// platform::ScriptRunner — runs a document's script elements one after the
// other in document order: inline text at once, src scripts once the loader
// has their bytes. A script that fails to load or throws is logged and the
// next one runs. When the last has run it calls its completion, once. Main
// thread; owned by its page.

#include "platform/foundation/URL.h"
#include "platform/web/JSProtectedValue.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

class WebPage;

class ScriptRunner : public std::enable_shared_from_this<ScriptRunner> {
public:
    struct Script {
        JSProtectedValue element;
        // An external script; none for inline text.
        std::optional<URL> source;
        std::string text;
        int line = 1;
    };

    ScriptRunner(WebPage& page, std::vector<Script> scripts);

    void start(std::function<void()> completion);
    // No further script runs and the completion is not called.
    void stop();

private:
    void runScripts();
    void scriptArrived(std::size_t index, std::optional<std::string> text);

    WebPage& page_;
    std::vector<Script> scripts_;
    std::function<void()> completion_;
    std::size_t next_ = 0;
    bool waiting_ = false;
    bool running_ = false;
    bool stopped_ = false;
};

} // namespace platform
