#pragma once
// The event and touch a simulated tap delivers to views. Main thread.

#include "platform/graphics/Geometry.h"

#include <memory>

namespace platform {

class View;

struct Event {
    enum class Type : int { Touches = 0, Motion = 1, RemoteControl = 2 };
    Type type = Type::Touches;
};

struct Touch {
    // The view the touch began in.
    std::weak_ptr<View> view;
    Point locationInWindow;
    int tapCount = 1;

    // The location in view's coordinates (in the window's when view is not in one).
    Point locationInView(const View& view) const;
};

} // namespace platform
