/*
 * Implements GraphicsContext on a cairo ARGB32 image surface. The create functions size the
 * surface in pixels and pre-scale cairo, so callers draw in points and every call becomes cairo
 * path, source and paint operations. Colours and alpha live in state_ rather than in cairo. Fills,
 * strokes and text set the cairo source from state_ when they draw, while gradients and images
 * apply state_.alpha themselves. saveGState pairs each cairo_save with a push onto savedStates_,
 * so the two stacks move together; layers_ records the depth at which each transparency layer
 * began, which bounds restoreGState. makeImage copies the surface's pixels into a new Image.
 */
#include "platform/graphics/GraphicsContext.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace platform {

std::unique_ptr<GraphicsContext> GraphicsContext::createBitmap(Size size, double scale) {
    // The negated comparisons also reject a NaN scale or size; a zero or negative size gives no
    // bitmap.
    if (!(scale > 0) || !std::isfinite(scale) || !(size.width > 0) || !(size.height > 0))
        return nullptr;
    // Pixels are rounded up so the bitmap covers the whole size: 10.5 × 4 points at scale 2 give
    // 21 × 8 pixels.
    double pixelWidth = std::ceil(size.width * scale);
    double pixelHeight = std::ceil(size.height * scale);
    // The product is tested as a double before the int casts below, so an overflowing or infinite
    // count returns null instead of reaching cairo.
    if (!std::isfinite(pixelWidth * pixelHeight) || pixelWidth * pixelHeight > double(Image::maximumPixels))
        return nullptr;
    cairo_surface_t* surface
        = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(pixelWidth), static_cast<int>(pixelHeight));
    // On failure cairo hands back an error surface, which still has to be destroyed.
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    cairo_t* cairo = cairo_create(surface);
    // Pre-scaling makes one user-space unit one point, so no other method multiplies by scale.
    cairo_scale(cairo, scale, scale);
    return std::unique_ptr<GraphicsContext>(new GraphicsContext(size, scale, surface, cairo));
}

std::unique_ptr<GraphicsContext> GraphicsContext::createBitmapContext(int pixelWidth, int pixelHeight) {
    auto context = createBitmap({double(pixelWidth), double(pixelHeight)}, 1);
    if (context) {
        // Moving the origin down by the height and flipping y puts user y = 0 at device row
        // pixelHeight, the bottom edge.
        context->translateCTM(0, pixelHeight);
        context->scaleCTM(1, -1);
    }
    return context;
}

GraphicsContext::GraphicsContext(Size size, double scale, cairo_surface_t* surface, cairo_t* cairo) :
    size_(size), scale_(scale), surface_(surface), cairo_(cairo) {}

GraphicsContext::~GraphicsContext() {
    cairo_destroy(cairo_);
    cairo_surface_destroy(surface_);
}

void GraphicsContext::saveGState() {
    cairo_save(cairo_);
    // cairo keeps the transform, clip and line width, while state_ keeps the colours and alpha, so
    // both stacks are pushed together.
    savedStates_.push_back(state_);
}

void GraphicsContext::restoreGState() {
    // A restore never reaches past the save of the innermost open layer.
    std::size_t floor = layers_.empty() ? 0 : layers_.back().depth;
    // Restores with nothing to pop, or with only the layer's own save left, leave cairo alone, so
    // the two stacks stay paired.
    if (savedStates_.size() <= floor)
        return;
    cairo_restore(cairo_);
    state_ = savedStates_.back();
    savedStates_.pop_back();
}

void GraphicsContext::translateCTM(double dx, double dy) { cairo_translate(cairo_, dx, dy); }
void GraphicsContext::scaleCTM(double sx, double sy) {
    // A zero factor would make the matrix singular, so such a scale is ignored.
    if (sx != 0 && sy != 0)
        cairo_scale(cairo_, sx, sy);
}
void GraphicsContext::rotateCTM(double radians) { cairo_rotate(cairo_, radians); }

void GraphicsContext::concatCTM(const AffineTransform& t) {
    cairo_matrix_t matrix;
    cairo_matrix_init(&matrix, t.a, t.b, t.c, t.d, t.tx, t.ty);
    // A singular matrix would put cairo into an error state for good.
    if (cairo_matrix_invert(&matrix) != CAIRO_STATUS_SUCCESS)
        return;
    // cairo_matrix_invert overwrote matrix with the inverse, so it is rebuilt from t before being
    // applied.
    cairo_matrix_init(&matrix, t.a, t.b, t.c, t.d, t.tx, t.ty);
    cairo_transform(cairo_, &matrix);
}

void GraphicsContext::setFillColor(const Color& color) { state_.fill = color; }
void GraphicsContext::setStrokeColor(const Color& color) { state_.stroke = color; }
void GraphicsContext::setLineWidth(double width) {
    if (width >= 0 && std::isfinite(width))
        cairo_set_line_width(cairo_, width);
}
void GraphicsContext::setAlpha(double alpha) {
    // NaN and infinities are ignored; other values are clamped, so 1.5 becomes 1.
    if (std::isfinite(alpha))
        state_.alpha = std::clamp(alpha, 0.0, 1.0);
}

void GraphicsContext::setSource(const Color& color) {
    // The context alpha multiplies the colour's own: a colour with alpha 0.5 under setAlpha(0.4)
    // is drawn at 0.2.
    cairo_set_source_rgba(cairo_, color.red, color.green, color.blue, color.alpha * state_.alpha);
}

void GraphicsContext::fillRect(const Rect& rect) {
    // Starting a fresh path discards any path the caller had begun, so only rect is filled.
    cairo_new_path(cairo_);
    addRect(rect);
    fillPath();
}

void GraphicsContext::strokeRect(const Rect& rect) {
    cairo_new_path(cairo_);
    addRect(rect);
    strokePath();
}

void GraphicsContext::clearRect(const Rect& rect) {
    // The save and restore confine the CLEAR operator to this fill; CLEAR ignores the source, so
    // no colour or alpha is set.
    cairo_save(cairo_);
    cairo_set_operator(cairo_, CAIRO_OPERATOR_CLEAR);
    cairo_new_path(cairo_);
    addRect(rect);
    cairo_fill(cairo_);
    cairo_restore(cairo_);
}

void GraphicsContext::clipToRect(const Rect& rect) {
    cairo_new_path(cairo_);
    addRect(rect);
    cairo_clip(cairo_);
}

void GraphicsContext::beginPath() { cairo_new_path(cairo_); }
void GraphicsContext::moveToPoint(Point point) { cairo_move_to(cairo_, point.x, point.y); }
void GraphicsContext::addLineToPoint(Point point) { cairo_line_to(cairo_, point.x, point.y); }
void GraphicsContext::closePath() { cairo_close_path(cairo_); }

void GraphicsContext::addRect(const Rect& rect) {
    // Standardising hands cairo a positive width and height, so a rect with a negative size adds
    // the same area.
    Rect base = rect.standardized();
    cairo_rectangle(cairo_, base.origin.x, base.origin.y, base.size.width, base.size.height);
}

void GraphicsContext::addEllipseInRect(const Rect& rect) {
    Rect base = rect.standardized();
    // An empty rect adds nothing, which also keeps the scale below from being zero.
    if (base.isEmpty())
        return;
    cairo_save(cairo_);
    // The ellipse is the unit circle under a temporary translate and scale; the built path keeps
    // its shape after the restore puts the transform back.
    cairo_translate(cairo_, base.midX(), base.midY());
    cairo_scale(cairo_, base.size.width / 2, base.size.height / 2);
    // A new sub-path stops cairo from joining the current point to the arc's start with a line.
    cairo_new_sub_path(cairo_);
    cairo_arc(cairo_, 0, 0, 1, 0, 2 * std::numbers::pi);
    cairo_close_path(cairo_);
    cairo_restore(cairo_);
}

void GraphicsContext::addArc(Point center, double radius, double startAngle, double endAngle, bool counterClockwise) {
    // cairo_arc sweeps increasing angles, which is clockwise on screen with y downwards;
    // cairo_arc_negative sweeps the other way.
    if (counterClockwise)
        cairo_arc_negative(cairo_, center.x, center.y, radius, startAngle, endAngle);
    else
        cairo_arc(cairo_, center.x, center.y, radius, startAngle, endAngle);
}

void GraphicsContext::fillPath() {
    // The colour is read at drawing time, so a fill colour set after the path was built still
    // applies; cairo_fill consumes the path.
    setSource(state_.fill);
    cairo_fill(cairo_);
}

void GraphicsContext::strokePath() {
    setSource(state_.stroke);
    cairo_stroke(cairo_);
}

void GraphicsContext::clip() { cairo_clip(cairo_); }

void GraphicsContext::drawLinearGradient(
    const std::vector<std::pair<double, Color>>& stops, Point start, Point end, unsigned options) {
    cairo_pattern_t* pattern = cairo_pattern_create_linear(start.x, start.y, end.x, end.y);
    // Each stop's alpha is scaled by the context alpha, as setSource does for flat colours.
    for (const auto& [location, color] : stops)
        cairo_pattern_add_color_stop_rgba(
            pattern, location, color.red, color.green, color.blue, color.alpha * state_.alpha);
    const unsigned both = GradientDrawsBeforeStartLocation | GradientDrawsAfterEndLocation;
    cairo_save(cairo_);
    if ((options & both) != both) {
        // cairo pads both ways or neither; the band between the two lines
        // (perpendicular to start → end) is clipped to where the gradient goes on.
        double dx = end.x - start.x;
        double dy = end.y - start.y;
        double length = std::hypot(dx, dy);
        // A zero-length gradient gives no direction for the band, so nothing is drawn when either
        // side is limited.
        if (length == 0) {
            cairo_restore(cairo_);
            cairo_pattern_destroy(pattern);
            return;
        }
        cairo_matrix_t band;
        // The band matrix maps x along the unit vector from start to end and y across it, with
        // start as the origin.
        cairo_matrix_init(&band, dx / length, dy / length, -dy / length, dx / length, start.x, start.y);
        const double far = 1e6;
        // With only GradientDrawsBeforeStartLocation, from = -far and to = length, so everything
        // past the end line is cut off.
        double from = options & GradientDrawsBeforeStartLocation ? -far : 0;
        double to = options & GradientDrawsAfterEndLocation ? far : length;
        // The rectangle is built under the band transform, which is restored before clipping; the
        // path keeps its rotated shape, and the outer restore undoes the clip.
        cairo_save(cairo_);
        cairo_transform(cairo_, &band);
        cairo_new_path(cairo_);
        cairo_rectangle(cairo_, from, -far, to - from, 2 * far);
        cairo_restore(cairo_);
        cairo_clip(cairo_);
    }
    cairo_set_source(cairo_, pattern);
    cairo_paint(cairo_);
    cairo_restore(cairo_);
    cairo_pattern_destroy(pattern);
}

std::size_t GraphicsContext::drawTextInRect(
    std::string_view text, const Rect& rect, const Font& font, std::size_t maxLines) {
    Rect box = rect.standardized();
    // An empty rect, a non-positive or NaN font size, or empty text draws nothing and returns 0.
    if (box.isEmpty() || !(font.size > 0) || text.empty())
        return 0;
    cairo_save(cairo_);
    std::string family(font.family);
    cairo_select_font_face(
        cairo_, family.c_str(), CAIRO_FONT_SLANT_NORMAL, font.bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cairo_, font.size);
    setSource(state_.fill);
    auto widthOf = [&](const std::string& line) {
        cairo_text_extents_t extents;
        cairo_text_extents(cairo_, line.c_str(), &extents);
        return extents.x_advance;
    };
    // Words, then lines greedily filled with them.
    std::vector<std::string> lines;
    std::string current;
    std::size_t position = 0;
    while (position < text.size()) {
        // Spaces and newlines both end a word; a newline also ends the line after that word.
        std::size_t space = text.find_first_of(" \n", position);
        std::string word(
            text.substr(position, space == std::string_view::npos ? std::string_view::npos : space - position));
        bool breakAfter = space != std::string_view::npos && text[space] == '\n';
        position = space == std::string_view::npos ? text.size() : space + 1;
        std::string candidate = current.empty() ? word : current + " " + word;
        // A word that would push the line past the width starts a new line, but the first word of
        // a line is kept even when wider than rect, and the clip cuts it.
        if (!current.empty() && widthOf(candidate) > box.size.width) {
            lines.push_back(current);
            current = word;
        } else {
            current = candidate;
        }
        if (breakAfter) {
            lines.push_back(current);
            current.clear();
        }
    }
    if (!current.empty())
        lines.push_back(current);
    double lineHeight = font.size * 1.2;
    std::size_t limit = maxLines == 0 ? lines.size() : std::min(lines.size(), maxLines);
    // Font size 10 gives lineHeight 12, so a rect 30 points high takes floor(2.5) = 2 lines, even
    // when maxLines allows more.
    limit = std::min(limit, static_cast<std::size_t>(std::max(0.0, std::floor(box.size.height / lineHeight))));
    // The block is centred vertically in rect, as a label shows its text.
    double top = box.origin.y + (box.size.height - double(limit) * lineHeight) / 2;
    cairo_font_extents_t fontExtents;
    cairo_font_extents(cairo_, &fontExtents);
    cairo_new_path(cairo_);
    cairo_rectangle(cairo_, box.origin.x, box.origin.y, box.size.width, box.size.height);
    cairo_clip(cairo_);
    for (std::size_t index = 0; index < limit; ++index) {
        // Each baseline centres the font's height in its line, then drops by the ascent; in the
        // example above, top = y + (30 − 24) / 2 = y + 3.
        double baseline = top + double(index) * lineHeight + (lineHeight - fontExtents.height) / 2 + fontExtents.ascent;
        cairo_move_to(cairo_, box.origin.x, baseline);
        cairo_show_text(cairo_, lines[index].c_str());
    }
    // Clearing the path drops the current point that text drawing left, and the restore undoes the
    // font, source and clip.
    cairo_new_path(cairo_);
    cairo_restore(cairo_);
    return limit;
}

void GraphicsContext::drawImage(const Image& image, const Rect& rect) {
    Rect target = rect.standardized();
    if (target.isEmpty())
        return;
    // cairo only reads a source surface, so the image's pixels are lent as they are.
    auto* data = reinterpret_cast<unsigned char*>(const_cast<std::uint32_t*>(image.pixels().data()));
    cairo_surface_t* source = cairo_image_surface_create_for_data(
        data, CAIRO_FORMAT_ARGB32, image.pixelWidth(), image.pixelHeight(), image.pixelWidth() * 4);
    cairo_save(cairo_);
    cairo_translate(cairo_, target.origin.x, target.origin.y);
    // The scale maps the pixel grid onto target: a 100 × 50 image drawn into a 200 × 50 rect is
    // stretched by 2 in x.
    cairo_scale(cairo_, target.size.width / image.pixelWidth(), target.size.height / image.pixelHeight());
    cairo_set_source_surface(cairo_, source, 0, 0);
    // Padding makes edge filtering repeat the border pixels instead of blending with transparency
    // outside the image.
    cairo_pattern_set_extend(cairo_get_source(cairo_), CAIRO_EXTEND_PAD);
    cairo_new_path(cairo_);
    cairo_rectangle(cairo_, 0, 0, image.pixelWidth(), image.pixelHeight());
    cairo_clip(cairo_);
    cairo_paint_with_alpha(cairo_, state_.alpha);
    cairo_restore(cairo_);
    // The wrapper surface is released only after the restore has dropped it as the source.
    cairo_surface_destroy(source);
}

void GraphicsContext::beginTransparencyLayer() {
    // The save comes first, so the depth recorded next includes it and restores made inside the
    // layer stop there.
    saveGState();
    layers_.push_back({state_.alpha, savedStates_.size()});
    // The outer alpha is applied once, at compositing, so drawing inside starts from 1; the final
    // restore in endTransparencyLayer brings the old value back.
    state_.alpha = 1;
    cairo_push_group(cairo_);
}

void GraphicsContext::endTransparencyLayer() {
    if (layers_.empty())
        return;
    Layer layer = layers_.back();
    // Saves left open inside the layer are popped first; restoreGState's floor equals layer.depth,
    // so the loop stops at the layer's own save.
    while (savedStates_.size() > layer.depth)
        restoreGState();
    cairo_pop_group_to_source(cairo_);
    // The group is painted once at the layer's alpha: at 0.5, shapes that overlap inside the layer
    // show at 0.5 together instead of compounding.
    cairo_paint_with_alpha(cairo_, layer.alpha);
    // Popping the layer first lowers restoreGState's floor, so the restore that follows can undo
    // the layer's own save.
    layers_.pop_back();
    restoreGState();
}

std::shared_ptr<Image> GraphicsContext::makeImage() const {
    // Flushing makes cairo finish pending drawing before the pixels are read directly.
    cairo_surface_flush(surface_);
    int width = cairo_image_surface_get_width(surface_);
    int height = cairo_image_surface_get_height(surface_);
    int stride = cairo_image_surface_get_stride(surface_);
    const unsigned char* data = cairo_image_surface_get_data(surface_);
    std::vector<std::uint32_t> pixels(std::size_t(width) * std::size_t(height));
    // Rows are copied one at a time because cairo's stride may be wider than width × 4 bytes.
    for (int row = 0; row < height; ++row)
        std::memcpy(&pixels[std::size_t(row) * std::size_t(width)], data + std::size_t(row) * std::size_t(stride),
            std::size_t(width) * 4);
    return Image::create(width, height, scale_, std::move(pixels));
}

} // namespace platform
