/*
 * Runs the page's takePicture action through a TRLCameraPicker. Arguments become picker settings,
 * and the picker is shown in a popover on pads for non-camera sources, otherwise as a modal. The
 * delegate callbacks close the picker and answer the page: for images, base64 text or a temporary
 * file URL; for other media, their URL. closePicker and popoverControllerDidDismissPopover both
 * drop the picker's popover, so the next popover pick builds a new one. Only the modal path sets
 * hasPendingOperation, and both answer callbacks clear it.
 */
#include "trellis/TRLCamera.h"

#include "platform/core/Base64.h"
#include "platform/core/Format.h"
#include "platform/core/Log.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/SearchPaths.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Image.h"
#include "platform/services/PhotoAlbum.h"
#include "platform/ui/Device.h"
#include "platform/ui/ViewController.h"
#include "platform/web/WebView.h"
#include "trellis/TRLCameraPicker.h"
#include "trellis/TRLPluginResult.h"

#include <algorithm>
#include <cmath>
#include <numbers>

using platform::ImagePickerController;
using platform::Value;

namespace {

// Null entries count as absent, so the helpers below fall back to their defaults.
const Value* argumentAt(const platform::Array& arguments, std::size_t index) {
    return index < arguments.size() && !arguments[index].isNull() ? &arguments[index] : nullptr;
}

// Non-numbers, NaN and infinities give the fallback; other numbers truncate toward zero and clamp
// to the int32 range: 7.9 gives 7, -2.5 gives -2, 1e12 gives 2147483647.
std::int32_t integerAt(const platform::Array& arguments, std::size_t index, std::int32_t fallback) {
    const Value* value = argumentAt(arguments, index);
    if (!value || !value->isNumber() || !std::isfinite(value->doubleValue()))
        return fallback;
    return static_cast<std::int32_t>(std::clamp(std::trunc(value->doubleValue()), -2147483648.0, 2147483647.0));
}

std::optional<double> numberAt(const platform::Array& arguments, std::size_t index) {
    const Value* value = argumentAt(arguments, index);
    if (!value || !value->isNumber() || !std::isfinite(value->doubleValue()))
        return std::nullopt;
    return value->doubleValue();
}

// True only for a number whose boolValue is true; a non-number, even text, reads false.
bool flagAt(const platform::Array& arguments, std::size_t index) {
    const Value* value = argumentAt(arguments, index);
    return value && value->isNumber() && value->boolValue();
}

std::string standardizedTemporaryDirectory() {
    std::string folder = platform::temporaryDirectory();
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

} // namespace

void TRLCamera::registerClass(platform::ClassRegistry& registry) { registry.registerClass<TRLCamera>("TRLCamera"); }

const TRLPlugin::ActionTable& TRLCamera::actionTable() {
    static const ActionTable table = [] {
        ActionTable actions = TRLPlugin::actionTable();
        actions.add("takePicture:withDict:", &TRLCamera::takePicture);
        return actions;
    }();
    return table;
}

// Popovers are used only when the registry has the popover class and the device is a pad.
bool TRLCamera::popoverSupported() {
    return platform::ClassRegistry::shared().hasClass("UIPopoverController")
        && platform::Device::currentDevice().isPad();
}

void TRLCamera::takePicture(platform::Array& arguments, platform::Dictionary&) {
    // Cleared first, so a rejected request does not leave an earlier pending flag set.
    setHasPendingOperation(false);
    const Value* callback = argumentAt(arguments, 0);
    const std::string callbackId = callback && callback->text() ? *callback->text() : std::string();
    // Argument layout: 0 callback id, 1 quality, 2 return type, 3 source (default 1), 4 and 5
    // target width and height, 6 encoding, 7 media type, 8 editing, 9 orientation fix, 10 save to
    // album.
    const std::int32_t sourceNumber = integerAt(arguments, 3, 1);
    const auto source = static_cast<ImagePickerController::SourceType>(sourceNumber);
    // A source outside 0 to 2, or one the device lacks, answers the error callback with "no camera
    // available" and shows nothing.
    if (sourceNumber < 0 || sourceNumber > 2 || !ImagePickerController::isSourceTypeAvailable(source)) {
        platform::log(platform::format("Camera.getPicture: source type %d not available.", sourceNumber));
        auto result = TRLPluginResult::resultWithStatus_messageAsString(TRLResultStatus::Ok, "no camera available");
        writeJavascript(result->toErrorCallbackString(callbackId));
        return;
    }

    auto picker = std::make_shared<TRLCameraPicker>();
    // Stored on the plugin so the picker outlives this call; the plugin itself becomes the
    // picker's delegate.
    pickerController_ = picker;
    auto self = std::static_pointer_cast<TRLCamera>(shared_from_this());
    picker->setDelegate(self);
    picker->setSourceType(source);
    picker->setAllowsEditing(flagAt(arguments, 8));
    picker->callbackId = callbackId;
    const auto width = numberAt(arguments, 4);
    const auto height = numberAt(arguments, 5);
    // Both dimensions are needed; if either is missing the size is 0×0, which answerForImage
    // treats as no scaling.
    picker->targetSize = width && height ? platform::Size {*width, *height} : platform::Size {0, 0};
    picker->cropToSize = false;
    picker->webView = webView();
    picker->popoverSupported = popoverSupported();
    picker->correctOrientation = flagAt(arguments, 9);
    picker->saveToPhotoAlbum = flagAt(arguments, 10);
    picker->encodingType = integerAt(arguments, 6, 0);
    // Quality defaults to 50 and is clamped to 0 to 100; it is later divided by 100 for JPEG.
    picker->quality = std::clamp(integerAt(arguments, 1, 50), 0, 100);
    picker->returnType = integerAt(arguments, 2, 1);

    const std::int32_t mediaType = integerAt(arguments, 7, 0);
    // The camera source offers images only. Other sources offer every available type for media
    // type 2, movies for 1 and images for anything else.
    if (source == ImagePickerController::SourceType::Camera || (mediaType != 1 && mediaType != 2))
        picker->setMediaTypes({std::string(ImagePickerController::MediaTypeImage)});
    else if (mediaType == 2)
        picker->setMediaTypes(ImagePickerController::availableMediaTypesForSourceType(source));
    else
        picker->setMediaTypes({std::string(ImagePickerController::MediaTypeMovie)});

    // Popover path: the popover is built once per picker and anchored on the fixed Popover rect in
    // the web view's superview, or else the host view. No pending operation is set on this path.
    if (source != ImagePickerController::SourceType::Camera && picker->popoverSupported) {
        if (!picker->popoverController)
            picker->popoverController = std::make_shared<platform::PopoverController>(picker);
        picker->popoverController->setDelegate(self);
        std::shared_ptr<platform::View> parent = webView() ? webView()->superview() : nullptr;
        if (!parent && viewController())
            parent = viewController()->view();
        picker->popoverController->presentPopoverFromRect_inView_permittedArrowDirections_animated(
            platform::Rect(PopoverX, PopoverY, PopoverWidth, PopoverHeight), parent,
            platform::PopoverController::ArrowDirectionAny, true);
        return;
    }
    // The modal path marks the operation pending until a delegate callback answers.
    setHasPendingOperation(true);
    if (auto host = viewController())
        host->presentModalViewController_animated(picker, true);
}

// If the picker has a popover, it is dismissed, detached from its delegate and dropped; otherwise
// the modal is dismissed by its presenter.
void TRLCamera::closePicker(TRLCameraPicker& picker) {
    if (auto popover = picker.popoverController) {
        popover->dismissPopoverAnimated(true);
        popover->setDelegate({});
        picker.popoverController.reset();
        return;
    }
    if (auto presenter = picker.parentViewController())
        presenter->dismissModalViewControllerAnimated(true);
}

// Fits the image inside size while keeping its aspect ratio: 400×300 into 200×200 uses factor
// min(0.5, 0.667) = 0.5, giving 200×150. Equal sizes skip the factor. If no context or image can
// be made, it logs and returns null, and the caller keeps the unscaled image.
std::shared_ptr<platform::Image> TRLCamera::imageByScalingNotCroppingForSize(
    const std::shared_ptr<platform::Image>& image, platform::Size size) {
    platform::Size scaled = size;
    const platform::Size original = image->size();
    if (original.width != size.width || original.height != size.height) {
        const double factor = std::min(size.width / original.width, size.height / original.height);
        scaled = {original.width * factor, original.height * factor};
    }
    auto context = platform::GraphicsContext::createBitmap(scaled, 1);
    std::shared_ptr<platform::Image> result;
    if (context) {
        context->drawImage(*image, platform::Rect({0, 0}, scaled));
        result = context->makeImage();
    }
    if (!result)
        platform::log("could not scale image");
    return result;
}

// Redraws the image upright by rotating about the centre of the new bitmap. Left and Right swap
// width and height, so a 3000×2000 Right image becomes 2000×3000, turned a quarter. If drawing
// fails, the input image is returned unchanged.
std::shared_ptr<platform::Image> TRLCamera::imageCorrectedForCaptureOrientation(
    const std::shared_ptr<platform::Image>& image, platform::ImageOrientation orientation) {
    double angle = 0;
    switch (orientation) {
    case platform::ImageOrientation::Right:
        angle = std::numbers::pi / 2;
        break;
    case platform::ImageOrientation::Left:
        angle = -std::numbers::pi / 2;
        break;
    case platform::ImageOrientation::Down:
        angle = std::numbers::pi;
        break;
    case platform::ImageOrientation::Up:
        break;
    }
    const platform::Size raw = image->size();
    const bool quarterTurn
        = orientation == platform::ImageOrientation::Left || orientation == platform::ImageOrientation::Right;
    const platform::Size upright = quarterTurn ? platform::Size {raw.height, raw.width} : raw;
    auto context = platform::GraphicsContext::createBitmap(upright, image->scale());
    if (!context)
        return image;
    // The context's y axis already points down, so no flip is needed to draw the raw picture upright.
    context->translateCTM(upright.width / 2, upright.height / 2);
    context->rotateCTM(angle);
    context->drawImage(*image, platform::Rect(-raw.width / 2, -raw.height / 2, raw.width, raw.height));
    auto result = context->makeImage();
    return result ? result : image;
}

// The edited image is used only when editing was allowed and one exists; with no image at all, the
// page gets "no image selected".
std::string TRLCamera::answerForImage(TRLCameraPicker& picker, const platform::ImagePickerInfo& info) {
    std::shared_ptr<platform::Image> image
        = picker.allowsEditing() && info.editedImage ? info.editedImage : info.originalImage;
    if (!image)
        return TRLPluginResult::resultWithStatus_messageAsString(TRLResultStatus::Ok, "no image selected")
            ->toErrorCallbackString(picker.callbackId);
    // Saving happens before the orientation fix and scaling, so the album gets the picked image; a
    // failed save is ignored.
    if (picker.saveToPhotoAlbum)
        (void)platform::PhotoAlbum::writeImageToSavedPhotosAlbum(*image);
    if (picker.correctOrientation)
        image = imageCorrectedForCaptureOrientation(image, info.orientation);
    if (picker.targetSize.width > 0 && picker.targetSize.height > 0) {
        if (auto scaled = imageByScalingNotCroppingForSize(image, picker.targetSize))
            image = scaled;
    }
    // encodingType 1 gives PNG; any other value gives JPEG at quality/100, so 50 becomes 0.5.
    const bool png = picker.encodingType == 1;
    auto encoded = png ? image->PNGRepresentation() : image->JPEGRepresentation(picker.quality / 100.0);
    if (encoded.isError())
        return TRLPluginResult::resultWithStatus_messageAsString(
            TRLResultStatus::Ok, encoded.error().localizedDescription())
            ->toErrorCallbackString(picker.callbackId);
    const platform::Bytes& bytes = encoded.value();
    // Any return type other than 1 sends the encoded bytes inline as base64.
    if (picker.returnType != 1)
        return TRLPluginResult::resultWithStatus_messageAsString(
            TRLResultStatus::Ok, platform::base64EncodedString(std::span(bytes.data(), bytes.size())))
            ->toSuccessCallbackString(picker.callbackId);

    platform::FileManager& files = platform::FileManager::defaultManager();
    const std::string folder = standardizedTemporaryDirectory();
    std::string path;
    // Picks the first free photo_NNN name in the temporary folder, with png or jpg to match the
    // encoding.
    for (int number = 1;; ++number) {
        path = platform::format("%@/photo_%03d.%@", folder, number, std::string(png ? "png" : "jpg"));
        if (!files.fileExistsAtPath(path))
            break;
    }
    if (auto written = files.writeFileAtomically(path, std::span(bytes.data(), bytes.size())); written.isError())
        return TRLPluginResult::resultWithStatus_messageAsString(
            TRLResultStatus::Ok, written.error().localizedDescription())
            ->toErrorCallbackString(picker.callbackId);
    // Return type 1 answers with the written file's URL as a string.
    return TRLPluginResult::resultWithStatus_messageAsString(
        TRLResultStatus::Ok, platform::URL::fileURLWithPath(path).absoluteString())
        ->toSuccessCallbackString(picker.callbackId);
}

void TRLCamera::imagePickerController_didFinishPickingMediaWithInfo(
    ImagePickerController& picker, const platform::ImagePickerInfo& info) {
    auto* camera = dynamic_cast<TRLCameraPicker*>(&picker);
    if (!camera)
        return;
    // keepAlive holds the picker while closePicker may drop other references and the answer still
    // reads its settings.
    auto keepAlive = camera->shared_from_this();
    closePicker(*camera);
    std::string script;
    // Non-image media answers with its URL; with neither an image type nor a URL, the script
    // written is empty.
    if (info.mediaType == ImagePickerController::MediaTypeImage)
        script = answerForImage(*camera, info);
    else if (info.mediaURL)
        script = TRLPluginResult::resultWithStatus_messageAsString(TRLResultStatus::Ok, info.mediaURL->absoluteString())
                     ->toSuccessCallbackString(camera->callbackId);
    writeJavascript(script);
    setHasPendingOperation(false);
}

// A cancel answers the error callback with "no image selected" and clears the pending flag.
void TRLCamera::imagePickerControllerDidCancel(ImagePickerController& picker) {
    auto* camera = dynamic_cast<TRLCameraPicker*>(&picker);
    if (!camera)
        return;
    auto keepAlive = camera->shared_from_this();
    closePicker(*camera);
    writeJavascript(TRLPluginResult::resultWithStatus_messageAsString(TRLResultStatus::Ok, "no image selected")
                        ->toErrorCallbackString(camera->callbackId));
    setHasPendingOperation(false);
}

// Only tears the popover down; it writes no answer to the page and leaves the pending flag as it
// was.
void TRLCamera::popoverControllerDidDismissPopover(platform::PopoverController& popover) {
    popover.dismissPopoverAnimated(true);
    popover.setDelegate({});
    if (auto* camera = dynamic_cast<TRLCameraPicker*>(popover.contentViewController().get()))
        camera->popoverController.reset();
}
