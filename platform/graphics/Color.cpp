/*
 * Reads a colour's components and printed form by its model. A grey keeps its level in red, so
 * Monochrome reports red and alpha.
 */
#include "platform/graphics/Color.h"

#include "platform/core/Format.h"

namespace platform {

std::vector<double> Color::components() const {
    switch (model) {
    case ColorSpaceModel::Monochrome:
        return {red, alpha};
    case ColorSpaceModel::RGB:
        return {red, green, blue, alpha};
    case ColorSpaceModel::Pattern:
        // Pattern, like any unlisted model value, has no components; description() prints unlisted
        // values as RGB.
        break;
    }
    return {};
}

std::string Color::description() const {
    switch (model) {
    case ColorSpaceModel::Monochrome:
        return format("UIDeviceWhiteColorSpace %g %g", red, alpha);
    case ColorSpaceModel::Pattern:
        return "UIPatternColorSpace";
    case ColorSpaceModel::RGB:
        break;
    }
    return format("UIDeviceRGBColorSpace %g %g %g %g", red, green, blue, alpha);
}

} // namespace platform
