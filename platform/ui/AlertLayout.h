#pragma once
// platform::AlertLayout — where an alert is on the screen, for drawing it and
// for taking a person's clicks on it: a panel 284 points wide centred on the
// screen, a band of 80 points at its top for the title and the message, then
// the buttons, two side by side or otherwise one per row, 44 points apart.
// A plain value; main thread, like the alert it was made from.

#include "platform/graphics/Geometry.h"

#include <optional>
#include <vector>

namespace platform {

class AlertView;

class AlertLayout {
public:
    AlertLayout(const AlertView& alert, const Rect& screen);

    const Rect& panel() const { return panel_; }
    Rect titleFrame() const;
    Rect messageFrame() const;
    // One frame per button, in button index order.
    const std::vector<Rect>& buttonFrames() const { return buttonFrames_; }
    // The index of the button at point; none elsewhere.
    std::optional<int> buttonAt(Point point) const;

private:
    Rect panel_;
    std::vector<Rect> buttonFrames_;
};

} // namespace platform
