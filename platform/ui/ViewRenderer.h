#pragma once
// platform::ViewRenderer — draws view trees into bitmaps: the whole screen as
// the user sees it (for screenshots), or one view on its own. A view is drawn
// where the screen shows it (mid-animation: part way, ViewAnimation's
// presentation), with its transform and alpha, its background colour, then its own content
// (drawRect), then its subviews back to front; hidden views and views with
// alpha 0 are skipped with their subviews; clipsToBounds clips the subviews.
// Layout that is pending runs first. Main thread.

#include "platform/core/ErrorOr.h"
#include "platform/graphics/Image.h"

#include <functional>
#include <memory>
#include <string>

namespace platform {

class GraphicsContext;
class View;

class ViewRenderer {
public:
    // Draws view and its subviews into context, whose coordinates are those of view's superview.
    static void drawView(View& view, GraphicsContext& context);
    // view in its own bounds at scale; none for an empty view.
    static std::shared_ptr<Image> renderView(View& view, double scale);
    // The main screen at its scale: black, each window the application has
    // shown (back to front), the status bar unless it is hidden, then each
    // alert on screen (oldest first) over a dimmed screen.
    static std::shared_ptr<Image> renderScreen();
    // The same, with every view for which leaveClear answers true left clear
    // (transparent down to the screen, its subviews drawn): the native views
    // to put over content shown by other means, such as a browser engine's
    // widget in a desktop window.
    static std::shared_ptr<Image> renderScreen(const std::function<bool(const View&)>& leaveClear);
    // renderScreen() as a PNG file, written atomically.
    static ErrorOr<void> writeScreenPNG(const std::string& path);
};

} // namespace platform
