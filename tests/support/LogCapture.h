#pragma once
// Captures the system log while alive and puts the previous sink back after.

#include "platform/core/Log.h"

#include <memory>
#include <string>
#include <vector>

namespace tw::test {

class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<std::string> lines() const;
    bool contains(std::string_view line) const;
    void clear();

private:
    class Sink;
    std::shared_ptr<Sink> sink_;
    std::shared_ptr<platform::LogSink> previous_;
};

} // namespace tw::test
