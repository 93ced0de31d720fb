#pragma once
// platform::PhotoAlbum — the device's saved photos album: pictures written by
// apps (UIImageWriteToSavedPhotosAlbum) land as JPEG files, numbered
// IMG_0001.JPG upward, in "PhotoAlbum" inside the simulated device's own data
// folder (AppContainer::deviceDataDirectory), so they outlive the app.
// Each file is written atomically. Without a current app container nothing
// is saved. Main thread only.

#include "platform/core/ErrorOr.h"

#include <string>
#include <vector>

namespace platform {

class Image;

class PhotoAlbum {
public:
    static constexpr double savedJPEGQuality = 0.9;

    // "<device data>/PhotoAlbum"; empty without a current container.
    static std::string folderPath();
    // Saves the picture and answers the new file's path.
    static ErrorOr<std::string> writeImageToSavedPhotosAlbum(const Image& image);
    // The album's files, oldest first.
    static std::vector<std::string> savedPhotoPaths();
};

} // namespace platform
