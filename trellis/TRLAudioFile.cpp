/*
 * Tears down a media object: shutDown cancels the download and quiets and stops the player and
 * recorder, and the destructor runs it before deleting any downloaded copy.
 */
#include "trellis/TRLAudioFile.h"

#include "trellis/TRLAudioPlayer.h"
#include "trellis/TRLAudioRecorder.h"

#include <cstdio>
#include <utility>

TRLAudioFile::~TRLAudioFile() {
    shutDown();
    if (downloadedPath)
        std::remove(downloadedPath->c_str());
}

void TRLAudioFile::shutDown() {
    // The member is cleared before cancel, so anything reached from cancel, or a repeated
    // shutDown, finds no download.
    if (auto running = std::exchange(download, nullptr))
        running->cancel();
    pendingPlayLoops.reset();
    pendingPrepareCallbackId.reset();
    if (player) {
        player->setDelegate({});
        player->stop();
    }
    if (recorder) {
        recorder->setDelegate({});
        recorder->stop();
    }
}
