/*
 * Works out where the launch image goes and which spinner style to use, then builds, places and
 * hides those two views. layoutFor() only computes: a phone keeps "Default", unrotated, at the
 * screen centre, while a tablet gets a portrait or landscape name, a rotation and a
 * half-status-bar shift. show() takes that layout and the resolved image name and puts both views
 * on the parent. hide() only hides and stops them; a later show() removes and replaces them.
 */
#include "trellis/TRLSplashScreen.h"

#include "platform/core/Log.h"
#include "platform/ui/ImageNamed.h"
#include "platform/ui/ImageView.h"

#include <algorithm>
#include <numbers>

TRLSplashScreen::Layout TRLSplashScreen::layoutFor(std::string_view launchImageBaseName, const Device& device) {
    Layout layout;
    layout.imageName = "Default";
    layout.orientation = device.deviceOrientation;
    layout.tablet = device.tablet;
    layout.center = {device.screen.size.width / 2, device.screen.size.height / 2};
    if (!device.tablet)
        return layout;

    // Half the status bar's thinner side, whichever way its rect lies: a 1024x20 bar gives 10.
    const double halfThickness = std::min(device.statusBar.size.width, device.statusBar.size.height) / 2;
    const std::string baseName(launchImageBaseName);
    // A device orientation outside 1-4 (such as 0) falls back to the status bar's.
    if (layout.orientation < 1 || layout.orientation > 4)
        layout.orientation = device.statusBarOrientation;
    switch (layout.orientation) {
    case 2:
        layout.imageName = baseName + "-Portrait";
        layout.transform = platform::AffineTransform::makeRotation(std::numbers::pi);
        // Rotated by pi and moved up: a centre y of 512 with a 20-high bar becomes 502.
        layout.center.y -= halfThickness;
        break;
    case 4:
        layout.imageName = baseName + "-Landscape";
        layout.transform = platform::AffineTransform::makeRotation(-std::numbers::pi / 2);
        layout.center.x += halfThickness;
        break;
    case 3:
        layout.imageName = baseName + "-Landscape";
        layout.transform = platform::AffineTransform::makeRotation(std::numbers::pi / 2);
        layout.center.x -= halfThickness;
        break;
    // Covers 1 and any status-bar value outside 2-4: portrait, unrotated, moved down.
    default:
        layout.imageName = baseName + "-Portrait";
        layout.center.y += halfThickness;
        break;
    }
    return layout;
}

platform::ActivityIndicatorViewStyle TRLSplashScreen::spinnerStyleFor(std::string_view name) {
    if (name == "whiteLarge")
        return platform::ActivityIndicatorViewStyle::WhiteLarge;
    if (name == "white")
        return platform::ActivityIndicatorViewStyle::White;
    return platform::ActivityIndicatorViewStyle::Gray;
}

void TRLSplashScreen::show(const std::shared_ptr<platform::View>& parent, const Layout& layout,
    std::string_view imageResource, platform::Point spinnerCenter, platform::ActivityIndicatorViewStyle spinnerStyle,
    bool showsSpinner) {
    // Removes views from an earlier show() so a repeated call does not stack them.
    if (imageView_)
        imageView_->removeFromSuperview();
    if (activityView_)
        activityView_->removeFromSuperview();
    auto image = platform::imageNamed(imageResource);
    if (!image)
        platform::log("WARNING: Splash-screen image '%@' was not found. Orientation: %d, iPad: %d", layout.imageName,
            layout.orientation, layout.tablet ? 1 : 0);
    // Without an image the view is still made, so imageView() and hide() always have one.
    imageView_ = image ? std::make_shared<platform::ImageView>(image) : std::make_shared<platform::ImageView>();
    imageView_->setTag(ImageTag);
    imageView_->setCenter(layout.center);
    imageView_->setAutoresizingMask(platform::View::AutoresizingNone);
    imageView_->setTransform(layout.transform);
    if (parent)
        parent->addSubview(imageView_);

    // The spinner is made and animated even when not shown, so hide() always has one to stop.
    activityView_ = std::make_shared<platform::ActivityIndicatorView>(spinnerStyle);
    activityView_->setTag(SpinnerTag);
    if (parent && showsSpinner)
        parent->addSubview(activityView_);
    activityView_->setCenter(spinnerCenter);
    activityView_->startAnimating();
    if (parent) {
        parent->setNeedsLayout();
        parent->layoutIfNeeded();
    }
}

void TRLSplashScreen::hide() {
    if (imageView_)
        imageView_->setHidden(true);
    if (activityView_) {
        activityView_->stopAnimating();
        activityView_->setHidden(true);
    }
}
