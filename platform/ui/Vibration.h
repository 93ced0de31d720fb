#pragma once
// platform::Vibration — the device's vibration motor (the system sound the
// platform reserves for it, VibrateSystemSoundID). The simulated phone has no
// motor: each vibration writes the line
//     Device vibrated (system sound 4095)
// to the system log at once and is counted, so a run can be checked
// afterwards. Main thread only; one per process.

#include <cstdint>

namespace platform {

class Vibration {
public:
    static constexpr std::uint32_t VibrateSystemSoundID = 4095;

    static Vibration& shared();

    void vibrate();
    int count() const { return count_; }
    void reset() { count_ = 0; }

private:
    Vibration() = default;
    int count_ = 0;
};

} // namespace platform
