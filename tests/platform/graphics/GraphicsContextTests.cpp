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
    expectColor(*image, 3, 0, {1.0 / 3, 0, 2.0 / 3, 0.75});
}

TEST(GraphicsContext, images_are_drawn_upright_and_stretched_into_their_rect) {
    auto twoPixels = Image::create(2, 1, 1, {0xFFFF0000, 0xFF0000FF});
    auto context = GraphicsContext::createBitmap({20, 10}, 1);
    context->drawImage(*twoPixels, {0, 0, 20, 10});
    auto image = context->makeImage();
    expectColor(*image, 2, 5, red);
    expectColor(*image, 17, 5, blue);
}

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
