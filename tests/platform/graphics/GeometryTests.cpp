/*
 * Tests rectangle containment and intersection, and the rotation, concatenation and inversion of
 * affine transforms.
 */
#include "platform/graphics/Geometry.h"

#include <gtest/gtest.h>

#include <numbers>

using platform::AffineTransform;
using platform::Point;
using platform::Rect;

// A point is inside when it lies in [origin, origin + size), so x 110 and y 70 are out. A negative
// size is standardised first, and a zero width contains nothing.
TEST(Rect, contains_points_on_its_leading_edges_only_and_reads_negative_sizes_standardised) {
    struct Row {
        Rect rect;
        Point point;
        bool inside;
    };
    const Row rows[] = {
        {{10, 20, 100, 50}, {10, 20}, true},
        {{10, 20, 100, 50}, {109.9, 69.9}, true},
        {{10, 20, 100, 50}, {110, 30}, false},
        {{10, 20, 100, 50}, {50, 70}, false},
        {{110, 70, -100, -50}, {10, 20}, true},
        {{10, 20, 0, 50}, {10, 30}, false},
    };
    for (const Row& row : rows)
        EXPECT_EQ(row.rect.containsPoint(row.point), row.inside)
            << row.rect.description() << " " << row.point.description();
    EXPECT_EQ(Rect(0, 0, 100, 100).intersection({50, 60, 100, 100}), Rect(50, 60, 50, 40));
    // Disjoint rects intersect to an empty default Rect.
    EXPECT_EQ(Rect(0, 0, 10, 10).intersection({20, 20, 5, 5}), Rect());
}

TEST(AffineTransform, quarter_turns_are_exact_and_concatenation_applies_left_first) {
    auto quarter = AffineTransform::makeRotation(std::numbers::pi / 2);
    // Clockwise on screen: the x axis turns towards +y.
    EXPECT_EQ(quarter.apply(Point {1, 0}), (Point {0, 1}));
    EXPECT_EQ(quarter.apply(Rect(-50, -25, 100, 50)), Rect(-25, -50, 50, 100));

    // The left transform applies first: (1,1) scales to (2,3), then moves to (12,23).
    auto scaleThenMove = AffineTransform::makeScale(2, 3).concat(AffineTransform::makeTranslation(10, 20));
    EXPECT_EQ(scaleThenMove.apply(Point {1, 1}), (Point {12, 23}));
    Point back = scaleThenMove.inverted().apply(Point {12, 23});
    EXPECT_NEAR(back.x, 1, 1e-12);
    EXPECT_NEAR(back.y, 1, 1e-12);

    auto singular = AffineTransform::makeScale(0, 1);
    // Scaling x by 0 has no inverse, so inverted returns the transform unchanged.
    EXPECT_EQ(singular.inverted(), singular);
}
