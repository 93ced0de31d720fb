/*
 * Simulates playback on the main run loop's clock. play records the start position and the uptime,
 * currentTime derives the position from the time elapsed since, and a one-shot timer set by
 * scheduleEnd calls finish at the natural end. pause, stop and seeks cancel or reschedule that
 * timer, and finish rewinds to 0 and tells the delegate.
 */
#include "platform/media/AudioPlayer.h"

#include "platform/core/Format.h"
#include "platform/core/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/media/AudioFile.h"

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

double uptimeSeconds() { return toSeconds(RunLoop::main()->clock().uptime()); }

} // namespace

AudioPlayer::~AudioPlayer() {
    if (endTimer_)
        endTimer_->invalidate();
}

ErrorOr<std::shared_ptr<AudioPlayer>> AudioPlayer::create(const URL& url) {
    auto player = std::make_shared<AudioPlayer>();
    // The player is made with make_shared first because scheduleEnd and finish need weak_from_this
    // and shared_from_this.
    if (auto made = player->initWithContentsOfURL(url); made.isError())
        return made.releaseError();
    return player;
}

ErrorOr<void> AudioPlayer::initWithContentsOfURL(const URL& url) {
    if (!url.isFileURL())
        return Error::withDescription(std::string(AudioFile::ErrorDomain), AudioFile::FileNotFound,
            format("\"%@\" is not a file URL.", url.absoluteString()));
    auto info = MediaProbe::probeAudio(url.path());
    if (info.isError())
        return info.releaseError();
    // The fields change only after the probe succeeds, so a failed call leaves the player as it
    // was.
    url_ = url;
    info_ = info.releaseValue();
    return {};
}

bool AudioPlayer::prepareToPlay() { return info_.has_value(); }

std::string AudioPlayer::name() const { return url_ ? url_->lastPathComponent() : std::string(); }

double AudioPlayer::elapsed() const { return std::max(0.0, uptimeSeconds() - startUptime_); }

double AudioPlayer::currentTime() const {
    if (!playing_)
        return position_;
    const double position = startPosition_ + elapsed();
    const double length = duration();
    // The position wraps once per loop: starting at 0.5 s with 1.5 s elapsed in a 1.5 s file gives
    // 2.0 mod 1.5 = 0.5 s.
    return length > 0 ? std::fmod(position, length) : 0;
}

bool AudioPlayer::play() {
    if (!info_)
        return false;
    if (playing_)
        return true;
    startPosition_ = position_;
    startUptime_ = uptimeSeconds();
    playing_ = true;
    log(format("Audio player: play \"%@\" from %.3f s (duration %.3f s, loops %d)", name(), startPosition_, duration(),
        numberOfLoops_));
    scheduleEnd();
    return true;
}

void AudioPlayer::scheduleEnd() {
    if (endTimer_)
        endTimer_->invalidate();
    endTimer_.reset();
    // A negative count repeats until stopped, so no end timer is set. Otherwise the timer fires
    // after the rest of this pass plus every further loop; for example, a start at 0.5 s in a 1.5
    // s file with 2 loops gives 1.0 + 3.0 = 4.0 s.
    if (numberOfLoops_ < 0)
        return;
    // In double, so a loop count near INT_MAX cannot overflow.
    const double remaining = (duration() - startPosition_) + static_cast<double>(numberOfLoops_) * duration();
    // The timer holds only a weak reference, so it never keeps the player alive.
    std::weak_ptr<AudioPlayer> weak = weak_from_this();
    endTimer_ = RunLoop::main()->startOneShot(seconds(std::max(0.0, remaining)), [weak] {
        if (auto player = weak.lock())
            player->finish();
    });
}

void AudioPlayer::finish() {
    endTimer_.reset();
    playing_ = false;
    position_ = 0;
    log(format("Audio player: finished \"%@\"", name()));
    // Keeps the player alive while the delegate runs, in case the delegate drops its last
    // reference.
    auto keepAlive = shared_from_this();
    if (auto delegate = delegate_.lock())
        delegate->audioPlayerDidFinishPlaying_successfully(*this, true);
}

void AudioPlayer::pause() {
    if (!playing_)
        return;
    // Reads the position before clearing playing_, because currentTime only computes it while
    // playing.
    position_ = currentTime();
    playing_ = false;
    if (endTimer_)
        endTimer_->invalidate();
    endTimer_.reset();
    log(format("Audio player: pause \"%@\" at %.3f s", name(), position_));
}

void AudioPlayer::stop() {
    const bool was = playing_;
    pause();
    if (was)
        log(format("Audio player: stop \"%@\"", name()));
}

void AudioPlayer::setCurrentTime(double seconds) {
    // Non-finite values seek to 0; other values are clamped, so -3 gives 0 and a value past the
    // end gives duration().
    const double position = std::isfinite(seconds) ? std::clamp(seconds, 0.0, duration()) : 0;
    log(format("Audio player: seek \"%@\" to %.3f s", name(), position));
    if (!playing_) {
        position_ = position;
        return;
    }
    // While playing, a seek restarts the clock from the new position and reschedules the end.
    startPosition_ = position;
    startUptime_ = uptimeSeconds();
    scheduleEnd();
}

std::optional<std::int64_t> AudioPlayer::bitRate() const {
    if (!info_)
        return std::nullopt;
    // The audio stream's own rate is preferred over the container's overall rate.
    if (info_->audio && info_->audio->bitRate > 0)
        return info_->audio->bitRate;
    if (info_->bitRate > 0)
        return info_->bitRate;
    return std::nullopt;
}

} // namespace platform
