#pragma once
// The page's global object, window: its class (which carries the page for
// every native function), window / self / top / parent / frames, location as
// an accessor (assigning it navigates), innerWidth and innerHeight from the
// view, alert(), and Date reading the platform clock, so that a page on the
// virtual clock sees the same time as its timers.

#include <JavaScriptCore/JavaScript.h>

namespace platform {

class WebPage;

struct WindowBinding {
    // The class of every page's global object.
    static JSClassRef globalClass();
    static void install(WebPage& page, JSObjectRef native);
    // Milliseconds since 1970 on the main run loop's clock.
    static double now();
};

} // namespace platform
