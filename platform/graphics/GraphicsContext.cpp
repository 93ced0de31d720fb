#include "platform/graphics/GraphicsContext.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace platform {

std::unique_ptr<GraphicsContext> GraphicsContext::createBitmap(Size size, double scale) {
    if (!(scale > 0) || !std::isfinite(scale) || !(size.width > 0) || !(size.height > 0))
        return nullptr;
    double pixelWidth = std::ceil(size.width * scale);
    double pixelHeight = std::ceil(size.height * scale);
    if (!std::isfinite(pixelWidth * pixelHeight) || pixelWidth * pixelHeight > double(Image::maximumPixels))
        return nullptr;
    cairo_surface_t* surface
        = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(pixelWidth), static_cast<int>(pixelHeight));
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    cairo_t* cairo = cairo_create(surface);
    cairo_scale(cairo, scale, scale);
    return std::unique_ptr<GraphicsContext>(new GraphicsContext(size, scale, surface, cairo));
}

GraphicsContext::GraphicsContext(Size size, double scale, cairo_surface_t* surface, cairo_t* cairo) :
    size_(size), scale_(scale), surface_(surface), cairo_(cairo) {}

GraphicsContext::~GraphicsContext() {
    cairo_destroy(cairo_);
    cairo_surface_destroy(surface_);
}

void GraphicsContext::saveGState() {
    cairo_save(cairo_);
    savedStates_.push_back(state_);
}

void GraphicsContext::restoreGState() {
    // A restore never reaches past the save of the innermost open layer.
    std::size_t floor = layers_.empty() ? 0 : layers_.back().depth;
    if (savedStates_.size() <= floor)
        return;
    cairo_restore(cairo_);
    state_ = savedStates_.back();
    savedStates_.pop_back();
}

void GraphicsContext::translateCTM(double dx, double dy) { cairo_translate(cairo_, dx, dy); }
void GraphicsContext::scaleCTM(double sx, double sy) {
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
    if (std::isfinite(alpha))
        state_.alpha = std::clamp(alpha, 0.0, 1.0);
}

void GraphicsContext::setSource(const Color& color) {
    cairo_set_source_rgba(cairo_, color.red, color.green, color.blue, color.alpha * state_.alpha);
}

void GraphicsContext::fillRect(const Rect& rect) {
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
    Rect base = rect.standardized();
    cairo_rectangle(cairo_, base.origin.x, base.origin.y, base.size.width, base.size.height);
}

void GraphicsContext::addEllipseInRect(const Rect& rect) {
    Rect base = rect.standardized();
    if (base.isEmpty())
        return;
    cairo_save(cairo_);
    cairo_translate(cairo_, base.midX(), base.midY());
    cairo_scale(cairo_, base.size.width / 2, base.size.height / 2);
    cairo_new_sub_path(cairo_);
    cairo_arc(cairo_, 0, 0, 1, 0, 2 * std::numbers::pi);
    cairo_close_path(cairo_);
    cairo_restore(cairo_);
}

void GraphicsContext::addArc(Point center, double radius, double startAngle, double endAngle, bool counterClockwise) {
    if (counterClockwise)
        cairo_arc_negative(cairo_, center.x, center.y, radius, startAngle, endAngle);
    else
        cairo_arc(cairo_, center.x, center.y, radius, startAngle, endAngle);
}

void GraphicsContext::fillPath() {
    setSource(state_.fill);
    cairo_fill(cairo_);
}

void GraphicsContext::strokePath() {
    setSource(state_.stroke);
    cairo_stroke(cairo_);
}

void GraphicsContext::drawLinearGradient(const std::vector<std::pair<double, Color>>& stops, Point start, Point end) {
    cairo_pattern_t* pattern = cairo_pattern_create_linear(start.x, start.y, end.x, end.y);
    for (const auto& [location, color] : stops)
        cairo_pattern_add_color_stop_rgba(
            pattern, location, color.red, color.green, color.blue, color.alpha * state_.alpha);
    cairo_set_source(cairo_, pattern);
    cairo_paint(cairo_);
    cairo_pattern_destroy(pattern);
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
    cairo_scale(cairo_, target.size.width / image.pixelWidth(), target.size.height / image.pixelHeight());
    cairo_set_source_surface(cairo_, source, 0, 0);
    cairo_pattern_set_extend(cairo_get_source(cairo_), CAIRO_EXTEND_PAD);
    cairo_new_path(cairo_);
    cairo_rectangle(cairo_, 0, 0, image.pixelWidth(), image.pixelHeight());
    cairo_clip(cairo_);
    cairo_paint_with_alpha(cairo_, state_.alpha);
    cairo_restore(cairo_);
    cairo_surface_destroy(source);
}

void GraphicsContext::beginTransparencyLayer() {
    saveGState();
    layers_.push_back({state_.alpha, savedStates_.size()});
    state_.alpha = 1;
    cairo_push_group(cairo_);
}

void GraphicsContext::endTransparencyLayer() {
    if (layers_.empty())
        return;
    Layer layer = layers_.back();
    while (savedStates_.size() > layer.depth)
        restoreGState();
    cairo_pop_group_to_source(cairo_);
    cairo_paint_with_alpha(cairo_, layer.alpha);
    layers_.pop_back();
    restoreGState();
}

std::shared_ptr<Image> GraphicsContext::makeImage() const {
    cairo_surface_flush(surface_);
    int width = cairo_image_surface_get_width(surface_);
    int height = cairo_image_surface_get_height(surface_);
    int stride = cairo_image_surface_get_stride(surface_);
    const unsigned char* data = cairo_image_surface_get_data(surface_);
    std::vector<std::uint32_t> pixels(std::size_t(width) * std::size_t(height));
    for (int row = 0; row < height; ++row)
        std::memcpy(&pixels[std::size_t(row) * std::size_t(width)], data + std::size_t(row) * std::size_t(stride),
            std::size_t(width) * 4);
    return Image::create(width, height, scale_, std::move(pixels));
}

} // namespace platform
