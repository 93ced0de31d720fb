#pragma once
// platform::AudioRecorder — records what the device's microphone hears into
// a WAV file (16-bit PCM, written by libsndfile).
//
// The simulated microphone (AudioSession's hardware) hears silence or loops
// the samples of an audio file. Recording is time on the main loop's clock:
// stop() (or the end of recordForDuration) writes the frames of the elapsed
// time to the file, atomically (a temporary file beside it, then renamed), so
// a recording that is cut short still leaves a whole WAV file and never a
// half-written one. Each start and end writes one line to the system log.
//
// Settings (all optional): "AVSampleRateKey" (default 44100),
// "AVNumberOfChannelsKey" (1 or 2, default 1). Initialisation fails when the
// URL is no file URL or its folder does not exist. At the end the delegate
// hears audioRecorderDidFinishRecording_successfully; when the file cannot be
// written it first hears audioRecorderEncodeErrorDidOccur_error and then the
// finish with false. Never from within start calls.
//
// Made by std::make_shared, then initWithURL_settings (a subclass may add
// fields). The delegate is held weakly. Main thread only.

#include "platform/core/ErrorOr.h"
#include "platform/core/Value.h"
#include "platform/foundation/Timer.h"
#include "platform/foundation/URL.h"

#include <memory>
#include <optional>

namespace platform {

class AudioRecorder;

class AudioRecorderDelegate {
public:
    virtual ~AudioRecorderDelegate() = default;
    virtual void audioRecorderDidFinishRecording_successfully(AudioRecorder&, bool /*successfully*/) {}
    virtual void audioRecorderEncodeErrorDidOccur_error(AudioRecorder&, const Error&) {}
};

class AudioRecorder : public std::enable_shared_from_this<AudioRecorder> {
public:
    static constexpr int defaultSampleRate = 44100;
    static constexpr double longestRecording = 60 * 60;

    AudioRecorder() = default;
    virtual ~AudioRecorder();
    AudioRecorder(const AudioRecorder&) = delete;
    AudioRecorder& operator=(const AudioRecorder&) = delete;

    static ErrorOr<std::shared_ptr<AudioRecorder>> create(const URL& url, const Dictionary& settings = {});
    ErrorOr<void> initWithURL_settings(const URL& url, const Dictionary& settings);

    // True once initialised.
    bool prepareToRecord();
    // Starts (or resumes) recording without a limit; false when not initialised.
    bool record();
    // Records for at most duration seconds (must be > 0), then stops by itself.
    bool recordForDuration(double duration);
    void pause();
    // Ends the recording and writes the file; does nothing when not started.
    void stop();
    bool isRecording() const { return recording_; }
    // Seconds recorded so far; 0 when not recording.
    double currentTime() const;

    const std::optional<URL>& url() const { return url_; }
    int sampleRate() const { return sampleRate_; }
    int channelCount() const { return channelCount_; }

    std::shared_ptr<AudioRecorderDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<AudioRecorderDelegate> delegate) { delegate_ = std::move(delegate); }

private:
    bool start(std::optional<double> limit);
    ErrorOr<void> writeFile(double seconds) const;
    std::string name() const;

    std::optional<URL> url_;
    int sampleRate_ = defaultSampleRate;
    int channelCount_ = 1;
    std::weak_ptr<AudioRecorderDelegate> delegate_;
    bool started_ = false;
    bool recording_ = false;
    // Seconds recorded before the current stretch, and the uptime it began.
    double recorded_ = 0;
    double stretchStart_ = 0;
    std::shared_ptr<Timer> limitTimer_;
};

} // namespace platform
