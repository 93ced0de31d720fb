/*
 * Renders simulated screens and single views to images and checks colours at chosen points, and
 * also checks which image file a name resolves to on phone and tablet profiles. The helpers build
 * coloured views and solid images, turn a point into a pixel by the image's scale, and compare
 * colours channel by channel within 0.02. Screen tests need a SimulatedDevice alive so that a
 * screen exists to render; the animation test advances its clock before each render.
 */
#include "platform/foundation/FileManager.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/ImageNamed.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ViewAnimation.h"
#include "platform/ui/ViewRenderer.h"
#include "platform/ui/Window.h"
#include "tests/support/CurrentAppContainer.h"
#include "tests/support/SimulatedDevice.h"

#include <gtest/gtest.h>

#include <numbers>

using platform::Color;
using platform::Image;
using platform::Rect;
using platform::View;

namespace {

const Color red {1, 0, 0, 1};
const Color green {0, 1, 0, 1};
const Color blue {0, 0, 1, 1};
const Color white {1, 1, 1, 1};
const Color black {0, 0, 0, 1};

// A plain view filled with a single background colour.
std::shared_ptr<View> coloured(Rect frame, Color color) {
    auto view = std::make_shared<View>(frame);
    view->setBackgroundColor(color);
    return view;
}

// Every pixel gets the same 32-bit word; the vector holds width times height entries.
std::shared_ptr<Image> solidImage(int width, int height, double scale, std::uint32_t word) {
    return Image::create(width, height, scale, std::vector<std::uint32_t>(std::size_t(width * height), word));
}

// The colour at a point of the screen, in points.
Color at(const Image& screen, double x, double y) {
    // Points become pixels by multiplying by the image's scale and truncating, so on a 2x screen
    // (50, 150) reads pixel (100, 300).
    return screen.colorAt(static_cast<int>(x * screen.scale()), static_cast<int>(y * screen.scale()));
}

// Each channel may differ by up to 0.02, which allows for blending and rounding; the description
// is shown on failure.
void expectColor(const Color& actual, const Color& expected) {
    EXPECT_NEAR(actual.red, expected.red, 0.02) << actual.description();
    EXPECT_NEAR(actual.green, expected.green, 0.02) << actual.description();
    EXPECT_NEAR(actual.blue, expected.blue, 0.02) << actual.description();
    EXPECT_NEAR(actual.alpha, expected.alpha, 0.02) << actual.description();
}

} // namespace

TEST(ViewRenderer, the_screen_shows_windows_with_colours_images_alpha_and_transforms) {
    tw::test::SimulatedDevice device;
    auto window = std::make_shared<platform::Window>(Rect(0, 0, 320, 480));
    window->setBackgroundColor(white);
    window->makeKeyAndVisible();
    window->addSubview(coloured({0, 100, 100, 100}, red));
    auto hidden = coloured({0, 100, 100, 100}, blue);
    hidden->setHidden(true);
    window->addSubview(hidden);
    auto translucent = coloured({100, 100, 100, 100}, blue);
    translucent->setAlpha(0.5);
    window->addSubview(translucent);
    auto bar = coloured({200, 290, 100, 20}, green);
    bar->setTransform(platform::AffineTransform::makeRotation(std::numbers::pi / 2));
    window->addSubview(bar);
    auto clipping = coloured({0, 300, 50, 50}, black);
    clipping->setClipsToBounds(true);
    clipping->addSubview(coloured({25, 25, 100, 100}, red));
    window->addSubview(clipping);
    auto picture = std::make_shared<platform::ImageView>(solidImage(40, 40, 2, 0xFF0000FF));
    picture->setCenter({160, 400});
    window->addSubview(picture);

    auto screen = platform::ViewRenderer::renderScreen();
    ASSERT_TRUE(screen);
    // The 320 by 480 point screen renders at scale 2, giving 640 by 960 pixels.
    EXPECT_EQ(screen->pixelWidth(), 640);
    EXPECT_EQ(screen->pixelHeight(), 960);
    // The top 20 points show a dark status bar, not the window's white.
    expectColor(at(*screen, 10, 10), {0.1, 0.1, 0.1, 1});
    expectColor(at(*screen, 10, 50), white);
    // The hidden blue view shares the red view's frame, so red still shows.
    expectColor(at(*screen, 50, 150), red);
    // Blue at alpha 0.5 over white blends to (0.5, 0.5, 1).
    expectColor(at(*screen, 150, 150), {0.5, 0.5, 1, 1});
    // The bar spans x 200 to 300 and y 290 to 310 with centre (250, 300); the quarter turn about
    // that centre makes it x 240 to 260 and y 250 to 350, so (250, 260) is green and (280, 300) is
    // white.
    expectColor(at(*screen, 250, 260), green);
    expectColor(at(*screen, 280, 300), white);
    // The red child covers window x 25 to 125, but the black parent clips it to x 50, so (40, 340)
    // is red and (60, 340) is white.
    expectColor(at(*screen, 40, 340), red);
    expectColor(at(*screen, 60, 340), white);
    // 40 pixels at scale 2 make 20 points, so centred on (160, 400) the image covers x 150 to 170
    // and y 390 to 410; (175, 400) falls outside.
    expectColor(at(*screen, 155, 395), blue);
    expectColor(at(*screen, 175, 400), white);

    platform::Application::sharedApplication().setStatusBarHidden(true);
    expectColor(at(*platform::ViewRenderer::renderScreen(), 10, 10), white);
}

TEST(ViewRenderer, a_single_view_renders_in_its_own_bounds) {
    auto spinner = std::make_shared<platform::ActivityIndicatorView>(platform::ActivityIndicatorViewStyle::WhiteLarge);
    EXPECT_TRUE(spinner->isHidden());
    EXPECT_EQ(spinner->bounds(), Rect(0, 0, 37, 37));
    spinner->startAnimating();
    spinner->setCenter({500, 500});
    // The view is drawn in its own bounds, so its far-away centre does not matter and scale 1
    // gives 37 pixels across.
    auto image = platform::ViewRenderer::renderView(*spinner, 1);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixelWidth(), 37);
    EXPECT_GT(image->colorAt(18, 5).alpha, 0.1) << "a spoke at the top";
    EXPECT_EQ(image->colorAt(18, 18).alpha, 0) << "nothing in the middle";
    spinner->stopAnimating();
    EXPECT_TRUE(spinner->isHidden());
}

TEST(ImageNamed, finds_the_variant_for_the_screen_scale_and_device) {
    tw::test::CurrentAppContainer container;
    std::string bundle = container->bundlePath();
    auto& files = platform::FileManager::defaultManager();
    // Both the directory and the PNG are written inside the test app container's bundle, where
    // imageNamed looks.
    auto write = [&](const std::string& name, int side) {
        ASSERT_TRUE(files.createDirectoryAtPath(bundle + "/img", true).hasValue());
        ASSERT_TRUE(solidImage(side, side, 1, 0xFFFFFFFF)->writePNGToFile(bundle + "/" + name).hasValue());
    };
    write("Default.png", 10);
    write("Default@2x.png", 20);
    write("Default-Portrait~ipad.png", 30);
    write("img/logo.png", 5);

    {
        tw::test::SimulatedDevice phone;
        // On the phone profile the 2x file, 20 pixels across, is chosen and has scale 2, so its
        // size is 10 by 10 points; an extension or a subfolder in the name also resolves, and an
        // unknown name yields null.
        auto image = platform::imageNamed("Default");
        ASSERT_TRUE(image);
        EXPECT_EQ(image->scale(), 2);
        EXPECT_EQ(image->size(), (platform::Size {10, 10}));
        EXPECT_EQ(platform::imageNamed("Default.png")->scale(), 2);
        EXPECT_EQ(platform::imageNamed("img/logo")->pixelWidth(), 5);
        EXPECT_FALSE(platform::imageNamed("Missing"));
    }
    {
        auto profile = platform::sim::DeviceProfile::tablet();
        tw::test::SimulatedDevice tablet(profile);
        // On the tablet profile the ~ipad variant is found for "Default-Portrait", and "Default"
        // resolves to the 1x file.
        auto image = platform::imageNamed("Default-Portrait");
        ASSERT_TRUE(image);
        EXPECT_EQ(image->pixelWidth(), 30);
        EXPECT_EQ(platform::imageNamed("Default")->scale(), 1);
    }
}

TEST(ViewRenderer, a_screenshot_mid_animation_shows_the_view_part_way) {
    tw::test::SimulatedDevice device;
    auto window = std::make_shared<platform::Window>(Rect(0, 0, 320, 480));
    window->setBackgroundColor(white);
    window->makeKeyAndVisible();
    // The banner starts one screen width to the left, outside the window.
    auto banner = coloured({-320, 430, 320, 50}, red);
    window->addSubview(banner);
    platform::ViewAnimation::beginAnimations_context("slide");
    platform::ViewAnimation::setAnimationDuration(1.0);
    banner->setFrame({0, 430, 320, 50});
    platform::ViewAnimation::commitAnimations();

    // Halfway through the one-second animation, the expected colours put the banner's right edge
    // between x 80 and x 240; after the full second it covers x 240 too.
    device.automation.advance(platform::seconds(0.5));
    auto screen = platform::ViewRenderer::renderScreen();
    ASSERT_NE(screen, nullptr);
    expectColor(at(*screen, 80, 455), red);
    expectColor(at(*screen, 240, 455), white);
    device.automation.advance(platform::seconds(0.5));
    screen = platform::ViewRenderer::renderScreen();
    expectColor(at(*screen, 240, 455), red);
}
