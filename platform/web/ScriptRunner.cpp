/*
 * Runs a document's scripts strictly in order, one index at a time. An external script sets
 * waiting_ and pauses the loop until its load answers through scriptArrived. running_ tells
 * scriptArrived whether the loop is still on the stack, which is the case for an answer given
 * synchronously. The runner must be owned by a shared_ptr, because it uses shared_from_this and
 * weak_from_this. stop may be called at any point, including from inside a script.
 */
#include "platform/web/ScriptRunner.h"

#include "platform/core/Log.h"
#include "platform/web/WebPage.h"

namespace platform {

ScriptRunner::ScriptRunner(WebPage& page, std::vector<Script> scripts) : page_(page), scripts_(std::move(scripts)) {}

void ScriptRunner::start(std::function<void()> completion) {
    completion_ = std::move(completion);
    runScripts();
}

void ScriptRunner::stop() {
    stopped_ = true;
    completion_ = nullptr;
}

void ScriptRunner::runScripts() {
    // A loader that answers before returning re-enters through scriptArrived;
    // this loop then carries on instead of recursing once per script.
    auto protect = shared_from_this();
    // Set for the length of the loop, so that a synchronous answer only advances next_ and lets
    // this loop run the following script.
    running_ = true;
    while (!stopped_ && !waiting_ && next_ < scripts_.size()) {
        std::size_t index = next_;
        Script& script = scripts_[index];
        if (!script.source) {
            page_.executeScript(script.element.object(), script.text, page_.url().absoluteString(), script.line);
            ++next_;
            continue;
        }
        waiting_ = true;
        // Holds the runner weakly, so an answer arriving after the runner is gone does nothing. A
        // failed load is reported to the page and then skipped like a script without text.
        auto arrived = [weak = weak_from_this(), index](ErrorOr<Bytes> result) {
            auto runner = weak.lock();
            if (!runner)
                return;
            if (result.isError()) {
                runner->page_.scriptFailedToLoad(
                    runner->scripts_[index].element.object(), *runner->scripts_[index].source, result.error());
                runner->scriptArrived(index, std::nullopt);
                return;
            }
            const Bytes& bytes = result.value();
            runner->scriptArrived(index, std::string(bytes.begin(), bytes.end()));
        };
        // A refused URL is answered on the spot with its error through the same callback, which
        // clears waiting_ so the loop goes on.
        if (auto refusal = page_.refusalToLoad(*script.source)) {
            arrived(std::move(*refusal));
            continue;
        }
        auto request = URLRequest(*script.source);
        request.setMainDocumentURL(page_.url());
        page_.environment().loader->load(request, std::move(arrived));
    }
    running_ = false;
    // The completion is moved out and cleared before it is called, so it fires at most once, even
    // if it re-enters the runner.
    if (!stopped_ && !waiting_ && next_ == scripts_.size() && completion_) {
        auto completion = std::move(completion_);
        completion_ = nullptr;
        completion();
    }
}

void ScriptRunner::scriptArrived(std::size_t index, std::optional<std::string> text) {
    // Stale or repeated answers, and any answer after stop, are ignored. Only the answer for the
    // script currently awaited advances the runner.
    if (stopped_ || index != next_)
        return;
    if (text) {
        const Script& script = scripts_[index];
        page_.executeExternalScript(script.element.object(), *text, *script.source);
    }
    ++next_;
    waiting_ = false;
    if (!running_)
        runScripts();
}

} // namespace platform
