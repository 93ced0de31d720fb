/*
 * Draws into bitmap contexts and reads pixels back through makeImage and colorAt. The tests cover
 * scale, layers, images, ignored misuse, gradients, clipping, origin and text. Channels are
 * compared within 0.02, which lets edge rounding pass.
 */
#include "platform/graphics/GraphicsContext.h"

#include <gtest/gtest.h>

using platform::Color;
using platform::GraphicsContext;
using platform::Image;
using platform::Rect;

namespace {

void expectColor(const Image& image, int x, int y, const Color& expected) {
    Color actual = image.colorAt(x, y);
    EXPECT_NEAR(actual.red, expected.red, 0.02) << x << "," << y << " " << actual.description();
    EXPECT_NEAR(actual.green, expected.green, 0.02) << x << "," << y << " " << actual.description();
    EXPECT_NEAR(actual.blue, expected.blue, 0.02) << x << "," << y << " " << actual.description();
    EXPECT_NEAR(actual.alpha, expected.alpha, 0.02) << x << "," << y << " " << actual.description();
}

const Color red {1, 0, 0, 1};
const Color blue {0, 0, 1, 1};
const Color clear = Color::clearColor();

} // namespace

TEST(GraphicsContext, draws_in_points_into_pixels_at_its_scale) {
    // At scale 2, the red fill 5 points wide covers pixel columns 0 to 9. The blue fill, moved 5
    // points right and 2.5 wide, covers columns 10 to 14 and rows 0 to 9.
    auto context = GraphicsContext::createBitmap({10, 10}, 2);
    ASSERT_TRUE(context);
    context->setFillColor(red);
    context->fillRect({0, 0, 5, 10});
    context->translateCTM(5, 0);
    context->setFillColor(blue);
    context->fillRect({0, 0, 2.5, 5});
    auto image = context->makeImage();
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixelWidth(), 20);
    EXPECT_EQ(image->scale(), 2);
    expectColor(*image, 9, 19, red);
    expectColor(*image, 10, 0, blue);
    expectColor(*image, 14, 9, blue);
    expectColor(*image, 15, 0, clear);
    expectColor(*image, 10, 10, clear);

    EXPECT_FALSE(GraphicsContext::createBitmap({0, 10}, 1));
    EXPECT_FALSE(GraphicsContext::createBitmap({100000, 100000}, 1));
}

// The layer composites opaque red and blue once at 0.5, so pixel 1 is plain blue at half alpha.
TEST(GraphicsContext, a_transparency_layer_composites_overlapping_drawing_once_with_its_alpha) {
    auto context = GraphicsContext::createBitmap({4, 1}, 1);
    context->setAlpha(0.5);
    context->beginTransparencyLayer();
    context->setFillColor(red);
    context->fillRect({0, 0, 2, 1});
    context->setFillColor(blue);
    context->fillRect({1, 0, 1, 1});
    context->endTransparencyLayer();
    // Outside a layer each fill gets the alpha on its own, so the red shows through the blue.
    context->setFillColor(red);
    context->fillRect({3, 0, 1, 1});
    context->setFillColor(blue);
    context->fillRect({3, 0, 1, 1});
    auto image = context->makeImage();
    expectColor(*image, 0, 0, {1, 0, 0, 0.5});
    expectColor(*image, 1, 0, {0, 0, 1, 0.5});
    expectColor(*image, 2, 0, clear);
    // Red at 0.5 with blue at 0.5 over it gives alpha 0.5 + 0.5 × 0.5 = 0.75. The colour is (0.25
    // red, 0.5 blue) / 0.75, that is 1/3 red and 2/3 blue.
    expectColor(*image, 3, 0, {1.0 / 3, 0, 2.0 / 3, 0.75});
}

TEST(GraphicsContext, images_are_drawn_upright_and_stretched_into_their_rect) {
    auto twoPixels = Image::create(2, 1, 1, {0xFFFF0000, 0xFF0000FF});
    auto context = GraphicsContext::createBitmap({20, 10}, 1);
    context->drawImage(*twoPixels, {0, 0, 20, 10});
    auto image = context->makeImage();
    // Stretched to 20 pixels, each source pixel covers half the width, so x 2 and x 17 sit well
    // inside each half.
    expectColor(*image, 2, 5, red);
    expectColor(*image, 17, 5, blue);
}

// Unbalanced restores and ends, a singular transform, and a layer ended across a saved state are
// all expected to be ignored.
TEST(GraphicsContext, misuse_is_ignored_and_drawing_goes_on) {
    auto context = GraphicsContext::createBitmap({2, 2}, 1);
    context->restoreGState();
    context->endTransparencyLayer();
    context->concatCTM({0, 0, 0, 0, 0, 0});
    context->beginTransparencyLayer();
    context->saveGState();
    context->endTransparencyLayer();
    context->setFillColor(red);
    context->fillRect({0, 0, 2, 2});
    expectColor(*context->makeImage(), 1, 1, red);
}

TEST(GraphicsContext, a_gradient_goes_on_past_its_end_points_only_as_its_options_say) {
    struct Row {
        unsigned options;
        Color before;
        Color after;
    };
    const Row rows[] = {
        {GraphicsContext::GradientDrawsBeforeStartLocation | GraphicsContext::GradientDrawsAfterEndLocation, red, blue},
        {0, clear, clear},
        {GraphicsContext::GradientDrawsBeforeStartLocation, red, clear},
        {GraphicsContext::GradientDrawsAfterEndLocation, clear, blue},
    };
    for (const auto& row : rows) {
        auto context = GraphicsContext::createBitmap({1, 30}, 1);
        // Downwards from y 10 to y 20: red to blue.
        context->drawLinearGradient({{0, red}, {1, blue}}, {0, 10}, {0, 20}, row.options);
        auto image = context->makeImage();
        expectColor(*image, 0, 2, row.before);
        // Pixel row 15 is sampled at its centre, 55 % of the way.
        expectColor(*image, 0, 15, {0.45, 0, 0.55, 1});
        expectColor(*image, 0, 27, row.after);
    }
}

TEST(GraphicsContext, a_path_clips_later_drawing_until_the_state_is_restored) {
    auto context = GraphicsContext::createBitmap({10, 10}, 1);
    context->saveGState();
    context->beginPath();
    context->addEllipseInRect({0, 0, 10, 10});
    context->clip();
    context->setFillColor(red);
    context->fillRect({0, 0, 10, 10});
    context->restoreGState();
    context->setFillColor(blue);
    context->fillRect({0, 0, 1, 1});
    auto image = context->makeImage();
    expectColor(*image, 5, 5, red);
    // The corner lies outside the ellipse clip. After restoreGState lifts the clip, the blue fill
    // reaches (0,0).
    expectColor(*image, 9, 0, clear);
    expectColor(*image, 0, 0, blue);
}

TEST(GraphicsContext, a_bitmap_context_has_its_origin_at_the_lower_left) {
    auto context = GraphicsContext::createBitmapContext(4, 4);
    ASSERT_TRUE(context);
    context->setFillColor(red);
    context->fillRect({0, 0, 1, 1});
    auto image = context->makeImage();
    EXPECT_EQ(image->scale(), 1);
    // The size is given in pixels at scale 1, and the fill at (0,0) lands in image row 3, the
    // bottom row.
    expectColor(*image, 0, 3, red);
    expectColor(*image, 0, 0, clear);
    EXPECT_FALSE(GraphicsContext::createBitmapContext(0, 4));
}

TEST(GraphicsContext, text_is_wrapped_inside_its_rect_and_limited_to_its_lines) {
    const std::string text = "one two three four five six seven eight nine ten eleven twelve";
    GraphicsContext::Font font {"Sans", 10, true};
    struct Row {
        std::size_t maxLines;
        double height;
        std::size_t drawn;
    };
    // A maxLines of 0 means no limit. A rect 25 high fits only 2 lines of the 10-point font.
    const Row rows[] = {{0, 200, 0}, {3, 200, 3}, {1, 200, 1}, {0, 25, 2}};
    for (const auto& row : rows) {
        auto context = GraphicsContext::createBitmap({200, 200}, 1);
        context->setFillColor(red);
        std::size_t drawn = context->drawTextInRect(text, {10, 0, 60, row.height}, font, row.maxLines);
        // A zero drawn count in the row means only "more than 3 lines" is checked.
        if (row.drawn)
            EXPECT_EQ(drawn, row.drawn) << row.maxLines << " " << row.height;
        else
            EXPECT_GT(drawn, 3u);
        auto image = context->makeImage();
        bool outside = false;
        bool inside = false;
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 200; ++x) {
                bool painted = image->colorAt(x, y).alpha > 0;
                bool inRect = x >= 10 && x < 70 && y < row.height;
                outside |= painted && !inRect;
                inside |= painted && inRect;
            }
        EXPECT_TRUE(inside);
        EXPECT_FALSE(outside);
    }
}
