#pragma once
// The device's physical orientation and the interface orientations an app
// lays itself out in, with the platform's numbering. A device held in
// landscape-left (home button on the right) shows the landscape-right
// interface, so the numbers 1 to 4 mean the same physical position in both.

#include <optional>

namespace platform {

enum class DeviceOrientation : int {
    Unknown = 0,
    Portrait = 1,
    PortraitUpsideDown = 2,
    LandscapeLeft = 3,
    LandscapeRight = 4,
    FaceUp = 5,
    FaceDown = 6,
};

enum class InterfaceOrientation : int {
    Portrait = 1,
    PortraitUpsideDown = 2,
    LandscapeRight = 3,
    LandscapeLeft = 4,
};

inline bool isLandscape(InterfaceOrientation orientation) {
    return orientation == InterfaceOrientation::LandscapeLeft || orientation == InterfaceOrientation::LandscapeRight;
}

// The interface orientation a device orientation calls for; none when the
// device lies flat or its orientation is unknown.
inline std::optional<InterfaceOrientation> interfaceOrientationForDevice(DeviceOrientation orientation) {
    int value = static_cast<int>(orientation);
    if (value < 1 || value > 4)
        return std::nullopt;
    return static_cast<InterfaceOrientation>(value);
}

// How far the interface is turned from portrait, clockwise on screen, in
// radians: π/2 for landscape-right, -π/2 for landscape-left, π upside down.
double rotationAngle(InterfaceOrientation orientation);

} // namespace platform
