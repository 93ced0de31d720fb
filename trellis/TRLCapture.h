#pragma once
// TRLCapture — media capture for the page: a picture or a movie from the
// camera, the capture modes the device supports, and the format data of a
// media file, and audio recorded on the recorder screen
// (TRLAudioRecorderViewController, one at a time). Captured pictures are stored as "photo_NNN.jpg" (the first
// free number; PNG bytes when "image/png" was asked) in the app's temporary
// folder and described by media dictionaries {"name", "fullPath", "type",
// "size", "lastModifiedDate"}; failures answer {"code": n} with the W3C
// capture codes below, all with status 1.
//
// getFormatData reads only files inside the app's container (others count as
// missing): image sizes from the file header alone, durations and movie
// sizes through MediaProbe (file protocol and known demuxers only), audio
// duration and bit rate through the audio player. Main thread only.

#include "platform/core/ClassRegistry.h"
#include "platform/services/ImagePickerController.h"
#include "trellis/TRLPlugin.h"

#include <atomic>
#include <memory>
#include <optional>
#include <string>

class TRLImagePicker;

class TRLCapture final : public TRLPlugin, public platform::ImagePickerControllerDelegate {
public:
    enum ErrorCode : int {
        InternalError = 0,
        ApplicationBusy = 1,
        InvalidArgument = 2,
        NoMediaFiles = 3,
        NotSupported = 20,
    };

    // Name "TRLCapture".
    static void registerClass(platform::ClassRegistry& registry);
    static const ActionTable& actionTable();
    const ActionTable& actions() const override { return actionTable(); }

    void captureAudio(platform::Array& arguments, platform::Dictionary& options);
    void captureImage(platform::Array& arguments, platform::Dictionary& options);
    void captureVideo(platform::Array& arguments, platform::Dictionary& options);
    void getMediaModes(platform::Array& arguments, platform::Dictionary& options);
    void getFormatData(platform::Array& arguments, platform::Dictionary& options);

    void imagePickerController_didFinishPickingMediaWithInfo(
        platform::ImagePickerController& picker, const platform::ImagePickerInfo& info) override;
    void imagePickerControllerDidCancel(platform::ImagePickerController& picker) override;

    // The script answering a stored picture (or code 0).
    std::string processImage_type_forCallbackId(
        const platform::Image& image, const std::string& mimeType, const std::string& callbackId);
    std::string processVideo_forCallbackId(const std::string& moviePath, const std::string& callbackId);
    // None when the file cannot be described.
    std::optional<platform::Dictionary> getMediaDictionaryFromPath_ofType(
        const std::string& path, std::optional<std::string> type);

    bool inUse() const { return inUse_.load(); }
    void setInUse(bool inUse) { inUse_.store(inUse); }
    const std::shared_ptr<TRLImagePicker>& pickerController() const { return pickerController_; }

private:
    void answerError(const std::string& callbackId, int code);
    void present(const std::shared_ptr<TRLImagePicker>& picker);

    std::shared_ptr<TRLImagePicker> pickerController_;
    std::atomic<bool> inUse_ = false;
};
