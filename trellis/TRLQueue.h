#pragma once
// TRLQueue — queue operations on a mutable array, as actions use them to take
// their arguments apart: the front is the head. pop removes the FIRST element
// (the same as dequeue), so pop(arguments) yields the callback identifier.

#include "platform/core/Value.h"

#include <optional>

namespace TRLQueue {

// Appends at the end.
void enqueue(platform::Array& queue, platform::Value object);
// The first element; none when empty.
std::optional<platform::Value> queueHead(const platform::Array& queue);
// Removes and returns the first element; none when empty.
std::optional<platform::Value> dequeue(platform::Array& queue);
std::optional<platform::Value> pop(platform::Array& queue);

} // namespace TRLQueue
