#pragma once
// TRLMotion — a plugin with no actions and no effect. Its two flags, device
// motion and device orientation available, are never set, so the event
// start-ups it would run at creation never run (and are empty anyway).
// deviceMotionAvailable() and deviceOrientationAvailable() ask the page
// whether it has DeviceMotionEvent / DeviceOrientationEvent; nothing calls
// them. Main thread only.

#include "platform/core/ClassRegistry.h"
#include "trellis/TRLPlugin.h"

class TRLMotion final : public TRLPlugin {
public:
    // Name "TRLMotion".
    static void registerClass(platform::ClassRegistry& registry);

    void initWithWebView(std::shared_ptr<platform::WebView> webView) override;

    bool isDeviceMotionAvailable() const { return deviceMotionAvailable_; }
    bool isDeviceOrientationAvailable() const { return deviceOrientationAvailable_; }
    // True when the page answers "true" to "window.DeviceMotionEvent != undefined".
    bool deviceMotionAvailable();
    // True when the page answers "true" to "window.DeviceOrientationEvent != undefined".
    bool deviceOrientationAvailable();
    void startDeviceMotionEvents() {}
    void startDeviceOrientationEvents() {}

private:
    bool deviceMotionAvailable_ = false;
    bool deviceOrientationAvailable_ = false;
};
