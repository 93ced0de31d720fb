#pragma once
// Ends the test program with a message when a test outlives its real-time
// budget, so that a loop that never returns fails the run instead of hanging it.

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace tw::test {

class Watchdog {
public:
    explicit Watchdog(std::chrono::milliseconds budget = std::chrono::seconds(20)) :
        thread_([this, budget] {
            std::unique_lock lock(mutex_);
            if (!disarmed_.wait_for(lock, budget, [this] { return done_; })) {
                std::fprintf(
                    stderr, "watchdog: test still running after %lld ms\n", static_cast<long long>(budget.count()));
                std::abort();
            }
        }) {}

    ~Watchdog() {
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        disarmed_.notify_one();
        thread_.join();
    }

    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

private:
    std::mutex mutex_;
    std::condition_variable disarmed_;
    bool done_ = false;
    std::thread thread_;
};

} // namespace tw::test
