/*
 * Builds the mediation layer's level-40 log once, as a process-wide constant.
 */
#include "platform/core/LeveledLog.h"

namespace platform {

const LeveledLog& LeveledLog::mediation() {
    static constexpr LeveledLog log(40);
    return log;
}

} // namespace platform
