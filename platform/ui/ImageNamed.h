#pragma once
// platform::imageNamed — an image resource of the main bundle by name, as the
// platform finds one: "Default" (or "Default.png", or "sub/Default") is looked
// for as Default@2x~ipad.png, Default@2x.png, Default~ipad.png, Default.png,
// where the "@2x" forms are tried only on a screen of scale 2 or more and the
// device suffix is "~ipad" on a tablet, "~iphone" on a phone. A name without
// an extension means ".png". Main thread.

#include "platform/graphics/Image.h"

#include <memory>
#include <string_view>

namespace platform {

// None when no candidate exists or none decodes.
std::shared_ptr<Image> imageNamed(std::string_view name);

} // namespace platform
