/*
 * Keeps the saved photos album as numbered JPEG files in a folder under the current container's
 * device data directory. folderPath gives the folder, or an empty string without a container. Both
 * other methods check that before touching the disk. Writing encodes the image once, then takes
 * the lowest unused number. Listing returns only the IMG_ files, sorted by name.
 */
#include "platform/services/PhotoAlbum.h"

#include "platform/core/Format.h"
#include "platform/foundation/AppContainer.h"
#include "platform/foundation/FileManager.h"
#include "platform/graphics/Image.h"

#include <algorithm>

namespace platform {

std::string PhotoAlbum::folderPath() {
    auto container = AppContainer::current();
    // The empty string is the only "no album" signal; both other methods test for it before
    // touching the disk.
    return container ? container->deviceDataDirectory() + "/PhotoAlbum" : std::string();
}

std::vector<std::string> PhotoAlbum::savedPhotoPaths() {
    const std::string folder = folderPath();
    std::vector<std::string> paths;
    if (folder.empty())
        return paths;
    auto names = FileManager::defaultManager().contentsOfDirectoryAtPath(folder);
    if (names.isError())
        return paths;
    std::vector<std::string> sorted = names.releaseValue();
    // Names are sorted as text, so IMG_0001.JPG precedes IMG_0002.JPG; other files in the folder
    // are skipped below.
    std::sort(sorted.begin(), sorted.end());
    for (const std::string& name : sorted) {
        if (name.starts_with("IMG_"))
            paths.push_back(folder + "/" + name);
    }
    return paths;
}

ErrorOr<std::string> PhotoAlbum::writeImageToSavedPhotosAlbum(const Image& image) {
    const std::string folder = folderPath();
    if (folder.empty())
        return Error::withDescription(
            std::string(Error::CocoaErrorDomain), Error::FileNoSuchFile, "The device has no photo album.");
    FileManager& files = FileManager::defaultManager();
    // The folder is created before any write; a failure here is returned unchanged.
    if (auto made = files.createDirectoryAtPath(folder, true); made.isError())
        return made.releaseError();
    // Encoded once, before the search for a free name, so an encoding error leaves no file behind.
    auto bytes = image.JPEGRepresentation(savedJPEGQuality);
    if (bytes.isError())
        return bytes.releaseError();
    // Takes the lowest unused number, filling gaps: with IMG_0001.JPG and IMG_0003.JPG present,
    // the picture becomes IMG_0002.JPG; %04d pads to four digits, longer numbers keep all theirs.
    for (int number = 1; number < 1000000; ++number) {
        const std::string path = format("%@/IMG_%04d.JPG", folder, number);
        if (files.fileExistsAtPath(path))
            continue;
        const Bytes& data = bytes.value();
        if (auto written = files.writeFileAtomically(path, std::span(data.data(), data.size())); written.isError())
            return written.releaseError();
        return path;
    }
    // Reached only when every number from 1 to 999999 is taken.
    return Error::withDescription(
        std::string(Error::CocoaErrorDomain), Error::FileWriteOutOfSpace, "The album is full.");
}

} // namespace platform
