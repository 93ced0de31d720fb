#pragma once
// MedleyLandingBrowser — the in-app browser in which an adapter that draws
// its own ads (house ads, MdotM) opens a landing page of launch type 2. The
// browser is made on first use and kept, shown or not, until the browser
// says it has closed and the adapter lets it go.
//
// Main thread only. Held by value by its adapter; the adapter stays the
// browser's (weak) delegate and hears webBrowserClosed.

#include "medley/adapters/customview/MedleyWebBrowserController.h"

#include <memory>

class MedleyLandingBrowser {
public:
    // Makes the browser when there is none, makes delegate its delegate and
    // presents it from presenting with the transition; the browser when it is
    // shown, null when it is not: no presenting controller, or one already
    // showing something else (then no close would ever come to lower the
    // full-screen flag, so the caller must not raise it).
    std::shared_ptr<MedleyWebBrowserController> present(const std::shared_ptr<platform::ViewController>& presenting,
        std::weak_ptr<MedleyWebBrowserControllerDelegate> delegate, int transition);
    // Lets the browser go when controller is it; whether it was.
    bool releaseIfClosed(const MedleyWebBrowserController& controller);

    const std::shared_ptr<MedleyWebBrowserController>& controller() const { return controller_; }

private:
    std::shared_ptr<MedleyWebBrowserController> controller_;
};
