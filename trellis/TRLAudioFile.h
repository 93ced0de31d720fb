#pragma once
// TRLAudioFile — one media object of the page: the resource it was made
// with, the URL that resource resolved to, and its player and recorder.
// A remote resource is downloaded into a temporary file that goes with the
// media object; while the download runs, the object keeps what the page asked
// of it meanwhile (a play, a prepare) for when the file is there. Destroying
// the object cancels a running download and removes its file. Main thread only.

#include "platform/foundation/URL.h"
#include "platform/net/URLDownload.h"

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

    // Cancels a running download, stops the player and the recorder (the
    // recording is written out) and detaches them from their delegate, so
    // nothing reaches a gone plugin.
    void shutDown();
    // A remote resource whose file is not there yet.
    bool awaitsDownload() const { return !resourceURL.isFileURL() && !downloadedPath; }

    std::string resourcePath;
    platform::URL resourceURL;
    std::shared_ptr<TRLAudioPlayer> player;
    std::shared_ptr<TRLAudioRecorder> recorder;
    // The downloaded copy of a remote resource, removed with the object.
    std::optional<std::string> downloadedPath;
    // The running download of the remote resource, and what waits for it: the
    // loop count of a play and the callback identifier of a prepare.
    std::shared_ptr<platform::URLDownload> download;
    std::optional<int> pendingPlayLoops;
    std::optional<std::string> pendingPrepareCallbackId;
};
