// The house-ad view as the screen shows it: pixels of a text ad and of a
// banner, transparent types, and taps reaching the delegate.

#include "medley/adapters/customview/MedleyCustomAdView.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ViewRenderer.h"
#include "platform/ui/Window.h"
#include "tests/support/SimulatedDevice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

namespace {

using platform::Color;
using platform::Image;

// Counts adTapped calls; the transparent-types test shares one counter among its views and
// compares with the count taken before each tap.
class TapCounter : public MedleyCustomAdViewDelegate {
public:
    void adTapped(MedleyCustomAdView&) override { ++taps; }
    int taps = 0;
};

// Returns a width-by-height-point image at scale 1 filled entirely with one colour.
std::shared_ptr<Image> solid(double width, double height, Color color) {
    auto context = platform::GraphicsContext::createBitmap({width, height}, 1);
    context->setFillColor(color);
    context->fillRect({0, 0, width, height});
    return context->makeImage();
}

const Color base {0.2, 0.4, 0.8, 1};
const Color green {0, 1, 0, 1};

// Initializes with no redirect or click-metrics URL, launch type 1, animation type 0, the base
// background and white text, and sets the image afterwards; delegate and text default to null and
// empty.
std::shared_ptr<MedleyCustomAdView> makeView(int adType, std::shared_ptr<Image> image,
    const std::shared_ptr<MedleyCustomAdViewDelegate>& delegate = nullptr, std::string text = "") {
    auto view = std::make_shared<MedleyCustomAdView>();
    view->initWithDelegate_text_redirectURL_clickMetricsURL_adType_launchType_animType_backgroundColor_textColor(
        delegate, text, std::nullopt, std::nullopt, adType, 1, 0, base, Color::whiteColor());
    view->setImage(std::move(image));
    return view;
}

// Each channel is checked on its own; the default tolerance is about five steps of 255, and a
// failure names the pixel and the colour found.
void expectColor(const Image& image, int x, int y, const Color& expected, double tolerance = 0.02) {
    Color actual = image.colorAt(x, y);
    EXPECT_NEAR(actual.red, expected.red, tolerance) << x << "," << y << " " << actual.description();
    EXPECT_NEAR(actual.green, expected.green, tolerance) << x << "," << y << " " << actual.description();
    EXPECT_NEAR(actual.blue, expected.blue, tolerance) << x << "," << y << " " << actual.description();
    EXPECT_NEAR(actual.alpha, expected.alpha, tolerance) << x << "," << y << " " << actual.description();
}

// The band's colour where the gradient's stop-0 end is blended at fraction t (0...0.7) of its way.
Color bandAt(double t) {
    // Alpha rises linearly from 0.6 at t = 0 to 1 at t = 0.7, and each component is base laid over
    // white: at t = 0.35 alpha is 0.8 and red is 0.8 × 0.2 + 0.2 = 0.36.
    double alpha = 0.6 + 0.4 * (t / 0.7);
    auto over = [&](double component) { return alpha * component + (1 - alpha); };
    return {over(base.red), over(base.green), over(base.blue), 1};
}

TEST(MedleyCustomAdView, a_text_ad_draws_the_band_the_clipped_icon_and_the_two_tone_bevel) {
    tw::test::SimulatedDevice device;
    auto view = makeView(MedleyCustomAdView::TextAd, solid(60, 60, green));
    // At 4 pixels per point the bevel's inner half (0.25 point) is one pixel wide.
    auto image = platform::ViewRenderer::renderView(*view, 4);
    ASSERT_TRUE(image);
    // 1280 pixels at scale 4 is 320 points; the 50-point height gives pixel rows 0 to 199.
    ASSERT_EQ(image->pixelWidth(), 1280);

    // Band: lightest at the top and bottom edges, full colour towards the middle.
    expectColor(*image, 1200, 0, bandAt(0.125 / 25));
    // Row 0 is centred 0.125 point below the top, and t is the distance to the nearer edge over
    // 25, half the height: row 50 gives 12.625 / 25 = 0.505, row 99 gives 0.995, past 0.7 and so
    // plain base, and row 199 mirrors row 0.
    expectColor(*image, 1200, 50, bandAt(12.625 / 25));
    expectColor(*image, 1200, 99, base);
    expectColor(*image, 1200, 199, bandAt(0.125 / 25));
    // Icon: the larger image is clipped to the rounded square at (4, 5.5), 39 points.
    expectColor(*image, 94, 100, green);
    // Point (4.625, 6.125) is within the square's bounds but outside its rounded corner, so the
    // band shows, with a looser tolerance for edge smoothing.
    expectColor(*image, 18, 24, bandAt(std::min(0.7, 6.125 / 25)), 0.05);
    // Point x 45.125 is right of the square, and row 100 lies past t 0.7.
    expectColor(*image, 180, 100, base);
    // Bevel: dark on the left and bottom, light on the top and right.
    const Color dark {0.4, 0.4, 0.4, 1};
    const Color light {0.9, 0.9, 0.9, 1};
    // Each probe is one pixel inside one edge of the square, in the bevel's inner quarter point: x
    // 4.125, y 44.375, y 5.625 and x 42.875.
    expectColor(*image, 16, 100, dark);
    expectColor(*image, 94, 177, dark);
    expectColor(*image, 94, 22, light);
    expectColor(*image, 171, 100, light);
}

// Renders a 39-point icon, the square's own size, at scale 2 and compares every pixel with a
// stored PNG, allowing channel differences up to 3/255.
TEST(MedleyCustomAdView, a_text_ad_matches_its_reference_picture) {
    tw::test::SimulatedDevice device;
    auto view = makeView(MedleyCustomAdView::TextAd, solid(39, 39, green));
    auto actual = platform::ViewRenderer::renderView(*view, 2);
    ASSERT_TRUE(actual);
    auto reference = Image::imageWithContentsOfFile(TW_SOURCE_DIR "/tests/medley/data/text-ad@2x.png");
    std::string written = (std::filesystem::path(testing::TempDir()) / "text-ad-actual@2x.png").string();
    // gtest streams the message only when the assertion fails, so the rendering is written out
    // just when there is no reference to compare with.
    ASSERT_TRUE(reference.hasValue()) << "no reference; this rendering is at " << written
                                      << (actual->writePNGToFile(written).isError() ? " (not written)" : "");
    const Image& expected = *reference.value();
    ASSERT_EQ(expected.pixelWidth(), actual->pixelWidth());
    ASSERT_EQ(expected.pixelHeight(), actual->pixelHeight());
    int differing = 0;
    for (int y = 0; y < expected.pixelHeight(); ++y) {
        for (int x = 0; x < expected.pixelWidth(); ++x) {
            Color a = actual->colorAt(x, y);
            Color e = expected.colorAt(x, y);
            double worst = std::max({std::abs(a.red - e.red), std::abs(a.green - e.green), std::abs(a.blue - e.blue),
                std::abs(a.alpha - e.alpha)});
            differing += worst > 3.0 / 255;
        }
    }
    // Written only on a mismatch, so a passing run writes nothing.
    if (differing)
        (void)actual->writePNGToFile(written);
    EXPECT_EQ(differing, 0) << "this rendering is at " << written;
}

// A 100 by 20 image in the 320 by 50 view spans x 110 to 209 and y 15 to 34; the probes just
// outside show that no background is drawn around it.
TEST(MedleyCustomAdView, a_banner_image_is_drawn_at_its_natural_size_centred) {
    tw::test::SimulatedDevice device;
    auto view = makeView(MedleyCustomAdView::ImageBanner, solid(100, 20, {1, 0, 0, 1}));
    auto image = platform::ViewRenderer::renderView(*view, 1);
    ASSERT_TRUE(image);
    const Color red {1, 0, 0, 1};
    expectColor(*image, 160, 25, red);
    expectColor(*image, 110, 15, red);
    expectColor(*image, 209, 34, red);
    expectColor(*image, 109, 25, Color::clearColor());
    expectColor(*image, 210, 25, Color::clearColor());
    expectColor(*image, 160, 14, Color::clearColor());
    expectColor(*image, 160, 35, Color::clearColor());
}

// Types 0, 3, 4, 5 and 7 get no label even when given text and paint no pixel, yet a tap on each
// still reaches the delegate exactly once; the window lets the automation tap on screen.
TEST(MedleyCustomAdView, other_ad_types_are_transparent_tappable_areas) {
    tw::test::SimulatedDevice device;
    auto window = std::make_shared<platform::Window>(platform::Screen::mainScreen().bounds());
    window->makeKeyAndVisible();
    auto counter = std::make_shared<TapCounter>();
    for (int adType : {0, 3, 4, 5, 7}) {
        auto view = makeView(adType, solid(320, 50, green), counter, "text");
        EXPECT_FALSE(view->textLabel()) << adType;
        auto image = platform::ViewRenderer::renderView(*view, 1);
        ASSERT_TRUE(image);
        bool anyPainted = false;
        // A pixel counts as painted when the top byte of its word, read here as alpha, is
        // non-zero.
        for (auto word : image->pixels())
            anyPainted |= (word >> 24) != 0;
        EXPECT_FALSE(anyPainted) << adType;

        int before = counter->taps;
        window->addSubview(view);
        view->setCenter({160, 200});
        EXPECT_TRUE(device.automation.tap(view)) << adType;
        EXPECT_EQ(counter->taps, before + 1) << adType;
        // Removed so the next type's view is the only one under the tap point.
        view->removeFromSuperview();
    }
}

TEST(MedleyCustomAdView, a_text_ad_shows_its_text_in_a_label_right_of_the_icon) {
    tw::test::SimulatedDevice device;
    // With no image and no delegate the label still takes the text; it spans from x 50 to the
    // view's right edge at full height, wraps to three lines and uses a 13-point font.
    auto view = makeView(MedleyCustomAdView::TextAd, nullptr, nullptr, "Play the sequel now");
    const auto& label = view->textLabel();
    ASSERT_TRUE(label);
    EXPECT_EQ(label->frame(), platform::Rect(50, 0, 270, 50));
    EXPECT_EQ(label->text(), "Play the sequel now");
    EXPECT_EQ(label->numberOfLines(), 3u);
    EXPECT_EQ(label->font().size, 13);
    // The inner button is on top, so taps on the text reach the view too.
    EXPECT_EQ(view->subviews().back(), view->innerButton());
}

} // namespace
