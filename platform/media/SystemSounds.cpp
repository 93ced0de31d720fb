/*
 * Keeps the table of system sounds and plays them by identifier. A sound is created only after its
 * file opens, passes the length limit and decodes to the end. Playing posts a task to the main run
 * loop that logs the sound and records its name. A generation counter that reset() bumps silences
 * tasks posted before the reset.
 */
#include "platform/media/SystemSounds.h"

#include "platform/core/Format.h"
#include "platform/core/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/media/AudioFile.h"

#include <cmath>

namespace platform {

SystemSounds& SystemSounds::shared() {
    static SystemSounds sounds;
    return sounds;
}

ErrorOr<SystemSoundID> SystemSounds::createSystemSoundID(const URL& fileURL) {
    if (!fileURL.isFileURL())
        return Error::withDescription(std::string(AudioFile::ErrorDomain), AudioFile::FileNotFound,
            format("\"%@\" is not a file URL.", fileURL.absoluteString()));
    const std::string path = fileURL.path();
    auto file = AudioFile::open(path);
    if (file.isError())
        return file.releaseError();
    double duration = file.value()->duration();
    // Written as a negated <= so that a NaN duration is refused too.
    if (!(duration <= longestSound))
        return Error::withDescription(std::string(AudioFile::ErrorDomain), AudioFile::NotAudio,
            format("\"%@\" lasts %.3f s; a system sound lasts at most %.0f s.", path, duration, longestSound));
    // Decode it all, a piece at a time: a file whose header passes but whose data
    // does not is refused here.
    constexpr std::int64_t piece = 8192;
    while (true) {
        auto samples = file.value()->readFrames(piece);
        if (samples.isError())
            return samples.releaseError();
        // A short read means the end: with piece 8192 and two channels, fewer than 16384 samples
        // stops the loop, and a file that is an exact multiple ends on one extra read that returns
        // nothing.
        if (samples.value().size() < static_cast<std::size_t>(piece) * file.value()->channelCount())
            break;
    }

    // Identifiers start at 1 and only count up, so a disposed identifier is never handed out again
    // and cannot play a newer sound.
    SystemSoundID sound = nextSound_++;
    sounds_[sound] = Sound {fileURL.lastPathComponent(), duration};
    return sound;
}

void SystemSounds::playSystemSound(SystemSoundID sound) {
    auto found = sounds_.find(sound);
    if (found == sounds_.end())
        return;
    // The sound's state now: disposing of it after this call does not stop it.
    RunLoop::main()->dispatch([this, played = found->second, generation = generation_] {
        if (generation != generation_)
            return;
        log("System sound played: %@ (%.3f s)", played.fileName, played.duration);
        played_.push_back(played.fileName);
    });
}

bool SystemSounds::disposeSystemSoundID(SystemSoundID sound) { return sounds_.erase(sound) > 0; }

void SystemSounds::reset() {
    sounds_.clear();
    played_.clear();
    ++generation_;
}

} // namespace platform
