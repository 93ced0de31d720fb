#pragma once
// TRLAudioFile — one media object of the page: the resource it was made
// with, the URL that resource resolved to, and its player and recorder.
// A resource that was downloaded lives in a temporary file that goes with
// the media object. Main thread only.

#include "platform/foundation/URL.h"

#include <memory>
#include <optional>
#include <string>

class TRLAudioPlayer;
class TRLAudioRecorder;

class TRLAudioFile {
public:
    TRLAudioFile(std::string resourcePath, platform::URL resourceURL) :
        resourcePath(std::move(resourcePath)), resourceURL(std::move(resourceURL)) {}
    ~TRLAudioFile();
    TRLAudioFile(const TRLAudioFile&) = delete;
    TRLAudioFile& operator=(const TRLAudioFile&) = delete;

    // Stops the player and the recorder (the recording is written out) and
    // detaches them from their delegate, so nothing reaches a gone plugin.
    void shutDown();

    std::string resourcePath;
    platform::URL resourceURL;
    std::shared_ptr<TRLAudioPlayer> player;
    std::shared_ptr<TRLAudioRecorder> recorder;
    // The downloaded copy of a remote resource, removed with the object.
    std::optional<std::string> downloadedPath;
};
