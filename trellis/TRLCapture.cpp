/*
 * Serves the page's capture actions. Each action reads the callback identifier from the first
 * argument and checks that the device can do what is asked. It then either answers an error code
 * at once or presents a picker or recorder whose delegate callbacks answer later. A finished
 * picker hands its image or movie to processImage_type_forCallbackId or
 * processVideo_forCallbackId, which describe the stored file through
 * getMediaDictionaryFromPath_ofType and return the script the caller writes to the page.
 * pickerController_ holds the picker between presenting it and its callback, inUse_ marks a
 * recording in progress, and getMediaModes and getFormatData answer directly.
 */
#include "trellis/TRLCapture.h"

#include "platform/core/Format.h"
#include "platform/core/Log.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/PathContainment.h"
#include "platform/foundation/SearchPaths.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageHeader.h"
#include "platform/media/AudioPlayer.h"
#include "platform/media/MediaProbe.h"
#include "platform/services/PhotoAlbum.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ViewController.h"
#include "trellis/TRLAudioRecorderViewController.h"
#include "trellis/TRLCommandDelegate.h"
#include "trellis/TRLFile.h"
#include "trellis/TRLImagePicker.h"
#include "trellis/TRLPluginResult.h"
#include "json/JSONCoding.h"

#include <algorithm>

using platform::ImagePickerController;
using platform::Value;

namespace {

// Returns the text at the index, or none when the index is past the end or the value is not text;
// callers turn none into an empty callback identifier or path.
std::optional<std::string> textAt(const platform::Array& arguments, std::size_t index) {
    if (index >= arguments.size() || !arguments[index].text())
        return std::nullopt;
    return *arguments[index].text();
}

// Trailing slashes are dropped so that appending "/photo_..." gives a single separator, e.g.
// "/tmp//" becomes "/tmp"; a lone "/" is kept because the loop stops at one character.
std::string standardizedTemporaryDirectory() {
    std::string folder = platform::temporaryDirectory();
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

// Returns everything after the last slash, or the whole path when there is none: "/a/b.jpg" gives
// "b.jpg", and "/a/" gives an empty name.
std::string lastComponent(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The path resolved inside the app's container; none for anything outside it.
std::optional<std::string> insideContainer(const std::string& path) {
    const std::string home = platform::homeDirectory();
    // An empty home directory falls back to the temporary folder as the containment root, so a
    // path is then accepted only inside that folder.
    const platform::PathContainment container({home.empty() ? standardizedTemporaryDirectory() : home});
    auto contained = container.contain(path);
    // Any containment error, whatever its kind, maps to none, which getFormatData treats like a
    // missing file.
    return contained.isError() ? std::nullopt : std::optional(contained.value().path);
}

// Describes one supported mode with zero height and width, so no fixed size is announced.
Value captureMode(const char* type) {
    return Value(platform::Dictionary {{"height", 0}, {"width", 0}, {"type", type}});
}

} // namespace

void TRLCapture::registerClass(platform::ClassRegistry& registry) { registry.registerClass<TRLCapture>("TRLCapture"); }

// Built once on first call. The base table is copied first so the capture actions extend it, and
// each selector has the "method:withDict:" form that the command host builds.
const TRLPlugin::ActionTable& TRLCapture::actionTable() {
    static const ActionTable table = [] {
        ActionTable actions = TRLPlugin::actionTable();
        actions.add("captureAudio:withDict:", &TRLCapture::captureAudio)
            .add("captureImage:withDict:", &TRLCapture::captureImage)
            .add("captureVideo:withDict:", &TRLCapture::captureVideo)
            .add("getMediaModes:withDict:", &TRLCapture::getMediaModes)
            .add("getFormatData:withDict:", &TRLCapture::getFormatData);
        return actions;
    }();
    return table;
}

// Errors go through the error callback with status Ok and the numeric ErrorCode as the message.
void TRLCapture::answerError(const std::string& callbackId, int code) {
    writeJavascript(TRLPluginResult::resultWithStatus_messageToErrorObject(TRLResultStatus::Ok, code)
                        ->toErrorCallbackString(callbackId));
}

// With no view controller the picker is not shown and no answer is sent.
void TRLCapture::present(const std::shared_ptr<TRLImagePicker>& picker) {
    if (auto host = viewController())
        host->presentModalViewController_animated(picker, true);
}

void TRLCapture::captureAudio(platform::Array& arguments, platform::Dictionary& options) {
    const std::string callbackId = textAt(arguments, 0).value_or("");
    // Recording needs the recorder class to exist in the registry; otherwise the answer is code 20
    // at once.
    if (!platform::ClassRegistry::shared().hasClass("AVAudioRecorder")) {
        answerError(callbackId, NotSupported);
        return;
    }
    // Only one recording at a time: while inUse_ is set, a second request gets code 1 without
    // touching the screen.
    if (inUse_.load()) {
        answerError(callbackId, ApplicationBusy);
        return;
    }
    std::optional<double> duration;
    // Only a positive number sets a duration; a missing, zero, negative or non-number value leaves
    // it unset.
    if (const Value* given = options.find("duration"); given && given->number() && *given->number() > 0)
        duration = *given->number();
    auto recorder = std::make_shared<TRLAudioRecorderViewController>();
    // The recorder is given a shared pointer to this plugin along with the callback identifier.
    recorder->initWithCommand_duration_callbackId(
        std::static_pointer_cast<TRLCapture>(shared_from_this()), duration, callbackId);
    auto navigation = std::make_shared<platform::NavigationController>();
    recorder->setNavigation(navigation);
    navigation->pushViewController_animated(recorder, false);
    // Set before presenting. Nothing in this file clears it; setInUse(false) is the public way
    // back.
    inUse_.store(true);
    if (auto host = viewController())
        host->presentModalViewController_animated(navigation, true);
}

void TRLCapture::captureImage(platform::Array& arguments, platform::Dictionary& options) {
    const std::string callbackId = textAt(arguments, 0).value_or("");
    // With no camera the request is logged and answered with code 20, and no picker is made.
    if (!ImagePickerController::isSourceTypeAvailable(ImagePickerController::SourceType::Camera)) {
        platform::log("Capture.imageCapture: camera not available.");
        answerError(callbackId, NotSupported);
        return;
    }
    // The picker is created once and reused by later image captures, so each call resets every
    // setting it relies on, including callbackId and mimeType.
    if (!pickerController_)
        pickerController_ = std::make_shared<TRLImagePicker>();
    auto& picker = *pickerController_;
    picker.setDelegate(std::static_pointer_cast<TRLCapture>(shared_from_this()));
    picker.setSourceType(ImagePickerController::SourceType::Camera);
    picker.setAllowsEditing(false);
    picker.setMediaTypes({std::string(ImagePickerController::MediaTypeImage)});
    picker.callbackId = callbackId;
    const Value* mode = options.find("mode");
    // A missing or non-text mode gives an empty mime type, which later encodes as JPEG.
    picker.mimeType = mode && mode->text() ? *mode->text() : std::string();
    present(pickerController_);
}

void TRLCapture::captureVideo(platform::Array& arguments, platform::Dictionary&) {
    const std::string callbackId = textAt(arguments, 0).value_or("");
    const auto types
        = ImagePickerController::availableMediaTypesForSourceType(ImagePickerController::SourceType::Camera);
    // Video requires the camera to list the movie type among its media types; otherwise the answer
    // is code 20.
    if (std::find(types.begin(), types.end(), ImagePickerController::MediaTypeMovie) == types.end()) {
        platform::log("Capture.captureVideo: video mode not available.");
        answerError(callbackId, NotSupported);
        return;
    }
    // Unlike in captureImage, each call replaces any earlier picker with a new one.
    pickerController_ = std::make_shared<TRLImagePicker>();
    auto& picker = *pickerController_;
    picker.setDelegate(std::static_pointer_cast<TRLCapture>(shared_from_this()));
    picker.setSourceType(ImagePickerController::SourceType::Camera);
    picker.setAllowsEditing(false);
    picker.setMediaTypes({std::string(ImagePickerController::MediaTypeMovie)});
    picker.callbackId = callbackId;
    present(pickerController_);
}

void TRLCapture::imagePickerController_didFinishPickingMediaWithInfo(
    ImagePickerController& picker, const platform::ImagePickerInfo& info) {
    // Pickers not made by this class are ignored.
    auto* capture = dynamic_cast<TRLImagePicker*>(&picker);
    if (!capture)
        return;
    // Keeps the picker, with its callbackId and mimeType, alive through the dismissal even if
    // pickerController_ is replaced.
    auto keepAlive = capture->shared_from_this();
    if (auto presenter = capture->parentViewController())
        presenter->dismissModalViewControllerAnimated(true);
    std::string script;
    // An empty media type counts as an image. An image needs the original image and a movie needs
    // its URL; anything else leaves the script empty, which is answered as code 0.
    if ((info.mediaType.empty() || info.mediaType == ImagePickerController::MediaTypeImage) && info.originalImage)
        script = processImage_type_forCallbackId(*info.originalImage, capture->mimeType, capture->callbackId);
    else if (info.mediaType == ImagePickerController::MediaTypeMovie && info.mediaURL)
        script = processVideo_forCallbackId(info.mediaURL->path(), capture->callbackId);
    if (script.empty())
        answerError(capture->callbackId, InternalError);
    else
        writeJavascript(script);
}

// Cancelling dismisses the picker and answers code 3.
void TRLCapture::imagePickerControllerDidCancel(ImagePickerController& picker) {
    auto* capture = dynamic_cast<TRLImagePicker*>(&picker);
    if (!capture)
        return;
    auto keepAlive = capture->shared_from_this();
    if (auto presenter = capture->parentViewController())
        presenter->dismissModalViewControllerAnimated(true);
    answerError(capture->callbackId, NoMediaFiles);
}

std::string TRLCapture::processImage_type_forCallbackId(
    const platform::Image& image, const std::string& mimeType, const std::string& callbackId) {
    (void)platform::PhotoAlbum::writeImageToSavedPhotosAlbum(image);
    // PNG only when the mime type is exactly "image/png"; any other text, including an empty one,
    // gives JPEG at quality 0.5.
    auto encoded = mimeType == "image/png" ? image.PNGRepresentation() : image.JPEGRepresentation(0.5);
    platform::FileManager& files = platform::FileManager::defaultManager();
    std::string path;
    // Probes photo_001, photo_002 and so on until a name is free: with photo_001 and photo_002
    // present, the file becomes photo_003.jpg. %03d pads to three digits, and larger numbers print
    // in full.
    for (int number = 1;; ++number) {
        path = platform::format("%@/photo_%03d.jpg", standardizedTemporaryDirectory(), number);
        if (!files.fileExistsAtPath(path))
            break;
    }
    // An encoding failure is carried into written, so both kinds of failure share one error path.
    platform::ErrorOr<void> written = encoded.isError()
        ? platform::ErrorOr<void>(encoded.error())
        : files.writeFileAtomically(path, std::span(encoded.value().data(), encoded.value().size()));
    std::optional<platform::Dictionary> entry;
    if (!written.isError())
        entry = getMediaDictionaryFromPath_ofType(path, mimeType);
    // No entry means either the write failed or the written file could not be described; the log
    // names the write error when there is one.
    if (!entry) {
        platform::log(platform::format("Error saving image: %@",
            written.isError() ? written.error().description() : std::string("the file cannot be described")));
        return TRLPluginResult::resultWithStatus_messageToErrorObject(TRLResultStatus::Ok, InternalError)
            ->toErrorCallbackString(callbackId);
    }
    // Success answers an array holding one media dictionary.
    return TRLPluginResult::resultWithStatus_messageAsArray(TRLResultStatus::Ok, platform::Array {Value(*entry)})
        ->toSuccessCallbackString(callbackId);
}

std::string TRLCapture::processVideo_forCallbackId(const std::string& moviePath, const std::string& callbackId) {
    // The movie is described in place at the picker's file, with no type given, so the File plugin
    // may supply one.
    auto entry = getMediaDictionaryFromPath_ofType(moviePath, std::nullopt);
    // A movie that cannot be described returns an empty script, which the delegate answers as code
    // 0.
    if (!entry)
        return {};
    return TRLPluginResult::resultWithStatus_messageAsArray(TRLResultStatus::Ok, platform::Array {Value(*entry)})
        ->toSuccessCallbackString(callbackId);
}

std::optional<platform::Dictionary> TRLCapture::getMediaDictionaryFromPath_ofType(
    const std::string& path, std::optional<std::string> type) {
    // A file whose attributes cannot be read yields none.
    auto attributes = platform::FileManager::defaultManager().attributesOfItemAtPath(path);
    if (attributes.isError())
        return std::nullopt;
    platform::Dictionary entry {{"name", lastComponent(path)}, {"fullPath", path}};
    // "type" is looked up only when no type was given and a File plugin is reachable through the
    // command delegate; it is null when the lookup finds nothing.
    if (!type) {
        auto delegate = commandDelegate();
        if (std::dynamic_pointer_cast<TRLFile>(delegate ? delegate->getCommandInstance("File") : nullptr)) {
            auto found = TRLFile::getMimeTypeFromPath(path);
            entry.set("type", found ? Value(*found) : Value());
        }
    }
    entry.set("size", static_cast<std::int64_t>(attributes.value().size));
    // Modification time in milliseconds since 1970.
    entry.set("lastModifiedDate", attributes.value().modificationDate.millisecondsSince1970());
    return entry;
}

void TRLCapture::getMediaModes(platform::Array&, platform::Dictionary&) {
    const auto cameraTypes
        = ImagePickerController::availableMediaTypesForSourceType(ImagePickerController::SourceType::Camera);
    // Any camera media type means pictures can be taken; movies need the movie type in that list.
    // Audio is always announced as null.
    const bool camera = !cameraTypes.empty();
    const bool movies
        = std::find(cameraTypes.begin(), cameraTypes.end(), ImagePickerController::MediaTypeMovie) != cameraTypes.end();
    platform::Dictionary modes;
    modes.set("image", camera ? Value(platform::Array {captureMode("image/jpeg"), captureMode("image/png")}) : Value());
    modes.set("video", movies ? Value(platform::Array {captureMode("video/quicktime")}) : Value());
    modes.set("audio", Value());
    // Answered by calling a page function directly, not through a callback identifier.
    writeJavascript(
        platform::format("navigator.device.capture.setSupportedModes(%@);", json::JSONString(Value(std::move(modes)))));
}

void TRLCapture::getFormatData(platform::Array& arguments, platform::Dictionary&) {
    const std::string callbackId = textAt(arguments, 0).value_or("");
    const std::string path = textAt(arguments, 1).value_or("");
    // A third argument that is text is used as the type. Otherwise the File plugin derives it from
    // the path; without that plugin the answer is code 0, and without a derivable type it is code
    // 2.
    std::optional<std::string> type = textAt(arguments, 2);
    if (!type) {
        auto delegate = commandDelegate();
        if (!std::dynamic_pointer_cast<TRLFile>(delegate ? delegate->getCommandInstance("File") : nullptr)) {
            answerError(callbackId, InternalError);
            return;
        }
        type = TRLFile::getMimeTypeFromPath(path);
        if (!type) {
            answerError(callbackId, InvalidArgument);
            return;
        }
    }
    // These defaults are answered when the file is outside the container, unreadable or of another
    // kind: null codecs and zeros.
    platform::Dictionary format {{"codecs", Value()}, {"bitrate", 0}, {"height", 0}, {"width", 0}, {"duration", 0}};
    // Only the app's own files are opened; anything else reads as a missing file.
    if (auto file = insideContainer(path)) {
        // Types are matched by substring, and image is tested before video and audio.
        if (type->find("image/") != std::string::npos) {
            if (auto size = platform::ImageHeader::pixelSizeOfFile(*file); size.hasValue()) {
                format.set("width", size.value().width);
                format.set("height", size.value().height);
            }
        } else if (type->find("video/") != std::string::npos) {
            if (auto info = platform::MediaProbe::probe(*file); info.hasValue()) {
                // Narrowed to float and back, so the duration keeps only single precision.
                format.set("duration", static_cast<double>(static_cast<float>(info.value().duration)));
                if (info.value().video) {
                    format.set("height", info.value().video->height);
                    format.set("width", info.value().video->width);
                }
            }
        } else if (type->find("audio/") != std::string::npos) {
            // Duration and an optional bit rate come from an audio player opened on the file URL;
            // the bit rate stays 0 when the player gives none.
            if (auto player = platform::AudioPlayer::create(platform::URL::fileURLWithPath(*file)); player.hasValue()) {
                format.set("duration", player.value()->duration());
                if (auto bitRate = player.value()->bitRate())
                    format.set("bitrate", *bitRate);
            }
        }
    }
    // Always a success callback at this point, even when no field could be read.
    writeJavascript(TRLPluginResult::resultWithStatus_messageAsDictionary(TRLResultStatus::Ok, format)
                        ->toSuccessCallbackString(callbackId));
}
