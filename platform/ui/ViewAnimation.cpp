/*
 * Keeps the animation state for the whole process in one static: a stack of open blocks and the
 * list of committed animations. While a block is open, View setters call viewWillChange, which
 * records each view's starting presentation once per block. At commit, schedule takes the final
 * values, queues the animation with its start and duration on the main loop's clock, and arranges
 * its end on a later turn. presentationOf blends a view's start and final values by the time
 * elapsed, and each end removes its animation by sequence number before running the caller's
 * handler.
 */
#include "platform/ui/ViewAnimation.h"

#include "platform/foundation/RunLoop.h"
#include "platform/ui/View.h"

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

using Presentation = ViewAnimation::Presentation;

// One view changed inside an animation: where it was and where it goes.
struct Change {
    // view tells whether the view still lives; identity is compared with the View passed in,
    // without locking.
    std::weak_ptr<Object> view;
    const View* identity;
    Presentation from;
    Presentation to;
};

struct Block {
    std::string animationID;
    std::shared_ptr<void> context;
    double duration = ViewAnimation::defaultDuration;
    double delay = 0;
    AnimationTransition transition = AnimationTransition::None;
    std::weak_ptr<View> transitionView;
    ViewAnimation::DidStop didStop;
    bool beginsFromCurrentState = false;
    std::vector<Change> changes;
};

struct Running {
    // Unique per commit, so an end removes only its own entry.
    std::uint64_t sequence;
    std::weak_ptr<RunLoop> loop;
    ViewAnimation::InFlight record;
    // startUptime lies after the delay and duration excludes it, while record keeps the requested
    // duration and an end time that includes the delay.
    Duration startUptime;
    Duration duration;
    std::vector<Change> changes;
};

struct AnimationState {
    std::vector<Block> openBlocks;
    std::vector<Running> inFlight;
    std::uint64_t nextSequence = 1;
    bool enabled = true;
};

AnimationState& state() {
    static AnimationState animations;
    return animations;
}

// NaN, infinities, zero and negatives all become 0.
double validSeconds(double seconds) { return std::isfinite(seconds) && seconds > 0 ? seconds : 0; }

Presentation modelOf(const View& view) { return {view.center(), view.bounds(), view.transform(), view.alpha()}; }

double between(double from, double to, double progress) { return from + (to - from) * progress; }

// Each field is interpolated linearly, the transform coefficient by coefficient.
Presentation between(const Presentation& from, const Presentation& to, double progress) {
    auto& a = from.transform;
    auto& b = to.transform;
    return {{between(from.center.x, to.center.x, progress), between(from.center.y, to.center.y, progress)},
        {between(from.bounds.origin.x, to.bounds.origin.x, progress),
            between(from.bounds.origin.y, to.bounds.origin.y, progress),
            between(from.bounds.size.width, to.bounds.size.width, progress),
            between(from.bounds.size.height, to.bounds.size.height, progress)},
        {between(a.a, b.a, progress), between(a.b, b.b, progress), between(a.c, b.c, progress),
            between(a.d, b.d, progress), between(a.tx, b.tx, progress), between(a.ty, b.ty, progress)},
        between(from.alpha, to.alpha, progress)};
}

// Schedules the end of an animation; the end runs on a later turn, never now.
void schedule(Block block, std::function<void()> onEnd) {
    auto& animations = state();
    // Example: duration 0.3 and delay 0.1 give total 0.4, the view moving from 0.1 to 0.4 seconds
    // after commit. Disabled animations get zero for both, so they show the final state at once.
    double total = animations.enabled ? validSeconds(block.duration) + validSeconds(block.delay) : 0;
    double delay = animations.enabled ? validSeconds(block.delay) : 0;
    auto loop = RunLoop::main();
    std::uint64_t sequence = animations.nextSequence++;
    Duration now = loop->clock().uptime();
    // The final state is the one at commit.
    for (auto& change : block.changes)
        if (auto view = change.view.lock())
            change.to = modelOf(*change.identity);
    // Views that died while the block was open are dropped.
    std::erase_if(block.changes, [](const Change& change) { return change.view.expired(); });
    animations.inFlight.push_back({sequence, loop,
        {block.animationID, block.duration, now + seconds(total), block.transition, block.transitionView},
        now + seconds(delay), seconds(total - delay), std::move(block.changes)});
    auto end = [sequence, onEnd = std::move(onEnd)] {
        // If reset already cleared the list, nothing is removed, but onEnd still runs.
        std::erase_if(state().inFlight, [&](const Running& running) { return running.sequence == sequence; });
        if (onEnd)
            onEnd();
    };
    // A zero total is still dispatched rather than run now, so no handler runs inside the call
    // that scheduled it.
    if (total > 0)
        loop->startOneShot(seconds(total), std::move(end));
    else
        loop->dispatch(std::move(end));
}

} // namespace

void ViewAnimation::animateWithDuration(
    double duration, const std::function<void()>& animations, Completion completion) {
    Block block;
    block.duration = duration;
    state().openBlocks.push_back(block);
    if (animations)
        animations();
    state().openBlocks.pop_back();
    // The completion always receives true, on a later turn of the main loop.
    schedule(std::move(block), [completion = std::move(completion)] {
        if (completion)
            completion(true);
    });
}

void ViewAnimation::beginAnimations_context(std::string animationID, std::shared_ptr<void> context) {
    Block block;
    block.animationID = std::move(animationID);
    block.context = std::move(context);
    // Stays open, collecting settings and view changes, until the matching commitAnimations.
    state().openBlocks.push_back(std::move(block));
}

void ViewAnimation::setAnimationDuration(double duration) {
    // With no open block the setting is dropped, as with each setter below.
    if (!state().openBlocks.empty())
        state().openBlocks.back().duration = duration;
}

void ViewAnimation::setAnimationDelay(double delay) {
    if (!state().openBlocks.empty())
        state().openBlocks.back().delay = delay;
}

void ViewAnimation::setAnimationBeginsFromCurrentState(bool beginsFromCurrentState) {
    if (!state().openBlocks.empty())
        state().openBlocks.back().beginsFromCurrentState = beginsFromCurrentState;
}

void ViewAnimation::setAnimationTransition_forView_cache(
    AnimationTransition transition, const std::shared_ptr<View>& view, bool) {
    // The cache flag is not used.
    if (state().openBlocks.empty())
        return;
    state().openBlocks.back().transition = transition;
    state().openBlocks.back().transitionView = view;
}

void ViewAnimation::setAnimationDidStop(DidStop handler) {
    if (!state().openBlocks.empty())
        state().openBlocks.back().didStop = std::move(handler);
}

void ViewAnimation::commitAnimations() {
    auto& open = state().openBlocks;
    if (open.empty())
        return;
    // Only the innermost block is committed; outer blocks stay open.
    Block block = std::move(open.back());
    open.pop_back();
    // Captured by value since the block is moved into schedule; the handler keeps the context
    // alive until it runs, and finished is always true.
    auto onEnd = [animationID = block.animationID, context = block.context, didStop = block.didStop] {
        if (didStop)
            didStop(animationID, true, context);
    };
    schedule(std::move(block), std::move(onEnd));
}

void ViewAnimation::reset() {
    state().openBlocks.clear();
    state().inFlight.clear();
    state().enabled = true;
}

bool ViewAnimation::areAnimationsEnabled() { return state().enabled; }

void ViewAnimation::setAnimationsEnabled(bool enabled) { state().enabled = enabled; }

std::vector<ViewAnimation::InFlight> ViewAnimation::animationsInFlight() {
    // Animations of a loop that is gone (or no longer the main one) never end.
    auto main = RunLoop::main();
    // Prunes entries whose loop was destroyed or replaced as the main loop.
    std::erase_if(state().inFlight, [&](const Running& running) { return running.loop.lock() != main; });
    std::vector<InFlight> records;
    for (auto& running : state().inFlight)
        records.push_back(running.record);
    return records;
}

} // namespace platform

namespace platform {

ViewAnimation::Presentation ViewAnimation::presentationOf(const View& view) {
    Presentation shown = modelOf(view);
    auto& animations = state();
    if (animations.inFlight.empty())
        return shown;
    auto main = RunLoop::main();
    Duration now = main->clock().uptime();
    for (auto& running : animations.inFlight) {
        // Animations of an older main loop are skipped here but pruned only by animationsInFlight.
        if (running.loop.lock() != main)
            continue;
        // Later entries override earlier ones, so the most recently committed change to this view
        // wins.
        for (auto& change : running.changes) {
            if (change.identity != &view || change.view.expired())
                continue;
            if (now < running.startUptime) {
                shown = change.from;
            } else if (now < running.startUptime + running.duration) {
                // Example: progress 0.25 eases to 0.15625 and 0.5 stays 0.5. A zero duration never
                // reaches this branch, so there is no division by zero.
                double progress = toSeconds(now - running.startUptime) / toSeconds(running.duration);
                // Eases in and out, as the platform's default curve does.
                shown = between(change.from, change.to, progress * progress * (3 - 2 * progress));
            } else {
                shown = change.to;
            }
        }
    }
    return shown;
}

void ViewAnimation::viewWillChange(const View& view) {
    auto& animations = state();
    if (animations.openBlocks.empty()) {
        // A change outside any animation shows at once.
        for (auto& running : animations.inFlight)
            std::erase_if(running.changes, [&](const Change& change) { return change.identity == &view; });
        return;
    }
    auto& block = animations.openBlocks.back();
    // Only the first change per block is recorded, so from holds the state before any of the
    // block's changes.
    if (std::any_of(
            block.changes.begin(), block.changes.end(), [&](const Change& change) { return change.identity == &view; }))
        return;
    // Empty until make_shared has finished, as when the View(const Rect&) constructor calls
    // setFrame.
    auto weak = std::const_pointer_cast<View>(std::static_pointer_cast<const View>(view.weak_from_this().lock()));
    // A view under construction has nowhere to come from.
    if (!weak)
        return;
    // Starts from the screen's current presentation, picking up mid-flight, or from the model; to
    // is replaced at commit.
    Presentation from = block.beginsFromCurrentState ? presentationOf(view) : modelOf(view);
    block.changes.push_back({weak, &view, from, from});
}

} // namespace platform
