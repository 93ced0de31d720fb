#pragma once
// platform::Control — a view that turns touches into actions, such as a
// button: a touch that begins and ends inside an enabled control sends its
// touch-up-inside actions. Actions capture their targets weakly. Main thread.

#include "platform/ui/View.h"

#include <functional>
#include <string>
#include <vector>

namespace platform {

class Control : public View {
public:
    enum ControlEvents : unsigned {
        TouchDown = 1 << 0,
        TouchUpInside = 1 << 6,
        ValueChanged = 1 << 12,
    };
    using Action = std::function<void(Control& sender)>;

    using View::View;

    void addAction(Action action, unsigned controlEvents = TouchUpInside);
    void removeAllActions() { actions_.clear(); }
    // Runs the actions registered for any of controlEvents, in the order they were added.
    void sendActionsForControlEvents(unsigned controlEvents);

    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled) { enabled_ = enabled; }
    bool isHighlighted() const { return highlighted_; }

    void touchesBegan_withEvent(const Touch& touch, const Event& event) override;
    void touchesEnded_withEvent(const Touch& touch, const Event& event) override;

private:
    struct Registration {
        Action action;
        unsigned controlEvents;
    };
    std::vector<Registration> actions_;
    bool enabled_ = true;
    bool highlighted_ = false;
};

// A control with a title.
class Button : public Control {
public:
    using Control::Control;

    const std::string& title() const { return title_; }
    void setTitle(std::string title) { title_ = std::move(title); }

private:
    std::string title_;
};

} // namespace platform
