/*
 * Maps an interface orientation to its turn from portrait; portrait leaves the switch and gets 0,
 * as would any value outside the four enumerators.
 */
#include "platform/ui/Orientation.h"

#include <numbers>

namespace platform {

double rotationAngle(InterfaceOrientation orientation) {
    switch (orientation) {
    case InterfaceOrientation::PortraitUpsideDown:
        return std::numbers::pi;
    case InterfaceOrientation::LandscapeRight:
        return std::numbers::pi / 2;
    case InterfaceOrientation::LandscapeLeft:
        return -std::numbers::pi / 2;
    case InterfaceOrientation::Portrait:
        break;
    }
    return 0;
}

} // namespace platform
