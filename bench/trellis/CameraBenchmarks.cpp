// The camera plugin's picture pipeline on a 12-megapixel photo (4000 × 3000):
// JPEG decoding, scaling to fit 1024 × 1024 and JPEG encoding at quality
// 0.5, each measured alone and then together as one picked picture.

#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Image.h"
#include "trellis/TRLCamera.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

constexpr int photoWidth = 4000;
constexpr int photoHeight = 3000;

// A photo-like JPEG: gradients and shapes, so the encoder has real work.
const platform::Bytes& photoJPEG() {
    // The photo is built once per process on first use, so the drawing and the 0.9-quality encode
    // are outside every timed loop.
    static const platform::Bytes bytes = [] {
        auto context = platform::GraphicsContext::createBitmap({photoWidth, photoHeight}, 1);
        context->drawLinearGradient({{0, platform::Color {0.9, 0.6, 0.2, 1}}, {1, platform::Color {0.1, 0.3, 0.8, 1}}},
            {0, 0}, {photoWidth, photoHeight});
        // 200 translucent ellipses are placed at the index times 97 and times 61, modulo the
        // photo's size, which spreads them over the frame; for example, i = 50 puts one at (850,
        // 50).
        for (int i = 0; i < 200; ++i) {
            // Colour components cycle with periods 7, 5 and 3, at alpha 0.6.
            context->setFillColor(platform::Color {(i % 7) / 7.0, (i % 5) / 5.0, (i % 3) / 3.0, 0.6});
            context->addEllipseInRect(platform::Rect((i * 97) % photoWidth, (i * 61) % photoHeight, 180, 140));
            context->fillPath();
        }
        auto encoded = context->makeImage()->JPEGRepresentation(0.9);
        // An encoding failure aborts, so no benchmark runs on an empty photo.
        if (encoded.isError())
            std::abort();
        return encoded.releaseValue();
    }();
    return bytes;
}

// Decodes the photo afresh for each caller; scalePhoto and encodeFullPhoto call it before their
// loops, so decoding stays out of their times.
std::shared_ptr<platform::Image> decodedPhoto() {
    const auto& bytes = photoJPEG();
    return platform::Image::imageWithData(std::span(bytes.data(), bytes.size())).releaseValue();
}

void decodePhoto(benchmark::State& state) {
    const auto& bytes = photoJPEG();
    for (auto _ : state)
        benchmark::DoNotOptimize(platform::Image::imageWithData(std::span(bytes.data(), bytes.size())).value());
}
BENCHMARK(decodePhoto)->Unit(benchmark::kMillisecond);

void scalePhoto(benchmark::State& state) {
    auto photo = decodedPhoto();
    for (auto _ : state)
        benchmark::DoNotOptimize(TRLCamera::imageByScalingNotCroppingForSize(photo, {1024, 1024}));
}
BENCHMARK(scalePhoto)->Unit(benchmark::kMillisecond);

void encodeFullPhoto(benchmark::State& state) {
    auto photo = decodedPhoto();
    for (auto _ : state)
        benchmark::DoNotOptimize(photo->JPEGRepresentation(0.5).value());
}
BENCHMARK(encodeFullPhoto)->Unit(benchmark::kMillisecond);

// Each iteration decodes, scales and then encodes only the scaled image, as one picked picture
// would go through.
void pickedPhotoPipeline(benchmark::State& state) {
    const auto& bytes = photoJPEG();
    for (auto _ : state) {
        auto photo = platform::Image::imageWithData(std::span(bytes.data(), bytes.size())).releaseValue();
        auto scaled = TRLCamera::imageByScalingNotCroppingForSize(photo, {1024, 1024});
        benchmark::DoNotOptimize(scaled->JPEGRepresentation(0.5).value());
    }
}
BENCHMARK(pickedPhotoPipeline)->Unit(benchmark::kMillisecond);

} // namespace
