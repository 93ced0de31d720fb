#pragma once
// Lets GoogleTest print platform::Value in failure messages (as "%@" prints it)
// instead of as raw bytes. Include it in a test that compares values.

#include "platform/core/Value.h"

#include <ostream>

namespace platform {

inline void PrintTo(const Value& value, std::ostream* out) { *out << value.description(); }
inline void PrintTo(const Dictionary& dictionary, std::ostream* out) { *out << Value(dictionary).description(); }

} // namespace platform
