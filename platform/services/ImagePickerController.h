#pragma once
// platform::ImagePickerController — the screen on which a person takes a
// picture or movie with the camera, or picks one from the photo library or
// the saved photos album, and hands it to the app through the delegate.
//
// What each source offers comes from the device (Hardware, set by the
// simulated device's profile): a source may be missing, and the camera may
// take pictures only. Media types are "public.image" and "public.movie".
//
// The simulated person acts on the picker on screen (openPicker(): the last
// one whose view appeared and has not gone, presented modally or in a
// popover): pickImage hands over a decoded picture with its orientation,
// pickMovie a copy of a movie file in the app's temporary folder, cancel
// tells the delegate imagePickerControllerDidCancel (or, in a popover,
// closes the popover as a tap outside it does).
//
// The delegate is held weakly. Main thread only.

#include "platform/core/ErrorOr.h"
#include "platform/foundation/URL.h"
#include "platform/ui/ViewController.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class Image;
class ImagePickerController;

// How a picture is turned relative to how it is stored: 0 up, 1 down, 2 left, 3 right.
enum class ImageOrientation : int { Up = 0, Down = 1, Left = 2, Right = 3 };

struct ImagePickerInfo {
    std::string mediaType;
    std::shared_ptr<Image> originalImage;
    std::shared_ptr<Image> editedImage;
    ImageOrientation orientation = ImageOrientation::Up;
    std::optional<URL> mediaURL;
};

class ImagePickerControllerDelegate {
public:
    virtual ~ImagePickerControllerDelegate() = default;
    virtual void imagePickerController_didFinishPickingMediaWithInfo(ImagePickerController&, const ImagePickerInfo&) {}
    virtual void imagePickerControllerDidCancel(ImagePickerController&) {}
};

class ImagePickerController : public ViewController {
public:
    static constexpr std::string_view MediaTypeImage = "public.image";
    static constexpr std::string_view MediaTypeMovie = "public.movie";

    enum class SourceType : int { PhotoLibrary = 0, Camera = 1, SavedPhotosAlbum = 2 };

    struct Hardware {
        bool camera = true;
        bool cameraMovies = true;
        bool photoLibrary = true;
        bool savedPhotosAlbum = true;
        friend bool operator==(const Hardware&, const Hardware&) = default;
    };
    static const Hardware& hardware();
    static void setHardware(Hardware hardware);

    static bool isSourceTypeAvailable(SourceType source);
    static std::vector<std::string> availableMediaTypesForSourceType(SourceType source);

    SourceType sourceType() const { return sourceType_; }
    void setSourceType(SourceType source) { sourceType_ = source; }
    bool allowsEditing() const { return allowsEditing_; }
    void setAllowsEditing(bool allows) { allowsEditing_ = allows; }
    const std::vector<std::string>& mediaTypes() const { return mediaTypes_; }
    void setMediaTypes(std::vector<std::string> types) { mediaTypes_ = std::move(types); }
    std::shared_ptr<ImagePickerControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<ImagePickerControllerDelegate> delegate) { delegate_ = std::move(delegate); }

    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void closeAsUser() override;

    // The picker a person would act on now; none when no picker is up.
    static std::shared_ptr<ImagePickerController> openPicker();

    // The person picks the picture in the file at path (PNG or JPEG).
    ErrorOr<void> pickImage(const std::string& path, ImageOrientation orientation);
    // The person picks the movie in the file at path.
    ErrorOr<void> pickMovie(const std::string& path);
    void cancel();

private:
    bool offers(std::string_view mediaType) const;

    SourceType sourceType_ = SourceType::PhotoLibrary;
    bool allowsEditing_ = false;
    std::vector<std::string> mediaTypes_ {std::string(MediaTypeImage)};
    std::weak_ptr<ImagePickerControllerDelegate> delegate_;
};

} // namespace platform
