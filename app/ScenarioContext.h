#pragma once
// ScenarioContext — what a scenario step acts on while the app runs: the
// simulated phone's automation handle, the page's web view as it is at that
// moment, and the two streams of the run command (results like "=> RESULT"
// beside the system log on out; the launcher's notes on err). It also keeps
// whether a step failed the run. Main thread; lives as long as the run.

#include "platform/sim/Automation.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>

namespace platform {
class WebView;
}

class ScenarioContext {
public:
    using WebViewLookup = std::function<std::shared_ptr<platform::WebView>()>;

    ScenarioContext(platform::sim::Automation& automation, std::ostream& out, std::ostream& err, WebViewLookup webView);

    platform::sim::Automation& automation() { return automation_; }
    // The page's web view now; none while the app has none.
    std::shared_ptr<platform::WebView> webView() const { return webView_ ? webView_() : nullptr; }

    // The step being performed, named in notes ("step 3 (tap)"). The runner sets it.
    void setStep(std::size_t index, std::string_view action);
    std::size_t stepIndex() const { return stepIndex_; }
    const std::string& stepAction() const { return stepAction_; }
    // Writes "=> RESULT" on out, as --eval does.
    void printResult(std::string_view result);
    // A note about the step being performed, on err; the run goes on.
    void note(std::string_view text);
    // A note that also fails the run: it still goes on, but ends with exit status 2.
    void fail(std::string_view text);
    bool failed() const { return failed_; }

private:
    platform::sim::Automation& automation_;
    std::ostream& out_;
    std::ostream& err_;
    WebViewLookup webView_;
    std::size_t stepIndex_ = 0;
    std::string stepAction_;
    bool failed_ = false;
};
