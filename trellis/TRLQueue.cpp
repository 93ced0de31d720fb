/*
 * Treats a platform array as a first-in first-out queue. enqueue appends at the back, queueHead
 * reads the front and dequeue removes it, and pop does exactly what dequeue does.
 */
#include "trellis/TRLQueue.h"

namespace TRLQueue {

void enqueue(platform::Array& queue, platform::Value object) { queue.push_back(std::move(object)); }

std::optional<platform::Value> queueHead(const platform::Array& queue) {
    if (queue.empty())
        return std::nullopt;
    return queue.front();
}

std::optional<platform::Value> dequeue(platform::Array& queue) {
    if (queue.empty())
        return std::nullopt;
    platform::Value head = std::move(queue.front());
    queue.erase(queue.begin());
    return head;
}

std::optional<platform::Value> pop(platform::Array& queue) { return dequeue(queue); }

} // namespace TRLQueue
