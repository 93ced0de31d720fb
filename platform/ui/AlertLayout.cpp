/*
 * Computes every frame of an alert once, from its button count and the screen rect, and answers
 * hit tests against the button frames.
 */
#include "platform/ui/AlertLayout.h"

#include "platform/ui/AlertView.h"

namespace platform {

namespace {

constexpr double panelWidth = 284;
constexpr double textHeight = 80;
constexpr double buttonPitch = 44;
constexpr double inset = 10;

// Half-open on the right and bottom edges, so a point on the boundary between two buttons belongs
// to only one.
bool contains(const Rect& rect, Point point) {
    return point.x >= rect.origin.x && point.x < rect.origin.x + rect.size.width && point.y >= rect.origin.y
        && point.y < rect.origin.y + rect.size.height;
}

} // namespace

AlertLayout::AlertLayout(const AlertView& alert, const Rect& screen) {
    int buttons = alert.numberOfButtons();
    // Exactly two buttons share one row; any other count, including one or three, gets a row each,
    // and zero buttons leaves only the 80-point text band.
    bool sideBySide = buttons == 2;
    int rows = sideBySide ? 1 : buttons;
    // With two buttons the panel is 124 points high; on a 320 by 480 screen it sits at x 18 and y
    // 178.
    double height = textHeight + rows * buttonPitch;
    panel_ = {
        {screen.origin.x + (screen.size.width - panelWidth) / 2, screen.origin.y + (screen.size.height - height) / 2},
        {panelWidth, height}};
    // Two buttons are each (284 - 30) / 2 = 127 points wide with a 10-point gap, the second
    // starting 137 points right of the first; a single column is 264 wide.
    double buttonWidth = sideBySide ? (panelWidth - 3 * inset) / 2 : panelWidth - 2 * inset;
    for (int index = 0; index < buttons; ++index) {
        double column = sideBySide ? index : 0;
        double row = sideBySide ? 0 : index;
        buttonFrames_.push_back({{panel_.origin.x + inset + column * (buttonWidth + inset),
                                     panel_.origin.y + textHeight + row * buttonPitch},
            {buttonWidth, buttonPitch - 8}});
    }
}

Rect AlertLayout::titleFrame() const {
    return {{panel_.origin.x + inset, panel_.origin.y + 8}, {panel_.size.width - 2 * inset, 26}};
}

Rect AlertLayout::messageFrame() const {
    // The message starts 34 points down, below the 26-point title band, and ends 6 points above
    // the buttons.
    return {{panel_.origin.x + inset, panel_.origin.y + 34}, {panel_.size.width - 2 * inset, textHeight - 40}};
}

// Returns the first button frame containing the point, so the lowest index wins.
std::optional<int> AlertLayout::buttonAt(Point point) const {
    for (std::size_t index = 0; index < buttonFrames_.size(); ++index) {
        if (contains(buttonFrames_[index], point))
            return static_cast<int>(index);
    }
    return std::nullopt;
}

} // namespace platform
