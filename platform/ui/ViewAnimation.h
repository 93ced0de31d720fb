#pragma once
// platform::ViewAnimation — animated changes of view properties, timed on the
// main run loop's clock.
//
// Changes made inside an animation take effect at once: a view's properties
// read during the animation give their final values, the values it has when
// the animation is committed. What the screen shows in between is the
// presentation (presentationOf): geometry (centre, bounds, transform) and
// alpha go from where they were when the first change was made inside the
// block (where the screen showed them, with beginsFromCurrentState) to their
// final values over the duration, easing in and out; the renderer draws
// views so. A change made outside any animation shows at once and ends the
// view's part in running animations. The animation ends `duration` seconds
// later (after its delay), when its completion (block form) or did-stop
// handler (begin/commit form) runs on the main loop with finished = true. A
// zero duration, or animations being disabled, ends it on the next turn (and
// shows the final state at once); an end never runs synchronously.
// Transitions are recorded with the animation (and drawn as their final
// state); the in-flight list lets the simulated device and tests see what is
// animating.
//
// Begin/commit blocks nest; settings apply to the innermost open block. A
// commit without a begin is ignored. Main thread only.

#include "platform/foundation/Clock.h"
#include "platform/graphics/Geometry.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {

class View;

enum class AnimationTransition : int { None = 0, FlipFromLeft = 1, FlipFromRight = 2, CurlUp = 3, CurlDown = 4 };

class ViewAnimation {
public:
    static constexpr double defaultDuration = 0.2;

    using Completion = std::function<void(bool finished)>;
    using DidStop
        = std::function<void(const std::string& animationID, bool finished, const std::shared_ptr<void>& context)>;

    static void animateWithDuration(
        double seconds, const std::function<void()>& animations, Completion completion = {});

    // The context is kept alive until the did-stop handler has run.
    static void beginAnimations_context(std::string animationID, std::shared_ptr<void> context = nullptr);
    static void setAnimationDuration(double seconds);
    static void setAnimationDelay(double seconds);
    static void setAnimationBeginsFromCurrentState(bool beginsFromCurrentState);
    static void setAnimationTransition_forView_cache(
        AnimationTransition transition, const std::shared_ptr<View>& view, bool cache);
    static void setAnimationDidStop(DidStop handler);
    static void commitAnimations();

    // Forgets open blocks and the in-flight list and enables animations, as on
    // a freshly started device. Ends already scheduled still run.
    static void reset();

    static bool areAnimationsEnabled();
    static void setAnimationsEnabled(bool enabled);

    struct InFlight {
        std::string animationID;
        double duration;
        Duration endUptime;
        AnimationTransition transition;
        std::weak_ptr<View> transitionView;
    };
    // Animations on the current main loop committed and not yet ended, in
    // the order they were committed.
    static std::vector<InFlight> animationsInFlight();

    // What the screen shows of a view now.
    struct Presentation {
        Point center;
        Rect bounds;
        AffineTransform transform;
        double alpha = 1;
    };
    static Presentation presentationOf(const View& view);
    // For View: a geometry or alpha property of view is about to change.
    static void viewWillChange(const View& view);
};

} // namespace platform
