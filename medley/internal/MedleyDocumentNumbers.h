#pragma once
// How the configuration document's numbers are read: a number is taken as its
// value, a text as the number at its start (0 when it has none), and any other
// kind of value (or an absent one) is ignored, leaving the target as it was.
// Integers saturate at the 32-bit limits rather than wrapping, so a huge
// number reads as a huge setting, never as a small one.

#include "platform/core/Value.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace medley {

inline bool readInteger(const platform::Value* value, std::int32_t& target) {
    if (!value || !(value->isNumber() || value->isText()))
        return false;
    constexpr std::int64_t low = std::numeric_limits<std::int32_t>::min();
    constexpr std::int64_t high = std::numeric_limits<std::int32_t>::max();
    target = static_cast<std::int32_t>(std::clamp(value->integerValue(), low, high));
    return true;
}

inline bool readDouble(const platform::Value* value, double& target) {
    if (!value || !(value->isNumber() || value->isText()))
        return false;
    target = value->doubleValue();
    return true;
}

// Truncates toward zero into 32 bits, saturating; NaN gives 0.
inline std::int32_t truncatedInt32(double number) {
    if (std::isnan(number))
        return 0;
    constexpr double low = std::numeric_limits<std::int32_t>::min();
    constexpr double high = std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(std::clamp(std::trunc(number), low, high));
}

} // namespace medley
