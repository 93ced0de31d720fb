/*
 * Sizes, shows, hides and draws the busy wheel; the animating flag and hidesWhenStopped together
 * decide whether the view is hidden.
 */
#include "platform/ui/ActivityIndicatorView.h"

#include "platform/graphics/GraphicsContext.h"

#include <algorithm>
#include <numbers>

namespace platform {

namespace {

// Large white is 37 points square; White and Gray are both 20.
double sideFor(ActivityIndicatorViewStyle style) { return style == ActivityIndicatorViewStyle::WhiteLarge ? 37 : 20; }

} // namespace

ActivityIndicatorView::ActivityIndicatorView(ActivityIndicatorViewStyle style) :
    View(Rect(0, 0, sideFor(style), sideFor(style))), style_(style) {
    // A new indicator is not animating and hidesWhenStopped starts true, so it begins hidden.
    setHidden(true);
}

void ActivityIndicatorView::setActivityIndicatorViewStyle(ActivityIndicatorViewStyle style) {
    style_ = style;
    setBounds({0, 0, sideFor(style), sideFor(style)});
}

void ActivityIndicatorView::startAnimating() {
    animating_ = true;
    setHidden(false);
}

void ActivityIndicatorView::stopAnimating() {
    animating_ = false;
    if (hidesWhenStopped_)
        setHidden(true);
}

void ActivityIndicatorView::setHidesWhenStopped(bool hides) {
    hidesWhenStopped_ = hides;
    // While animating the view stays visible whatever the setting; the new setting shows or hides
    // it only when stopped.
    if (!animating_)
        setHidden(hides);
}

void ActivityIndicatorView::drawRect(GraphicsContext& context, const Rect& rect) {
    // Both White and WhiteLarge draw in white; only Gray uses mid grey.
    Color color = style_ == ActivityIndicatorViewStyle::Gray ? Color {0.5, 0.5, 0.5, 1} : Color::whiteColor();
    double radius = std::min(rect.width(), rect.height()) / 2;
    constexpr int spokes = 12;
    context.saveGState();
    context.translateCTM(rect.midX(), rect.midY());
    // For a 20-point view the radius is 10, so each spoke is 2 points wide and runs from 4.5 to 9
    // points from the centre.
    context.setLineWidth(radius / 5);
    for (int spoke = 0; spoke < spokes; ++spoke) {
        // Spoke 0 has alpha 0.25 and spoke 11 has alpha 1, rising evenly; each pass turns the
        // context by 30 degrees, and restoreGState undoes the turns.
        color.alpha = 0.25 + 0.75 * spoke / (spokes - 1);
        context.setStrokeColor(color);
        context.beginPath();
        context.moveToPoint({0, -radius * 0.45});
        context.addLineToPoint({0, -radius * 0.9});
        context.strokePath();
        context.rotateCTM(2 * std::numbers::pi / spokes);
    }
    context.restoreGState();
}

} // namespace platform
