/*
 * Rectangles may carry a negative width or height. The edge, width and height accessors resolve
 * the sign, and containment, insetting, intersection and transforming work from those. Transforms
 * use the row-vector form, with a point mapping to (a·x + c·y + tx, b·x + d·y + ty).
 */
#include "platform/graphics/Geometry.h"

#include "platform/core/Format.h"

#include <algorithm>
#include <cmath>

namespace platform {

std::string Point::description() const { return format("{%g, %g}", x, y); }

std::string Size::description() const { return format("{%g, %g}", width, height); }

// Origin 10 with width -4 spans 6 to 10, so minX is 6 and maxX 10.
double Rect::minX() const { return std::min(origin.x, origin.x + size.width); }
double Rect::maxX() const { return std::max(origin.x, origin.x + size.width); }
// Needs no sign handling: 10 + -4/2 and 6 + 4/2 are both 8.
double Rect::midX() const { return origin.x + size.width / 2; }
double Rect::minY() const { return std::min(origin.y, origin.y + size.height); }
double Rect::maxY() const { return std::max(origin.y, origin.y + size.height); }
double Rect::midY() const { return origin.y + size.height / 2; }
double Rect::width() const { return std::abs(size.width); }
double Rect::height() const { return std::abs(size.height); }

bool Rect::containsPoint(Point point) const {
    // Half-open: a point on the max edge lies outside.
    return !isEmpty() && point.x >= minX() && point.x < maxX() && point.y >= minY() && point.y < maxY();
}

Rect Rect::standardized() const { return {minX(), minY(), width(), height()}; }

Rect Rect::insetBy(double dx, double dy) const {
    Rect base = standardized();
    // Shrinks by twice the inset and clamps at zero: width 10 inset by 6 gives width 0, while the
    // origin still moves by 6.
    return {base.origin.x + dx, base.origin.y + dy, std::max(0.0, base.size.width - 2 * dx),
        std::max(0.0, base.size.height - 2 * dy)};
}

Rect Rect::intersection(const Rect& other) const {
    double left = std::max(minX(), other.minX());
    double top = std::max(minY(), other.minY());
    double right = std::min(maxX(), other.maxX());
    double bottom = std::min(maxY(), other.maxY());
    // Rectangles that miss or only touch give a default Rect.
    if (right <= left || bottom <= top)
        return {};
    return {left, top, right - left, bottom - top};
}

std::string Rect::description() const {
    return format("{{%g, %g}, {%g, %g}}", origin.x, origin.y, size.width, size.height);
}

AffineTransform AffineTransform::makeRotation(double radians) {
    // Snapping rounding noise to zero makes a quarter turn give an exact zero cosine.
    auto snapped = [](double value) { return std::abs(value) < 1e-12 ? 0.0 : value; };
    double cosine = snapped(std::cos(radians));
    double sine = snapped(std::sin(radians));
    return {cosine, sine, -sine, cosine, 0, 0};
}

AffineTransform AffineTransform::concat(const AffineTransform& o) const {
    // The result applies this transform first, then o.
    return {a * o.a + b * o.c, a * o.b + b * o.d, c * o.a + d * o.c, c * o.b + d * o.d, tx * o.a + ty * o.c + o.tx,
        tx * o.b + ty * o.d + o.ty};
}

AffineTransform AffineTransform::inverted() const {
    double determinant = a * d - b * c;
    // A singular or non-finite matrix cannot be inverted and is returned as is.
    if (determinant == 0 || !std::isfinite(determinant))
        return *this;
    return {d / determinant, -b / determinant, -c / determinant, a / determinant, (c * ty - d * tx) / determinant,
        (b * tx - a * ty) / determinant};
}

Point AffineTransform::apply(Point p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }

Rect AffineTransform::apply(const Rect& rect) const {
    Rect base = rect.standardized();
    // Maps all four corners and returns their bounding box, since under rotation or skew any
    // corner may become an extreme.
    Point corners[] = {apply(Point {base.minX(), base.minY()}), apply(Point {base.maxX(), base.minY()}),
        apply(Point {base.minX(), base.maxY()}), apply(Point {base.maxX(), base.maxY()})};
    double left = corners[0].x, right = corners[0].x, top = corners[0].y, bottom = corners[0].y;
    for (const Point& corner : corners) {
        left = std::min(left, corner.x);
        right = std::max(right, corner.x);
        top = std::min(top, corner.y);
        bottom = std::max(bottom, corner.y);
    }
    return {left, top, right - left, bottom - top};
}

std::string AffineTransform::description() const { return format("[%g, %g, %g, %g, %g, %g]", a, b, c, d, tx, ty); }

} // namespace platform
