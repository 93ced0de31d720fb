#pragma once
// Plane geometry in points: Point, Size, Rect and AffineTransform, as views,
// layout and drawing use them. Plain values: copy freely, read from any thread.
//
// Rect follows the platform's conventions: the origin is the top-left corner
// (y grows downwards), a rectangle with a negative width or height is read as
// its standardised form by the min/max/contains operations, and an empty rect
// (zero width or height) contains no point.

#include <string>

namespace platform {

struct Point {
    double x = 0;
    double y = 0;

    // "{x, y}", as "%@" prints a point.
    std::string description() const;
    friend bool operator==(const Point&, const Point&) = default;
};

struct Size {
    double width = 0;
    double height = 0;

    // "{width, height}".
    std::string description() const;
    friend bool operator==(const Size&, const Size&) = default;
};

struct Rect {
    Point origin;
    Size size;

    Rect() = default;
    Rect(Point origin, Size size) : origin(origin), size(size) {}
    Rect(double x, double y, double width, double height) : origin {x, y}, size {width, height} {}

    double minX() const;
    double midX() const;
    double maxX() const;
    double minY() const;
    double midY() const;
    double maxY() const;
    double width() const;
    double height() const;
    Point center() const { return {midX(), midY()}; }
    bool isEmpty() const { return size.width == 0 || size.height == 0; }
    // Points on the left and top edges are inside, on the right and bottom edges outside.
    bool containsPoint(Point point) const;
    // The rect with a non-negative width and height covering the same area.
    Rect standardized() const;
    Rect offsetBy(double dx, double dy) const { return {origin.x + dx, origin.y + dy, size.width, size.height}; }
    Rect insetBy(double dx, double dy) const;
    // The common area; an empty rect at the origin when there is none.
    Rect intersection(const Rect& other) const;

    // "{{x, y}, {width, height}}".
    std::string description() const;
    friend bool operator==(const Rect&, const Rect&) = default;
};

// The matrix [a b 0; c d 0; tx ty 1]: a point (x, y) maps to
// (a·x + c·y + tx, b·x + d·y + ty).
struct AffineTransform {
    double a = 1;
    double b = 0;
    double c = 0;
    double d = 1;
    double tx = 0;
    double ty = 0;

    static AffineTransform identity() { return {}; }
    // A positive angle turns clockwise on screen, where y grows downwards.
    // Components within 1e-12 of zero are made zero, so quarter turns are exact.
    static AffineTransform makeRotation(double radians);
    static AffineTransform makeScale(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
    static AffineTransform makeTranslation(double tx, double ty) { return {1, 0, 0, 1, tx, ty}; }

    bool isIdentity() const { return *this == AffineTransform {}; }
    // This transform followed by other.
    AffineTransform concat(const AffineTransform& other) const;
    // The inverse; the transform itself when it has none, as the platform answers.
    AffineTransform inverted() const;
    Point apply(Point point) const;
    // The smallest rect that holds the transformed corners of rect.
    Rect apply(const Rect& rect) const;

    // "[a, b, c, d, tx, ty]".
    std::string description() const;
    friend bool operator==(const AffineTransform&, const AffineTransform&) = default;
};

} // namespace platform
