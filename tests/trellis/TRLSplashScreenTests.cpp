/*
 * Checks the splash screen's layout choice, with no screen needed. The tests cover which launch
 * image, orientation, rotation and center a device gets, and which spinner style a name selects.
 * layoutFor takes a base image name plus plain device facts.
 */
#include "trellis/TRLSplashScreen.h"

#include <gtest/gtest.h>

#include <numbers>

TEST(TRLSplashScreen, layout_by_device_kind_and_orientation) {
    using platform::AffineTransform;
    using platform::Point;
    const double pi = std::numbers::pi;
    // A 768×1024 screen with a 20-point status bar along its top.
    const platform::Rect screen(0, 0, 768, 1024);
    // Tablet centers move 10 points, half the bar's height, from the screen center at 384, 512.
    // They move +10 on y for orientation 1, -10 on y for 2, -10 on x for 3 and +10 on x for 4.
    const platform::Rect statusBar(0, 0, 768, 20);
    struct Row {
        bool tablet;
        int deviceOrientation;
        int statusBarOrientation;
        const char* imageName;
        int orientation;
        AffineTransform transform;
        Point center;
    };
    // Orientations 1 and 2 take the Portrait name, and 3 and 4 the Landscape name. Orientation 2
    // rotates by pi, 3 by pi/2 and 4 by -pi/2.
    const Row rows[] = {
        // Phones ignore the base name and the orientation.
        {false, 3, 1, "Default", 3, {}, {384, 512}},
        {true, 1, 1, "Launch-Portrait", 1, {}, {384, 522}},
        {true, 2, 1, "Launch-Portrait", 2, AffineTransform::makeRotation(pi), {384, 502}},
        {true, 3, 1, "Launch-Landscape", 3, AffineTransform::makeRotation(pi / 2), {374, 512}},
        {true, 4, 1, "Launch-Landscape", 4, AffineTransform::makeRotation(-pi / 2), {394, 512}},
        // Face up (5) or unknown (0): the status bar's orientation decides.
        {true, 5, 4, "Launch-Landscape", 4, AffineTransform::makeRotation(-pi / 2), {394, 512}},
        {true, 0, 2, "Launch-Portrait", 2, AffineTransform::makeRotation(pi), {384, 502}},
    };
    for (const Row& row : rows) {
        const auto layout = TRLSplashScreen::layoutFor(
            "Launch", {row.tablet, row.deviceOrientation, row.statusBarOrientation, screen, statusBar});
        SCOPED_TRACE(testing::Message() << "tablet " << row.tablet << " orientation " << row.deviceOrientation);
        EXPECT_EQ(layout.imageName, row.imageName);
        EXPECT_EQ(layout.orientation, row.orientation);
        EXPECT_EQ(layout.tablet, row.tablet);
        EXPECT_EQ(layout.transform, row.transform);
        EXPECT_EQ(layout.center, row.center);
    }
}

TEST(TRLSplashScreen, spinner_styles_by_name) {
    using Style = platform::ActivityIndicatorViewStyle;
    // Names match exactly, so an empty name or a different letter case gives Gray.
    const std::pair<const char*, Style> rows[] = {{"whiteLarge", Style::WhiteLarge}, {"white", Style::White},
        {"gray", Style::Gray}, {"", Style::Gray}, {"WhiteLarge", Style::Gray}};
    for (const auto& [name, style] : rows)
        EXPECT_EQ(TRLSplashScreen::spinnerStyleFor(name), style) << name;
}
