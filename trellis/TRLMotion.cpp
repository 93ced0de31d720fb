/*
 * Starts device motion and orientation events at attachment only where the matching availability
 * flag is set, and asks the page about event support by evaluating a script whose text result must
 * equal "true".
 */
#include "trellis/TRLMotion.h"

#include "platform/web/WebView.h"

void TRLMotion::registerClass(platform::ClassRegistry& registry) { registry.registerClass<TRLMotion>("TRLMotion"); }

void TRLMotion::initWithWebView(std::shared_ptr<platform::WebView> webView) {
    TRLPlugin::initWithWebView(std::move(webView));
    if (isDeviceMotionAvailable())
        startDeviceMotionEvents();
    if (isDeviceOrientationAvailable())
        startDeviceOrientationEvents();
}

bool TRLMotion::deviceMotionAvailable() { return writeJavascript("window.DeviceMotionEvent != undefined") == "true"; }

bool TRLMotion::deviceOrientationAvailable() {
    return writeJavascript("window.DeviceOrientationEvent != undefined") == "true";
}
