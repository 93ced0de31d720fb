#pragma once
// platform::AudioPlayer — plays one audio file. The file must really decode
// as audio (MediaProbe::probeAudio); anything else fails initialisation.
//
// The simulated device has no speaker: playback is time on the main loop's
// clock. While playing, currentTime() is the position it started from plus
// the time elapsed since (wrapping round for each further loop), and the
// natural end is a timer; every start, pause, stop, seek and end writes one
// line to the system log, e.g.
//     Audio player: play "tone.wav" from 0.000 s (duration 1.500 s, loops 0)
//     Audio player: finished "tone.wav"
// numberOfLoops: 0 plays once, n plays n + 1 times, a negative count repeats
// until stopped. At the natural end the position returns to 0 and the
// delegate hears audioPlayerDidFinishPlaying_successfully (never from within
// a call of the caller).
//
// Made by std::make_shared, then initWithContentsOfURL (a subclass may add
// fields). The delegate is held weakly. Main thread only.

#include "platform/core/ErrorOr.h"
#include "platform/foundation/Timer.h"
#include "platform/foundation/URL.h"
#include "platform/media/MediaProbe.h"

#include <memory>
#include <optional>

namespace platform {

class AudioPlayer;

class AudioPlayerDelegate {
public:
    virtual ~AudioPlayerDelegate() = default;
    virtual void audioPlayerDidFinishPlaying_successfully(AudioPlayer&, bool /*successfully*/) {}
};

class AudioPlayer : public std::enable_shared_from_this<AudioPlayer> {
public:
    AudioPlayer() = default;
    virtual ~AudioPlayer();
    AudioPlayer(const AudioPlayer&) = delete;
    AudioPlayer& operator=(const AudioPlayer&) = delete;

    // A player for url, or the error that kept it from being made.
    static ErrorOr<std::shared_ptr<AudioPlayer>> create(const URL& url);
    // Reads the file at the file URL; an error when it is no file URL, is
    // missing or does not decode as audio (the player stays unusable).
    ErrorOr<void> initWithContentsOfURL(const URL& url);

    // True once initialised.
    bool prepareToPlay();
    // Starts or resumes from currentTime(); false when not initialised.
    bool play();
    void pause();
    // Stops without rewinding (as the platform player does); the delegate hears nothing.
    void stop();
    bool isPlaying() const { return playing_; }

    double duration() const { return info_ ? info_->duration : 0; }
    double currentTime() const;
    // Clamped to 0...duration().
    void setCurrentTime(double seconds);
    int numberOfLoops() const { return numberOfLoops_; }
    void setNumberOfLoops(int loops) { numberOfLoops_ = loops; }
    // The encoder's bit rate (bits per second); none when the file does not say.
    std::optional<std::int64_t> bitRate() const;
    const std::optional<URL>& url() const { return url_; }

    std::shared_ptr<AudioPlayerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<AudioPlayerDelegate> delegate) { delegate_ = std::move(delegate); }

private:
    double elapsed() const;
    void scheduleEnd();
    void finish();
    std::string name() const;

    std::optional<URL> url_;
    std::optional<MediaInfo> info_;
    std::weak_ptr<AudioPlayerDelegate> delegate_;
    int numberOfLoops_ = 0;
    bool playing_ = false;
    // While playing: the position at the start and the loop clock's uptime then.
    double startPosition_ = 0;
    double startUptime_ = 0;
    // While stopped or paused: the position.
    double position_ = 0;
    std::shared_ptr<Timer> endTimer_;
};

} // namespace platform
