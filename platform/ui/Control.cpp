/*
 * Keeps an ordered list of actions, each with an event mask. A touch that begins on an enabled
 * control highlights it and sends TouchDown actions. A touch that ends clears the highlight and
 * sends TouchUpInside only when it ends inside the bounds.
 */
#include "platform/ui/Control.h"

namespace platform {

void Control::addAction(Action action, unsigned controlEvents) {
    // Empty actions are dropped, so every stored one can be called; duplicates are kept and each
    // runs.
    if (action)
        actions_.push_back({std::move(action), controlEvents});
}

void Control::sendActionsForControlEvents(unsigned controlEvents) {
    // Keeps this control alive, and the list stable, while actions run.
    auto self = shared_from_this();
    // Iterating a copy means actions added or removed by a running action take effect on the next
    // send.
    auto actions = actions_;
    for (auto& registration : actions) {
        // Bit test: an action registered for TouchDown | TouchUpInside runs on either event.
        if (registration.controlEvents & controlEvents)
            registration.action(*this);
    }
}

void Control::touchesBegan_withEvent(const Touch&, const Event&) {
    if (!enabled_)
        return;
    highlighted_ = true;
    sendActionsForControlEvents(TouchDown);
}

void Control::touchesEnded_withEvent(const Touch& touch, const Event&) {
    // The highlight is cleared even when the control is disabled or the touch ends outside it.
    highlighted_ = false;
    if (enabled_ && bounds().containsPoint(touch.locationInView(*this)))
        sendActionsForControlEvents(TouchUpInside);
}

} // namespace platform
