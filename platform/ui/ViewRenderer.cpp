/*
 * Draws view trees into bitmap graphics contexts. drawView positions each view by its animated
 * presentation and recurses through drawContent into its subviews. renderView and renderScreen
 * each create a fresh bitmap: renderView draws one view, while renderScreen draws every window,
 * then the status bar, then any alerts. The file-level leftClear pointer is set only while the
 * predicate overload of renderScreen runs; during that time drawContent clears the views it picks
 * instead of painting them.
 */
#include "platform/ui/ViewRenderer.h"

#include "platform/graphics/GraphicsContext.h"
#include "platform/ui/AlertLayout.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ViewAnimation.h"
#include "platform/ui/Window.h"

namespace platform {

namespace {

// Declared ahead because drawContent, defined first, calls it.
void drawOwnContent(View& view, const Rect& bounds, GraphicsContext& context);

// The views renderScreen leaves clear, while it draws.
const std::function<bool(const View&)>* leftClear = nullptr;

// Paints or clears the view's own layer, applies the clip, then draws the subviews in list order
// so later ones land on top. Because the clip comes after the view's own content, it limits only
// the subviews; the caller's restoreGState undoes it.
void drawContent(View& view, const Rect& bounds, GraphicsContext& context) {
    if (leftClear && (*leftClear)(view)) {
        context.clearRect(bounds);
    } else {
        drawOwnContent(view, bounds, context);
    }
    if (view.clipsToBounds())
        context.clipToRect(bounds);
    // auto copies the list, so the loop walks a snapshot even if drawing changes the subviews.
    auto subviews = view.subviews();
    for (auto& subview : subviews)
        ViewRenderer::drawView(*subview, context);
}

// A fully transparent background skips the fill. drawRect runs between save and restore, so any
// colour, clip or transform it sets stays out of the subviews and siblings.
void drawOwnContent(View& view, const Rect& bounds, GraphicsContext& context) {
    if (view.backgroundColor().alpha > 0) {
        context.setFillColor(view.backgroundColor());
        context.fillRect(bounds);
    }
    context.saveGState();
    view.drawRect(context, bounds);
    context.restoreGState();
}

// An alert over a dimmed screen: a panel in the middle with its title
// and message, and one bar per button with its title (AlertLayout).
void drawAlert(const AlertView& alert, const Rect& screen, GraphicsContext& context) {
    AlertLayout layout(alert, screen);
    // The whole screen is dimmed with black at 40% before the panel goes on top.
    context.setFillColor({0, 0, 0, 0.4});
    context.fillRect(screen);
    context.setFillColor({0.09, 0.17, 0.35, 0.95});
    context.fillRect(layout.panel());
    context.setStrokeColor({1, 1, 1, 0.9});
    context.setLineWidth(2);
    context.strokeRect(layout.panel());
    context.setFillColor({1, 1, 1, 0.25});
    for (const auto& button : layout.buttonFrames())
        context.fillRect(button);
    context.setFillColor(Color::whiteColor());
    context.drawTextInRect(alert.title(), layout.titleFrame(), {.size = 17, .bold = true}, 1);
    context.drawTextInRect(alert.message(), layout.messageFrame(), {.size = 14}, 2);
    for (int index = 0; index < alert.numberOfButtons(); ++index) {
        // Each title sits in its button's frame, inset 8 on each side: a bar at x=20 that is 200
        // wide gives text at x=28, 184 wide.
        Rect frame = layout.buttonFrames()[static_cast<std::size_t>(index)];
        frame.origin.x += 8;
        frame.size.width -= 16;
        context.drawTextInRect(alert.buttonTitleAtIndex(index), frame, {.size = 16, .bold = true}, 1);
    }
}

} // namespace

// Maps the context from the superview's coordinates to the view's bounds: translate to the shown
// centre, apply the transform about that centre, then shift back by half the size plus the bounds
// origin. Example: centre (100,50), bounds (0,0,80,40) and the identity transform give a net shift
// of (60,30), the frame's top-left corner.
void ViewRenderer::drawView(View& view, GraphicsContext& context) {
    auto shown = ViewAnimation::presentationOf(view);
    // Returning here also skips the subviews, since they are drawn from inside drawContent.
    if (view.isHidden() || shown.alpha <= 0)
        return;
    const Rect& bounds = shown.bounds;
    context.saveGState();
    context.translateCTM(shown.center.x, shown.center.y);
    context.concatCTM(shown.transform);
    context.translateCTM(-bounds.size.width / 2 - bounds.origin.x, -bounds.size.height / 2 - bounds.origin.y);
    // Partial alpha composites the whole subtree once at that alpha, so overlapping subviews do
    // not show through each other.
    if (shown.alpha < 1) {
        context.setAlpha(shown.alpha);
        context.beginTransparencyLayer();
        drawContent(view, bounds, context);
        context.endTransparencyLayer();
    } else {
        drawContent(view, bounds, context);
    }
    context.restoreGState();
}

// Uses the view's actual bounds at the bitmap origin. Only alpha comes from the presentation; the
// animated centre and transform are ignored.
std::shared_ptr<Image> ViewRenderer::renderView(View& view, double scale) {
    view.layoutIfNeeded();
    auto context = GraphicsContext::createBitmap(view.bounds().size, scale);
    if (!context)
        return nullptr;
    auto shown = ViewAnimation::presentationOf(view);
    if (!view.isHidden() && shown.alpha > 0) {
        const Rect& bounds = view.bounds();
        // Puts the bounds' top-left corner at the bitmap's (0,0).
        context->translateCTM(-bounds.origin.x, -bounds.origin.y);
        context->setAlpha(shown.alpha);
        context->beginTransparencyLayer();
        drawContent(view, bounds, *context);
        context->endTransparencyLayer();
    }
    return context->makeImage();
}

std::shared_ptr<Image> ViewRenderer::renderScreen(const std::function<bool(const View&)>& leaveClear) {
    // Scope points leftClear at the caller's predicate and resets it to null on every exit,
    // including during unwinding from an exception.
    struct Scope {
        explicit Scope(const std::function<bool(const View&)>* views) { leftClear = views; }
        ~Scope() { leftClear = nullptr; }
    } scope(&leaveClear);
    return renderScreen();
}

// Painting order decides what covers what: black backdrop, windows in the application's order, the
// status bar, then alerts, so alerts cover the status bar too.
std::shared_ptr<Image> ViewRenderer::renderScreen() {
    Screen& screen = Screen::mainScreen();
    auto context = GraphicsContext::createBitmap(screen.bounds().size, screen.scale());
    if (!context)
        return nullptr;
    context->setFillColor(Color::blackColor());
    context->fillRect(screen.bounds());
    Application& application = Application::sharedApplication();
    for (auto& window : application.windows()) {
        // Pending layout runs first so that frames are current when drawn.
        window->layoutIfNeeded();
        drawView(*window, *context);
    }
    if (!application.isStatusBarHidden()) {
        context->setFillColor({0.1, 0.1, 0.1, 1});
        context->fillRect(application.statusBarFrame());
    }
    for (auto& alert : application.visibleAlertViews())
        drawAlert(*alert, screen.bounds(), *context);
    return context->makeImage();
}

ErrorOr<void> ViewRenderer::writeScreenPNG(const std::string& path) {
    auto image = renderScreen();
    // A missing image becomes an error in Image's domain. Otherwise the PNG write's own result is
    // returned.
    if (!image)
        return Error::withDescription(std::string(Image::ErrorDomain), Image::EncodingFailed, "the screen has no size");
    return image->writePNGToFile(path);
}

} // namespace platform
