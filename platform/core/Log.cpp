/*
 * Implements the system log: each message is escaped into one line, then handed, under a mutex, to
 * whichever sink is current. By default that sink writes to standard error. setSink swaps the sink
 * under the same mutex.
 */
#include "platform/core/Log.h"

#include <cstdio>

namespace platform {

namespace {

class StandardErrorSink final : public LogSink {
public:
    // The newline is added here; after escaping, the line itself never holds one.
    void writeLine(std::string_view line) override {
        std::fwrite(line.data(), 1, line.size(), stderr);
        std::fputc('\n', stderr);
    }
};

} // namespace

std::string oneLogLine(std::string_view text) {
    std::string line;
    line.reserve(text.size());
    for (char c : text) {
        if (c == '\n')
            line += "\\n";
        else if (c == '\r')
            line += "\\r";
        else
            line += c;
    }
    return line;
}

SystemLog::SystemLog() : sink_(std::make_shared<StandardErrorSink>()) {}

// A function-local static, so the first call builds it once even when several threads call at the
// same time.
SystemLog& SystemLog::shared() {
    static SystemLog log;
    return log;
}

void SystemLog::write(std::string_view message) {
    std::string escaped;
    std::string_view line = message;
    // Escapes only when a line break is present, so most messages are passed on without a copy.
    // The escaping is done before the lock is taken.
    if (message.find_first_of("\r\n") != std::string_view::npos) {
        escaped = oneLogLine(message);
        line = escaped;
    }
    std::scoped_lock lock(mutex_);
    if (sink_)
        sink_->writeLine(line);
}

std::shared_ptr<LogSink> SystemLog::setSink(std::shared_ptr<LogSink> sink) {
    std::scoped_lock lock(mutex_);
    // Because the swap happens under the lock, a concurrent write sees either the old sink or the
    // new one.
    std::swap(sink_, sink);
    return sink;
}

} // namespace platform
