#pragma once
// Colours from the mediation configuration document's colour records: an
// object with "red", "green" and "blue" (0 to 255) and an optional "alpha"
// (0 to 1, default 1; held to that range). Each channel is divided by 255 in
// single precision. Pure function; any thread.

#include "platform/core/Value.h"
#include "platform/graphics/Color.h"

#include <optional>

namespace medley {

// The record's colour, or none when "red", "green" or "blue" is absent or is
// neither a number nor a text.
std::optional<platform::Color> colorInitWithDict(const platform::Dictionary& record);

} // namespace medley
