#pragma once
// platform::ActivityIndicatorView — the spinning wheel that says "busy". Large
// white (37 points), white or gray (20 points). While stopped it is hidden
// when hidesWhenStopped (the default), so a new one starts hidden. Drawn as a
// ring of spokes in its colour. Main thread only.

#include "platform/ui/View.h"

namespace platform {

enum class ActivityIndicatorViewStyle : int { WhiteLarge = 0, White = 1, Gray = 2 };

class ActivityIndicatorView : public View {
public:
    explicit ActivityIndicatorView(ActivityIndicatorViewStyle style = ActivityIndicatorViewStyle::White);

    ActivityIndicatorViewStyle activityIndicatorViewStyle() const { return style_; }
    // Takes the style's size, keeping the centre.
    void setActivityIndicatorViewStyle(ActivityIndicatorViewStyle style);

    void startAnimating();
    void stopAnimating();
    bool isAnimating() const { return animating_; }
    bool hidesWhenStopped() const { return hidesWhenStopped_; }
    void setHidesWhenStopped(bool hides);

    void drawRect(GraphicsContext& context, const Rect& rect) override;

private:
    ActivityIndicatorViewStyle style_;
    bool animating_ = false;
    bool hidesWhenStopped_ = true;
};

} // namespace platform
