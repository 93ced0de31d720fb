/*
 * Checks that each colour reports its space model, component list and description. RGB and white
 * colours list their channels, and a pattern colour lists none. A white colour is also expected to
 * expose matching red and blue fields.
 */
#include "platform/graphics/Color.h"

#include <gtest/gtest.h>

using platform::Color;
using platform::ColorSpaceModel;

TEST(Color, each_space_has_its_components_and_description) {
    struct Row {
        Color color;
        ColorSpaceModel model;
        std::vector<double> components;
        std::string description;
    };
    // The pattern row is built from raw fields. Its components are empty even though alpha is 1.
    const Row rows[] = {
        {Color::colorWithRed_green_blue_alpha(0.3, 0.5, 1, 0.25), ColorSpaceModel::RGB, {0.3, 0.5, 1, 0.25},
            "UIDeviceRGBColorSpace 0.3 0.5 1 0.25"},
        {Color::colorWithWhite_alpha(0.4, 1), ColorSpaceModel::Monochrome, {0.4, 1}, "UIDeviceWhiteColorSpace 0.4 1"},
        {Color::whiteColor(), ColorSpaceModel::RGB, {1, 1, 1, 1}, "UIDeviceRGBColorSpace 1 1 1 1"},
        {{0, 0, 0, 1, ColorSpaceModel::Pattern}, ColorSpaceModel::Pattern, {}, "UIPatternColorSpace"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(row.color.colorSpaceModel(), row.model) << row.description;
        EXPECT_EQ(row.color.components(), row.components) << row.description;
        EXPECT_EQ(row.color.numberOfComponents(), row.components.size()) << row.description;
        EXPECT_EQ(row.color.description(), row.description);
    }
    // A grey draws as the RGB colour of its level.
    Color grey = Color::colorWithWhite_alpha(0.4, 1);
    EXPECT_EQ(grey.red, 0.4);
    EXPECT_EQ(grey.blue, 0.4);
}
