#pragma once
// platform::Screen — the device's display: its bounds in points (portrait,
// origin at the top left), its scale (pixels per point) and the application
// frame, the bounds less the status bar where the status bar is now. The
// simulated device profile sets bounds and scale. Main thread only.

#include "platform/graphics/Geometry.h"

namespace platform {

class Screen {
public:
    static Screen& mainScreen();

    const Rect& bounds() const { return bounds_; }
    double scale() const { return scale_; }
    // The bounds less the status bar's frame (all of it when the status bar is hidden).
    Rect applicationFrame() const;

    // The simulated hardware: a size in points and a scale.
    void setBounds(Size size) { bounds_ = {0, 0, size.width, size.height}; }
    void setScale(double scale);

private:
    Screen() = default;

    Rect bounds_ {0, 0, 320, 480};
    double scale_ = 1;
};

} // namespace platform
