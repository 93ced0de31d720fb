/*
 * A deque under one mutex feeds a single worker thread: dispatch() appends and notifies, run()
 * executes each item unlocked, and waitUntilIdle() waits on the same condition variable for an
 * empty queue with busy_ false.
 */
#include "platform/foundation/SerialQueue.h"

namespace platform {

// thread_ is declared last, so the thread starts only after the mutex, condition variable and
// queue exist.
SerialQueue::SerialQueue() : thread_([this] { run(); }) {}

SerialQueue::~SerialQueue() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void SerialQueue::dispatch(std::function<void()> work) {
    Item item {std::move(work), RunLoop::main()->beginBackgroundWork()};
    {
        std::lock_guard lock(mutex_);
        items_.push_back(std::move(item));
    }
    changed_.notify_all();
}

void SerialQueue::waitUntilIdle() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return items_.empty() && !busy_; });
}

void SerialQueue::run() {
    std::unique_lock lock(mutex_);
    while (true) {
        changed_.wait(lock, [this] { return stopping_ || !items_.empty(); });
        // Returns only when stopping with nothing left, so items queued before destruction still
        // run.
        if (items_.empty())
            return;
        Item item = std::move(items_.front());
        items_.pop_front();
        busy_ = true;
        lock.unlock();
        item.work();
        // The mark ends only after whatever the work posted is on the loop.
        item.mark.end();
        item = {};
        lock.lock();
        busy_ = false;
        changed_.notify_all();
    }
}

} // namespace platform
