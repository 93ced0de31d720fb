#include "platform/ui/ViewRenderer.h"

#include "platform/graphics/GraphicsContext.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ViewAnimation.h"
#include "platform/ui/Window.h"

namespace platform {

namespace {

void drawContent(View& view, const Rect& bounds, GraphicsContext& context) {
    if (view.backgroundColor().alpha > 0) {
        context.setFillColor(view.backgroundColor());
        context.fillRect(bounds);
    }
    context.saveGState();
    view.drawRect(context, bounds);
    context.restoreGState();
    if (view.clipsToBounds())
        context.clipToRect(bounds);
    auto subviews = view.subviews();
    for (auto& subview : subviews)
        ViewRenderer::drawView(*subview, context);
}

} // namespace

void ViewRenderer::drawView(View& view, GraphicsContext& context) {
    auto shown = ViewAnimation::presentationOf(view);
    if (view.isHidden() || shown.alpha <= 0)
        return;
    const Rect& bounds = shown.bounds;
    context.saveGState();
    context.translateCTM(shown.center.x, shown.center.y);
    context.concatCTM(shown.transform);
    context.translateCTM(-bounds.size.width / 2 - bounds.origin.x, -bounds.size.height / 2 - bounds.origin.y);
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

std::shared_ptr<Image> ViewRenderer::renderView(View& view, double scale) {
    view.layoutIfNeeded();
    auto context = GraphicsContext::createBitmap(view.bounds().size, scale);
    if (!context)
        return nullptr;
    auto shown = ViewAnimation::presentationOf(view);
    if (!view.isHidden() && shown.alpha > 0) {
        const Rect& bounds = view.bounds();
        context->translateCTM(-bounds.origin.x, -bounds.origin.y);
        context->setAlpha(shown.alpha);
        context->beginTransparencyLayer();
        drawContent(view, bounds, *context);
        context->endTransparencyLayer();
    }
    return context->makeImage();
}

std::shared_ptr<Image> ViewRenderer::renderScreen() {
    Screen& screen = Screen::mainScreen();
    auto context = GraphicsContext::createBitmap(screen.bounds().size, screen.scale());
    if (!context)
        return nullptr;
    context->setFillColor(Color::blackColor());
    context->fillRect(screen.bounds());
    Application& application = Application::sharedApplication();
    for (auto& window : application.windows()) {
        window->layoutIfNeeded();
        drawView(*window, *context);
    }
    if (!application.isStatusBarHidden()) {
        context->setFillColor({0.1, 0.1, 0.1, 1});
        context->fillRect(application.statusBarFrame());
    }
    return context->makeImage();
}

ErrorOr<void> ViewRenderer::writeScreenPNG(const std::string& path) {
    auto image = renderScreen();
    if (!image)
        return Error::withDescription(std::string(Image::ErrorDomain), Image::EncodingFailed, "the screen has no size");
    return image->writePNGToFile(path);
}

} // namespace platform
