#include "platform/graphics/Color.h"

#include "platform/core/Format.h"

namespace platform {

std::string Color::description() const { return format("UIDeviceRGBColorSpace %g %g %g %g", red, green, blue, alpha); }

} // namespace platform
