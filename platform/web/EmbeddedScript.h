#pragma once
// platform::EmbeddedScript — a JavaScript file of the source tree compiled
// into the program (tw_embed_scripts, cmake/EmbedScripts.cmake): its text and
// the source URL the engine reports its errors under, "internal:" and the
// file's path ("internal:platform/web/js/events.js"), so that a message names
// the file and a line of it. Constant data; any thread.

#include <string_view>

namespace platform {

struct EmbeddedScript {
    std::string_view sourceURL;
    std::string_view source;
};

} // namespace platform
