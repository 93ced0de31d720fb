/*
 * Draws a house ad as a fixed-size button. An image banner draws its image centred. A text ad
 * draws a gradient background, a rounded and bevelled icon holding the image, and a label of up to
 * three lines beside it. The init method stores the ad's fields, adds the label for text ads and
 * adds a full-size inner button. A tap on that button reaches buttonTapUp, which passes the view
 * to the delegate's adTapped. The image is set later by the adapter, and drawRect is what puts it
 * on screen.
 */
#include "medley/adapters/customview/MedleyCustomAdView.h"

#include "platform/graphics/GraphicsContext.h"

#include <numbers>

namespace {

constexpr double pi = std::numbers::pi;

} // namespace

// The frame is Width by Height from the start.
MedleyCustomAdView::MedleyCustomAdView() : Button(platform::Rect(0, 0, Width, Height)) {}

void MedleyCustomAdView::
    initWithDelegate_text_redirectURL_clickMetricsURL_adType_launchType_animType_backgroundColor_textColor(
        std::weak_ptr<MedleyCustomAdViewDelegate> delegate, const std::string& text,
        std::optional<platform::URL> redirectURL, std::optional<platform::URL> clickMetricsURL, int adType,
        int launchType, int animType, platform::Color backgroundColor, platform::Color textColor) {
    // Resets the frame, so bounds() below gives the inner button the full ad size.
    setFrame({0, 0, Width, Height});
    delegate_ = std::move(delegate);
    redirectURL_ = std::move(redirectURL);
    clickMetricsURL_ = std::move(clickMetricsURL);
    adType_ = adType;
    launchType_ = launchType;
    animType_ = animType;
    adBackgroundColor_ = backgroundColor;
    textColor_ = textColor;

    if (adType_ == TextAd) {
        // The label starts at TextLeft, to the right of the icon, and spans the rest of the width
        // and the full height.
        textLabel_ = std::make_shared<platform::Label>(platform::Rect(TextLeft, 0, Width - TextLeft, Height));
        textLabel_->setText(text);
        textLabel_->setTextColor(textColor_);
        textLabel_->setNumberOfLines(3);
        textLabel_->setBackgroundColor(platform::Color::clearColor());
        textLabel_->setFont({"Trebuchet MS", 13, true});
        addSubview(textLabel_);
    }

    // Added last, so it lies above the label and receives every tap on the ad.
    innerButton_ = std::make_shared<platform::Button>(bounds());
    innerButton_->addAction(
        [weak = std::weak_ptr(std::static_pointer_cast<MedleyCustomAdView>(shared_from_this()))](platform::Control&) {
            if (auto view = weak.lock())
                view->buttonTapUp();
        });
    addSubview(innerButton_);
}

void MedleyCustomAdView::buttonTapUp() {
    if (auto target = delegate())
        target->adTapped(*this);
}

void MedleyCustomAdView::drawRect(platform::GraphicsContext& context, const platform::Rect& rect) {
    // Ad types other than image banner and text draw nothing.
    if (adType_ == ImageBanner) {
        if (!image_)
            return;
        platform::Size size = image_->size();
        // Centred in the rect: a 300x50 image in a 320x50 rect is drawn at x 10, y 0.
        context.drawImage(*image_,
            {(rect.size.width - size.width) / 2, (rect.size.height - size.height) / 2, size.width, size.height});
    } else if (adType_ == TextAd) {
        drawTextAd(context, rect);
    }
}

void MedleyCustomAdView::drawTextAd(platform::GraphicsContext& context, const platform::Rect& rect) {
    using platform::Color;
    using platform::Point;
    const Color& base = adBackgroundColor_;
    // The colour is at 60% of its alpha at 0.0 and at full colour from 0.7 onwards.
    std::vector<std::pair<double, Color>> stops {
        {0.0, {base.red, base.green, base.blue, base.alpha * 0.6}},
        {0.7, base},
        {1.0, base},
    };
    double h = rect.size.height;
    // White is filled first, so the translucent edge colour blends over white.
    context.setFillColor(Color::whiteColor());
    context.fillRect(rect);
    // Light at the top and bottom edges, full colour towards the middle.
    context.drawLinearGradient(stops, {0, 0}, {0, h / 2}, 0);
    context.drawLinearGradient(stops, {0, h}, {0, h / 2}, 0);

    // The icon is vertically centred, IconLeft from the left edge.
    double top = (h - IconSide) / 2;
    double left = IconLeft;
    double right = IconLeft + IconSide;
    double bottom = top + IconSide;
    double r = IconCornerRadius;
    Point topLeft {left + r, top + r};
    Point topRight {right - r, top + r};
    Point bottomRight {right - r, bottom - r};
    Point bottomLeft {left + r, bottom - r};

    // Saved so the clip set below is undone by restoreGState.
    context.saveGState();
    context.beginPath();
    // Four quarter arcs, centred r inside each corner and joined by straight sides, trace a
    // rounded square of side IconSide.
    context.moveToPoint({left, top + r});
    context.addArc(topLeft, r, pi, 1.5 * pi, false);
    context.addLineToPoint({right - r, top});
    context.addArc(topRight, r, 1.5 * pi, 2 * pi, false);
    context.addLineToPoint({right, bottom - r});
    context.addArc(bottomRight, r, 0, 0.5 * pi, false);
    context.addLineToPoint({left + r, bottom});
    context.addArc(bottomLeft, r, 0.5 * pi, pi, false);
    context.closePath();
    // The image and the bevel strokes are confined to the rounded square.
    context.clip();
    if (image_) {
        platform::Size size = image_->size();
        // Drawn at the icon's top-left at its own size, not scaled; anything beyond the square is
        // clipped.
        context.drawImage(*image_, {left, top, size.width, size.height});
    }

    // The bevel: dark on the lower left, light on the upper right, so the icon looks raised.
    context.setLineWidth(0.5);
    Color dark = Color::colorWithWhite_alpha(0.4, 1);
    Color light = Color::colorWithWhite_alpha(0.9, 1);
    // The outline is stroked in three pieces, split at the middles of the top-left and
    // bottom-right corners (1.25π and 0.25π), so the shading changes halfway round those corners.
    context.setStrokeColor(dark);
    context.beginPath();
    context.moveToPoint({left, bottom - r});
    context.addLineToPoint({left, top + r});
    context.addArc(topLeft, r, pi, 1.25 * pi, false);
    context.strokePath();

    context.setStrokeColor(light);
    context.beginPath();
    context.addArc(topLeft, r, 1.25 * pi, 1.5 * pi, false);
    context.addLineToPoint({right - r, top});
    context.addArc(topRight, r, 1.5 * pi, 2 * pi, false);
    context.addLineToPoint({right, bottom - r});
    context.addArc(bottomRight, r, 0, 0.25 * pi, false);
    context.strokePath();

    context.setStrokeColor(dark);
    context.beginPath();
    context.addArc(bottomRight, r, 0.25 * pi, 0.5 * pi, false);
    context.addLineToPoint({left + r, bottom});
    context.addArc(bottomLeft, r, 0.5 * pi, pi, false);
    context.strokePath();
    // Removes the icon clip, so nothing drawn later is confined to it.
    context.restoreGState();
}
