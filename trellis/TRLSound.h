#pragma once
// TRLSound — the native side of the page's media objects: plays sounds from
// the web folder, the documents folder, a path or an http(s) address, and
// records into files, telling the page every change of state through
// trellis.require('trellis/plugin/Media').onStatus(id, kind, value).
//
// Kinds: 1 state (1 prepared, 2 running, 3 paused, 4 stopped), 2 duration,
// 3 position, 9 error {"code", "message"} with codes 1 (the resource cannot
// be used or recording cannot start), 3 (playback or recording ended
// unsuccessfully) and 4 (playback cannot start). Only getCurrentPositionAudio
// and prepare also answer the callback identifier.
//
// Paths are contained: a sound plays only from inside the app's container
// and records only into its Documents, Library or tmp folders; anything else
// is treated as a missing file. Media ids and texts are escaped for their
// script literals.
//
// A remote sound is downloaded on the run loop, streamed into a temporary
// file (tmp/<UUID>.mp3) that goes with its media object: at most
// MaximumDownloadSize bytes, and the request fails after
// downloadTimeoutInterval without a byte from the server. An answer other
// than 2xx, a longer body, a time-out or a body that does not decode as audio
// fail the play (or prepare) with error 4 and leave no file. A play that
// waits for its download tells the page state 1 (starting) at once and the
// duration and state 2 when playback begins; a prepare answers when the file
// is ready. Meanwhile, another play waits for the same download, stop and
// pause call the waiting play off (state 4 or 3), and release or a memory
// warning cancel the download and remove the file.
//
// On a memory warning, release and destruction, players and recorders are
// stopped cleanly (a recording is written out whole) and detached before
// they are dropped. Main thread only.

#include "platform/core/ClassRegistry.h"
#include "platform/media/AudioPlayer.h"
#include "platform/media/AudioRecorder.h"
#include "platform/net/URLDownload.h"
#include "trellis/TRLPlugin.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace platform {
class AudioSession;
}

class TRLAudioFile;

class TRLSound final : public TRLPlugin,
                       public platform::AudioPlayerDelegate,
                       public platform::AudioRecorderDelegate,
                       public platform::URLDownloadDelegate {
public:
    // Message kinds, states and error codes (plain ints: they are printed with %d).
    static constexpr int KindState = 1, KindDuration = 2, KindPosition = 3, KindError = 9;
    static constexpr int Starting = 1, Running = 2, Paused = 3, Stopped = 4;
    static constexpr int ErrorResource = 1, ErrorFinished = 3, ErrorPlayback = 4;
    static constexpr std::string_view StatusFunction = "trellis.require('trellis/plugin/Media').onStatus";
    // The largest remote sound played: 32 MiB.
    static constexpr std::uint64_t MaximumDownloadSize = 32 * 1024 * 1024;
    static constexpr platform::Duration DefaultDownloadTimeoutInterval = std::chrono::seconds(60);

    // Name "TRLSound".
    static void registerClass(platform::ClassRegistry& registry);
    static const ActionTable& actionTable();
    const ActionTable& actions() const override { return actionTable(); }

    ~TRLSound() override;

    void create(platform::Array& arguments, platform::Dictionary& options);
    void startPlayingAudio(platform::Array& arguments, platform::Dictionary& options);
    void stopPlayingAudio(platform::Array& arguments, platform::Dictionary& options);
    void pausePlayingAudio(platform::Array& arguments, platform::Dictionary& options);
    void seekToAudio(platform::Array& arguments, platform::Dictionary& options);
    void getCurrentPositionAudio(platform::Array& arguments, platform::Dictionary& options);
    void startRecordingAudio(platform::Array& arguments, platform::Dictionary& options);
    void stopRecordingAudio(platform::Array& arguments, platform::Dictionary& options);
    void release(platform::Array& arguments, platform::Dictionary& options);
    void prepare(platform::Array& arguments, platform::Dictionary& options);
    // Deprecated aliases: each logs its line and forwards.
    void play(platform::Array& arguments, platform::Dictionary& options);
    void stop(platform::Array& arguments, platform::Dictionary& options);
    void pause(platform::Array& arguments, platform::Dictionary& options);
    void getCurrentPosition(platform::Array& arguments, platform::Dictionary& options);
    void startAudioRecord(platform::Array& arguments, platform::Dictionary& options);
    void stopAudioRecord(platform::Array& arguments, platform::Dictionary& options);

    void onMemoryWarning() override;

    // The resource as a URL: http(s) as given; "documents://" in the documents
    // folder; else the web folder, else the text as a path. A file must exist
    // inside the container. None (logged) otherwise.
    std::optional<platform::URL> urlForResource(const std::string& resource);
    // The cached media object for mediaId, or a new one for resource; none
    // after sending error 1.
    std::shared_ptr<TRLAudioFile> audioFileForResource_withId(const std::string& resource, const std::string& mediaId);
    // Makes the player; true on failure.
    bool prepareToPlay_withId(TRLAudioFile& audioFile, const std::string& mediaId);
    bool hasAudioSession();
    static platform::Dictionary createMediaErrorWithCode_message(int code, std::optional<std::string> message);

    void audioPlayerDidFinishPlaying_successfully(platform::AudioPlayer& player, bool successfully) override;
    void audioRecorderDidFinishRecording_successfully(platform::AudioRecorder& recorder, bool successfully) override;

    std::optional<std::string> download_decideDestination(platform::URLDownload&) override;
    void downloadDidFinish(platform::URLDownload& download) override;
    void download_didFailWithError(platform::URLDownload& download, const platform::Error& error) override;

    std::size_t cachedMediaCount() const { return soundCache_ ? soundCache_->size() : 0; }
    // Idle time-out of remote sound downloads.
    platform::Duration downloadTimeoutInterval() const { return downloadTimeoutInterval_; }
    void setDownloadTimeoutInterval(platform::Duration interval) { downloadTimeoutInterval_ = interval; }

private:
    using SoundCache = std::map<std::string, std::shared_ptr<TRLAudioFile>>;

    std::shared_ptr<TRLAudioFile> cached(const std::string& mediaId) const;
    void sendState(const std::string& mediaId, int state);
    void sendError(const std::string& mediaId, int code, std::optional<std::string> message);
    // Starts downloading the remote resource of audioFile.
    void beginDownload(TRLAudioFile& audioFile);
    // The media id and object a download belongs to, or none.
    std::pair<std::string, std::shared_ptr<TRLAudioFile>> ownerOf(const platform::URLDownload& download) const;
    // Activates the session and plays with the player made before; error 4 when the session refuses.
    void startPlayback(TRLAudioFile& audioFile, const std::string& mediaId, int loops);
    void answerPrepared(const std::string& mediaId, int state, const std::string& callbackId);
    bool mayRecordInto(const std::string& path) const;
    void dropCache();

    std::optional<SoundCache> soundCache_;
    platform::AudioSession* avSession_ = nullptr;
    platform::Duration downloadTimeoutInterval_ = DefaultDownloadTimeoutInterval;
};
