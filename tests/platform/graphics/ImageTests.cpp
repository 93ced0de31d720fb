/*
 * Tests for platform::Image that decode GIF, PNG and JPEG bytes and check pixel size, scale,
 * orientation and colour per pixel. The helpers in the anonymous namespace build the inputs:
 * premultiplied pixel words, solid images, and GIF files written in memory with giflib. Encoded
 * output from one Image is fed back through imageWithData, so encoder and decoder are checked
 * against each other. A table of broken or oversized inputs checks that each one yields an
 * Image::ErrorDomain error with its own code rather than a crash.
 */
#include "platform/graphics/Image.h"
#include "tests/support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <gif_lib.h>

#include <cmath>
#include <cstring>

using platform::Bytes;
using platform::Color;
using platform::Image;

namespace {

// Packs alpha into the top byte and red, green and blue below it, each premultiplied with rounding
// to nearest. For (0, 128, 255, 128): green is (128·128 + 127) / 255 = 64 and blue is (255·128 +
// 127) / 255 = 128.
std::uint32_t premultipliedWord(int red, int green, int blue, int alpha) {
    auto scaled = [alpha](int component) { return std::uint32_t((component * alpha + 127) / 255); };
    return std::uint32_t(alpha) << 24 | scaled(red) << 16 | scaled(green) << 8 | scaled(blue);
}

// Compares the four channels separately so a failure names the channel, and prints the whole
// actual colour with it.
void expectNear(const Color& actual, const Color& expected, double tolerance) {
    EXPECT_NEAR(actual.red, expected.red, tolerance) << actual.description();
    EXPECT_NEAR(actual.green, expected.green, tolerance) << actual.description();
    EXPECT_NEAR(actual.blue, expected.blue, tolerance) << actual.description();
    EXPECT_NEAR(actual.alpha, expected.alpha, tolerance) << actual.description();
}

// Width × height copies of one pixel word at scale 1. The vector length matches exactly, so create
// should not refuse it.
std::shared_ptr<Image> solid(int width, int height, std::uint32_t word) {
    return Image::create(width, height, 1, std::vector<std::uint32_t>(std::size_t(width * height), word));
}

// GIF bytes written by giflib: a width × height screen with a palette of
// red, green and (transparent) black, and one frame at (left, top) whose
// pixels are the palette indexes given, row by row.
Bytes encodeGIF(int width, int height, int left, int top, int frameWidth, int frameHeight,
    const std::vector<GifPixelType>& indexes, bool withFrame = true) {
    // giflib's write callback gets the GifFileType, and EGifOpen stores &out as its UserData; the
    // lambda appends each chunk there.
    Bytes out;
    auto write = [](GifFileType* file, const GifByteType* data, int length) {
        auto* bytes = static_cast<Bytes*>(file->UserData);
        bytes->insert(bytes->end(), data, data + length);
        return length;
    };
    int error = 0;
    GifFileType* file = EGifOpen(&out, write, &error);
    // A GIF colour map needs a power-of-two size, so the three colours are padded to four. Index 2
    // is made transparent below.
    GifColorType colors[4] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 0}, {0, 0, 0}};
    ColorMapObject* map = GifMakeMapObject(4, colors);
    // Asks for the GIF89 header, which graphics control extensions such as the transparency block
    // below need.
    EGifSetGifVersion(file, true);
    // The screen uses 2 bits of colour resolution and background index 0, and the global map is
    // the palette above.
    EGifPutScreenDesc(file, width, height, 2, 0, map);
    if (withFrame) {
        GraphicsControlBlock control {};
        control.TransparentColor = 2;
        control.DisposalMode = DISPOSAL_UNSPECIFIED;
        GifByteType extension[4];
        // Converts the control block into the 4-byte extension payload, and the returned length is
        // written with it.
        std::size_t length = EGifGCBToExtension(&control, extension);
        EGifPutExtension(file, GRAPHICS_EXT_FUNC_CODE, int(length), extension);
        // The frame has no interlacing and no local colour map, so its indexes refer to the screen
        // palette.
        EGifPutImageDesc(file, left, top, frameWidth, frameHeight, false, nullptr);
        // EGifPutLine takes a non-const pointer, so the rows are written from a mutable copy of
        // the indexes.
        std::vector<GifPixelType> row(indexes);
        for (int y = 0; y < frameHeight; ++y)
            EGifPutLine(file, row.data() + std::size_t(y * frameWidth), frameWidth);
    }
    // Closing writes the GIF trailer and frees the GifFileType. The map is freed separately
    // because EGifPutScreenDesc was given the caller's map.
    EGifCloseFile(file, &error);
    GifFreeMapObject(map);
    return out;
}

// A valid screen descriptor followed by no image, so the decoder has a header but no frame to
// take.
Bytes gifWithoutFrame() { return encodeGIF(2, 2, 0, 0, 0, 0, {}, false); }

} // namespace

// The frame covers only columns 1 and 2, and the test shows that decoding keeps the full screen
// size.
TEST(Image, a_gif_gives_its_first_frame_with_transparency_on_its_screen) {
    // A 3 × 2 screen; a 2 × 2 frame at (1, 0): red, green / transparent, red.
    Bytes gif = encodeGIF(3, 2, 1, 0, 2, 2, {0, 1, 2, 0});
    // The scale argument changes only scale(). The pixel width stays at the 3 pixels of the
    // screen.
    auto decoded = Image::imageWithData(gif, 2);
    ASSERT_TRUE(decoded.hasValue()) << decoded.error().description();
    const Image& image = *decoded.value();
    EXPECT_EQ(image.pixelWidth(), 3);
    EXPECT_EQ(image.pixelHeight(), 2);
    EXPECT_EQ(image.scale(), 2);
    EXPECT_EQ(image.imageOrientation(), Image::Orientation::Up);
    // Column 0 lies outside the frame, so it decodes as fully clear.
    EXPECT_EQ(image.colorAt(0, 0), Color::clearColor());
    EXPECT_EQ(image.colorAt(1, 0), (Color {1, 0, 0, 1}));
    EXPECT_EQ(image.colorAt(2, 0), (Color {0, 1, 0, 1}));
    // Index 2 is the transparent palette entry, so this pixel is clear even though its palette
    // colour is black.
    EXPECT_EQ(image.colorAt(1, 1), Color::clearColor());
    EXPECT_EQ(image.colorAt(2, 1), (Color {1, 0, 0, 1}));
}

// A 4 × 2 pixel image given scale 2 measures 2 × 1 points.
TEST(Image, an_image_made_from_another_keeps_its_pixels_with_a_new_scale_and_orientation) {
    auto original = solid(4, 2, premultipliedWord(0, 0, 255, 255));
    auto copy = Image::imageWithImage_scale_orientation(*original, 2, Image::Orientation::LeftMirrored);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->size(), (platform::Size {2, 1}));
    EXPECT_EQ(copy->imageOrientation(), Image::Orientation::LeftMirrored);
    // The copy shares the original's pixel storage, as the identical data pointers show.
    EXPECT_EQ(copy->pixels().data(), original->pixels().data());
    // A scale of 0 is refused, and the test expects an empty result.
    EXPECT_FALSE(Image::imageWithImage_scale_orientation(*original, 0, Image::Orientation::Up));
}

// The three pixels are opaque red, a half-transparent one and a fully transparent one.
TEST(Image, png_round_trip_keeps_every_pixel_including_translucent_ones) {
    auto image = Image::create(3, 1, 2,
        {premultipliedWord(255, 0, 0, 255), premultipliedWord(0, 128, 255, 128), premultipliedWord(0, 0, 0, 0)});
    ASSERT_TRUE(image);
    auto png = image->PNGRepresentation();
    ASSERT_TRUE(png.hasValue());
    auto decoded = Image::imageWithData(png.value(), 2);
    ASSERT_TRUE(decoded.hasValue()) << decoded.error().description();
    EXPECT_EQ(decoded.value()->pixels().size(), 3u);
    // Three pixels at scale 2 measure 1.5 points wide.
    EXPECT_EQ(decoded.value()->size().width, 1.5);
    for (int x = 0; x < 3; ++x)
        expectNear(decoded.value()->colorAt(x, 0), image->colorAt(x, 0), 1.0 / 255);
    // colorAt returns unpremultiplied values. The stored green 64 scales back by 255/128 to about
    // 127.5, which is why this check allows 1.5/255 rather than the 1/255 used above.
    expectNear(image->colorAt(1, 0), {0, 128 / 255.0, 1, 128 / 255.0}, 1.5 / 255);
}

TEST(Image, jpeg_round_trip_keeps_size_and_colour_within_compression_loss) {
    auto image = solid(16, 8, premultipliedWord(200, 60, 30, 255));
    // The quality is 0.9 and JPEG is lossy, so the colour check below allows 0.03, about 7.65
    // steps of 255.
    auto jpeg = image->JPEGRepresentation(0.9);
    ASSERT_TRUE(jpeg.hasValue());
    auto decoded = Image::imageWithData(jpeg.value());
    ASSERT_TRUE(decoded.hasValue()) << decoded.error().description();
    EXPECT_EQ(decoded.value()->pixelWidth(), 16);
    EXPECT_EQ(decoded.value()->pixelHeight(), 8);
    // The point (5, 5) lies inside the image and away from the first row and column.
    expectNear(decoded.value()->colorAt(5, 5), {200 / 255.0, 60 / 255.0, 30 / 255.0, 1}, 0.03);
}

TEST(Image, undecodable_or_oversized_data_gives_an_error_not_a_crash) {
    Bytes validPNG = solid(4, 4, 0xFF00FF00)->PNGRepresentation().value();
    Bytes validJPEG = solid(4, 4, 0xFF00FF00)->JPEGRepresentation(0.5).value();
    // Cuts the PNG at half its length, so the signature survives and the decoder sees the format
    // but runs out of data.
    Bytes truncatedPNG(validPNG.begin(), validPNG.begin() + std::ptrdiff_t(validPNG.size() / 2));
    // A JPEG whose frame header claims 65278 × 65278 pixels.
    Bytes hugeJPEG = validJPEG;
    // Searches for the baseline frame header marker, FF C0. The four bytes at offsets 5 to 8 after
    // the marker are the 16-bit height and width, and the bound index + 8 < size keeps the fill's
    // end iterator within the buffer.
    for (std::size_t index = 0; index + 8 < hugeJPEG.size(); ++index) {
        if (hugeJPEG[index] == 0xFF && hugeJPEG[index + 1] == 0xC0) {
            std::fill(hugeJPEG.begin() + std::ptrdiff_t(index + 5), hugeJPEG.begin() + std::ptrdiff_t(index + 9), 0xFE);
            break;
        }
    }
    struct Row {
        const char* name;
        Bytes data;
        std::int64_t code;
    };
    // The table separates failure kinds: bytes no decoder claims give UnknownFormat, a recognised
    // signature with bad content gives CorruptData, and excessive dimensions give TooLarge.
    const Row rows[] = {
        {"empty", {}, Image::UnknownFormat},
        {"truncated gif", {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0}, Image::CorruptData},
        {"gif header without frame", gifWithoutFrame(), Image::CorruptData},
        {"text", {'<', 'h', 't', 'm', 'l', '>'}, Image::UnknownFormat},
        {"png signature only", {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}, Image::CorruptData},
        {"truncated png", truncatedPNG, Image::CorruptData},
        {"jpeg marker only", {0xFF, 0xD8, 0xFF}, Image::CorruptData},
        {"huge jpeg", hugeJPEG, Image::TooLarge},
    };
    for (const Row& row : rows) {
        auto decoded = Image::imageWithData(row.data);
        ASSERT_TRUE(decoded.isError()) << row.name;
        EXPECT_EQ(decoded.error().domain(), Image::ErrorDomain) << row.name;
        EXPECT_EQ(decoded.error().code(), row.code) << row.name << ": " << decoded.error().description();
    }
    // create refuses a pixel vector whose length is not width × height (3 instead of 4), and it
    // refuses a scale of 0.
    EXPECT_FALSE(Image::create(2, 2, 1, {0, 0, 0}));
    EXPECT_FALSE(Image::create(2, 2, 0, {0, 0, 0, 0}));
}

// The scale is taken from an "@2x" suffix in the file name. The same pixels written without the
// suffix load at scale 1.
TEST(Image, a_file_named_at_2x_has_scale_two) {
    tw::test::TemporaryDirectory directory;
    auto image = solid(20, 10, 0xFFFFFFFF);
    ASSERT_TRUE(image->writePNGToFile(directory / "Default@2x.png").hasValue());
    ASSERT_TRUE(image->writePNGToFile(directory / "Default.png").hasValue());

    auto doubled = Image::imageWithContentsOfFile(directory / "Default@2x.png");
    ASSERT_TRUE(doubled.hasValue());
    EXPECT_EQ(doubled.value()->scale(), 2);
    // The image is 20 pixels wide, which at scale 2 measures 10 points.
    EXPECT_EQ(doubled.value()->size().width, 10);
    EXPECT_EQ(Image::imageWithContentsOfFile(directory / "Default.png").value()->scale(), 1);
    // A missing file gives an error rather than an image.
    EXPECT_TRUE(Image::imageWithContentsOfFile(directory / "missing.png").isError());
}
