#pragma once
// What the mediation layer's sources share for logging: the one leveled log
// (level 40, so debug lines are not written) and the bare file name that the
// "%s:%d" of the unrecognised-caller lines names.

#include "platform/core/LeveledLog.h"

#include <string_view>

namespace medley {

inline const platform::LeveledLog& mediationLog() { return platform::LeveledLog::mediation(); }

// The file name of a source path, e.g. sourceFileName(__FILE__).
constexpr const char* sourceFileName(std::string_view path) {
    auto slash = path.find_last_of('/');
    return path.data() + (slash == std::string_view::npos ? 0 : slash + 1);
}

} // namespace medley
