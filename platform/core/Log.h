#pragma once
// The system log: one line per message, written to one sink at a time.
// The executable prints it; tests capture it. Thread-safe: any thread may log,
// and each line reaches the sink whole.

#include "platform/core/Format.h"

#include <memory>
#include <mutex>
#include <string_view>

namespace platform {

class LogSink {
public:
    virtual ~LogSink() = default;
    virtual void writeLine(std::string_view line) = 0;
};

class SystemLog {
public:
    static SystemLog& shared();

    void write(std::string_view line);
    // Makes sink the destination of every later line; returns the previous
    // sink so that a caller can put it back. A null sink drops lines.
    std::shared_ptr<LogSink> setSink(std::shared_ptr<LogSink> sink);

private:
    SystemLog();

    std::mutex mutex_;
    std::shared_ptr<LogSink> sink_;
};

// Writes one line to the system log.
inline void log(std::string_view line) { SystemLog::shared().write(line); }

// Formats with platform::format, then writes the line.
template <typename... Arguments>
    requires(sizeof...(Arguments) > 0)
void log(std::string_view formatText, const Arguments&... arguments) {
    SystemLog::shared().write(format(formatText, arguments...));
}

} // namespace platform
