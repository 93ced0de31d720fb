/*
 * Turns one colour record into a Color: the three channels must read as integers, alpha is
 * optional, and each channel is divided by 255.
 */
#include "medley/internal/ColorMedleyConfig.h"

#include "medley/internal/MedleyDocumentNumbers.h"

#include <algorithm>

namespace medley {

std::optional<platform::Color> colorInitWithDict(const platform::Dictionary& record) {
    std::int32_t red = 0;
    std::int32_t green = 0;
    std::int32_t blue = 0;
    if (!readInteger(record.find("red"), red) || !readInteger(record.find("green"), green)
        || !readInteger(record.find("blue"), blue))
        return std::nullopt;
    double alpha = 1.0;
    readDouble(record.find("alpha"), alpha);
    // A channel of 128 gives 128/255 in float, about 0.50196, widened to double.
    auto channel = [](std::int32_t value) { return static_cast<double>(static_cast<float>(value) / 255.0f); };
    // Clamped first: a fraction outside the float range has no float value.
    auto fraction = static_cast<float>(std::clamp(alpha, 0.0, 1.0));
    // An alpha of 1.7 becomes 1.0 and -0.2 becomes 0.0.
    return platform::Color {channel(red), channel(green), channel(blue), static_cast<double>(fraction)};
}

} // namespace medley
