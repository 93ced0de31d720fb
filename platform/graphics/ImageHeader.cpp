/*
 * Measures a PNG or JPEG file without decoding any pixels. pixelSizeOfFile opens the file, sniffs
 * its first bytes, rewinds, and hands the same FILE to pngSize or jpegSize. Each of those reads
 * only header data and returns the width and height or a CorruptData error. FileCloser closes the
 * FILE on every return path.
 */
#include "platform/graphics/ImageHeader.h"

#include "platform/core/Format.h"
#include "platform/graphics/Image.h"

#include <png.h>
#include <turbojpeg.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <vector>

namespace platform {

namespace {

// The unknown-format and corrupt cases share one message, so only the error code tells them apart.
Error headerError(Image::ErrorCode code, const std::string& path) {
    return Error::withDescription(
        std::string(Image::ErrorDomain), code, format("\"%@\" has no readable PNG or JPEG header.", path));
}

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

ErrorOr<ImageHeader::PixelSize> pngSize(std::FILE* file, const std::string& path) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        png_destroy_read_struct(&png, &info, nullptr);
        return headerError(Image::CorruptData, path);
    }
    ImageHeader::PixelSize size;
    // libpng reports failures by longjmp back to this point, so a damaged header lands in this
    // branch, which frees png and info before returning.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return headerError(Image::CorruptData, path);
    }
    png_init_io(png, file);
    // Reads the signature and the chunks up to the image data, never the pixels themselves.
    png_read_info(png, info);
    size.width = static_cast<int>(png_get_image_width(png, info));
    size.height = static_cast<int>(png_get_image_height(png, info));
    png_destroy_read_struct(&png, &info, nullptr);
    return size;
}

ErrorOr<ImageHeader::PixelSize> jpegSize(std::FILE* file, const std::string& path) {
    // Only the first maximumHeaderBytes are read, so a JPEG whose frame header lies beyond them
    // fails as CorruptData.
    std::vector<unsigned char> head(ImageHeader::maximumHeaderBytes);
    head.resize(std::fread(head.data(), 1, head.size(), file));
    std::unique_ptr<void, int (*)(tjhandle)> decoder(tjInitDecompress(), tjDestroy);
    int width = 0, height = 0, subsampling = 0, colorspace = 0;
    if (!decoder
        || tjDecompressHeader3(decoder.get(), head.data(), head.size(), &width, &height, &subsampling, &colorspace) != 0
        || width <= 0 || height <= 0)
        return headerError(Image::CorruptData, path);
    return ImageHeader::PixelSize {width, height};
}

} // namespace

ErrorOr<ImageHeader::PixelSize> ImageHeader::pixelSizeOfFile(const std::string& path) {
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file)
        return Error::fromErrno(errno, "open", path);
    unsigned char signature[8] = {};
    const std::size_t got = std::fread(signature, 1, sizeof signature, file.get());
    // Rewinds so that pngSize and jpegSize parse from the first byte, signature included.
    std::rewind(file.get());
    if (got == 8 && png_sig_cmp(signature, 0, 8) == 0)
        return pngSize(file.get(), path);
    // The JPEG start-of-image marker followed by the first byte of the next marker; three bytes
    // are enough for this test.
    if (got >= 3 && signature[0] == 0xFF && signature[1] == 0xD8 && signature[2] == 0xFF)
        return jpegSize(file.get(), path);
    return headerError(Image::UnknownFormat, path);
}

} // namespace platform
