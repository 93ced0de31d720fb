#pragma once
// platform::AudioSession — the process's audio session: the category the app
// asks for (what its sounds are for) and whether its audio is active.
//
// The simulated device decides what activation may do: a device can refuse
// every activation (another app holds the audio), and a device without a
// microphone refuses activation for the record categories. What the
// microphone hears is also the device's: silence, or the samples of an audio
// file (looped) that recorders then write.
//
// Errors are in the OS-status domain: CannotActivate ('!act') when activation
// is refused, NoInput ('!inp') when a record category has no microphone.
// Main thread only. One per process (sharedInstance()).

#include "platform/core/ErrorOr.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

class AudioSession {
public:
    static constexpr std::string_view ErrorDomain = "NSOSStatusErrorDomain";
    enum ErrorCode : std::int64_t { CannotActivate = 0x21616374, NoInput = 0x21696e70 };

    enum class Category { Ambient, SoloAmbient, Playback, Record, PlayAndRecord };

    // What the device offers; set by the simulated device's profile.
    struct Hardware {
        bool microphone = true;
        // An audio file whose samples the microphone hears; silence when none.
        std::optional<std::string> microphoneInput;
        bool refusesActivation = false;
        friend bool operator==(const Hardware&, const Hardware&) = default;
    };

    static AudioSession& sharedInstance();

    Category category() const { return category_; }
    ErrorOr<void> setCategory(Category category);
    bool isActive() const { return active_; }
    // Activating may fail as described above; deactivating always works.
    ErrorOr<void> setActive(bool active);
    bool inputIsAvailable() const { return hardware_.microphone; }

    const Hardware& hardware() const { return hardware_; }
    void setHardware(Hardware hardware) { hardware_ = std::move(hardware); }
    // Back to the start: category SoloAmbient, inactive, the default hardware.
    void reset();

    static std::string_view categoryName(Category category);

private:
    AudioSession() = default;

    Category category_ = Category::SoloAmbient;
    bool active_ = false;
    Hardware hardware_;
};

} // namespace platform
