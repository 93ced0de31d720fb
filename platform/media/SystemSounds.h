#pragma once
// platform::SystemSounds — the device's short system sounds: a sound is
// made from an audio file and played by its identifier, without waiting.
//
// Creation decodes the whole file (AudioFile) and fails, making no sound,
// when the URL is not a file URL, nothing is there, the decoder does not
// take it as audio, or it lasts longer than longestSound, as the device
// refuses long system sounds.
//
// Playing never happens inside the call: the sound starts on a later turn of
// the main run loop. The simulated device has no speaker; instead every sound
// that starts writes one line to the system log,
//     System sound played: click.wav (0.250 s)
// (the file name and its duration in seconds), and its file name is added to
// playedSoundNames() so that a run can be checked afterwards. An identifier
// that names no sound (never made, or disposed of) plays nothing.
//
// Main thread only. One per process (shared()); reset() forgets every sound.

#include "platform/core/ErrorOr.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/URL.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace platform {

using SystemSoundID = std::uint32_t;

class SystemSounds {
public:
    static constexpr double longestSound = 30;

    static SystemSounds& shared();

    ErrorOr<SystemSoundID> createSystemSoundID(const URL& fileURL);
    void playSystemSound(SystemSoundID sound);
    // False when no such sound exists.
    bool disposeSystemSoundID(SystemSoundID sound);

    // The file names of the sounds that have started, in order.
    const std::vector<std::string>& playedSoundNames() const { return played_; }
    // Forgets every sound and every play; sounds already asked to play stay silent.
    void reset();

private:
    SystemSounds() = default;

    struct Sound {
        std::string fileName;
        double duration = 0;
    };
    std::map<SystemSoundID, Sound> sounds_;
    std::vector<std::string> played_;
    SystemSoundID nextSound_ = 1;
    std::uint64_t generation_ = 0;
};

} // namespace platform
