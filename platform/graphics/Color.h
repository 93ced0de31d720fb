#pragma once
// platform::Color — a colour as red, green, blue and alpha components, each a
// fraction from 0 to 1, with the colour space it was made in: device RGB, or
// device grey (colorWithWhite_alpha, where red, green and blue all hold the
// grey level). A plain value: copy it freely, compare it exactly, read it
// from any thread.

#include <string>
#include <vector>

namespace platform {

// The colour-space models a colour can be in; Pattern stands for every model
// that has no plain components.
enum class ColorSpaceModel : int { Monochrome = 0, RGB = 1, Pattern = 6 };

struct Color {
    double red = 0;
    double green = 0;
    double blue = 0;
    double alpha = 1;
    ColorSpaceModel model = ColorSpaceModel::RGB;

    static Color colorWithRed_green_blue_alpha(double red, double green, double blue, double alpha) {
        return {red, green, blue, alpha};
    }
    // A grey of level white (0 black, 1 white) in the device grey space.
    static Color colorWithWhite_alpha(double white, double alpha) {
        return {white, white, white, alpha, ColorSpaceModel::Monochrome};
    }
    static Color whiteColor() { return {1, 1, 1, 1}; }
    static Color blackColor() { return {0, 0, 0, 1}; }
    static Color clearColor() { return {0, 0, 0, 0}; }

    ColorSpaceModel colorSpaceModel() const { return model; }
    // The components in the colour's space, alpha last: grey and alpha for
    // Monochrome, red, green, blue and alpha for RGB, none for Pattern.
    std::vector<double> components() const;
    std::size_t numberOfComponents() const { return components().size(); }

    // "UIDeviceRGBColorSpace 0.3 0.3 0.3 1" ("UIDeviceWhiteColorSpace 0.4 1"
    // for a grey): the space and the components, each with up to six
    // significant digits, as "%@" prints a colour.
    std::string description() const;

    friend bool operator==(const Color&, const Color&) = default;
};

} // namespace platform
