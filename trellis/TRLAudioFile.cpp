#include "trellis/TRLAudioFile.h"

#include "trellis/TRLAudioPlayer.h"
#include "trellis/TRLAudioRecorder.h"

#include <cstdio>

TRLAudioFile::~TRLAudioFile() {
    shutDown();
    if (downloadedPath)
        std::remove(downloadedPath->c_str());
}

void TRLAudioFile::shutDown() {
    if (player) {
        player->setDelegate({});
        player->stop();
    }
    if (recorder) {
        recorder->setDelegate({});
        recorder->stop();
    }
}
