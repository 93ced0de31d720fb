#include "platform/ui/ViewRenderer.h"

#include "platform/graphics/GraphicsContext.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"

namespace platform {

namespace {

void drawContent(View& view, GraphicsContext& context) {
    const Rect& bounds = view.bounds();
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
    if (view.isHidden() || view.alpha() <= 0)
        return;
    const Rect& bounds = view.bounds();
    context.saveGState();
    context.translateCTM(view.center().x, view.center().y);
    context.concatCTM(view.transform());
    context.translateCTM(-bounds.size.width / 2 - bounds.origin.x, -bounds.size.height / 2 - bounds.origin.y);
    if (view.alpha() < 1) {
        context.setAlpha(view.alpha());
        context.beginTransparencyLayer();
        drawContent(view, context);
        context.endTransparencyLayer();
    } else {
        drawContent(view, context);
    }
    context.restoreGState();
}

std::shared_ptr<Image> ViewRenderer::renderView(View& view, double scale) {
    view.layoutIfNeeded();
    auto context = GraphicsContext::createBitmap(view.bounds().size, scale);
    if (!context)
        return nullptr;
    if (!view.isHidden() && view.alpha() > 0) {
        const Rect& bounds = view.bounds();
        context->translateCTM(-bounds.origin.x, -bounds.origin.y);
        context->setAlpha(view.alpha());
        context->beginTransparencyLayer();
        drawContent(view, *context);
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
