#pragma once
// GADLandingViewController — the full-screen landing screen of a tapped ad
// banner: a plain screen for the ad's landing address. Closing it (the person's
// Done: closeAsUser) dismisses it and tells the banner, which it keeps alive
// until then. Main thread only.

#include "platform/foundation/URL.h"
#include "platform/ui/ViewController.h"

#include <memory>

class GADBannerView;

class GADLandingViewController final : public platform::ViewController {
public:
    GADLandingViewController(std::shared_ptr<GADBannerView> banner, platform::URL landingURL);

    const platform::URL& landingURL() const { return landingURL_; }

    void loadView() override;
    void closeAsUser() override;

private:
    std::shared_ptr<GADBannerView> banner_;
    platform::URL landingURL_;
};
