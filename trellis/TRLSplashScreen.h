#pragma once
// TRLSplashScreen — the launch image (tag 1) and spinner (tag 2) that the web
// host puts over its view until the first page has loaded. layoutFor() says
// which image goes where for the device: a phone always shows "Default",
// upright at the screen's centre; a tablet shows "<base>-Portrait" or
// "<base>-Landscape" turned and shifted by half the status bar for its
// orientation. show() builds both views on the host's parent view (the image
// view even without an image, after a warning line), hide() hides them and
// stops the spinner. Owned by the host; main thread only.

#include "platform/graphics/Geometry.h"
#include "platform/ui/ActivityIndicatorView.h"

#include <memory>
#include <string>
#include <string_view>

namespace platform {
class ImageView;
class View;
} // namespace platform

class TRLSplashScreen {
public:
    static constexpr int ImageTag = 1;
    static constexpr int SpinnerTag = 2;

    // What the layout depends on. Orientations are the platform's values.
    struct Device {
        bool tablet = false;
        int deviceOrientation = 0;
        int statusBarOrientation = 1;
        platform::Rect screen;
        platform::Rect statusBar;
    };
    struct Layout {
        std::string imageName;
        // The orientation the image is laid out for (a tablet whose device
        // orientation is not 1-4 takes the status bar's).
        int orientation = 0;
        bool tablet = false;
        platform::AffineTransform transform;
        platform::Point center;
    };
    static Layout layoutFor(std::string_view launchImageBaseName, const Device& device);
    // "whiteLarge", "white"; anything else is gray.
    static platform::ActivityIndicatorViewStyle spinnerStyleFor(std::string_view name);

    // Builds the image view from the image named imageResource (the layout's
    // name as the system resolves it) and the spinner, started and centred on
    // spinnerCenter; both go on parent (the spinner only when showsSpinner),
    // which is then laid out. Replaces what an earlier show() built.
    void show(const std::shared_ptr<platform::View>& parent, const Layout& layout, std::string_view imageResource,
        platform::Point spinnerCenter, platform::ActivityIndicatorViewStyle spinnerStyle, bool showsSpinner);
    void hide();

    const std::shared_ptr<platform::ImageView>& imageView() const { return imageView_; }
    const std::shared_ptr<platform::ActivityIndicatorView>& activityView() const { return activityView_; }

private:
    std::shared_ptr<platform::ImageView> imageView_;
    std::shared_ptr<platform::ActivityIndicatorView> activityView_;
};
