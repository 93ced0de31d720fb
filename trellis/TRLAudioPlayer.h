#pragma once
// TRLAudioPlayer — the platform's audio player with the media id it plays
// for, so the end-of-playback notice can name the page's media object.

#include "platform/media/AudioPlayer.h"

#include <string>

class TRLAudioPlayer final : public platform::AudioPlayer {
public:
    std::string mediaId;
};
