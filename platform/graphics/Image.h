#pragma once
// platform::Image — an immutable bitmap with a scale and an orientation:
// pixelWidth × pixelHeight pixels shown as size() points (pixels ÷ scale).
// Decodes PNG, JPEG and GIF (libpng, libjpeg-turbo, giflib; a GIF gives its
// first frame) and encodes PNG and JPEG; GraphicsContext draws images and
// makes new ones.
//
// Pixels are 32-bit premultiplied ARGB (alpha in the top byte), row by row
// from the top, the layout cairo draws from. Decoding takes any bytes: what is
// not a PNG, JPEG or GIF, is damaged, or is larger than maximumPixels gives an
// error, never a crash. Images never change once made, so any thread may read
// one; images made from another share its pixels.
//
// The orientation says how the bitmap is to be turned for display; it is
// kept and handed on (imageWithImage_scale_orientation), and decoding always
// gives Up. size() is that of the bitmap as stored.

#include "platform/core/ErrorOr.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Geometry.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class Image {
public:
    static constexpr std::string_view ErrorDomain = "PlatformImageErrorDomain";
    enum ErrorCode : std::int64_t { UnknownFormat = 1, CorruptData = 2, TooLarge = 3, EncodingFailed = 4 };
    enum class Orientation : int {
        Up = 0,
        Down = 1,
        Left = 2,
        Right = 3,
        UpMirrored = 4,
        DownMirrored = 5,
        LeftMirrored = 6,
        RightMirrored = 7,
    };
    // The most pixels an image may have (a 8192 × 8192 bitmap), so hostile
    // dimensions cannot exhaust memory.
    static constexpr std::int64_t maximumPixels = 8192LL * 8192LL;

    // An image from pixels in the layout above; null when the sizes do not
    // match, a side is not positive, there are too many pixels, or scale is
    // not positive.
    static std::shared_ptr<Image> create(
        int pixelWidth, int pixelHeight, double scale, std::vector<std::uint32_t> pixels);
    // A PNG, JPEG or GIF file's bytes, told apart by their signature.
    static ErrorOr<std::shared_ptr<Image>> imageWithData(std::span<const std::uint8_t> data, double scale = 1);
    // The bitmap of image shown at scale with orientation; null when scale is
    // not positive.
    static std::shared_ptr<Image> imageWithImage_scale_orientation(
        const Image& image, double scale, Orientation orientation);
    // A PNG, JPEG or GIF file; a name ending in "@2x" before its extension gives scale 2.
    static ErrorOr<std::shared_ptr<Image>> imageWithContentsOfFile(const std::string& path);

    int pixelWidth() const { return pixelWidth_; }
    int pixelHeight() const { return pixelHeight_; }
    double scale() const { return scale_; }
    Orientation imageOrientation() const { return orientation_; }
    // In points.
    Size size() const { return {pixelWidth_ / scale_, pixelHeight_ / scale_}; }
    std::span<const std::uint32_t> pixels() const { return *pixels_; }
    // The colour of one pixel, not premultiplied; clear outside the image.
    Color colorAt(int x, int y) const;

    ErrorOr<Bytes> PNGRepresentation() const;
    // Quality from 0 (smallest) to 1 (best). JPEG has no alpha: translucent
    // pixels come out as if drawn over black.
    ErrorOr<Bytes> JPEGRepresentation(double compressionQuality) const;
    // Writes the PNG form to path atomically.
    ErrorOr<void> writePNGToFile(const std::string& path) const;

private:
    using Pixels = std::shared_ptr<const std::vector<std::uint32_t>>;
    Image(int pixelWidth, int pixelHeight, double scale, Orientation orientation, Pixels pixels) :
        pixelWidth_(pixelWidth),
        pixelHeight_(pixelHeight),
        scale_(scale),
        orientation_(orientation),
        pixels_(std::move(pixels)) {}

    int pixelWidth_;
    int pixelHeight_;
    double scale_;
    Orientation orientation_;
    Pixels pixels_;
};

} // namespace platform
