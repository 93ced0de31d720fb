/*
 * Decodes PNG, JPEG and GIF bytes into Images and encodes Images as PNG or JPEG. imageWithData
 * chooses a decoder from the leading bytes. Each decoder checks the dimensions it reads against
 * Image::maximumPixels before allocating, produces straight 8-bit RGBA, and wordsFromRGBA packs
 * that into the premultiplied 32-bit words that Image::create stores. Encoding runs the other way,
 * through rgbaFromWords. Pixels are held in shared const vectors, so an image remade with a new
 * scale or orientation shares the buffer. Failures come back as errors in Image::ErrorDomain.
 */
#include "platform/graphics/Image.h"

#include "platform/foundation/FileManager.h"

#include <gif_lib.h>
#include <png.h>
#include <turbojpeg.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace platform {

namespace {

Error imageError(Image::ErrorCode code, std::string description) {
    return Error::withDescription(std::string(Image::ErrorDomain), code, std::move(description));
}

bool acceptableSize(std::int64_t width, std::int64_t height) {
    // The product is computed in 64 bits, so two large int dimensions cannot overflow before the
    // comparison with the limit.
    return width > 0 && height > 0 && width * height <= Image::maximumPixels;
}

// None when a decoder may go on with the dimensions it read.
std::optional<Error> dimensionError(std::int64_t width, std::int64_t height, const std::string& format) {
    // Zero or negative sizes count as corrupt data; only positive sizes over the limit report
    // TooLarge.
    if (width <= 0 || height <= 0)
        return imageError(Image::CorruptData, format + ": no pixels");
    if (!acceptableSize(width, height))
        return imageError(Image::TooLarge, format + ": image too large");
    return std::nullopt;
}

std::uint8_t premultiplied(std::uint8_t component, std::uint8_t alpha) {
    // Adding 127 rounds to nearest: component 255 at alpha 128 gives (32640 + 127) / 255 = 128.
    return static_cast<std::uint8_t>((component * alpha + 127) / 255);
}

std::uint8_t unpremultiplied(std::uint8_t component, std::uint8_t alpha) {
    // A fully transparent pixel keeps no colour, so its components read as 0.
    if (alpha == 0)
        return 0;
    // The result is rounded the same way and capped: 200 under alpha 100 gives 510, which is
    // clamped to 255.
    return static_cast<std::uint8_t>(std::min(255, (component * 255 + alpha / 2) / alpha));
}

// Straight RGBA bytes to premultiplied ARGB words, and back.
std::vector<std::uint32_t> wordsFromRGBA(std::span<const std::uint8_t> rgba) {
    // Trailing bytes that do not make a whole pixel are dropped.
    std::vector<std::uint32_t> words(rgba.size() / 4);
    for (std::size_t index = 0; index < words.size(); ++index) {
        const std::uint8_t* pixel = &rgba[index * 4];
        std::uint8_t alpha = pixel[3];
        // Alpha goes in the top byte, then red, green and blue: straight red (255, 0, 0) at alpha
        // 128 becomes 0x80800000.
        words[index] = std::uint32_t(alpha) << 24 | std::uint32_t(premultiplied(pixel[0], alpha)) << 16
            | std::uint32_t(premultiplied(pixel[1], alpha)) << 8 | premultiplied(pixel[2], alpha);
    }
    return words;
}

// With keepAlpha false the colour stays premultiplied (drawn over black) and alpha is 255.
std::vector<std::uint8_t> rgbaFromWords(std::span<const std::uint32_t> words, bool keepAlpha) {
    std::vector<std::uint8_t> rgba(words.size() * 4);
    for (std::size_t index = 0; index < words.size(); ++index) {
        std::uint32_t word = words[index];
        auto alpha = static_cast<std::uint8_t>(word >> 24);
        auto red = static_cast<std::uint8_t>(word >> 16);
        auto green = static_cast<std::uint8_t>(word >> 8);
        auto blue = static_cast<std::uint8_t>(word);
        std::uint8_t* pixel = &rgba[index * 4];
        // The straight form serves PNG, which stores alpha; the other branch serves JPEG, which
        // has no alpha.
        if (keepAlpha) {
            pixel[0] = unpremultiplied(red, alpha);
            pixel[1] = unpremultiplied(green, alpha);
            pixel[2] = unpremultiplied(blue, alpha);
            pixel[3] = alpha;
        } else {
            pixel[0] = red;
            pixel[1] = green;
            pixel[2] = blue;
            pixel[3] = 255;
        }
    }
    return rgba;
}

bool hasPrefix(std::span<const std::uint8_t> data, std::initializer_list<std::uint8_t> prefix) {
    return data.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), data.begin());
}

ErrorOr<std::shared_ptr<Image>> decodePNG(std::span<const std::uint8_t> data, double scale) {
    png_image image;
    // The libpng simplified API needs the struct zeroed and its version set before any call.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, data.data(), data.size()))
        return imageError(Image::CorruptData, std::string("PNG: ") + image.message);
    // The header has been read, so the size is checked before the pixel buffer is allocated; the
    // image is freed on this early return.
    if (auto error = dimensionError(image.width, image.height, "PNG")) {
        png_image_free(&image);
        return *error;
    }
    // Asking for RGBA makes libpng convert any colour type and bit depth to 8-bit straight RGBA.
    image.format = PNG_FORMAT_RGBA;
    std::vector<std::uint8_t> rgba(PNG_IMAGE_SIZE(image));
    // A row stride of 0 lets libpng use packed rows, matching the PNG_IMAGE_SIZE buffer.
    if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr)) {
        std::string message = image.message;
        png_image_free(&image);
        return imageError(Image::CorruptData, "PNG: " + message);
    }
    auto width = static_cast<int>(image.width);
    auto height = static_cast<int>(image.height);
    png_image_free(&image);
    return Image::create(width, height, scale, wordsFromRGBA(rgba));
}

// Owns a TurboJPEG handle, so the handle is destroyed on every return path.
class TurboJPEGHandle {
public:
    explicit TurboJPEGHandle(tjhandle handle) : handle_(handle) {}
    ~TurboJPEGHandle() {
        if (handle_)
            tjDestroy(handle_);
    }
    TurboJPEGHandle(const TurboJPEGHandle&) = delete;
    TurboJPEGHandle& operator=(const TurboJPEGHandle&) = delete;
    tjhandle get() const { return handle_; }

private:
    tjhandle handle_;
};

ErrorOr<std::shared_ptr<Image>> decodeJPEG(std::span<const std::uint8_t> data, double scale) {
    TurboJPEGHandle decoder(tjInitDecompress());
    if (!decoder.get())
        return imageError(Image::CorruptData, "JPEG: no decoder");
    int width = 0, height = 0, subsampling = 0, colorspace = 0;
    // Reading the header first gives the dimensions to check before the output buffer is
    // allocated.
    if (tjDecompressHeader3(decoder.get(), data.data(), data.size(), &width, &height, &subsampling, &colorspace) != 0)
        return imageError(Image::CorruptData, std::string("JPEG: ") + tjGetErrorStr2(decoder.get()));
    if (auto error = dimensionError(width, height, "JPEG"))
        return *error;
    // Four bytes per pixel, for TJPF_RGBA with a pitch of 0, which TurboJPEG takes as width × 4.
    std::vector<std::uint8_t> rgba(std::size_t(width) * std::size_t(height) * 4);
    // Warnings (a truncated scan, say) still leave a picture, as on the platform.
    if (tjDecompress2(decoder.get(), data.data(), data.size(), rgba.data(), width, 0, height, TJPF_RGBA, 0) != 0
        && tjGetErrorCode(decoder.get()) != TJERR_WARNING)
        return imageError(Image::CorruptData, std::string("JPEG: ") + tjGetErrorStr2(decoder.get()));
    return Image::create(width, height, scale, wordsFromRGBA(rgba));
}

// giflib reads through a callback; this is the memory it reads from.
struct GIFSource {
    std::span<const std::uint8_t> data;
    std::size_t offset = 0;
};

int readGIFBytes(GifFileType* file, GifByteType* buffer, int length) {
    auto* source = static_cast<GIFSource*>(file->UserData);
    // At most the remaining bytes are copied, and a negative request counts as 0; a short count
    // tells giflib the data has ended.
    std::size_t count = std::min<std::size_t>(std::size_t(std::max(length, 0)), source->data.size() - source->offset);
    std::memcpy(buffer, source->data.data() + source->offset, count);
    source->offset += count;
    return static_cast<int>(count);
}

// Closes the giflib file on every return; the close error is ignored.
class GIFHandle {
public:
    explicit GIFHandle(GifFileType* file) : file_(file) {}
    ~GIFHandle() {
        if (file_) {
            int error = 0;
            DGifCloseFile(file_, &error);
        }
    }
    GIFHandle(const GIFHandle&) = delete;
    GIFHandle& operator=(const GIFHandle&) = delete;
    GifFileType* get() const { return file_; }

private:
    GifFileType* file_;
};

// The first frame on the logical screen; what the frame does not cover is
// transparent. Records are read one by one (not slurped), so a frame's size
// is checked before anything is allocated for it.
ErrorOr<std::shared_ptr<Image>> decodeGIF(std::span<const std::uint8_t> data, double scale) {
    // source must outlive gif, because readGIFBytes reaches it through the UserData pointer giflib
    // keeps.
    GIFSource source {data};
    int error = 0;
    GIFHandle gif(DGifOpen(&source, readGIFBytes, &error));
    if (!gif.get())
        return imageError(Image::CorruptData, std::string("GIF: ") + GifErrorString(error));
    GifFileType* file = gif.get();
    auto failure = [&] { return imageError(Image::CorruptData, std::string("GIF: ") + GifErrorString(file->Error)); };
    // The logical screen is checked first because the output is allocated at that size.
    if (auto tooLarge = dimensionError(file->SWidth, file->SHeight, "GIF"))
        return *tooLarge;
    // This stays NO_TRANSPARENT_COLOR unless a graphics control extension before the frame names
    // an index; a later extension replaces an earlier one.
    int transparent = NO_TRANSPARENT_COLOR;
    for (;;) {
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(file, &type) == GIF_ERROR)
            return failure();
        if (type == TERMINATE_RECORD_TYPE)
            return imageError(Image::CorruptData, "GIF: no frame");
        if (type == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* block = nullptr;
            if (DGifGetExtension(file, &code, &block) == GIF_ERROR)
                return failure();
            GraphicsControlBlock control;
            if (code == GRAPHICS_EXT_FUNC_CODE && block && DGifExtensionToGCB(block[0], block + 1, &control) == GIF_OK)
                transparent = control.TransparentColor;
            // Every sub-block is read, so the next record starts at the right place.
            while (block) {
                if (DGifGetExtensionNext(file, &block) == GIF_ERROR)
                    return failure();
            }
            continue;
        }
        if (type != IMAGE_DESC_RECORD_TYPE)
            return imageError(Image::CorruptData, "GIF: unknown record");
        if (DGifGetImageDesc(file) == GIF_ERROR)
            return failure();
        break;
    }
    const GifImageDesc& place = file->Image;
    // The frame's own size is checked as well, before its raster is allocated.
    if (auto tooLarge = dimensionError(place.Width, place.Height, "GIF"))
        return *tooLarge;
    // A local colour table takes precedence over the global one.
    const ColorMapObject* colors = place.ColorMap ? place.ColorMap : file->SColorMap;
    if (!colors)
        return imageError(Image::CorruptData, "GIF: no colour table");
    auto frameWidth = std::size_t(place.Width);
    std::vector<GifPixelType> raster(frameWidth * std::size_t(place.Height));
    auto readRow = [&](int row) { return DGifGetLine(file, &raster[std::size_t(row) * frameWidth], place.Width); };
    // Interlaced rows arrive in four passes and are stored at their final rows: at height 10 the
    // order is 0, 8; 4; 2, 6; 1, 3, 5, 7, 9.
    if (place.Interlace) {
        constexpr int offsets[] = {0, 4, 2, 1};
        constexpr int steps[] = {8, 8, 4, 2};
        for (int pass = 0; pass < 4; ++pass)
            for (int row = offsets[pass]; row < place.Height; row += steps[pass])
                if (readRow(row) == GIF_ERROR)
                    return failure();
    } else {
        for (int row = 0; row < place.Height; ++row)
            if (readRow(row) == GIF_ERROR)
                return failure();
    }
    int width = file->SWidth;
    int height = file->SHeight;
    // The buffer is zero-filled, so pixels the frame does not cover stay transparent.
    std::vector<std::uint8_t> rgba(std::size_t(width) * std::size_t(height) * 4, 0);
    for (int row = 0; row < place.Height; ++row) {
        // The frame sits at Left/Top on the screen, and parts outside it are skipped: a frame at
        // Left 8 with width 4 on a 10-wide screen loses columns 10 and 11.
        int y = place.Top + row;
        if (y < 0 || y >= height)
            continue;
        for (int column = 0; column < place.Width; ++column) {
            int x = place.Left + column;
            if (x < 0 || x >= width)
                continue;
            int index = raster[std::size_t(row) * frameWidth + std::size_t(column)];
            // Transparent indices and indices past the end of the colour table leave the pixel
            // transparent.
            if (index == transparent || index >= colors->ColorCount)
                continue;
            const GifColorType& color = colors->Colors[index];
            std::uint8_t* pixel = &rgba[(std::size_t(y) * std::size_t(width) + std::size_t(x)) * 4];
            pixel[0] = color.Red;
            pixel[1] = color.Green;
            pixel[2] = color.Blue;
            pixel[3] = 255;
        }
    }
    return Image::create(width, height, scale, wordsFromRGBA(rgba));
}

} // namespace

std::shared_ptr<Image> Image::create(int pixelWidth, int pixelHeight, double scale, std::vector<std::uint32_t> pixels) {
    // A NaN or non-positive scale, or a pixel count that disagrees with the dimensions, gives
    // null.
    if (!acceptableSize(pixelWidth, pixelHeight) || !(scale > 0) || !std::isfinite(scale)
        || pixels.size() != std::size_t(pixelWidth) * std::size_t(pixelHeight))
        return nullptr;
    // The pixels move into a shared const vector, and every image made by create is oriented up.
    return std::shared_ptr<Image>(new Image(pixelWidth, pixelHeight, scale, Orientation::Up,
        std::make_shared<const std::vector<std::uint32_t>>(std::move(pixels))));
}

std::shared_ptr<Image> Image::imageWithImage_scale_orientation(
    const Image& image, double scale, Orientation orientation) {
    if (!(scale > 0) || !std::isfinite(scale))
        return nullptr;
    // The new image shares the source's pixel buffer; only scale and orientation differ.
    return std::shared_ptr<Image>(new Image(image.pixelWidth_, image.pixelHeight_, scale, orientation, image.pixels_));
}

ErrorOr<std::shared_ptr<Image>> Image::imageWithData(std::span<const std::uint8_t> data, double scale) {
    // An unusable scale falls back to 1 rather than failing the decode.
    if (!(scale > 0) || !std::isfinite(scale))
        scale = 1;
    // The format is chosen from the leading bytes alone.
    if (hasPrefix(data, {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}))
        return decodePNG(data, scale);
    if (hasPrefix(data, {0xFF, 0xD8, 0xFF}))
        return decodeJPEG(data, scale);
    if (hasPrefix(data, {'G', 'I', 'F', '8', '7', 'a'}) || hasPrefix(data, {'G', 'I', 'F', '8', '9', 'a'}))
        return decodeGIF(data, scale);
    return imageError(UnknownFormat, "neither PNG, JPEG nor GIF data");
}

ErrorOr<std::shared_ptr<Image>> Image::imageWithContentsOfFile(const std::string& path) {
    auto contents = FileManager::defaultManager().contentsAtPath(path);
    if (contents.isError())
        return contents.releaseError();
    std::string_view name(path);
    // With no slash, rfind gives npos, and npos + 1 wraps to 0, so the whole name is kept; with no
    // dot, the second substr keeps everything.
    name = name.substr(name.rfind('/') + 1);
    name = name.substr(0, name.rfind('.'));
    double scale = name.ends_with("@2x") ? 2 : 1;
    return imageWithData(contents.value(), scale);
}

Color Image::colorAt(int x, int y) const {
    // Coordinates are in pixels; outside the image the answer is the clear colour.
    if (x < 0 || y < 0 || x >= pixelWidth_ || y >= pixelHeight_)
        return Color::clearColor();
    std::uint32_t word = (*pixels_)[std::size_t(y) * std::size_t(pixelWidth_) + std::size_t(x)];
    auto alpha = static_cast<std::uint8_t>(word >> 24);
    // Components are unpremultiplied and scaled to 0–1: the word 0x80800000 reads as red 1 at
    // alpha 128 / 255.
    auto component
        = [&](int shift) { return unpremultiplied(static_cast<std::uint8_t>(word >> shift), alpha) / 255.0; };
    return {component(16), component(8), component(0), alpha / 255.0};
}

ErrorOr<Bytes> Image::PNGRepresentation() const {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(pixelWidth_);
    image.height = static_cast<png_uint_32>(pixelHeight_);
    image.format = PNG_FORMAT_RGBA;
    // PNG stores straight alpha, so the words are unpremultiplied first.
    auto rgba = rgbaFromWords(*pixels_, true);
    png_alloc_size_t size = 0;
    // The first call, with no buffer, only measures the encoded size; the second writes into a
    // buffer of that size.
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, rgba.data(), 0, nullptr))
        return imageError(EncodingFailed, std::string("PNG: ") + image.message);
    Bytes encoded(size);
    if (!png_image_write_to_memory(&image, encoded.data(), &size, 0, rgba.data(), 0, nullptr))
        return imageError(EncodingFailed, std::string("PNG: ") + image.message);
    // After the second call, size holds the bytes written, and the buffer is cut to it.
    encoded.resize(size);
    return encoded;
}

ErrorOr<Bytes> Image::JPEGRepresentation(double compressionQuality) const {
    TurboJPEGHandle encoder(tjInitCompress());
    if (!encoder.get())
        return imageError(EncodingFailed, "JPEG: no encoder");
    // Quality 0–1 is clamped, then mapped to TurboJPEG's 1–100: 0.75 gives lround(74.25) + 1 = 75.
    int quality = static_cast<int>(std::lround(std::clamp(compressionQuality, 0.0, 1.0) * 99)) + 1;
    // JPEG has no alpha, so colours are taken as drawn over black.
    auto rgba = rgbaFromWords(*pixels_, false);
    unsigned char* jpeg = nullptr;
    unsigned long jpegSize = 0;
    // Chroma is subsampled 4:2:0; TurboJPEG allocates the output buffer, and tjFree releases it on
    // both paths.
    if (tjCompress2(encoder.get(), rgba.data(), pixelWidth_, 0, pixelHeight_, TJPF_RGBA, &jpeg, &jpegSize, TJSAMP_420,
            quality, 0)
        != 0) {
        tjFree(jpeg);
        return imageError(EncodingFailed, std::string("JPEG: ") + tjGetErrorStr2(encoder.get()));
    }
    // The bytes are copied out before the TurboJPEG buffer is freed.
    Bytes encoded(jpeg, jpeg + jpegSize);
    tjFree(jpeg);
    return encoded;
}

ErrorOr<void> Image::writePNGToFile(const std::string& path) const {
    auto encoded = PNGRepresentation();
    if (encoded.isError())
        return encoded.releaseError();
    // An encoding error returns before any file is written.
    return FileManager::defaultManager().writeFileAtomically(path, encoded.value());
}

} // namespace platform
