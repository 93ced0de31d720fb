#pragma once
// MedleyCustomAdView — the 320 by 50 point tappable banner that adapters
// which draw their own ads hand to the rotation view: an image banner (ad
// type 1: the image at its natural size, centred) or a text ad (ad type 2: a
// rounded, bevelled icon over a gradient band, the text to its right). Other
// ad types are a transparent tappable area. A tap anywhere on it reaches the
// delegate's adTapped. The view also carries what the adapter needs when it
// is tapped: the landing and click-metrics addresses and the launch and
// browser animation types.
//
// Main thread only. Made with std::make_shared, then initWithDelegate_...
// The delegate is held weakly; the image is set after the view is built
// (when it has arrived) and shared.

#include "platform/foundation/URL.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Control.h"
#include "platform/ui/Label.h"

#include <memory>
#include <optional>
#include <string>

class MedleyCustomAdView;

class MedleyCustomAdViewDelegate {
public:
    virtual ~MedleyCustomAdViewDelegate() = default;
    virtual void adTapped(MedleyCustomAdView& view) = 0;
};

class MedleyCustomAdView : public platform::Button {
public:
    static constexpr double Width = 320;
    static constexpr double Height = 50;
    enum AdType : int { ImageBanner = 1, TextAd = 2 };
    // The text ad's icon: a rounded square of IconSide points with corner
    // radius IconCornerRadius, IconLeft points from the left edge, centred vertically.
    static constexpr double IconSide = 39;
    static constexpr double IconCornerRadius = 7;
    static constexpr double IconLeft = 4;
    static constexpr double TextLeft = 50;

    MedleyCustomAdView();

    // Builds the view: frame (0, 0, 320, 50), for a text ad the label with
    // text, and the inner button over the whole view that reports taps.
    void initWithDelegate_text_redirectURL_clickMetricsURL_adType_launchType_animType_backgroundColor_textColor(
        std::weak_ptr<MedleyCustomAdViewDelegate> delegate, const std::string& text,
        std::optional<platform::URL> redirectURL, std::optional<platform::URL> clickMetricsURL, int adType,
        int launchType, int animType, platform::Color backgroundColor, platform::Color textColor);

    std::shared_ptr<MedleyCustomAdViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<MedleyCustomAdViewDelegate> delegate) { delegate_ = std::move(delegate); }
    const std::shared_ptr<platform::Image>& image() const { return image_; }
    void setImage(std::shared_ptr<platform::Image> image) { image_ = std::move(image); }
    // The text ad's label; none for other types.
    const std::shared_ptr<platform::Label>& textLabel() const { return textLabel_; }
    const std::shared_ptr<platform::Button>& innerButton() const { return innerButton_; }
    const std::optional<platform::URL>& redirectURL() const { return redirectURL_; }
    const std::optional<platform::URL>& clickMetricsURL() const { return clickMetricsURL_; }
    int adType() const { return adType_; }
    int launchType() const { return launchType_; }
    int animType() const { return animType_; }
    const platform::Color& adBackgroundColor() const { return adBackgroundColor_; }
    const platform::Color& textColor() const { return textColor_; }

    // Drawing is not cached, so there is nothing to invalidate; kept for the adapters' calls.
    void setNeedsDisplay() {}
    void drawRect(platform::GraphicsContext& context, const platform::Rect& rect) override;

    // The inner button's touch-up-inside: tells the delegate, when there is one.
    void buttonTapUp();

private:
    void drawTextAd(platform::GraphicsContext& context, const platform::Rect& rect);

    std::weak_ptr<MedleyCustomAdViewDelegate> delegate_;
    std::shared_ptr<platform::Image> image_;
    std::shared_ptr<platform::Label> textLabel_;
    std::shared_ptr<platform::Button> innerButton_;
    std::optional<platform::URL> redirectURL_;
    std::optional<platform::URL> clickMetricsURL_;
    int adType_ = 0;
    int launchType_ = 0;
    int animType_ = 0;
    platform::Color adBackgroundColor_;
    platform::Color textColor_;
};
