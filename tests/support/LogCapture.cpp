/*
 * Installs a Sink as the shared system log's sink for the capture's lifetime and restores the
 * previous one after. The sink stores each written line under a mutex. lines, contains and clear
 * take the same mutex, and lines returns a copy.
 */
#include "tests/support/LogCapture.h"

#include <algorithm>
#include <mutex>

namespace tw::test {

class LogCapture::Sink final : public platform::LogSink {
public:
    void writeLine(std::string_view line) override {
        std::scoped_lock lock(mutex);
        lines.emplace_back(line);
    }

    mutable std::mutex mutex;
    std::vector<std::string> lines;
};

LogCapture::LogCapture() : sink_(std::make_shared<Sink>()) { previous_ = platform::SystemLog::shared().setSink(sink_); }

LogCapture::~LogCapture() { platform::SystemLog::shared().setSink(previous_); }

std::vector<std::string> LogCapture::lines() const {
    std::scoped_lock lock(sink_->mutex);
    return sink_->lines;
}

// Matches a whole line exactly, not a substring.
bool LogCapture::contains(std::string_view line) const {
    auto all = lines();
    return std::find(all.begin(), all.end(), line) != all.end();
}

void LogCapture::clear() {
    std::scoped_lock lock(sink_->mutex);
    sink_->lines.clear();
}

} // namespace tw::test
