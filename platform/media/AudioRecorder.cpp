/*
 * Simulates recording on the main run loop's clock. record and recordForDuration start a stretch
 * and a one-shot limit timer, pause adds that stretch to recorded_, and stop writes a WAV of the
 * total length and then tells the delegate. No audio is captured while recording runs; at stop the
 * samples come from the session's microphone input file, looped, or are silence. started_ stays
 * set across pauses, so a later record continues the same take and recorded_ keeps its total.
 */
#include "platform/media/AudioRecorder.h"

#include "platform/core/Format.h"
#include "platform/core/Log.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/RunLoop.h"
#include "platform/media/AudioFile.h"
#include "platform/media/AudioSession.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>

namespace platform {

namespace {

double uptimeSeconds() { return toSeconds(RunLoop::main()->clock().uptime()); }

// Every recorder error uses the FileNotFound code in AudioFile's domain.
Error recorderError(std::string description) {
    return Error::withDescription(std::string(AudioFile::ErrorDomain), AudioFile::FileNotFound, std::move(description));
}

std::string parentFolder(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    // "/tmp/a.wav" gives "/tmp", while "/a.wav" and a path without any slash give "/".
    return slash == std::string::npos || slash == 0 ? "/" : path.substr(0, slash);
}

// The microphone's samples, mono, at rate: the input file looped (nearest
// sample), or silence.
std::vector<float> microphoneSamples(std::size_t frames, int rate) {
    std::vector<float> samples(frames, 0.0f);
    const auto& input = AudioSession::sharedInstance().hardware().microphoneInput;
    if (!input || frames == 0)
        return samples;
    auto file = AudioFile::open(*input);
    if (file.isError())
        return samples;
    auto& source = *file.value();
    // At most ten minutes of the source are decoded, however long the file is.
    auto decoded = source.readFrames(std::min<std::int64_t>(source.frameCount(), 10LL * 60 * source.sampleRate()));
    if (decoded.isError() || decoded.value().empty())
        return samples;
    const auto& raw = decoded.value();
    const std::size_t channels = static_cast<std::size_t>(source.channelCount());
    const std::size_t sourceFrames = raw.size() / channels;
    for (std::size_t i = 0; i < frames; ++i) {
        // Takes the nearest source frame for output frame i and wraps at the source's end: a 48000
        // Hz source read at 16000 Hz maps frame 1 to source frame 3.
        const auto at = static_cast<std::size_t>(static_cast<double>(i) * source.sampleRate() / rate) % sourceFrames;
        float sum = 0;
        for (std::size_t c = 0; c < channels; ++c)
            sum += raw[at * channels + c];
        // The channels are averaged into one mono sample.
        samples[i] = sum / static_cast<float>(channels);
    }
    return samples;
}

} // namespace

AudioRecorder::~AudioRecorder() {
    if (limitTimer_)
        limitTimer_->invalidate();
}

ErrorOr<std::shared_ptr<AudioRecorder>> AudioRecorder::create(const URL& url, const Dictionary& settings) {
    auto recorder = std::make_shared<AudioRecorder>();
    if (auto made = recorder->initWithURL_settings(url, settings); made.isError())
        return made.releaseError();
    return recorder;
}

ErrorOr<void> AudioRecorder::initWithURL_settings(const URL& url, const Dictionary& settings) {
    if (!url.isFileURL())
        return recorderError(format("\"%@\" is not a file URL.", url.absoluteString()));
    bool isDirectory = false;
    const std::string path = url.path();
    // The path must name a file, not end in a slash, and its parent folder must exist.
    if (path.empty() || path.back() == '/'
        || !FileManager::defaultManager().fileExistsAtPath(parentFolder(path), &isDirectory) || !isDirectory)
        return recorderError(format("No folder to record \"%@\" into.", path));
    if (FileManager::defaultManager().fileExistsAtPath(path, &isDirectory) && isDirectory)
        return recorderError(format("\"%@\" is a folder.", path));
    // A setting that is absent or not a number leaves the current value in place.
    if (const Value* rate = settings.find("AVSampleRateKey"); rate && rate->isNumber()) {
        const double wanted = rate->doubleValue();
        // The test is written as a negated range so that NaN is rejected too; an accepted rate is
        // truncated, so 44100.7 becomes 44100.
        if (!(wanted >= 8000 && wanted <= 192000))
            return recorderError(format("Unsupported sample rate %f.", wanted));
        sampleRate_ = static_cast<int>(wanted);
    }
    if (const Value* channels = settings.find("AVNumberOfChannelsKey"); channels && channels->isNumber()) {
        const double wanted = channels->doubleValue();
        // Only exactly 1 or 2 is accepted, so 1.5 is rejected.
        if (wanted != 1 && wanted != 2)
            return recorderError(format("Unsupported channel count %f.", wanted));
        channelCount_ = static_cast<int>(wanted);
    }
    url_ = url;
    return {};
}

std::string AudioRecorder::name() const { return url_ ? url_->lastPathComponent() : std::string(); }

bool AudioRecorder::prepareToRecord() { return url_.has_value(); }

bool AudioRecorder::record() { return start(std::nullopt); }

bool AudioRecorder::recordForDuration(double duration) {
    if (!(duration > 0))
        return false;
    return start(duration);
}

bool AudioRecorder::start(std::optional<double> limit) {
    if (!url_ || recording_)
        return false;
    // A fresh take resets the total, while resuming after a pause keeps it.
    if (!started_)
        recorded_ = 0;
    started_ = true;
    recording_ = true;
    stretchStart_ = uptimeSeconds();
    log(format("Audio recorder: record \"%@\" (%d Hz, %d channel(s))", name(), sampleRate_, channelCount_));
    // The timer fires when the take reaches its limit: recordForDuration(5) with 2 s already
    // recorded fires in 3 s. Without a limit the cap is longestRecording.
    const double cap = std::min(limit.value_or(longestRecording), longestRecording) - recorded_;
    std::weak_ptr<AudioRecorder> weak = weak_from_this();
    // The weak reference lets the recorder be destroyed before the timer fires.
    limitTimer_ = RunLoop::main()->startOneShot(seconds(std::max(0.0, cap)), [weak] {
        if (auto recorder = weak.lock())
            recorder->stop();
    });
    return true;
}

double AudioRecorder::currentTime() const {
    if (!recording_)
        return 0;
    return recorded_ + std::max(0.0, uptimeSeconds() - stretchStart_);
}

void AudioRecorder::pause() {
    if (!recording_)
        return;
    // Reads currentTime before clearing recording_, because it returns 0 once recording has
    // stopped.
    recorded_ = currentTime();
    recording_ = false;
    if (limitTimer_)
        limitTimer_->invalidate();
    limitTimer_.reset();
}

void AudioRecorder::stop() {
    if (!started_)
        return;
    pause();
    started_ = false;
    // A take is never written longer than longestRecording.
    const double length = std::min(recorded_, longestRecording);
    auto written = writeFile(length);
    // Keeps the recorder alive through the delegate callbacks, which may drop the last reference
    // to it.
    auto keepAlive = shared_from_this();
    auto delegate = delegate_.lock();
    if (written.isError()) {
        log(format("Audio recorder: could not write \"%@\": %@", name(), written.error().localizedDescription()));
        if (delegate)
            delegate->audioRecorderEncodeErrorDidOccur_error(*this, written.error());
        // The delegate is looked up again, because the first callback may have released or
        // replaced it.
        if ((delegate = delegate_.lock()))
            delegate->audioRecorderDidFinishRecording_successfully(*this, false);
        return;
    }
    log(format("Audio recorder: finished \"%@\" (%.3f s)", name(), length));
    if (delegate)
        delegate->audioRecorderDidFinishRecording_successfully(*this, true);
}

ErrorOr<void> AudioRecorder::writeFile(double seconds) const {
    const std::string path = url_->path();
    // The frame count is seconds times rate, rounded: 1.5 s at 44100 Hz gives 66150 frames.
    const auto frames = static_cast<std::size_t>(std::llround(seconds * sampleRate_));
    std::vector<float> mono = microphoneSamples(frames, sampleRate_);
    std::vector<float> samples;
    if (channelCount_ == 1) {
        samples = std::move(mono);
    } else {
        // Stereo copies each mono sample to both channels, so 66150 frames become 132300 samples.
        samples.reserve(mono.size() * 2);
        for (float sample : mono) {
            samples.push_back(sample);
            samples.push_back(sample);
        }
    }
    // Writing to a sibling file and then renaming means the path only ever receives a complete
    // file; a failed write or rename removes the partial file.
    const std::string partial = path + ".recording";
    if (auto written = AudioFile::writeWAV(partial, samples, sampleRate_, channelCount_); written.isError()) {
        std::remove(partial.c_str());
        return written;
    }
    if (std::rename(partial.c_str(), path.c_str()) != 0) {
        // errno is saved first because std::remove can change it.
        const int problem = errno;
        std::remove(partial.c_str());
        return Error::fromErrno(problem, "rename", path);
    }
    return {};
}

} // namespace platform
