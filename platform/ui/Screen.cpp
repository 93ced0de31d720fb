/*
 * Holds the simulated display's size and scale and derives the application frame from the status
 * bar's frame.
 */
#include "platform/ui/Screen.h"

#include "platform/ui/Application.h"

#include <cmath>

namespace platform {

Screen& Screen::mainScreen() {
    static Screen screen;
    return screen;
}

void Screen::setScale(double scale) {
    if (scale > 0 && std::isfinite(scale))
        scale_ = scale;
}

Rect Screen::applicationFrame() const {
    Rect bar = Application::sharedApplication().statusBarFrame();
    if (bar.isEmpty())
        return bounds_;
    double width = bounds_.size.width;
    double height = bounds_.size.height;
    // A full-width bar lies on the top or bottom edge, so the height shrinks: a 20-point bar at y
    // 0 gives 0, 20, 320, 460. Otherwise the bar is on a side and the width shrinks.
    if (bar.size.width == width) {
        double top = bar.origin.y == 0 ? bar.size.height : 0;
        return {0, top, width, height - bar.size.height};
    }
    double left = bar.origin.x == 0 ? bar.size.width : 0;
    return {left, 0, width - bar.size.width, height};
}

} // namespace platform
