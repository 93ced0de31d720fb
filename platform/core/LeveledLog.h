#pragma once
// A log with a level filter, writing into the system log. A message has a
// level (critical 10, error 20, warning 30, debug 50) and is written when the
// log's current level is at least its own. The mediation layer has one,
// process-wide, at level 40: its debug lines are not written.

#include "platform/core/Log.h"

namespace platform {

enum class LogLevel : int {
    Critical = 10,
    Error = 20,
    Warning = 30,
    Debug = 50,
};

class LeveledLog {
public:
    explicit constexpr LeveledLog(int currentLevel) : currentLevel_(currentLevel) {}

    // The mediation layer's log; its level is 40 and nothing changes it.
    static const LeveledLog& mediation();

    int currentLevel() const { return currentLevel_; }
    bool isEnabled(LogLevel level) const { return currentLevel_ >= static_cast<int>(level); }

    void write(LogLevel level, std::string_view line) const {
        if (isEnabled(level))
            log(line);
    }

    // Formats only when the line will be written.
    template <typename... Arguments>
        requires(sizeof...(Arguments) > 0)
    void write(LogLevel level, std::string_view formatText, const Arguments&... arguments) const {
        if (isEnabled(level))
            log(format(formatText, arguments...));
    }

private:
    int currentLevel_;
};

} // namespace platform
