/*
 * Holds the picker's process-wide state and the actions a simulated person takes on it. Device
 * abilities live in one static Hardware value, which the source and media type queries read. Open
 * pickers are kept as weak references in a static list: viewDidAppear adds to it, viewDidDisappear
 * removes from it, and openPicker returns the newest live one. pickImage and pickMovie check the
 * picker's media types, load or copy the file and hand an info record to the weak delegate. cancel
 * closes the popover holding the picker or tells the delegate.
 */
#include "platform/services/ImagePickerController.h"

#include "platform/core/Format.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/SearchPaths.h"
#include "platform/foundation/UUID.h"
#include "platform/graphics/Image.h"
#include "platform/ui/PopoverController.h"

#include <algorithm>

namespace platform {

namespace {

ImagePickerController::Hardware& currentHardware() {
    // Made on first use with Hardware's defaults, under which every source and camera movies are
    // available.
    static ImagePickerController::Hardware hardware;
    return hardware;
}

std::vector<std::weak_ptr<ImagePickerController>>& openList() {
    static std::vector<std::weak_ptr<ImagePickerController>> list;
    return list;
}

Error pickError(std::string description) {
    return Error::withDescription(std::string(Error::CocoaErrorDomain), Error::FileReadUnknown, std::move(description));
}

} // namespace

const ImagePickerController::Hardware& ImagePickerController::hardware() { return currentHardware(); }
void ImagePickerController::setHardware(Hardware hardware) { currentHardware() = hardware; }

bool ImagePickerController::isSourceTypeAvailable(SourceType source) {
    switch (source) {
    case SourceType::Camera:
        return hardware().camera;
    case SourceType::PhotoLibrary:
        return hardware().photoLibrary;
    case SourceType::SavedPhotosAlbum:
        return hardware().savedPhotosAlbum;
    }
    // Reached only for a value outside the listed enumerators.
    return false;
}

std::vector<std::string> ImagePickerController::availableMediaTypesForSourceType(SourceType source) {
    if (!isSourceTypeAvailable(source))
        return {};
    std::vector<std::string> types {std::string(MediaTypeImage)};
    // Pictures are always offered for an available source; movies are left out only for a camera
    // without movies. Example: Camera with cameraMovies false gives just "public.image", while
    // PhotoLibrary gives both.
    if (source != SourceType::Camera || hardware().cameraMovies)
        types.emplace_back(MediaTypeMovie);
    return types;
}

void ImagePickerController::viewDidAppear(bool animated) {
    ViewController::viewDidAppear(animated);
    // Drops expired entries and any earlier entry for this picker, so the picker appears once, at
    // the end, as the newest.
    std::erase_if(openList(), [this](const auto& entry) {
        auto live = entry.lock();
        return !live || live.get() == this;
    });
    // shared_from_this needs the picker to be owned by a shared_ptr when its view appears.
    openList().push_back(std::static_pointer_cast<ImagePickerController>(shared_from_this()));
}

void ImagePickerController::viewDidDisappear(bool animated) {
    std::erase_if(openList(), [this](const auto& entry) {
        auto live = entry.lock();
        return !live || live.get() == this;
    });
    ViewController::viewDidDisappear(animated);
}

std::shared_ptr<ImagePickerController> ImagePickerController::openPicker() {
    auto& list = openList();
    // Walks from the newest entry and skips pickers that have gone.
    for (auto entry = list.rbegin(); entry != list.rend(); ++entry) {
        if (auto picker = entry->lock())
            return picker;
    }
    return nullptr;
}

bool ImagePickerController::offers(std::string_view mediaType) const {
    return std::find(mediaTypes_.begin(), mediaTypes_.end(), mediaType) != mediaTypes_.end();
}

ErrorOr<void> ImagePickerController::pickImage(const std::string& path, ImageOrientation orientation) {
    if (!offers(MediaTypeImage))
        return pickError("This picker offers no pictures.");
    auto image = Image::imageWithContentsOfFile(path);
    if (image.isError())
        return image.releaseError();
    ImagePickerInfo info;
    info.mediaType = MediaTypeImage;
    info.originalImage = image.releaseValue();
    // With editing allowed, the edited image is the same object as the original.
    if (allowsEditing_)
        info.editedImage = info.originalImage;
    info.orientation = orientation;
    // Holds a strong reference, so the picker outlives a delegate that dismisses and drops it
    // during the callback.
    auto keepAlive = shared_from_this();
    if (auto delegate = delegate_.lock())
        delegate->imagePickerController_didFinishPickingMediaWithInfo(*this, info);
    return {};
}

ErrorOr<void> ImagePickerController::pickMovie(const std::string& path) {
    if (!offers(MediaTypeMovie))
        return pickError("This picker offers no movies.");
    FileManager& files = FileManager::defaultManager();
    bool isDirectory = false;
    if (!files.fileExistsAtPath(path, &isDirectory) || isDirectory)
        return pickError(format("No movie at \"%@\".", path));
    // The app gets its own copy, as the device hands over a movie in the app's temporary folder.
    std::string extension = URL::fileURLWithPath(path).pathExtension();
    std::string folder = temporaryDirectory();
    // Trims trailing slashes but keeps a lone "/", so the joined path has a single separator.
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    const std::string copy
        = format("%@/trim.%@.%@", folder, UUID::generateString(), extension.empty() ? "MOV" : extension);
    if (auto copied = files.copyItemAtPath(path, copy); copied.isError())
        return copied.releaseError();
    ImagePickerInfo info;
    info.mediaType = MediaTypeMovie;
    info.mediaURL = URL::fileURLWithPath(copy);
    auto keepAlive = shared_from_this();
    if (auto delegate = delegate_.lock())
        delegate->imagePickerController_didFinishPickingMediaWithInfo(*this, info);
    return {};
}

void ImagePickerController::cancel() {
    auto keepAlive = shared_from_this();
    for (const auto& popover : PopoverController::visiblePopovers()) {
        // In a popover, closing it as a tap outside does replaces the direct delegate call below.
        if (popover->contentViewController().get() == this) {
            popover->dismissAsUser();
            return;
        }
    }
    if (auto delegate = delegate_.lock())
        delegate->imagePickerControllerDidCancel(*this);
}

void ImagePickerController::closeAsUser() { cancel(); }

} // namespace platform
