#pragma once
// platform::Window — the top of a view tree on screen. The application's key
// window receives simulated taps and decides interface rotation; windows made
// visible are drawn by ViewRenderer, back to front in the order they became
// visible. Main thread only.

#include "platform/ui/View.h"

namespace platform {

class ViewController;

class Window : public View {
public:
    Window() = default;
    explicit Window(const Rect& frame) : View(frame) {}

    // Makes this the application's key window and shows it.
    void makeKeyAndVisible();
    bool isKeyWindow() const;

    // The controller whose view fills the window. Setting it puts its view in
    // the window (sized to the window's bounds) in place of the previous one's.
    std::shared_ptr<ViewController> rootViewController() const { return rootViewController_; }
    void setRootViewController(std::shared_ptr<ViewController> controller);

    // The controller asked about rotation: the root view controller, else the
    // controller of the first subview that belongs to one.
    std::shared_ptr<ViewController> rotatingViewController() const;

private:
    std::shared_ptr<ViewController> rootViewController_;
};

} // namespace platform
