/*
 * Maps each media identifier from the page to a cached audio file holding its resolved URL and,
 * once made, its player, recorder or running download. Actions read the callback identifier from
 * argument 0, the media identifier from argument 1 and the resource from argument 2. Remote files
 * are downloaded to the temporary folder before a player is made, and a waiting play or prepare is
 * kept on the file until the download's delegate calls arrive. Outcomes reach the page as calls of
 * StatusFunction with a kind and a value, while the shared audio session is activated for play and
 * record.
 */
#include "trellis/TRLSound.h"

#include "platform/core/Format.h"
#include "platform/core/Log.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/PathContainment.h"
#include "platform/foundation/SearchPaths.h"
#include "platform/foundation/UUID.h"
#include "platform/media/AudioSession.h"
#include "platform/net/URLRequest.h"
#include "trellis/JavaScriptString.h"
#include "trellis/TRLAudioFile.h"
#include "trellis/TRLAudioPlayer.h"
#include "trellis/TRLAudioRecorder.h"
#include "trellis/TRLCommandDelegate.h"
#include "trellis/TRLPluginResult.h"
#include "trellis/TRLViewController.h"
#include "json/JSONCoding.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <utility>

using platform::AudioSession;
using platform::FileManager;
using platform::PathContainment;
using platform::URL;

namespace {

// An index past the end and a non-text element both give none, so a missing identifier and a
// number in its place are treated alike.
std::optional<std::string> textAt(const platform::Array& arguments, std::size_t index) {
    if (index >= arguments.size() || !arguments[index].text())
        return std::nullopt;
    return *arguments[index].text();
}

std::string escaped(const std::string& text) { return escapedForJavaScriptString(text); }

// Trailing slashes are stripped, but a lone "/" is kept; "/tmp//" becomes "/tmp".
std::string withoutTrailingSlash(std::string path) {
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// Rounds to three decimals, so 1.23456 seconds gives 1.235.
double roundedToMilliseconds(double seconds) { return std::round(seconds * 1000) / 1000; }

// A text shorter than the prefix yields a shorter substring and so compares unequal.
bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

std::string documentsDirectory() { return TRLViewController::applicationDocumentsDirectory().value_or(""); }

} // namespace

void TRLSound::registerClass(platform::ClassRegistry& registry) { registry.registerClass<TRLSound>("TRLSound"); }

const TRLPlugin::ActionTable& TRLSound::actionTable() {
    // Built once, on a copy of the base table, so the base's actions stay and the sixteen
    // selectors below are added to them.
    static const ActionTable table = [] {
        ActionTable actions = TRLPlugin::actionTable();
        actions.add("create:withDict:", &TRLSound::create)
            .add("startPlayingAudio:withDict:", &TRLSound::startPlayingAudio)
            .add("stopPlayingAudio:withDict:", &TRLSound::stopPlayingAudio)
            .add("pausePlayingAudio:withDict:", &TRLSound::pausePlayingAudio)
            .add("seekToAudio:withDict:", &TRLSound::seekToAudio)
            .add("getCurrentPositionAudio:withDict:", &TRLSound::getCurrentPositionAudio)
            .add("startRecordingAudio:withDict:", &TRLSound::startRecordingAudio)
            .add("stopRecordingAudio:withDict:", &TRLSound::stopRecordingAudio)
            .add("release:withDict:", &TRLSound::release)
            .add("prepare:withDict:", &TRLSound::prepare)
            .add("play:withDict:", &TRLSound::play)
            .add("stop:withDict:", &TRLSound::stop)
            .add("pause:withDict:", &TRLSound::pause)
            .add("getCurrentPosition:withDict:", &TRLSound::getCurrentPosition)
            .add("startAudioRecord:withDict:", &TRLSound::startAudioRecord)
            .add("stopAudioRecord:withDict:", &TRLSound::stopAudioRecord);
        return actions;
    }();
    return table;
}

TRLSound::~TRLSound() { dropCache(); }

// Each cached file is shut down before the map is dropped, so players, recorders and downloads end
// with it. Without a cache only the reset happens.
void TRLSound::dropCache() {
    if (soundCache_) {
        for (auto& [mediaId, audioFile] : *soundCache_)
            audioFile->shutDown();
    }
    soundCache_.reset();
}

// No cache yet and an unknown identifier both give null.
std::shared_ptr<TRLAudioFile> TRLSound::cached(const std::string& mediaId) const {
    if (!soundCache_)
        return nullptr;
    auto found = soundCache_->find(mediaId);
    return found == soundCache_->end() ? nullptr : found->second;
}

void TRLSound::sendState(const std::string& mediaId, int state) {
    // The script has the form StatusFunction("id",KindState,state), with the identifier escaped
    // for the double-quoted literal.
    writeJavascript(platform::format("%@(\"%@\",%d,%d);", StatusFunction, escaped(mediaId), KindState, state));
}

void TRLSound::sendError(const std::string& mediaId, int code, std::optional<std::string> message) {
    writeJavascript(platform::format("%@(\"%@\",%d,%@);", StatusFunction, escaped(mediaId), KindError,
        json::JSONString(platform::Value(createMediaErrorWithCode_message(code, std::move(message))))));
}

platform::Dictionary TRLSound::createMediaErrorWithCode_message(int code, std::optional<std::string> message) {
    // The code passes through unsigned before widening, so a negative code arrives as a large
    // positive number. An absent message becomes empty text.
    return platform::Dictionary {
        {"code", static_cast<std::int64_t>(static_cast<unsigned>(code))}, {"message", message.value_or("")}};
}

bool TRLSound::hasAudioSession() {
    // Fetches the shared session once and keeps a pointer to it. The answer is always true;
    // callers use the call to have avSession_ set.
    if (!avSession_)
        avSession_ = &AudioSession::sharedInstance();
    return true;
}

std::optional<URL> TRLSound::urlForResource(const std::string& resource) {
    // Web resources skip the folder check and are returned as they are.
    if (startsWith(resource, "http://") || startsWith(resource, "https://")) {
        platform::log(platform::format("Will use resource '%@' from the Internet.", resource));
        return URL::URLWithString(resource);
    }
    std::string path;
    if (startsWith(resource, "documents://")) {
        const std::string folder = documentsDirectory() + "/";
        path = resource;
        // Every occurrence is replaced, not only the leading one. After each replacement the
        // search resumes past the inserted folder, so the folder's own text is not searched again.
        for (std::size_t at = 0; (at = path.find("documents://", at)) != std::string::npos; at += folder.size())
            path.replace(at, std::string_view("documents://").size(), folder);
        platform::log(
            platform::format("Will use resource '%@' from the documents folder with path = %@", resource, path));
    } else if (auto delegate = commandDelegate();
               auto found = delegate ? delegate->pathForResource(resource) : std::nullopt) {
        platform::log(platform::format("Found resource '%@' in the web folder.", resource));
        path = *found;
    } else {
        platform::log(platform::format("Will attempt to use file resource '%@'", resource));
        path = resource;
    }
    // Only files inside the app's own container may be played.
    const std::string home = platform::homeDirectory();
    // With no home directory, the temporary folder becomes the only allowed root.
    const PathContainment container({home.empty() ? withoutTrailingSlash(platform::temporaryDirectory()) : home});
    auto contained = container.contain(path);
    // A path outside the root and a file that does not exist both yield none;
    // audioFileForResource_withId then reports a resource error.
    if (contained.isError() || !FileManager::defaultManager().fileExistsAtPath(contained.value().path)) {
        platform::log(platform::format("Unknown resource '%@'", path));
        return std::nullopt;
    }
    return URL::fileURLWithPath(contained.value().path);
}

bool TRLSound::mayRecordInto(const std::string& path) const {
    std::vector<std::string> roots;
    // Recording is allowed under every documents and library folder the platform lists for the
    // user domain, plus the temporary folder. The check is by containment, so sub-folders also
    // qualify.
    for (auto directory : {platform::SearchPathDirectory::Documents, platform::SearchPathDirectory::Library}) {
        for (const std::string& folder :
            platform::searchPathForDirectoriesInDomains(directory, platform::UserDomainMask, true))
            roots.push_back(folder);
    }
    roots.push_back(withoutTrailingSlash(platform::temporaryDirectory()));
    return PathContainment(std::move(roots)).contains(path);
}

std::shared_ptr<TRLAudioFile> TRLSound::audioFileForResource_withId(
    const std::string& resource, const std::string& mediaId) {
    // An identifier that is already cached keeps its first resource; a different resource argument
    // for it is ignored.
    if (auto existing = cached(mediaId))
        return existing;
    // The cache is created even when resolving fails below.
    if (!soundCache_)
        soundCache_.emplace();
    // An empty resource and an unresolvable one both report ErrorResource to the page and return
    // null without caching anything.
    if (!resource.empty()) {
        if (auto url = urlForResource(resource)) {
            auto audioFile = std::make_shared<TRLAudioFile>(resource, *url);
            (*soundCache_)[mediaId] = audioFile;
            return audioFile;
        }
    }
    sendError(mediaId, ErrorResource, platform::format("Cannot use audio file from resource '%@'", resource));
    return nullptr;
}

void TRLSound::beginDownload(TRLAudioFile& audioFile) {
    // The request is bounded by the plugin's timeout and by MaximumDownloadSize. The plugin is the
    // download's delegate, and the download is kept on the file so that ownerOf can find it.
    platform::URLRequest request(audioFile.resourceURL);
    request.setTimeoutInterval(downloadTimeoutInterval_);
    request.setMaximumResponseBodyLength(MaximumDownloadSize);
    audioFile.download
        = platform::URLDownload::create(std::move(request), std::static_pointer_cast<TRLSound>(shared_from_this()));
    audioFile.download->start();
}

// Finds the cached file whose current download is this one by comparing addresses. Once release or
// a memory warning has dropped the file nothing is found, and the delegate calls return early.
std::pair<std::string, std::shared_ptr<TRLAudioFile>> TRLSound::ownerOf(const platform::URLDownload& download) const {
    if (soundCache_) {
        for (const auto& [mediaId, audioFile] : *soundCache_) {
            if (audioFile->download.get() == &download)
                return {mediaId, audioFile};
        }
    }
    return {};
}

std::optional<std::string> TRLSound::download_decideDestination(platform::URLDownload&) {
    // Each download gets a fresh unique name with an .mp3 extension in the temporary folder.
    return platform::format(
        "%@/%@.mp3", withoutTrailingSlash(platform::temporaryDirectory()), platform::UUID::generateString());
}

void TRLSound::downloadDidFinish(platform::URLDownload& download) {
    auto [mediaId, audioFile] = ownerOf(download);
    if (!audioFile)
        return;
    // The waiting play and prepare are taken off the file before preparing, so each one is
    // answered at most once, whatever happens next.
    auto finished = std::exchange(audioFile->download, nullptr);
    audioFile->downloadedPath = finished->destination();
    const auto loops = std::exchange(audioFile->pendingPlayLoops, std::nullopt);
    const auto prepareCallbackId = std::exchange(audioFile->pendingPrepareCallbackId, std::nullopt);
    // prepareToPlay_withId answers true on failure.
    if (prepareToPlay_withId(*audioFile, mediaId)) {
        // Not a sound (an error page served as 200, say): nothing keeps the file, and a later play downloads again.
        if (!audioFile->player) {
            std::remove(audioFile->downloadedPath->c_str());
            audioFile->downloadedPath.reset();
        }
        // Either waiting request hears of the failure as a playback error; with neither waiting,
        // the failure is silent.
        if (loops || prepareCallbackId)
            sendError(mediaId, ErrorPlayback, "");
        return;
    }
    // The prepare is answered before the waiting play starts, so the page sees Starting before
    // Running.
    if (prepareCallbackId)
        answerPrepared(mediaId, Starting, *prepareCallbackId);
    if (loops)
        startPlayback(*audioFile, mediaId, *loops);
}

void TRLSound::download_didFailWithError(platform::URLDownload& download, const platform::Error& error) {
    auto [mediaId, audioFile] = ownerOf(download);
    if (!audioFile)
        return;
    audioFile->download = nullptr;
    // Both waiting requests are cleared, so neither stays attached to a download that has ended.
    const auto loops = std::exchange(audioFile->pendingPlayLoops, std::nullopt);
    const auto prepareCallbackId = std::exchange(audioFile->pendingPrepareCallbackId, std::nullopt);
    platform::log(platform::format("Unable to download audio from: %@", audioFile->resourceURL.absoluteString()));
    platform::log(platform::format("Failed to initialize AVAudioPlayer: %@\n", error.localizedDescription()));
    // The session is deactivated only if one was fetched earlier.
    if (avSession_)
        (void)avSession_->setActive(false);
    if (loops || prepareCallbackId)
        sendError(mediaId, ErrorPlayback, "");
}

bool TRLSound::prepareToPlay_withId(TRLAudioFile& audioFile, const std::string& mediaId) {
    std::optional<platform::Error> error;
    // The player is attached before initialisation and removed again only when initialisation
    // fails; a player whose prepare then fails stays attached.
    auto player = std::make_shared<TRLAudioPlayer>();
    audioFile.player = player;
    // Local files are read directly and remote ones from their downloaded copy. A remote file
    // without a copy gets an error built here.
    if (audioFile.resourceURL.isFileURL()) {
        if (auto made = player->initWithContentsOfURL(audioFile.resourceURL); made.isError())
            error = made.releaseError();
    } else if (audioFile.downloadedPath) {
        if (auto made = player->initWithContentsOfURL(URL::fileURLWithPath(*audioFile.downloadedPath)); made.isError())
            error = made.releaseError();
    } else {
        error = platform::Error::withDescription("NSURLErrorDomain", -1,
            platform::format("Unable to download audio from: %@", audioFile.resourceURL.absoluteString()));
    }
    if (error) {
        platform::log(platform::format("Failed to initialize AVAudioPlayer: %@\n", error->localizedDescription()));
        audioFile.player.reset();
        if (avSession_)
            (void)avSession_->setActive(false);
        // True means failure: every caller treats true as "could not prepare".
        return true;
    }
    player->mediaId = mediaId;
    player->setDelegate(std::static_pointer_cast<TRLSound>(shared_from_this()));
    // Inverts prepareToPlay's answer to keep the same true-for-failure convention.
    return !player->prepareToPlay();
}

// The other actions create files on first use, so create does nothing.
void TRLSound::create(platform::Array&, platform::Dictionary&) {}

void TRLSound::startPlayingAudio(platform::Array& arguments, platform::Dictionary& options) {
    const auto mediaId = textAt(arguments, 1);
    if (!mediaId)
        return;
    auto audioFile = audioFileForResource_withId(textAt(arguments, 2).value_or(""), *mediaId);
    if (!audioFile)
        return;
    int loops = 0;
    if (const platform::Value* count = options.find("numberOfLoops"); count && count->isNumber()) {
        // numberOfLoops counts total plays, while the player counts repeats: 3 gives 2, 1 gives 0
        // and 0 gives -1. Non-finite values become 0, and huge values are clamped to the int
        // range.
        const double wanted = std::trunc(count->doubleValue()) - 1;
        loops = std::isfinite(wanted) ? static_cast<int>(std::clamp(wanted, double(INT_MIN), double(INT_MAX))) : 0;
    }
    // A remote file with no player that still awaits its download starts playing from
    // downloadDidFinish, using the stored loop count.
    if (!audioFile->player && audioFile->awaitsDownload()) {
        // Plays when the file is there; a second play meanwhile only updates the loop count.
        const bool alreadyWaiting = audioFile->pendingPlayLoops.has_value();
        audioFile->pendingPlayLoops = loops;
        if (!audioFile->download)
            beginDownload(*audioFile);
        if (!alreadyWaiting)
            sendState(*mediaId, Starting);
        return;
    }
    // The first play of a local or already-downloaded file makes the player here; failure is
    // reported as ErrorPlayback.
    if (!audioFile->player && prepareToPlay_withId(*audioFile, *mediaId)) {
        sendError(*mediaId, ErrorPlayback, "");
        return;
    }
    startPlayback(*audioFile, *mediaId, loops);
}

void TRLSound::startPlayback(TRLAudioFile& audioFile, const std::string& mediaId, int loops) {
    // Called to have avSession_ set, because the next lines dereference it.
    hasAudioSession();
    (void)avSession_->setCategory(AudioSession::Category::Playback);
    // Playback needs an active session. If activation fails, ErrorPlayback is reported and the
    // player is not touched.
    if (auto active = avSession_->setActive(true); active.isError()) {
        platform::log(platform::format("Unable to play audio: %@", active.error().localizedDescription()));
        sendError(mediaId, ErrorPlayback, "");
        return;
    }
    platform::log(platform::format("Playing audio sample '%@'", audioFile.resourcePath));
    TRLAudioPlayer& player = *audioFile.player;
    player.setNumberOfLoops(loops);
    // A player that is already playing restarts from the beginning instead of continuing.
    if (player.isPlaying()) {
        player.stop();
        player.setCurrentTime(0);
    }
    player.play();
    // Sends two calls in one script, the duration rounded to milliseconds and then the Running
    // state; a 2.5-second file gives 2.500.
    writeJavascript(platform::format("%@(\"%@\",%d,%.3f);\n%@(\"%@\",%d,%d);", StatusFunction, escaped(mediaId),
        KindDuration, roundedToMilliseconds(player.duration()), StatusFunction, escaped(mediaId), KindState, Running));
}

void TRLSound::stopPlayingAudio(platform::Array& arguments, platform::Dictionary&) {
    const auto mediaId = textAt(arguments, 1);
    auto audioFile = mediaId ? cached(*mediaId) : nullptr;
    // Acts only when there is a player or a play waiting for its download; otherwise the page
    // hears nothing.
    if (!audioFile || !(audioFile->player || audioFile->pendingPlayLoops))
        return;
    platform::log(platform::format("Stopped playing audio sample '%@'", audioFile->resourcePath));
    if (!audioFile->player) {
        // The play that waits for its download is called off; the download goes on.
        audioFile->pendingPlayLoops.reset();
        sendState(*mediaId, Stopped);
        return;
    }
    audioFile->player->stop();
    // Stopping rewinds to 0, so a following play starts from the beginning.
    audioFile->player->setCurrentTime(0);
    sendState(*mediaId, Stopped);
}

void TRLSound::pausePlayingAudio(platform::Array& arguments, platform::Dictionary&) {
    const auto mediaId = textAt(arguments, 1);
    auto audioFile = mediaId ? cached(*mediaId) : nullptr;
    if (!audioFile || !(audioFile->player || audioFile->pendingPlayLoops))
        return;
    platform::log(platform::format("Paused playing audio sample '%@'", audioFile->resourcePath));
    // As with stop, a play waiting for its download is called off while the download keeps
    // running.
    if (!audioFile->player) {
        audioFile->pendingPlayLoops.reset();
        sendState(*mediaId, Paused);
        return;
    }
    // Pausing keeps the position, unlike stop.
    audioFile->player->pause();
    sendState(*mediaId, Paused);
}

void TRLSound::seekToAudio(platform::Array& arguments, platform::Dictionary&) {
    const auto mediaId = textAt(arguments, 1);
    auto audioFile = mediaId ? cached(*mediaId) : nullptr;
    if (!audioFile || !audioFile->player || arguments.size() < 3 || !arguments[2].isNumber())
        return;
    const double milliseconds = arguments[2].doubleValue();
    // Zero and non-finite positions are ignored. The argument is in milliseconds, so 1500 sets 1.5
    // seconds and reports 1.500000.
    if (milliseconds == 0 || !std::isfinite(milliseconds))
        return;
    const double position = milliseconds / 1000;
    audioFile->player->setCurrentTime(position);
    writeJavascript(platform::format("%@(\"%@\",%d,%f);", StatusFunction, escaped(*mediaId), KindPosition, position));
}

void TRLSound::getCurrentPositionAudio(platform::Array& arguments, platform::Dictionary&) {
    const std::string callbackId = textAt(arguments, 0).value_or("");
    const std::string mediaId = textAt(arguments, 1).value_or("");
    // The answer is -1 when the file is unknown, has no player or is not playing, so a paused
    // player also reports -1.
    double position = -1.0;
    if (auto audioFile = cached(mediaId); audioFile && audioFile->player && audioFile->player->isPlaying())
        position = roundedToMilliseconds(audioFile->player->currentTime());
    auto result = TRLPluginResult::resultWithStatus_messageAsDouble(TRLResultStatus::Ok, position);
    // The position goes to StatusFunction and, in the same script, to the success callback of
    // argument 0, whose message is the same number.
    writeJavascript(platform::format("%@(\"%@\",%d,%.3f);\n%@", StatusFunction, escaped(mediaId), KindPosition,
        position, result->toSuccessCallbackString(callbackId)));
}

void TRLSound::prepare(platform::Array& arguments, platform::Dictionary&) {
    platform::log("prepare is DEPRECATED! Recoding will be prepared when startPlayingAudio is called");
    const std::string callbackId = textAt(arguments, 0).value_or("");
    const auto mediaId = textAt(arguments, 1);
    if (!mediaId)
        return;
    int state = Starting;
    // An identifier that is already cached is answered at once without preparing again: Running if
    // it is playing, else Starting.
    if (auto audioFile = cached(*mediaId)) {
        state = audioFile->player && audioFile->player->isPlaying() ? Running : Starting;
    } else {
        auto made = audioFileForResource_withId(textAt(arguments, 2).value_or(""), *mediaId);
        // The file is new here. If it is remote it waits for its download, and downloadDidFinish
        // answers the stored callback.
        if (made && made->awaitsDownload()) {
            // Answers when the file is there.
            made->pendingPrepareCallbackId = callbackId;
            beginDownload(*made);
            return;
        }
        // An unresolvable resource was already reported as ErrorResource by
        // audioFileForResource_withId, so the page then also gets ErrorPlayback.
        if (!made || prepareToPlay_withId(*made, *mediaId)) {
            sendError(*mediaId, ErrorPlayback, "");
            return;
        }
    }
    answerPrepared(*mediaId, state, callbackId);
}

void TRLSound::answerPrepared(const std::string& mediaId, int state, const std::string& callbackId) {
    // The success message is the status text of Ok.
    auto result = TRLPluginResult::resultWithStatus(TRLResultStatus::Ok);
    writeJavascript(platform::format("%@(\"%@\",%d,%d);\n%@", StatusFunction, escaped(mediaId), KindState, state,
        result->toSuccessCallbackString(callbackId)));
}

void TRLSound::startRecordingAudio(platform::Array& arguments, platform::Dictionary&) {
    const auto mediaId = textAt(arguments, 1);
    if (!mediaId)
        return;
    const std::string resource = textAt(arguments, 2).value_or("");
    // urlForResource accepts only an existing local file or a web address, and a web address fails
    // the file-URL test below; either way the page gets the error below, after any resource error
    // already sent.
    auto audioFile = audioFileForResource_withId(resource, *mediaId);
    // Recording replaces the file's content, so only the app's own data folders may be written.
    if (!audioFile || !audioFile->resourceURL.isFileURL() || !mayRecordInto(audioFile->resourceURL.path())) {
        platform::log(platform::format("Could not start recording audio, file '%@' does not exist.", resource));
        sendError(*mediaId, ErrorResource, "File to record to does not exist");
        return;
    }
    // A recorder still attached for this identifier is stopped and replaced.
    if (auto previous = audioFile->recorder) {
        previous->stop();
        audioFile->recorder.reset();
    }
    hasAudioSession();
    (void)avSession_->setCategory(AudioSession::Category::Record);
    // Only activation is checked. The category was switched to recording just before.
    if (auto active = avSession_->setActive(true); active.isError()) {
        sendError(*mediaId, ErrorResource,
            platform::format("Unable to record audio: %@", active.error().localizedDescription()));
        return;
    }
    auto recorder = std::make_shared<TRLAudioRecorder>();
    // The recorder is attached before initialisation so that a failure can detach it again; it is
    // given empty settings.
    audioFile->recorder = recorder;
    if (auto made = recorder->initWithURL_settings(audioFile->resourceURL, {}); made.isError()) {
        const std::string message
            = platform::format("Failed to initialize AVAudioRecorder: %@\n", made.error().localizedDescription());
        audioFile->recorder.reset();
        if (avSession_)
            (void)avSession_->setActive(false);
        sendError(*mediaId, ErrorResource, message);
        return;
    }
    // The delegate and the identifier are set before recording starts, so the finish call can find
    // the file.
    recorder->setDelegate(std::static_pointer_cast<TRLSound>(shared_from_this()));
    recorder->mediaId = *mediaId;
    recorder->record();
    platform::log(platform::format("Started recording audio sample '%@'", audioFile->resourcePath));
    sendState(*mediaId, Running);
}

void TRLSound::stopRecordingAudio(platform::Array& arguments, platform::Dictionary&) {
    const auto mediaId = textAt(arguments, 1);
    auto audioFile = mediaId ? cached(*mediaId) : nullptr;
    if (!audioFile || !audioFile->recorder)
        return;
    platform::log(platform::format("Stopped recording audio sample '%@'", audioFile->resourcePath));
    // No state is sent here. For a recording, only audioRecorderDidFinishRecording_successfully
    // reports Stopped.
    auto recorder = audioFile->recorder;
    recorder->stop();
}

void TRLSound::release(platform::Array& arguments, platform::Dictionary&) {
    const auto mediaId = textAt(arguments, 1);
    auto audioFile = mediaId ? cached(*mediaId) : nullptr;
    if (!audioFile)
        return;
    // The file is shut down before it is erased. The session is deactivated and forgotten, and the
    // next use fetches it again.
    audioFile->shutDown();
    if (avSession_) {
        (void)avSession_->setActive(false);
        avSession_ = nullptr;
    }
    // soundCache_ exists here because cached found the identifier in it.
    soundCache_->erase(*mediaId);
    platform::log(platform::format("Media with id %@ released", *mediaId));
}

void TRLSound::audioPlayerDidFinishPlaying_successfully(platform::AudioPlayer& player, bool successfully) {
    // The identifier comes from the player itself, set in prepareToPlay_withId; a file released in
    // the meantime is ignored.
    const std::string mediaId = static_cast<TRLAudioPlayer&>(player).mediaId;
    auto audioFile = cached(mediaId);
    if (!audioFile)
        return;
    platform::log(platform::format("Finished playing audio sample '%@'", audioFile->resourcePath));
    if (avSession_)
        (void)avSession_->setActive(false);
    // Success reports Stopped; an unsuccessful end reports ErrorFinished with an empty message.
    if (successfully)
        sendState(mediaId, Stopped);
    else
        sendError(mediaId, ErrorFinished, "");
}

void TRLSound::audioRecorderDidFinishRecording_successfully(platform::AudioRecorder& recorder, bool successfully) {
    // The identifier comes from the recorder, set when recording started.
    const std::string mediaId = static_cast<TRLAudioRecorder&>(recorder).mediaId;
    auto audioFile = cached(mediaId);
    if (!audioFile)
        return;
    platform::log(platform::format("Finished recording audio sample '%@'", audioFile->resourcePath));
    if (avSession_)
        (void)avSession_->setActive(false);
    if (successfully)
        sendState(mediaId, Stopped);
    else
        sendError(mediaId, ErrorFinished, "");
}

void TRLSound::onMemoryWarning() {
    // Drops every cached file, which stops its players, recorders and downloads, and forgets the
    // session; the page is not told.
    dropCache();
    avSession_ = nullptr;
    TRLPlugin::onMemoryWarning();
}

void TRLSound::play(platform::Array& arguments, platform::Dictionary& options) {
    // Each deprecated name logs and forwards to its current action with the same arguments.
    platform::log("play is DEPRECATED!  Use startPlayingAudio.");
    startPlayingAudio(arguments, options);
}

void TRLSound::stop(platform::Array& arguments, platform::Dictionary& options) {
    platform::log("stop is DEPRECATED!  Use stopPlayingAudio.");
    stopPlayingAudio(arguments, options);
}

void TRLSound::pause(platform::Array& arguments, platform::Dictionary& options) {
    platform::log("pause is DEPRECATED!  Use pausePlayingAudio.");
    pausePlayingAudio(arguments, options);
}

void TRLSound::getCurrentPosition(platform::Array& arguments, platform::Dictionary& options) {
    platform::log("getCurrentPosition is DEPRECATED!  Use getCurrentPositionAudio.");
    getCurrentPositionAudio(arguments, options);
}

void TRLSound::startAudioRecord(platform::Array& arguments, platform::Dictionary& options) {
    platform::log("startAudioRecord is DEPRECATED!  Use startRecordingAudio.");
    startRecordingAudio(arguments, options);
}

void TRLSound::stopAudioRecord(platform::Array& arguments, platform::Dictionary& options) {
    platform::log("stopAudioRecord is DEPRECATED!  Use stopRecordingAudio.");
    stopRecordingAudio(arguments, options);
}
