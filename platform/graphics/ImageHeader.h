#pragma once
// platform::ImageHeader — the pixel size of a PNG or JPEG file read from its
// header alone (libpng's info block, libjpeg-turbo's header reader), without
// decoding any pixels, so a file from outside can be measured however large
// it claims to be. At most maximumHeaderBytes are read. Any thread.

#include "platform/core/ErrorOr.h"

#include <cstddef>
#include <string>

namespace platform {

class ImageHeader {
public:
    static constexpr std::size_t maximumHeaderBytes = 1024 * 1024;

    struct PixelSize {
        int width = 0;
        int height = 0;
    };
    // Errors in Image's domain: UnknownFormat, CorruptData.
    static ErrorOr<PixelSize> pixelSizeOfFile(const std::string& path);
};

} // namespace platform
