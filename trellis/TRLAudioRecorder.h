#pragma once
// TRLAudioRecorder — the platform's audio recorder with the media id it
// records for, so the end-of-recording notice can name the media object.

#include "platform/media/AudioRecorder.h"

#include <string>

class TRLAudioRecorder final : public platform::AudioRecorder {
public:
    std::string mediaId;
};
