/*
 * Implements the one process-wide audio session, whose category, active flag and hardware
 * description live in a single instance built on first use. Only activation consults the hardware:
 * deactivation and category changes always succeed.
 */
#include "platform/media/AudioSession.h"

#include "platform/core/Log.h"

namespace platform {

AudioSession& AudioSession::sharedInstance() {
    static AudioSession session;
    return session;
}

ErrorOr<void> AudioSession::setCategory(Category category) {
    category_ = category;
    return {};
}

ErrorOr<void> AudioSession::setActive(bool active) {
    if (!active) {
        active_ = false;
        return {};
    }
    // Refusal is checked before the microphone, so a refusing device reports CannotActivate even
    // for a record category without a microphone. On either error active_ is left as it was, so a
    // session that was already active stays active.
    if (hardware_.refusesActivation)
        return Error::withDescription(
            std::string(ErrorDomain), CannotActivate, "The audio session could not be activated.");
    if ((category_ == Category::Record || category_ == Category::PlayAndRecord) && !hardware_.microphone)
        return Error::withDescription(std::string(ErrorDomain), NoInput, "The device has no microphone.");
    active_ = true;
    return {};
}

void AudioSession::reset() {
    category_ = Category::SoloAmbient;
    active_ = false;
    hardware_ = Hardware {};
}

std::string_view AudioSession::categoryName(Category category) {
    switch (category) {
    case Category::Ambient:
        return "AVAudioSessionCategoryAmbient";
    case Category::SoloAmbient:
        return "AVAudioSessionCategorySoloAmbient";
    case Category::Playback:
        return "AVAudioSessionCategoryPlayback";
    case Category::Record:
        return "AVAudioSessionCategoryRecord";
    case Category::PlayAndRecord:
        return "AVAudioSessionCategoryPlayAndRecord";
    }
    // Reached only for a value outside the enumerators.
    return "";
}

} // namespace platform
