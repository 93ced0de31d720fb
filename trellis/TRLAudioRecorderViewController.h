#pragma once
// TRLAudioRecorderViewController — the screen on which the page's person
// records audio: the microphone area, a record/stop button ("toggle audio
// recording"), a white timer label ("0:00", updated every half second while
// recording) and the navigation bar's Done button, disabled while recording.
// Shown inside a navigation controller presented by TRLCapture.
//
// The recording goes to the first free "audio_NNN.wav" of the app's
// temporary folder. Done (or a failure) dismisses the screen and answers the
// page once: the media dictionary of the recording, or {"code": errorCode}
// (3 when nothing was recorded, 0 when recording failed). A timed recording
// announces "timed recording complete" to accessibility half a second after
// it ends. Main thread only; made with std::make_shared, then
// initWithCommand_duration_callbackId.

#include "platform/foundation/Timer.h"
#include "platform/media/AudioRecorder.h"
#include "platform/ui/Control.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ViewController.h"

#include <memory>
#include <optional>
#include <string>

class TRLCapture;

class TRLAudioRecorderViewController final : public platform::ViewController, public platform::AudioRecorderDelegate {
public:
    void initWithCommand_duration_callbackId(
        std::weak_ptr<TRLCapture> command, std::optional<double> duration, std::string callbackId);

    void loadView() override;
    void viewDidLoad() override;
    // Done: ignored while recording (the button is disabled).
    void closeAsUser() override;

    void processButton();
    void updateTime();
    void stopRecordingCleanup();
    void dismissAudioView();

    void audioRecorderDidFinishRecording_successfully(platform::AudioRecorder& recorder, bool successfully) override;
    void audioRecorderEncodeErrorDidOccur_error(
        platform::AudioRecorder& recorder, const platform::Error& error) override;

    // The navigation controller showing the screen (its bar holds Done).
    void setNavigation(std::weak_ptr<platform::NavigationController> navigation) {
        navigation_ = std::move(navigation);
    }

    int errorCode = 3;
    std::string callbackId;
    std::optional<double> duration;
    bool isTimed = false;
    std::string resultString;

    const std::shared_ptr<platform::Button>& recordButton() const { return recordButton_; }
    const std::shared_ptr<platform::Label>& timerLabel() const { return timerLabel_; }
    const std::shared_ptr<platform::View>& recordingView() const { return recordingView_; }
    // "Capture.bundle/record_button" or "Capture.bundle/stop_button".
    const std::string& recordButtonImageName() const { return recordButtonImageName_; }
    const std::shared_ptr<platform::AudioRecorder>& avRecorder() const { return avRecorder_; }

private:
    void setDoneEnabled(bool enabled);
    void setRecordButtonImage(std::string name);

    std::weak_ptr<TRLCapture> captureCommand_;
    std::weak_ptr<platform::NavigationController> navigation_;
    std::shared_ptr<platform::View> microphoneView_;
    std::shared_ptr<platform::View> controlsView_;
    std::shared_ptr<platform::View> recordingView_;
    std::shared_ptr<platform::Label> timerLabel_;
    std::shared_ptr<platform::Button> recordButton_;
    std::string recordButtonImageName_;
    std::shared_ptr<platform::AudioRecorder> avRecorder_;
    std::shared_ptr<platform::Timer> timer_;
    bool doneEnabled_ = false;
    bool dismissed_ = false;
};
