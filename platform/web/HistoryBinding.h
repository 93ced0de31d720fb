#pragma once
// The page's history: back(), forward(), go(delta) (go(0) reloads) and
// length. Like every navigation of the page, a step is put to the view's
// delegate once the running script has returned.

#include <JavaScriptCore/JavaScript.h>

namespace platform {

class WebPage;

struct HistoryBinding {
    static void install(WebPage& page);
};

} // namespace platform
