#pragma once
// platform::DesktopWindow — the simulated phone in a window on the desktop,
// with the WebKit engine: the main screen's size in points, drawn at its
// scale. The pages of the WebKitGTK web views in the view tree show where
// their views are; the native views (status bar, banner, alerts, browsers,
// full-screen ads) are drawn over them, refreshed ten times a second. A click
// where a native view is drawn goes to tap (the platform's touch handling); a
// click on a page goes to WebKit. Closing the window calls closed.
//
// The web views' widgets move into the window while it is open and back off
// screen when it closes. Main thread; the main RunLoop drives the refresh.

#include "platform/graphics/Geometry.h"

#include <functional>
#include <map>
#include <memory>

typedef struct _GtkWidget GtkWidget;

namespace platform {

class Image;
class Timer;
class WebKitGTKWebView;

class DesktopWindow {
public:
    // Null when the WebKit engine has not started.
    static std::unique_ptr<DesktopWindow> open(std::function<void(Point)> tap, std::function<void()> closed);
    ~DesktopWindow();
    DesktopWindow(const DesktopWindow&) = delete;
    DesktopWindow& operator=(const DesktopWindow&) = delete;

    bool isOpen() const { return window_ != nullptr; }
    // Draws the native views again and moves the pages where their views are now.
    void refresh();

private:
    class Callbacks;

    DesktopWindow(std::function<void(Point)> tap, std::function<void()> closed);
    void placePages();
    void close();

    std::function<void(Point)> tap_;
    std::function<void()> closed_;
    GtkWidget* window_ = nullptr;
    GtkWidget* pages_ = nullptr;
    GtkWidget* nativeViews_ = nullptr;
    std::shared_ptr<Image> overlay_;
    std::map<const WebKitGTKWebView*, std::weak_ptr<WebKitGTKWebView>> shown_;
    std::shared_ptr<Timer> refreshTimer_;
};

} // namespace platform
