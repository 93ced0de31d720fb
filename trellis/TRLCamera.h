#pragma once
// TRLCamera — lets the page take a picture with the camera or pick a picture
// or movie from the photo library or saved photos album. The picture comes
// back scaled to fit a target size (keeping its proportions), turned upright
// when asked, encoded as JPEG (quality 0...100) or PNG, as Base64 text or as
// a file "photo_NNN.jpg|png" in the app's temporary folder (the first free
// number); a movie comes back as its file URL.
//
// Every answer has status 1; the page tells success from failure by which
// callback runs: "no camera available" (the source is missing), "no image
// selected" (cancelled), or a write error's description. Closing a tablet's
// popover by tapping outside it answers nothing.
//
// Each answer goes to the callback identifier of the picker that produced
// it, even after a newer takePicture. Arguments that are missing, null or of
// the wrong kind take their defaults. Main thread only.

#include "platform/core/ClassRegistry.h"
#include "platform/services/ImagePickerController.h"
#include "platform/ui/PopoverController.h"
#include "trellis/TRLPlugin.h"

#include <memory>

namespace platform {
class Image;
}

class TRLCameraPicker;

class TRLCamera final : public TRLPlugin,
                        public platform::ImagePickerControllerDelegate,
                        public platform::PopoverControllerDelegate {
public:
    // Where the popover points, in the web view's parent view.
    static constexpr double PopoverX = 0, PopoverY = 32, PopoverWidth = 320, PopoverHeight = 480;

    // Name "TRLCamera".
    static void registerClass(platform::ClassRegistry& registry);
    static const ActionTable& actionTable();
    const ActionTable& actions() const override { return actionTable(); }

    void takePicture(platform::Array& arguments, platform::Dictionary& options);

    void imagePickerController_didFinishPickingMediaWithInfo(
        platform::ImagePickerController& picker, const platform::ImagePickerInfo& info) override;
    void imagePickerControllerDidCancel(platform::ImagePickerController& picker) override;
    void popoverControllerDidDismissPopover(platform::PopoverController& popover) override;

    // A tablet with the popover class.
    static bool popoverSupported();
    // Fits the image inside width × height keeping proportions (drawn at
    // exactly that size when it already has it); none, after logging "could
    // not scale image", when no bitmap of that size can be made.
    static std::shared_ptr<platform::Image> imageByScalingNotCroppingForSize(
        const std::shared_ptr<platform::Image>& image, platform::Size size);
    // The image redrawn upright for the way it was captured.
    static std::shared_ptr<platform::Image> imageCorrectedForCaptureOrientation(
        const std::shared_ptr<platform::Image>& image, platform::ImageOrientation orientation);

    const std::shared_ptr<TRLCameraPicker>& pickerController() const { return pickerController_; }

private:
    void closePicker(TRLCameraPicker& picker);
    // The script answering a picked picture.
    std::string answerForImage(TRLCameraPicker& picker, const platform::ImagePickerInfo& info);

    std::shared_ptr<TRLCameraPicker> pickerController_;
};
