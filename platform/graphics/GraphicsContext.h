#pragma once
// platform::GraphicsContext — a bitmap drawing context on cairo: user space in
// points with the origin at the top left and y growing downwards, backed by
// pixels at the context's scale. makeImage() takes a picture of what was drawn.
//
// The graphics state (transform, clip, colours, line width, alpha) is saved
// and restored as a stack. Alpha applies to every later fill, stroke, gradient
// and image; a transparency layer gathers what is drawn inside it and
// composites it as one picture with the alpha in force when it began (inside
// the layer alpha starts again at 1). Unbalanced restores and layer ends are
// ignored; ending a layer also ends the saves made inside it. One thread at a time.

#include "platform/graphics/Color.h"
#include "platform/graphics/Geometry.h"
#include "platform/graphics/Image.h"

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

namespace platform {

class GraphicsContext {
public:
    // A transparent bitmap of size points at scale (pixels rounded up); null
    // when the bitmap would be empty or larger than Image::maximumPixels.
    static std::unique_ptr<GraphicsContext> createBitmap(Size size, double scale);
    // A transparent bitmap of pixelWidth × pixelHeight pixels (device RGB, 8
    // bits per component, premultiplied alpha) whose user space has its
    // origin at the lower left and y upwards, one point per pixel; null as
    // for createBitmap.
    static std::unique_ptr<GraphicsContext> createBitmapContext(int pixelWidth, int pixelHeight);

    enum GradientDrawingOptions : unsigned {
        GradientDrawsBeforeStartLocation = 1 << 0,
        GradientDrawsAfterEndLocation = 1 << 1,
    };
    // Text drawing: a font by family name (a missing family falls back to
    // the system's sans-serif) and size in points.
    struct Font {
        std::string family = "Helvetica";
        double size = 17;
        bool bold = false;
    };
    ~GraphicsContext();
    GraphicsContext(const GraphicsContext&) = delete;
    GraphicsContext& operator=(const GraphicsContext&) = delete;

    Size size() const { return size_; }
    double scale() const { return scale_; }

    void saveGState();
    void restoreGState();

    void translateCTM(double dx, double dy);
    void scaleCTM(double sx, double sy);
    void rotateCTM(double radians);
    void concatCTM(const AffineTransform& transform);

    void setFillColor(const Color& color);
    void setStrokeColor(const Color& color);
    void setLineWidth(double width);
    void setAlpha(double alpha);

    void fillRect(const Rect& rect);
    void strokeRect(const Rect& rect);
    // Makes rect fully transparent, whatever the alpha.
    void clearRect(const Rect& rect);
    void clipToRect(const Rect& rect);

    // The current path, consumed by fillPath and strokePath.
    void beginPath();
    void moveToPoint(Point point);
    void addLineToPoint(Point point);
    void addRect(const Rect& rect);
    void addEllipseInRect(const Rect& rect);
    // An arc around center from startAngle to endAngle, clockwise on screen
    // unless counterClockwise.
    void addArc(Point center, double radius, double startAngle, double endAngle, bool counterClockwise);
    void closePath();
    void fillPath();
    void strokePath();
    // Intersects the clip area with the current path (non-zero winding), consuming the path.
    void clip();

    // Fills the clip area with a gradient along start → end; stops are
    // (location from 0 to 1, colour) pairs. Across the start and end lines
    // the end colours go on only where options say so (the default: both ways).
    void drawLinearGradient(const std::vector<std::pair<double, Color>>& stops, Point start, Point end,
        unsigned options = GradientDrawsBeforeStartLocation | GradientDrawsAfterEndLocation);
    // The whole image scaled into rect, upright.
    void drawImage(const Image& image, const Rect& rect);

    // Text in the fill colour, wrapped at spaces into lines that fit rect's
    // width (a word wider than that is cut), at most maxLines lines (0: no
    // limit) and only as many as fit in rect's height, the block centred
    // vertically in rect, each line's left edge at rect's; lines are
    // font.size × 1.2 apart. Answers the lines drawn.
    std::size_t drawTextInRect(std::string_view text, const Rect& rect, const Font& font, std::size_t maxLines);

    void beginTransparencyLayer();
    void endTransparencyLayer();

    // A picture of the bitmap now, at the context's scale.
    std::shared_ptr<Image> makeImage() const;

private:
    struct State {
        Color fill = Color::blackColor();
        Color stroke = Color::blackColor();
        double alpha = 1;
    };

    GraphicsContext(Size size, double scale, cairo_surface_t* surface, cairo_t* cairo);
    void setSource(const Color& color);

    Size size_;
    double scale_;
    cairo_surface_t* surface_;
    cairo_t* cairo_;
    State state_;
    std::vector<State> savedStates_;
    struct Layer {
        double alpha; // what the layer composites with
        std::size_t depth; // savedStates_ size just after the layer's own save
    };
    std::vector<Layer> layers_;
};

} // namespace platform
