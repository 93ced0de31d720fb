#pragma once
// The system log: one line per message, written to one sink at a time.
// The executable prints it; tests capture it. Thread-safe: any thread may log,
// and each line reaches the sink whole.
//
// A message is always one line: line breaks inside it (which a page's
// console.log or debug console text may carry) are written visibly, a line
// feed as "\n" and a carriage return as "\r", so no message can pass for
// several records or forge another writer's line.

#include "platform/core/Format.h"

#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace platform {

class LogSink {
public:
    virtual ~LogSink() = default;
    virtual void writeLine(std::string_view line) = 0;
};

// text as one log line: each line feed written as the two characters "\n",
// each carriage return as "\r"; everything else as it is.
std::string oneLogLine(std::string_view text);

class SystemLog {
public:
    static SystemLog& shared();

    // Writes message as one line (see above).
    void write(std::string_view message);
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
