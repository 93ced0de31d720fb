/*
 * Drives the audio recording screen. loadView builds the views with the record button and Done
 * disabled, and viewDidLoad creates the recorder on a fresh temporary path and enables both;
 * processButton then toggles recording. While recording, a repeating timer refreshes the label,
 * and the recorder's delegate callbacks tidy up through stopRecordingCleanup and store
 * resultString. dismissAudioView is the single exit: it closes the screen, supplies an error
 * answer if none was stored, stops the recorder and audio session, frees the capture command and
 * writes the answer to the page. Timers and the button hold the controller weakly, so they do not
 * keep a closed screen alive.
 */
#include "trellis/TRLAudioRecorderViewController.h"

#include "platform/core/Format.h"
#include "platform/core/Log.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/SearchPaths.h"
#include "platform/media/AudioSession.h"
#include "platform/ui/AccessibilityAnnouncement.h"
#include "platform/ui/Screen.h"
#include "trellis/TRLCapture.h"
#include "trellis/TRLPluginResult.h"

#include <chrono>

using platform::AudioSession;
using platform::Rect;

namespace {

// Half a second: the label refresh period while recording, and the delay before the
// timed-recording announcement.
constexpr auto timerInterval = std::chrono::milliseconds(500);
// Height of the bottom strip that holds the record button; the microphone area takes whatever
// height is left.
constexpr double controlsHeight = 100;
// Side of the square record button, centred in the strip: with 100 and 80 it sits 10 from the
// strip's top and bottom.
constexpr double buttonSide = 80;

// Drops trailing slashes but keeps a lone "/", so "/tmp/" becomes "/tmp" and the "%@/" join below
// gives no double slash.
std::string standardizedTemporaryDirectory() {
    std::string folder = platform::temporaryDirectory();
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

// Tries audio_001.wav, audio_002.wav and so on, returning the first path with no file; %03d only
// pads, so number 1000 gives audio_1000.wav.
std::string freeRecordingPath() {
    const platform::FileManager& files = platform::FileManager::defaultManager();
    for (int number = 1;; ++number) {
        std::string path = platform::format("%@/audio_%03d.wav", standardizedTemporaryDirectory(), number);
        if (!files.fileExistsAtPath(path))
            return path;
    }
}

// Error-callback script for callbackId whose error object carries the numeric code.
std::string errorScript(int code, const std::string& callbackId) {
    return TRLPluginResult::resultWithStatus_messageToErrorObject(TRLResultStatus::Ok, code)
        ->toErrorCallbackString(callbackId);
}

} // namespace

// The command is held weakly so this screen does not own the plugin; duration is in seconds and
// absent for an untimed recording. All three are read later by processButton and the answer paths.
void TRLAudioRecorderViewController::initWithCommand_duration_callbackId(
    std::weak_ptr<TRLCapture> command, std::optional<double> seconds, std::string identifier) {
    captureCommand_ = std::move(command);
    duration = seconds;
    callbackId = std::move(identifier);
}

void TRLAudioRecorderViewController::loadView() {
    // The navigation bar's height is subtracted so the view fills the space below the bar.
    const Rect frame = platform::Screen::mainScreen().applicationFrame();
    const double width = frame.width();
    const double height = frame.height() - platform::NavigationController::barHeight;
    auto view = std::make_shared<platform::View>(Rect {0, 0, width, height});
    view->setBackgroundColor(platform::Color::blackColor());

    // Clamped at zero so a screen shorter than the controls strip gives an empty microphone area
    // rather than a negative height.
    const double microphoneHeight = std::max(0.0, height - controlsHeight);
    microphoneView_ = std::make_shared<platform::View>(Rect {0, 0, width, microphoneHeight});
    microphoneView_->setBackgroundColor(platform::Color::colorWithWhite_alpha(0.25, 1));
    view->addSubview(microphoneView_);
    controlsView_ = std::make_shared<platform::View>(Rect {0, microphoneHeight, width, controlsHeight});
    controlsView_->setBackgroundColor(platform::Color::colorWithWhite_alpha(0.15, 1));
    view->addSubview(controlsView_);
    // Red translucent overlay covering the microphone area, hidden until recording starts; it is
    // added after the other views, so it draws above them.
    recordingView_ = std::make_shared<platform::View>(Rect {0, 0, width, microphoneHeight});
    recordingView_->setBackgroundColor(platform::Color::colorWithRed_green_blue_alpha(0.6, 0.1, 0.1, 0.5));
    recordingView_->setHidden(true);
    view->addSubview(recordingView_);

    // 40 points tall, starting 20 above the microphone area's midpoint, so it is centred
    // vertically there.
    timerLabel_ = std::make_shared<platform::Label>(Rect {0, microphoneHeight / 2 - 20, width, 40});
    timerLabel_->setTextColor(platform::Color::whiteColor());
    timerLabel_->setFont({.family = "Helvetica", .size = 24, .bold = true});
    timerLabel_->setText("0:00");
    timerLabel_->setAccessibilityHint("recorded time in minutes and seconds");
    view->addSubview(timerLabel_);

    // Coordinates are relative to controlsView_, to which the button is added below.
    recordButton_ = std::make_shared<platform::Button>(
        Rect {(width - buttonSide) / 2, (controlsHeight - buttonSide) / 2, buttonSide, buttonSide});
    recordButton_->setTitle("toggle audio recording");
    recordButton_->setAccessibilityLabel("toggle audio recording");
    recordButton_->setBackgroundColor(platform::Color::colorWithRed_green_blue_alpha(0.8, 0.1, 0.1, 1));
    setRecordButtonImage("Capture.bundle/record_button");
    // shared_from_this needs the controller to be owned by a shared_ptr already; the weak capture
    // keeps the button's action from owning the controller.
    std::weak_ptr<TRLAudioRecorderViewController> weakSelf
        = std::static_pointer_cast<TRLAudioRecorderViewController>(shared_from_this());
    recordButton_->addAction([weakSelf](platform::Control&) {
        if (auto self = weakSelf.lock())
            self->processButton();
    });
    // Stays disabled, like Done, until viewDidLoad has a working recorder.
    recordButton_->setEnabled(false);
    controlsView_->addSubview(recordButton_);
    setView(std::move(view));
    setDoneEnabled(false);
}

void TRLAudioRecorderViewController::viewDidLoad() {
    // A failed recorder creation leaves the button and Done disabled and closes the screen. On
    // success the controller becomes the delegate, so finish and encode-error notices reach the
    // methods below.
    const std::string path = freeRecordingPath();
    auto made = platform::AudioRecorder::create(platform::URL::fileURLWithPath(path));
    if (made.isError()) {
        platform::log(
            platform::format("Failed to initialize AVAudioRecorder: %@\n", made.error().localizedDescription()));
        // No resultString is set here, so dismissAudioView turns this code into the page's error
        // answer.
        errorCode = TRLCapture::InternalError;
        // Not from inside the presentation that is loading this view.
        std::weak_ptr<TRLAudioRecorderViewController> weakSelf
            = std::static_pointer_cast<TRLAudioRecorderViewController>(shared_from_this());
        // A zero delay runs the dismissal on a later run-loop turn; if the controller is gone by
        // then, nothing happens.
        platform::RunLoop::main()->startOneShot(platform::Duration::zero(), [weakSelf] {
            if (auto self = weakSelf.lock())
                self->dismissAudioView();
        });
        return;
    }
    avRecorder_ = made.value();
    avRecorder_->setDelegate(std::static_pointer_cast<TRLAudioRecorderViewController>(shared_from_this()));
    avRecorder_->prepareToRecord();
    recordButton_->setEnabled(true);
    setDoneEnabled(true);
}

void TRLAudioRecorderViewController::closeAsUser() {
    if (doneEnabled_)
        dismissAudioView();
}

// While recording, this only stops; the finish notice does the tidy-up. Otherwise it switches the
// shared audio session to recording and starts.
void TRLAudioRecorderViewController::processButton() {
    if (!avRecorder_)
        return;
    if (avRecorder_->isRecording()) {
        avRecorder_->stop();
        // A recording stopped by hand is no longer treated as timed.
        isTimed = false;
        return;
    }
    // The recording look is applied before the session is set up; a session failure dismisses the
    // screen anyway.
    setRecordButtonImage("Capture.bundle/stop_button");
    recordingView_->setHidden(false);
    AudioSession& session = AudioSession::sharedInstance();
    // setActive is tried only if the category change worked; either error ends the screen with
    // InternalError.
    auto activated = session.setCategory(AudioSession::Category::Record);
    if (!activated.isError())
        activated = session.setActive(true);
    if (activated.isError()) {
        errorCode = TRLCapture::InternalError;
        dismissAudioView();
        return;
    }
    // A duration of 0 (or less) counts as none.
    if (duration && *duration > 0) {
        // recordForDuration stops by itself after the given seconds, and isTimed makes
        // stopRecordingCleanup post the announcement.
        isTimed = true;
        avRecorder_->recordForDuration(*duration);
    } else {
        avRecorder_->record();
    }
    timerLabel_->setText("0:00");
    std::weak_ptr<TRLAudioRecorderViewController> weakSelf
        = std::static_pointer_cast<TRLAudioRecorderViewController>(shared_from_this());
    // An earlier timer is invalidated first, so a new recording does not leave an old one ticking
    // too.
    if (timer_)
        timer_->invalidate();
    timer_ = platform::RunLoop::main()->startRepeating(timerInterval, [weakSelf] {
        if (auto self = weakSelf.lock())
            self->updateTime();
    });
    // Done stays off until stopRecordingCleanup turns it back on.
    setDoneEnabled(false);
}

void TRLAudioRecorderViewController::updateTime() {
    if (!avRecorder_)
        return;
    // Truncated to whole seconds: 59.9 shows 0:59, and 75 shows 1:15 (75/60 = 1, 75%60 = 15).
    const int seconds = static_cast<int>(avRecorder_->currentTime());
    timerLabel_->setText(
        seconds >= 60 ? platform::format("%d:%02d", seconds / 60, seconds % 60) : platform::format("0:%02d", seconds));
}

void TRLAudioRecorderViewController::audioRecorderDidFinishRecording_successfully(
    platform::AudioRecorder& recorder, bool successfully) {
    // Only stores the answer; the screen stays open until Done passes resultString to
    // dismissAudioView. A later recording overwrites an earlier one's answer, so only the last
    // recording reaches the page.
    if (timer_)
        timer_->invalidate();
    stopRecordingCleanup();
    std::optional<platform::Dictionary> entry;
    auto capture = captureCommand_.lock();
    // A media dictionary needs a successful finish, a live capture command and a recorder URL; if
    // any is missing, the stored answer is an InternalError.
    if (successfully && capture && recorder.url())
        entry = capture->getMediaDictionaryFromPath_ofType(recorder.url()->path(), std::string("audio/wav"));
    resultString = entry ? TRLPluginResult::resultWithStatus_messageAsArray(
                       TRLResultStatus::Ok, platform::Array {platform::Value(*entry)})
                               ->toSuccessCallbackString(callbackId)
                         : errorScript(TRLCapture::InternalError, callbackId);
}

// Unlike a normal finish, an encode error closes the screen at once with an InternalError answer.
void TRLAudioRecorderViewController::audioRecorderEncodeErrorDidOccur_error(
    platform::AudioRecorder&, const platform::Error&) {
    if (timer_)
        timer_->invalidate();
    stopRecordingCleanup();
    platform::log("error recording audio");
    resultString = errorScript(TRLCapture::InternalError, callbackId);
    dismissAudioView();
}

// Tidy-up shared by both delegate callbacks: stops a recorder still running, restores the idle
// look, re-enables Done and leaves the audio session as PlayAndRecord and inactive, ignoring
// session errors.
void TRLAudioRecorderViewController::stopRecordingCleanup() {
    if (avRecorder_ && avRecorder_->isRecording())
        avRecorder_->stop();
    setRecordButtonImage("Capture.bundle/record_button");
    if (recordingView_)
        recordingView_->setHidden(true);
    setDoneEnabled(true);
    AudioSession& session = AudioSession::sharedInstance();
    (void)session.setCategory(AudioSession::Category::PlayAndRecord);
    (void)session.setActive(false);
    // The announcement is posted one timerInterval (500 ms) after the cleanup.
    if (isTimed) {
        platform::RunLoop::main()->startOneShot(
            timerInterval, [] { platform::postAccessibilityAnnouncement("timed recording complete"); });
    }
}

void TRLAudioRecorderViewController::dismissAudioView() {
    // The page hears one answer, however often the screen is closed.
    if (dismissed_)
        return;
    dismissed_ = true;
    // Holds the controller until this method returns, since dismissing the presenter may release
    // its last other owner.
    std::shared_ptr<platform::ViewController> keepAlive
        = std::static_pointer_cast<platform::ViewController>(shared_from_this());
    if (timer_)
        timer_->invalidate();
    // The presented modal is the navigation controller when one is set; otherwise it is this
    // controller.
    std::shared_ptr<platform::ViewController> shown = navigation_.lock();
    if (!shown)
        shown = keepAlive;
    if (auto presenter = shown->parentViewController())
        presenter->dismissModalViewControllerAnimated(true);
    // An empty answer means no finish notice stored one, so errorCode decides: 3 by default
    // (nothing recorded), or InternalError after a failure.
    if (resultString.empty())
        resultString = errorScript(errorCode, callbackId);
    // Moving the recorder out empties avRecorder_, so processButton and updateTime return early
    // afterwards.
    if (auto recorder = std::move(avRecorder_)) {
        // Detached first: a recording cut short here answers nothing more.
        recorder->setDelegate({});
        recorder->stop();
    }
    AudioSession& session = AudioSession::sharedInstance();
    (void)session.setCategory(AudioSession::Category::PlayAndRecord);
    (void)session.setActive(false);
    // If the command is gone, nobody is told; otherwise it is marked free for the next capture and
    // the page gets the answer.
    if (auto capture = captureCommand_.lock()) {
        capture->setInUse(false);
        capture->writeJavascript(resultString);
    }
}

// Keeps the flag that closeAsUser reads, even when no navigation controller is set, and mirrors it
// onto the bar's Done button.
void TRLAudioRecorderViewController::setDoneEnabled(bool enabled) {
    doneEnabled_ = enabled;
    if (auto navigation = navigation_.lock()) {
        if (auto done = navigation->barButton()) {
            done->setTitle("Done");
            done->setEnabled(enabled);
        }
    }
}

// Only records the image name; nothing here loads or draws an image.
void TRLAudioRecorderViewController::setRecordButtonImage(std::string name) {
    recordButtonImageName_ = std::move(name);
}
