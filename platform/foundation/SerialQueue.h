#pragma once
// platform::SerialQueue — runs work items one after another, first in first
// out, on one thread of its own, so that jobs that must not overlap (copies of
// the same files) never do, whoever queues them.
//
// dispatch() never runs work synchronously. While work is queued or running
// the main run loop counts it as background work, so a virtual clock does not
// jump past a result the work is about to post. waitUntilIdle() blocks its
// caller until everything queued before it has run; work must therefore never
// wait for the thread that waits for it. The destructor runs what is queued,
// then joins the thread.
//
// dispatch() and waitUntilIdle() may be called from any thread but the queue's own.

#include "platform/foundation/RunLoop.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace platform {

class SerialQueue {
public:
    SerialQueue();
    ~SerialQueue();
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    void dispatch(std::function<void()> work);
    void waitUntilIdle();

private:
    struct Item {
        std::function<void()> work;
        RunLoop::BackgroundWork mark;
    };
    void run();

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Item> items_;
    bool busy_ = false;
    bool stopping_ = false;
    std::thread thread_;
};

} // namespace platform
