/*
 * Exercises the Media service, backed by TRLSound, on a bridge page: playing, looping, pausing,
 * seeking, recording, error reporting and remote downloads. Each test sends commands with send,
 * which queues trellis.exec and runs the due work. It then reads back the statuses the page's
 * media module received, through heard() or hear(). Time moves with advance, which runs the main
 * loop for a span, so ends and loop counts are checked a hundredth of a second on either side.
 * RemoteSoundTest adds a local HTTP server with fixed routes and checks each download, the
 * temporary file it leaves and that file's removal.
 */
#include "tests/trellis/BridgeFixture.h"

#include "platform/foundation/FileManager.h"
#include "platform/media/AudioFile.h"
#include "platform/media/AudioSession.h"
#include "platform/net/URLConnection.h"
#include "tests/support/CurrentAppContainer.h"
#include "tests/support/LocalHTTPServer.h"
#include "tests/support/TemporaryDirectory.h"
#include "tests/support/ToneFile.h"
#include "tests/support/ValuePrinter.h"
#include "trellis/TRLSound.h"

#include <gmock/gmock.h>

#include <atomic>

using platform::Value;
using testing::Contains;

namespace {

// The bridge page with a "Media" service; heard() answers every status the
// page's media module received as [id, kind, value] since the last call.
class SoundTest : public tw::test::BridgeTest {
protected:
    SoundTest() {
        // The shared audio session is reset here and again in the destructor. A hardware setting
        // made by one test, such as having no microphone, then does not reach the next.
        platform::AudioSession::sharedInstance().reset();
        host->setPluginsMap(TRLCommandHost::pluginsMapFromPlugins(platform::Dictionary {{"Media", "TRLSound"}}));
        // The page is loaded before the script that hooks onStatus, which reaches the media module
        // through trellis.require.
        loadBridgePage();
        evaluate("var heard = []; var answers = [];"
                 "trellis.require('trellis/plugin/Media').onStatus = function (id, kind, value) {"
                 "  heard.push([id, kind, value]); };");
        docs = container->documentsDirectory();
    }
    ~SoundTest() override {
        host->dropPlugins();
        platform::AudioSession::sharedInstance().reset();
    }

    void send(std::string_view action, const std::string& argumentsJSON, const std::string& optionsJSON = "{}") {
        // Success and error callbacks push ['ok', m] or ['error', m] into answers, so tests can
        // tell direct answers from status traffic. The arguments and options are pasted in as raw
        // JSON.
        evaluate(platform::format(
            "trellis.exec('Media', '%@', %@, %@,"
            " function (m) { answers.push(['ok', m]); }, function (m) { answers.push(['error', m]); });",
            std::string(action), argumentsJSON, optionsJSON));
        runDueWork();
    }
    Value heard() {
        // Due work runs first, so statuses already queued reach the page before it is read. The
        // list is then emptied, so the next call sees only newer statuses.
        runDueWork();
        Value value = pageValue("heard");
        evaluate("heard = [];");
        return value;
    }
    void advance(double seconds) { mainLoop.loop->runFor(platform::seconds(seconds)); }
    std::string tone(const std::string& name, double seconds) {
        // The file is written under docs and its full path returned. A failed write is flagged as
        // a test failure, but the path is still returned.
        EXPECT_FALSE(tw::test::writeToneWAV(docs + "/" + name, seconds).isError());
        return docs + "/" + name;
    }
    std::shared_ptr<TRLSound> plugin() {
        // Yields null if the host's Media instance is not a TRLSound.
        return std::dynamic_pointer_cast<TRLSound>(host->getCommandInstance("Media"));
    }
    static Value status(const std::string& id, int kind, Value value) {
        return Value(platform::Array {id, kind, std::move(value)});
    }
    static Value error(const std::string& id, int code, const std::string& message) {
        // Errors arrive as kind 9, carrying a dictionary of code and message.
        return status(id, 9, Value(platform::Dictionary {{"code", code}, {"message", message}}));
    }
    static Value list(std::initializer_list<Value> items) { return Value(platform::Array(items)); }

    tw::test::CurrentAppContainer container;
    std::string docs;
};

TEST_F(SoundTest, playing_reports_duration_and_running_then_stops_at_the_natural_end) {
    tone("tone.wav", 1.5);
    send("startPlayingAudio", R"(["m1", "documents://tone.wav"])");
    EXPECT_EQ(heard(), list({status("m1", 2, 1.5), status("m1", 1, 2)}));
    advance(1.49);
    EXPECT_EQ(heard(), list({}));
    advance(0.02);
    EXPECT_EQ(heard(), list({status("m1", 1, 4)}));
    EXPECT_THAT(log.lines(), Contains("Playing audio sample 'documents://tone.wav'"));
    EXPECT_THAT(log.lines(), Contains("Finished playing audio sample 'documents://tone.wav'"));
    EXPECT_THAT(log.lines(), Contains("Audio player: finished \"tone.wav\""));
    // Playing speaks only through statuses; neither callback fires.
    EXPECT_EQ(pageValue("answers"), list({}));
}

TEST_F(SoundTest, number_of_loops_counts_plays_and_zero_repeats_until_stopped) {
    tone("tone.wav", 1);
    struct Row {
        std::string options;
        double endsAfter; // 0: still playing after a long time
    };
    // A count of 1, a missing count and a count given as text all play once. A count of 3 plays
    // three one-second rounds. Counts of 0 and 1e300 keep playing.
    const Row rows[] = {
        {R"({"numberOfLoops": 1})", 1},
        {"{}", 1},
        {R"({"numberOfLoops": "3"})", 1},
        {R"({"numberOfLoops": 3})", 3},
        {R"({"numberOfLoops": 0})", 0},
        {R"({"numberOfLoops": 1e300})", 0},
    };
    int n = 0;
    for (const Row& row : rows) {
        // A fresh id per row keeps one row's player from answering for another.
        const std::string id = "loop" + std::to_string(n++);
        send("startPlayingAudio", "[\"" + id + "\", \"documents://tone.wav\"]", row.options);
        heard();
        // A row that ends is run to 0.01 s before its end; an endless row is run for 1000 s.
        advance(row.endsAfter == 0 ? 1000 : row.endsAfter - 0.01);
        EXPECT_EQ(heard(), list({})) << row.options;
        if (row.endsAfter == 0) {
            send("stopPlayingAudio", "[\"" + id + "\"]");
            // Stopping an endless player reports kind 1 with 4, the same as a natural end.
            EXPECT_EQ(heard(), list({status(id, 1, 4)}));
            continue;
        }
        advance(0.02);
        EXPECT_EQ(heard(), list({status(id, 1, 4)})) << row.options;
    }
}

TEST_F(SoundTest, pause_resume_seek_and_position_follow_the_clock) {
    tone("tone.wav", 2);
    send("startPlayingAudio", R"(["m", "documents://tone.wav"])");
    heard();
    advance(0.5);
    send("getCurrentPositionAudio", R"(["m"])");
    // Half a second into the 2 s tone, the position is 0.5.
    EXPECT_EQ(heard(), list({status("m", 3, 0.5)}));
    send("pausePlayingAudio", R"(["m"])");
    advance(10);
    send("getCurrentPositionAudio", R"(["m"])");
    send("getCurrentPositionAudio", R"(["unknown"])");
    // Pausing reports kind 1 with 3. A paused player and an unknown id both report position -1.
    EXPECT_EQ(heard(), list({status("m", 1, 3), status("m", 3, -1), status("unknown", 3, -1)}));
    // Starting an id that already exists resumes it and ignores the new resource, reporting the
    // original 2 s duration.
    send("startPlayingAudio", R"(["m", "ignored.wav"])");
    advance(0.25);
    // The 0.5 s before the pause plus 0.25 s after it gives 0.75, so the ten paused seconds did
    // not count.
    send("getCurrentPositionAudio", R"(["m"])");
    send("seekToAudio", R"(["m", 0])");
    // The seek is in milliseconds: 1250 moves to 1.25 s, reported as kind 3. The seek to 0 and the
    // seek given as text add no status.
    send("seekToAudio", R"(["m", 1250])");
    send("seekToAudio", R"(["m", "1250"])");
    advance(0.5);
    // The 1.25 s from the seek plus 0.5 s of play gives 1.75.
    send("getCurrentPositionAudio", R"(["m"])");
    EXPECT_EQ(heard(),
        list({status("m", 2, 2), status("m", 1, 2), status("m", 3, 0.75), status("m", 3, 1.25), status("m", 3, 1.75)}));
    // Only the position requests answer directly, with the same numbers as their statuses.
    EXPECT_EQ(pageValue("answers"),
        list({list({"ok", 0.5}), list({"ok", -1}), list({"ok", -1}), list({"ok", 0.75}), list({"ok", 1.75})}));
    // Playing while playing starts again from the beginning.
    send("startPlayingAudio", R"(["m", "documents://tone.wav"])");
    heard();
    // The restart is shown by a full 2 s run: nothing at 1.99 s, then the end at 2.01 s.
    advance(1.99);
    EXPECT_EQ(heard(), list({}));
    advance(0.02);
    EXPECT_EQ(heard(), list({status("m", 1, 4)}));
}

TEST_F(SoundTest, unusable_resources_answer_the_error_statuses) {
    // A playable tone written outside the app container, to show that an absolute path elsewhere
    // is refused.
    tw::test::TemporaryDirectory elsewhere;
    EXPECT_FALSE(tw::test::writeToneWAV(elsewhere / "outside.wav", 1).isError());
    // words.mp3 holds 18 bytes of text and empty.wav holds no bytes; both exist but are not
    // playable audio.
    EXPECT_FALSE(platform::FileManager::defaultManager()
                     .createFileAtPath(docs + "/words.mp3",
                         std::span(reinterpret_cast<const std::uint8_t*>("not a sound at all"), 18))
                     .isError());
    EXPECT_FALSE(platform::FileManager::defaultManager().createFileAtPath(docs + "/empty.wav", {}).isError());
    struct Row {
        std::string resource;
        Value expected;
    };
    // An empty, missing, outside or ..-climbing resource answers error 1 naming it. A file that
    // exists but is not audio answers error 4 with an empty message.
    const Row rows[] = {
        {"", error("e", 1, "Cannot use audio file from resource ''")},
        {"documents://missing.wav", error("e", 1, "Cannot use audio file from resource 'documents://missing.wav'")},
        {elsewhere / "outside.wav",
            error("e", 1, "Cannot use audio file from resource '" + elsewhere / "outside.wav" + "'")},
        {"documents://../../../../../../etc/passwd",
            error("e", 1, "Cannot use audio file from resource 'documents://../../../../../../etc/passwd'")},
        {"documents://words.mp3", error("e", 4, "")},
        {"documents://empty.wav", error("e", 4, "")},
    };
    for (const Row& row : rows) {
        send("startPlayingAudio", "[\"e\", " + platform::format("\"%@\"", row.resource) + "]");
        // Releasing e after each row makes the next row create a new media object instead of
        // resuming this one.
        send("release", R"(["e"])");
        EXPECT_EQ(heard(), list({row.expected})) << row.resource;
    }
    // The outside path is also logged as an unknown resource.
    EXPECT_THAT(log.lines(), Contains("Unknown resource '" + elsewhere / "outside.wav" + "'"));
    // Missing and wrongly typed arguments are absent.
    send("startPlayingAudio", "[]");
    send("startPlayingAudio", "[5, {}]");
    send("seekToAudio", "[\"nobody\"]");
    send("prepare", "[null, 7]");
    // None of the four malformed calls above produces a status.
    EXPECT_EQ(heard(), list({}));
}

TEST_F(SoundTest, prepare_and_the_deprecated_aliases_log_and_forward) {
    tone("tone.wav", 1);
    // The aliases play, pause, getCurrentPosition and stop act like the full names, and each logs
    // one deprecation line.
    send("prepare", R"(["p", "documents://tone.wav"])");
    send("play", R"(["p", "documents://tone.wav"])");
    send("prepare", R"(["p", "documents://tone.wav"])");
    send("pause", R"(["p"])");
    send("getCurrentPosition", R"(["p"])");
    send("stop", R"(["p"])");
    send("prepare", R"(["q", "documents://nothing.wav"])");
    // Trace: prepare 1; play with duration 1 and then 2; a second prepare 2; pause 3; position -1
    // while paused; stop 4. The missing file for q gives error 1 and then error 4.
    EXPECT_EQ(heard(),
        list({status("p", 1, 1), status("p", 2, 1), status("p", 1, 2), status("p", 1, 2), status("p", 1, 3),
            status("p", 3, -1), status("p", 1, 4),
            error("q", 1, "Cannot use audio file from resource 'documents://nothing.wav'"), error("q", 4, "")}));
    // Only two OK answers and the paused position -1 reach the success callback.
    EXPECT_EQ(pageValue("answers"), list({list({"ok", "OK"}), list({"ok", "OK"}), list({"ok", -1})}));
    for (const char* line : {"prepare is DEPRECATED! Recoding will be prepared when startPlayingAudio is called",
             "play is DEPRECATED!  Use startPlayingAudio.", "pause is DEPRECATED!  Use pausePlayingAudio.",
             "stop is DEPRECATED!  Use stopPlayingAudio.",
             "getCurrentPosition is DEPRECATED!  Use getCurrentPositionAudio."})
        EXPECT_THAT(log.lines(), Contains(line));
}

TEST_F(SoundTest, a_recording_of_three_seconds_is_a_real_wav_that_plays_back) {
    // The target file must exist before recording starts, so an empty one is created.
    EXPECT_FALSE(platform::FileManager::defaultManager().createFileAtPath(docs + "/take.wav", {}).isError());
    send("startAudioRecord", R"(["r", "documents://take.wav"])");
    // Recording reports kind 1 with 2 at once and kind 1 with 4 when stopped, as playing does.
    EXPECT_EQ(heard(), list({status("r", 1, 2)}));
    advance(3);
    send("stopAudioRecord", R"(["r"])");
    EXPECT_EQ(heard(), list({status("r", 1, 4)}));
    EXPECT_THAT(log.lines(), Contains("Started recording audio sample 'documents://take.wav'"));
    EXPECT_THAT(log.lines(), Contains("Finished recording audio sample 'documents://take.wav'"));
    EXPECT_THAT(log.lines(), Contains("startAudioRecord is DEPRECATED!  Use startRecordingAudio."));
    auto written = platform::AudioFile::open(docs + "/take.wav");
    ASSERT_FALSE(written.isError());
    // After 3 s of loop time, the file holds 3 s of audio to within a millisecond.
    EXPECT_NEAR(written.value()->duration(), 3, 1e-3);

    send("startPlayingAudio", R"(["back", "documents://take.wav"])");
    // Playing the recording back reports that 3 s duration.
    EXPECT_EQ(heard(), list({status("back", 2, 3), status("back", 1, 2)}));
}

TEST_F(SoundTest, recording_only_into_existing_files_of_the_data_folders) {
    // A playable file inside the app bundle, outside the data folders.
    const std::string bundled = container->bundlePath() + "/www/jingle.wav";
    EXPECT_FALSE(platform::FileManager::defaultManager()
                     .createDirectoryAtPath(container->bundlePath() + "/www", true)
                     .isError());
    EXPECT_FALSE(tw::test::writeToneWAV(bundled, 1).isError());
    send("startRecordingAudio", R"(["r", "documents://none.wav"])");
    // A file that does not exist answers two errors: the resource error and then the missing-file
    // error.
    EXPECT_EQ(heard(),
        list({error("r", 1, "Cannot use audio file from resource 'documents://none.wav'"),
            error("r", 1, "File to record to does not exist")}));
    send("startRecordingAudio", "[\"b\", \"" + bundled + "\"]");
    // The bundled file exists but is still refused with the missing-file error.
    EXPECT_EQ(heard(), list({error("b", 1, "File to record to does not exist")}));
    EXPECT_THAT(log.lines(), Contains("Could not start recording audio, file 'documents://none.wav' does not exist."));
    // The bundled file still opens as audio, so the refused recording did not write into it.
    EXPECT_FALSE(platform::AudioFile::open(bundled).isError());

    // With no microphone, recording is refused even into a file that exists.
    platform::AudioSession::sharedInstance().setHardware({.microphone = false, .microphoneInput = std::nullopt});
    EXPECT_FALSE(platform::FileManager::defaultManager().createFileAtPath(docs + "/take.wav", {}).isError());
    send("startRecordingAudio", R"(["m", "documents://take.wav"])");
    EXPECT_EQ(heard(), list({error("m", 1, "Unable to record audio: The device has no microphone.")}));
}

TEST_F(SoundTest, a_memory_warning_ends_a_recording_cleanly_and_tells_nobody) {
    EXPECT_FALSE(platform::FileManager::defaultManager().createFileAtPath(docs + "/take.wav", {}).isError());
    send("startRecordingAudio", R"(["r", "documents://take.wav"])");
    heard();
    advance(2);
    // The memory warning drops every cached media object in the middle of the recording.
    plugin()->onMemoryWarning();
    EXPECT_EQ(plugin()->cachedMediaCount(), 0u);
    advance(1);
    // The ended recording reports nothing, even after more time passes.
    EXPECT_EQ(heard(), list({}));
    auto written = platform::AudioFile::open(docs + "/take.wav");
    ASSERT_FALSE(written.isError());
    // The file keeps the 2 s recorded before the warning.
    EXPECT_NEAR(written.value()->duration(), 2, 1e-3);
}

// Remote sounds from a local server: "/tone.wav" (1.25 s), "/gated.wav" (the
// same once `gate` opens), "/partial.wav" (its first bytes, then nothing),
// "/gone.wav" (404 with a page), "/page.html" (200 with a page), "/huge.wav"
// (one byte over the cap) and "/silent.wav" (never answers).
class RemoteSoundTest : public SoundTest {
protected:
    // The served bytes are a 1.25 s tone written once and read back. The file is then removed, so
    // documents holds only what each test writes.
    RemoteSoundTest() {
        mainLoop.loop->setSourceWait(platform::seconds(5));
        tone("served.wav", 1.25);
        auto bytes = platform::FileManager::defaultManager().contentsAtPath(docs + "/served.wav").value();
        served.assign(bytes.begin(), bytes.end());
        (void)platform::FileManager::defaultManager().removeItemAtPath(docs + "/served.wav");
    }

    std::string url(std::string_view path) { return server.urlText(path); }
    // Runs the loop until the page has heard count statuses more, and answers them.
    Value hear(std::size_t count) {
        // Waits for exactly count statuses, up to 600 s of loop time. A count that is overshot
        // never matches, and the expectation fails at the limit.
        EXPECT_TRUE(mainLoop.loop->runUntil(
            [&] { return evaluate("heard.length") == std::to_string(count); }, platform::seconds(600)));
        return heard();
    }
    std::vector<std::string> temporaryFiles() {
        // Lists the container's temporary folder, where the downloads end up.
        return platform::FileManager::defaultManager()
            .contentsOfDirectoryAtPath(container->temporaryDirectory())
            .value();
    }

    // served and gate are declared before server, so they exist before any route handler can run.
    // They are also still alive while server, destroyed first, stops.
    std::string served;
    std::atomic<bool> gate {false};
    tw::test::LocalHTTPServer server {[this](httplib::Server& routes) {
        routes.Get("/tone.wav", [this](const httplib::Request&, httplib::Response& response) {
            response.set_content(served, "audio/wav");
        });
        routes.Get("/gated.wav", [this](const httplib::Request&, httplib::Response& response) {
            // The response is held until gate turns true. If waitUntil answers false, the handler
            // leaves the response empty.
            if (server.waitUntil([this] { return gate.load(); }))
                response.set_content(served, "audio/wav");
        });
        routes.Get("/partial.wav", [this](const httplib::Request&, httplib::Response& response) {
            response.set_chunked_content_provider("audio/wav", [this](std::size_t offset, httplib::DataSink& sink) {
                // The first call sends the first 4096 bytes of served, so served must hold at
                // least that many. Every later call holds until the server stops and then ends the
                // stream.
                if (offset > 0) {
                    server.holdUntilStopped();
                    return false;
                }
                return sink.write(served.data(), 4096);
            });
        });
        routes.Get("/gone.wav", [](const httplib::Request&, httplib::Response& response) {
            response.status = 404;
            response.set_content("<html><body>Not Found</body></html>", "text/html");
        });
        routes.Get("/page.html", [](const httplib::Request&, httplib::Response& response) {
            response.set_content(std::string(4096, 'x'), "text/html");
        });
        routes.Get("/huge.wav", [](const httplib::Request&, httplib::Response& response) {
            const std::size_t size = TRLSound::MaximumDownloadSize + 1;
            response.set_content_provider(
                size, "audio/wav", [size](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                    // Each chunk is the least of the asked length, the bytes left and 1 << 20. The
                    // body therefore ends exactly one byte past the cap.
                    const std::string zeros(std::min<std::size_t>({length, size - offset, 1 << 20}), '\0');
                    return sink.write(zeros.data(), zeros.size());
                });
        });
        // The handler blocks until the server stops, so the request never gets a reply.
        routes.Get("/silent.wav", [this](const httplib::Request&, httplib::Response&) { server.holdUntilStopped(); });
    }};
};

TEST_F(RemoteSoundTest, a_remote_sound_starts_plays_when_downloaded_and_its_file_goes_with_the_media_object) {
    send("startPlayingAudio", "[\"net\", \"" + url("/tone.wav") + "\"]");
    // A remote resource reports kind 1 with 1 at once, while it downloads. Duration and kind 1
    // with 2 follow once the file is in.
    EXPECT_EQ(heard(), list({status("net", 1, 1)}));
    EXPECT_EQ(hear(2), list({status("net", 2, 1.25), status("net", 1, 2)}));
    EXPECT_THAT(log.lines(), Contains("Will use resource '" + url("/tone.wav") + "' from the Internet."));
    EXPECT_THAT(log.lines(), Contains("Playing audio sample '" + url("/tone.wav") + "'"));
    ASSERT_EQ(temporaryFiles().size(), 1u);
    // The download is stored with an .mp3 ending even though the served sound is a WAV.
    EXPECT_THAT(temporaryFiles()[0], testing::EndsWith(".mp3"));
    EXPECT_EQ(hear(1), list({status("net", 1, 4)}));
    // The file is downloaded once: playing again starts at once.
    send("startPlayingAudio", "[\"net\", \"" + url("/tone.wav") + "\"]");
    EXPECT_EQ(heard(), list({status("net", 2, 1.25), status("net", 1, 2)}));
    // Only the first play made a request to the server.
    EXPECT_EQ(server.requestedPaths().size(), 1u);
    send("release", R"(["net"])");
    EXPECT_THAT(log.lines(), Contains("Media with id net released"));
    // Releasing the media object removes its downloaded file.
    EXPECT_TRUE(temporaryFiles().empty());
}

TEST_F(RemoteSoundTest, failed_downloads_answer_error_4_and_leave_no_file) {
    // A short timeout lets the silent route fail within the test.
    plugin()->setDownloadTimeoutInterval(platform::seconds(0.3));
    struct Row {
        std::string path;
        std::string failure;
    };
    const Row rows[] = {
        {"/gone.wav", "The server answered with status 404."},
        {"/huge.wav", "The response body is larger than the limit of 33554432 bytes set for this request."},
        {"/silent.wav", "The request timed out."},
        {"/page.html", ""},
    };
    for (const Row& row : rows) {
        send("startPlayingAudio", "[\"e\", \"" + url(row.path) + "\"]");
        // Every failure reports kind 1 with 1 for the started download, then error 4 with an empty
        // message.
        EXPECT_EQ(hear(2), list({status("e", 1, 1), error("e", 4, "")})) << row.path;
        // The page row has no failure text and skips the log check.
        if (!row.failure.empty()) {
            EXPECT_THAT(log.lines(), Contains("Unable to download audio from: " + url(row.path)));
            // The logged text ends in a backslash and an n written as two characters, not a line
            // break.
            EXPECT_THAT(log.lines(), Contains("Failed to initialize AVAudioPlayer: " + row.failure + "\\n"));
        }
        // A failed download leaves no temporary file.
        EXPECT_TRUE(temporaryFiles().empty()) << row.path;
        send("release", R"(["e"])");
    }
    // prepare answers only with the error.
    send("prepare", "[\"p\", \"" + url("/gone.wav") + "\"]");
    // prepare skips the started status and reports only the error.
    EXPECT_EQ(hear(1), list({error("p", 4, "")}));
    EXPECT_EQ(pageValue("answers"), list({}));
}

TEST_F(RemoteSoundTest, calls_during_a_download_wait_for_it_and_answers_go_to_their_media_ids) {
    tone("local.wav", 10);
    // Both starts for a share one download; the second start's loop count of 2 is the one used.
    send("startPlayingAudio", "[\"a\", \"" + url("/gated.wav") + "\"]", R"({"numberOfLoops": 1})");
    send("startPlayingAudio", "[\"a\", \"" + url("/gated.wav") + "\"]", R"({"numberOfLoops": 2})");
    send("prepare", "[\"c\", \"" + url("/gated.wav") + "\"]");
    send("startPlayingAudio", "[\"d\", \"" + url("/gated.wav") + "\"]");
    // Stopping d during its download reports 4 at once, yet its file is still kept later.
    send("stopPlayingAudio", R"(["d"])");
    send("startPlayingAudio", "[\"b\", \"documents://local.wav\"]");
    send("getCurrentPositionAudio", R"(["a"])");
    // While the gate is shut, a reports its started status once, and b plays its local 10 s tone.
    // The position asked for a is -1.
    EXPECT_EQ(heard(),
        list({status("a", 1, 1), status("d", 1, 1), status("d", 1, 4), status("b", 2, 10), status("b", 1, 2),
            status("a", 3, -1)}));
    gate = true;
    server.wake();
    const Value answers = hear(3);
    // Once the gate opens, a starts and c is prepared; the order between them is not fixed.
    EXPECT_THAT(
        *answers.array(), testing::UnorderedElementsAre(status("a", 2, 1.25), status("a", 1, 2), status("c", 1, 1)));
    EXPECT_THAT(*pageValue("answers").array(), Contains(list({"ok", "OK"})));
    // a plays twice (the last play's loop count), c and d stay quiet.
    advance(2.49);
    // Two plays of 1.25 s end at 2.5 s: nothing at 2.49 s, then the end at 2.51 s.
    EXPECT_EQ(heard(), list({}));
    advance(0.02);
    EXPECT_EQ(heard(), list({status("a", 1, 4)}));
    // a, c and d each keep a downloaded file; b plays from documents and has none.
    EXPECT_EQ(temporaryFiles().size(), 3u);
    for (const char* id : {"a", "c", "d"})
        send("release", platform::format("[\"%s\"]", id));
    EXPECT_TRUE(temporaryFiles().empty());
}

TEST_F(RemoteSoundTest, releasing_mid_download_cancels_it_and_removes_the_partial_file) {
    // Loads already in flight are counted first, so the check below sees only this test's
    // download.
    const int loadsBefore = platform::URLConnection::loadsInFlight();
    for (std::string_view end : {"release", "memory warning"}) {
        send("startPlayingAudio", "[\"m\", \"" + url("/partial.wav") + "\"]");
        // Waiting for the temporary file ensures the partial download has begun before it is
        // ended.
        ASSERT_TRUE(mainLoop.loop->runUntil([&] { return !temporaryFiles().empty(); }, platform::seconds(600)));
        EXPECT_EQ(platform::URLConnection::loadsInFlight(), loadsBefore + 1);
        if (end == "release")
            send("release", R"(["m"])");
        else
            plugin()->onMemoryWarning();
        EXPECT_TRUE(temporaryFiles().empty()) << end;
        // Ending the media object cancels its load and removes the partial file.
        EXPECT_EQ(platform::URLConnection::loadsInFlight(), loadsBefore) << end;
        // Two minutes later nothing more has arrived beyond the earlier started status.
        advance(120);
        EXPECT_EQ(heard(), list({status("m", 1, 1)})) << end;
    }
    // The same id plays anew afterwards.
    send("startPlayingAudio", "[\"m\", \"" + url("/tone.wav") + "\"]");
    // The same id downloads afresh and reports started, duration 1.25 and then running.
    EXPECT_EQ(hear(3), list({status("m", 1, 1), status("m", 2, 1.25), status("m", 1, 2)}));
}

TEST_F(SoundTest, media_ids_cannot_break_out_of_the_status_script) {
    tone("tone.wav", 1);
    // The id holds a double quote, a single quote, a backslash and a closing script tag. Each
    // status must carry it back unchanged.
    send("startPlayingAudio", R"(["a\"b'c\\d</script>", "documents://tone.wav"])");
    EXPECT_EQ(heard(), list({status("a\"b'c\\d</script>", 2, 1), status("a\"b'c\\d</script>", 1, 2)}));
}

} // namespace
