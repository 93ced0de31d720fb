/*
 * Implements the page's timer functions on the main run loop. The JavaScript entry points find the
 * page's WindowTimers and call start or clear; start registers a run-loop timer whose callback
 * comes back through fire with the timer's identifier. Entries live in a map keyed by identifier,
 * holding protected handler and argument values so the engine keeps them while they wait.
 * currentNesting_ is shared state: fire sets it to the firing entry's depth while the handler
 * runs, so timers started from inside a handler are one level deeper and can be clamped.
 */
#include "platform/web/WindowTimers.h"

#include "platform/foundation/RunLoop.h"
#include "platform/web/JSBindingSupport.h"
#include "platform/web/JSString.h"
#include "platform/web/WebPage.h"

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

constexpr double clampedDelayMilliseconds = 4;
constexpr int nestingBeforeClamp = 5;
// The largest delay a browser keeps (2^31 - 1 ms, about 24.8 days).
constexpr double maximumDelayMilliseconds = 2147483647;

JSValueRef start(JSContextRef context, std::size_t count, const JSValueRef arguments[], bool repeats) {
    WebPage* page = WebPage::fromContext(context);
    // No handler returns 0, an identifier start never hands out, so clearing it later does
    // nothing.
    if (!page || count == 0)
        return JSValueMakeNumber(context, 0);
    // The delay is the second argument, 0 when missing; arguments from the third on go to the
    // handler.
    double delay = js::numberArgument(context, count, arguments, 1, 0);
    std::vector<JSValueRef> extra;
    for (std::size_t i = 2; i < count; ++i)
        extra.push_back(arguments[i]);
    return JSValueMakeNumber(context, page->timers().start(arguments[0], std::move(extra), delay, repeats));
}

JSValueRef setTimeout(JSContextRef context, JSObjectRef, JSObjectRef, std::size_t count, const JSValueRef arguments[],
    JSValueRef*) {
    return start(context, count, arguments, false);
}

JSValueRef setInterval(JSContextRef context, JSObjectRef, JSObjectRef, std::size_t count, const JSValueRef arguments[],
    JSValueRef*) {
    return start(context, count, arguments, true);
}

JSValueRef clearTimer(JSContextRef context, JSObjectRef, JSObjectRef, std::size_t count, const JSValueRef arguments[],
    JSValueRef*) {
    double identifier = js::numberArgument(context, count, arguments, 0, 0);
    WebPage* page = WebPage::fromContext(context);
    // The range check runs before the cast, so a fractional, huge or negative value never reaches
    // an out-of-range int conversion; 0 and missing identifiers are ignored.
    if (page && identifier >= 1 && identifier <= 2147483647)
        page->timers().clear(static_cast<int>(identifier));
    return JSValueMakeUndefined(context);
}

} // namespace

// Invalidating every run-loop timer here keeps any callback from firing once the page's timers are
// gone.
WindowTimers::~WindowTimers() { stopAll(); }

void WindowTimers::install(WebPage& page) {
    JSContextRef context = page.context();
    JSObjectRef window = JSContextGetGlobalObject(context);
    js::setFunction(context, window, "setTimeout", setTimeout);
    js::setFunction(context, window, "setInterval", setInterval);
    js::setFunction(context, window, "clearTimeout", clearTimer);
    js::setFunction(context, window, "clearInterval", clearTimer);
}

int WindowTimers::start(JSValueRef handler, std::vector<JSValueRef> arguments, double delayMilliseconds, bool repeats) {
    JSContextRef context = page_.context();
    int identifier = nextIdentifier_;
    // Identifiers wrap from 2147483647 back to 1, skipping 0.
    nextIdentifier_ = nextIdentifier_ == 2147483647 ? 1 : nextIdentifier_ + 1;
    // Top-level code runs at depth 0, so its timers get depth 1; a timer started inside a depth-5
    // handler gets 6.
    int nesting = currentNesting_ + 1;
    double delay = std::clamp(delayMilliseconds, 0.0, maximumDelayMilliseconds);
    // Delay -5 becomes 0; a 0 ms interval, or a 0 ms timeout at depth 6, waits 4 ms.
    if (repeats || nesting > nestingBeforeClamp)
        delay = std::max(delay, clampedDelayMilliseconds);

    Entry entry;
    entry.handler = JSProtectedValue(context, handler);
    for (JSValueRef argument : arguments)
        entry.arguments.emplace_back(context, argument);
    entry.repeats = repeats;
    entry.nesting = nesting;
    // The callback holds the page weakly and checks that it is open, so a run-loop timer that
    // outlives its page or fires after close does nothing.
    auto fireTimer = [weak = page_.weak_from_this(), identifier] {
        if (auto page = weak.lock(); page && !page->isClosed())
            page->timers().fire(identifier);
    };
    // A fractional delay such as 2.5 ms keeps its fraction in the run loop's duration.
    Duration interval = std::chrono::duration_cast<Duration>(std::chrono::duration<double, std::milli>(delay));
    auto loop = RunLoop::main();
    entry.timer = repeats ? loop->startRepeating(interval, std::move(fireTimer))
                          : loop->startOneShot(interval, std::move(fireTimer));
    // After wrapping, an identifier can still be in use; the older timer is stopped before its
    // entry is replaced, so it can never fire the new handler.
    if (auto replaced = timers_.find(identifier); replaced != timers_.end())
        replaced->second.timer->invalidate();
    timers_.insert_or_assign(identifier, std::move(entry));
    return identifier;
}

void WindowTimers::clear(int identifier) {
    auto found = timers_.find(identifier);
    if (found == timers_.end())
        return;
    found->second.timer->invalidate();
    timers_.erase(found);
}

void WindowTimers::stopAll() {
    for (auto& [identifier, entry] : timers_)
        entry.timer->invalidate();
    timers_.clear();
}

void WindowTimers::fire(int identifier) {
    auto found = timers_.find(identifier);
    if (found == timers_.end())
        return;
    // The entry may go while the handler runs (clearTimeout, a one-shot timer), so run from a copy.
    JSProtectedValue handler = found->second.handler;
    std::vector<JSProtectedValue> arguments = found->second.arguments;
    int nesting = found->second.nesting;
    // A one-shot entry is removed before its handler runs, so a clearTimeout of it inside the
    // handler finds nothing and does nothing.
    if (!found->second.repeats)
        timers_.erase(found);

    JSContextRef context = page_.context();
    int outerNesting = currentNesting_;
    // Timers started while this handler runs see its depth; the outer value is put back
    // afterwards, so nested fires unwind correctly.
    currentNesting_ = nesting;
    page_.runScript([&] {
        if (JSObjectRef function = handler.object(); function && JSObjectIsFunction(context, function)) {
            // Every value here is protected, so the engine may collect while they sit on the heap.
            std::vector<JSValueRef> values;
            for (const JSProtectedValue& argument : arguments)
                values.push_back(argument.get());
            page_.call(function, nullptr, values.data(), values.size());
        } else {
            // A handler that is not a function is converted to text and run as a script.
            page_.evaluate(toUTF8(context, handler.get()));
        }
    });
    currentNesting_ = outerNesting;
}

} // namespace platform
