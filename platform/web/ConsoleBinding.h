#pragma once
// The page's console: log, info, warn, error and debug write one line to the
// system log, "console.log: " followed by the arguments separated by spaces
// (texts as they are, objects as JSON where they can be).

namespace platform {

class WebPage;

struct ConsoleBinding {
    static void install(WebPage& page);
};

} // namespace platform
