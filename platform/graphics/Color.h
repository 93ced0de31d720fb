#pragma once
// platform::Color — a colour as red, green, blue and alpha components, each a
// fraction from 0 to 1 in the device RGB space. A plain value: copy it freely,
// compare it exactly, read it from any thread.

#include <string>

namespace platform {

struct Color {
    double red = 0;
    double green = 0;
    double blue = 0;
    double alpha = 1;

    static Color colorWithRed_green_blue_alpha(double red, double green, double blue, double alpha) {
        return {red, green, blue, alpha};
    }
    static Color whiteColor() { return {1, 1, 1, 1}; }
    static Color blackColor() { return {0, 0, 0, 1}; }
    static Color clearColor() { return {0, 0, 0, 0}; }

    // "UIDeviceRGBColorSpace 0.3 0.3 0.3 1": the space and the four components,
    // each with up to six significant digits, as "%@" prints a colour.
    std::string description() const;

    friend bool operator==(const Color&, const Color&) = default;
};

} // namespace platform
