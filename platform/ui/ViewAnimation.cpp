#include "platform/ui/ViewAnimation.h"

#include "platform/foundation/RunLoop.h"

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

struct Block {
    std::string animationID;
    std::shared_ptr<void> context;
    double duration = ViewAnimation::defaultDuration;
    double delay = 0;
    AnimationTransition transition = AnimationTransition::None;
    std::weak_ptr<View> transitionView;
    ViewAnimation::DidStop didStop;
};

struct Running {
    std::uint64_t sequence;
    std::weak_ptr<RunLoop> loop;
    ViewAnimation::InFlight record;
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

double validSeconds(double seconds) { return std::isfinite(seconds) && seconds > 0 ? seconds : 0; }

// Schedules the end of an animation; the end runs on a later turn, never now.
void schedule(Block block, std::function<void()> onEnd) {
    auto& animations = state();
    double total = animations.enabled ? validSeconds(block.duration) + validSeconds(block.delay) : 0;
    auto loop = RunLoop::main();
    std::uint64_t sequence = animations.nextSequence++;
    animations.inFlight.push_back({sequence, loop,
        {block.animationID, block.duration, loop->clock().uptime() + seconds(total), block.transition,
            block.transitionView}});
    auto end = [sequence, onEnd = std::move(onEnd)] {
        std::erase_if(state().inFlight, [&](const Running& running) { return running.sequence == sequence; });
        if (onEnd)
            onEnd();
    };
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
    schedule(std::move(block), [completion = std::move(completion)] {
        if (completion)
            completion(true);
    });
}

void ViewAnimation::beginAnimations_context(std::string animationID, std::shared_ptr<void> context) {
    Block block;
    block.animationID = std::move(animationID);
    block.context = std::move(context);
    state().openBlocks.push_back(std::move(block));
}

void ViewAnimation::setAnimationDuration(double duration) {
    if (!state().openBlocks.empty())
        state().openBlocks.back().duration = duration;
}

void ViewAnimation::setAnimationDelay(double delay) {
    if (!state().openBlocks.empty())
        state().openBlocks.back().delay = delay;
}

void ViewAnimation::setAnimationBeginsFromCurrentState(bool) {
    // Properties always hold their final values, so every animation starts
    // from the current state.
}

void ViewAnimation::setAnimationTransition_forView_cache(
    AnimationTransition transition, const std::shared_ptr<View>& view, bool) {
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
    Block block = std::move(open.back());
    open.pop_back();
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
    std::erase_if(state().inFlight, [&](const Running& running) { return running.loop.lock() != main; });
    std::vector<InFlight> records;
    for (auto& running : state().inFlight)
        records.push_back(running.record);
    return records;
}

} // namespace platform
