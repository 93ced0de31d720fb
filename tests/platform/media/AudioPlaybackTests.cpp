/*
 * Tests for audio playback, recording, media probing and the shared AudioSession, all driven by a
 * test main loop whose time passes only when advance runs it. Each fixture resets the AudioSession
 * singleton before and after the test, so hardware and category settings do not leak between
 * tests. Player and recorder delegates report into Notices, a list of strings in arrival order,
 * and the tests compare that list and the captured log lines against the loop's elapsed time.
 */
#include "platform/media/AudioPlayer.h"
#include "platform/media/AudioRecorder.h"
#include "platform/media/AudioSession.h"
#include "platform/media/MediaProbe.h"

#include "tests/support/ErrorOrAssertions.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TemporaryDirectory.h"
#include "tests/support/ToneFile.h"
#include "tests/support/VirtualMainLoop.h"
#include "tests/support/Watchdog.h"

#include <gtest/gtest.h>

#include <filesystem>

using platform::AudioFile;
using platform::AudioPlayer;
using platform::AudioRecorder;
using platform::AudioSession;
using platform::MediaProbe;
using platform::URL;
using tw::test::succeeded;

namespace {

// One delegate object for both players and recorders. Each callback appends a fixed word, so tests
// can compare the exact order of events.
struct Notices : platform::AudioPlayerDelegate, platform::AudioRecorderDelegate {
    std::vector<std::string> heard;
    void audioPlayerDidFinishPlaying_successfully(AudioPlayer&, bool ok) override {
        heard.push_back(ok ? "played" : "play failed");
    }
    void audioRecorderDidFinishRecording_successfully(AudioRecorder&, bool ok) override {
        heard.push_back(ok ? "recorded" : "record failed");
    }
    void audioRecorderEncodeErrorDidOccur_error(AudioRecorder&, const platform::Error&) override {
        heard.push_back("encode error");
    }
};

class AudioTest : public testing::Test {
protected:
    // AudioSession is a process-wide instance, so it is reset on entry and again on exit.
    AudioTest() { AudioSession::sharedInstance().reset(); }
    ~AudioTest() override { AudioSession::sharedInstance().reset(); }

    std::string tone(const std::string& name, double seconds, int rate = 8000) {
        // EXPECT is used rather than ASSERT because this helper returns a value, and gtest's fatal
        // assertions only work in void functions.
        EXPECT_TRUE(succeeded(tw::test::writeToneWAV(directory / name, seconds, rate)));
        return directory / name;
    }
    // Runs the test loop for the given amount of simulated time. Positions and recording lengths
    // follow it exactly.
    void advance(double seconds) { mainLoop.loop->runFor(platform::seconds(seconds)); }

    tw::test::Watchdog watchdog;
    tw::test::VirtualMainLoop mainLoop;
    tw::test::LogCapture log;
    tw::test::TemporaryDirectory directory;
    std::shared_ptr<Notices> notices = std::make_shared<Notices>();
};

TEST_F(AudioTest, probing_reads_real_audio_and_refuses_the_rest) {
    auto info = MediaProbe::probeAudio(tone("tone.wav", 1.5));
    ASSERT_TRUE(succeeded(info));
    EXPECT_EQ(info.value().container, "wav");
    EXPECT_NEAR(info.value().duration, 1.5, 0.001);
    EXPECT_EQ(info.value().audio->sampleRate, 8000);
    EXPECT_EQ(info.value().audio->bitRate, 128000);

    struct Row {
        std::string what;
        std::string path;
        std::int64_t code;
    };
    // A missing path is the only row that gives FileNotFound. Empty files, text, folders and list
    // formats are all NotAudio.
    const Row rows[] = {
        {"missing", directory / "missing.wav", AudioFile::FileNotFound},
        {"empty", directory.write("empty.mp3", ""), AudioFile::NotAudio},
        {"text", directory.write("notes.mp3", "just some words, not a sound at all\n"), AudioFile::NotAudio},
        {"folder", directory.path(), AudioFile::NotAudio},
        // A playlist would make a demuxer open URLs and other files: no such demuxer is allowed.
        {"playlist",
            directory.write("list.m3u8", "#EXTM3U\n#EXTINF:1,\nhttp://127.0.0.1:9/a.wav\n" + tone("b.wav", 1) + "\n"),
            AudioFile::NotAudio},
        {"concat", directory.write("list.ffconcat", "ffconcat version 1.0\nfile '" + tone("c.wav", 1) + "'\n"),
            AudioFile::NotAudio},
    };
    for (const Row& row : rows) {
        auto refused = MediaProbe::probeAudio(row.path);
        ASSERT_TRUE(refused.isError()) << row.what;
        EXPECT_EQ(refused.error().code(), row.code) << row.what;
    }
}

TEST_F(AudioTest, playback_position_is_elapsed_clock_time_and_the_end_is_announced) {
    auto made = AudioPlayer::create(URL::fileURLWithPath(tone("tone.wav", 2)));
    ASSERT_TRUE(succeeded(made));
    auto player = made.releaseValue();
    player->setDelegate(notices);
    EXPECT_NEAR(player->duration(), 2, 0.001);
    ASSERT_TRUE(player->prepareToPlay());
    ASSERT_TRUE(player->play());
    advance(0.75);
    // Position equals the simulated time since play began.
    EXPECT_NEAR(player->currentTime(), 0.75, 1e-6);
    player->pause();
    advance(5);
    // While paused, five seconds of loop time do not move the position or finish playback.
    EXPECT_NEAR(player->currentTime(), 0.75, 1e-6);
    EXPECT_TRUE(notices->heard.empty());
    player->setCurrentTime(1.5);
    player->play();
    // Resuming at 1.5 and running 0.4 s reaches 1.9. The next 0.2 s passes the 2 s end.
    advance(0.4);
    EXPECT_NEAR(player->currentTime(), 1.9, 1e-6);
    advance(0.2);
    EXPECT_FALSE(player->isPlaying());
    // At the end, playback stops and the position returns to 0, and a single successful finish is
    // reported.
    EXPECT_EQ(player->currentTime(), 0);
    EXPECT_EQ(notices->heard, std::vector<std::string> {"played"});
    EXPECT_EQ(log.lines().front(), "Audio player: play \"tone.wav\" from 0.000 s (duration 2.000 s, loops 0)");
    EXPECT_EQ(log.lines().back(), "Audio player: finished \"tone.wav\"");
}

TEST_F(AudioTest, loops_repeat_the_sound_and_a_negative_count_never_ends) {
    struct Row {
        int loops;
        double endsAfter; // 0: never
    };
    // Each row pairs a loop count with the time its playback should end, for a 1 s tone. Count 0
    // plays once and ends at 1 s, and count 2 plays three times and ends at 3 s. Negative counts
    // and the largest int must still be playing after 100 s.
    const Row rows[] = {{0, 1}, {2, 3}, {-1, 0}, {std::numeric_limits<int>::max(), 0}};
    const std::string path = tone("tone.wav", 1);
    for (const Row& row : rows) {
        // Each row gets a fresh player and its own Notices, so earlier rows cannot add to the
        // count.
        auto player = AudioPlayer::create(URL::fileURLWithPath(path)).releaseValue();
        auto heard = std::make_shared<Notices>();
        player->setDelegate(heard);
        player->setNumberOfLoops(row.loops);
        player->play();
        // The test stops 0.01 s short of the expected end and expects no notice yet. The next 0.02
        // s crosses the end, and exactly one notice is expected.
        advance(row.endsAfter == 0 ? 100 : row.endsAfter - 0.01);
        EXPECT_TRUE(heard->heard.empty()) << row.loops;
        if (row.endsAfter == 0) {
            EXPECT_TRUE(player->isPlaying());
            player->stop();
            continue;
        }
        advance(0.02);
        EXPECT_EQ(heard->heard.size(), 1u) << row.loops;
    }
}

TEST_F(AudioTest, a_recording_is_a_wav_of_the_elapsed_time_holding_what_the_microphone_hears) {
    const std::string input = tone("voice.wav", 0.5, 16000);
    // Sets voice.wav as the simulated microphone input.
    AudioSession::sharedInstance().setHardware({.microphone = true, .microphoneInput = input});
    auto recorder = AudioRecorder::create(URL::fileURLWithPath(directory / "take.wav"),
        platform::Dictionary {{"AVSampleRateKey",
            16000}}).releaseValue();
    recorder->setDelegate(notices);
    ASSERT_TRUE(recorder->record());
    // The recording length follows loop time, not the 0.5 s length of the input file.
    advance(3);
    EXPECT_NEAR(recorder->currentTime(), 3, 1e-6);
    recorder->stop();
    EXPECT_EQ(notices->heard, std::vector<std::string> {"recorded"});

    auto written = AudioFile::open(directory / "take.wav");
    ASSERT_TRUE(succeeded(written));
    EXPECT_NEAR(written.value()->duration(), 3, 1e-3);
    EXPECT_EQ(written.value()->sampleRate(), 16000);
    // Reads the first second, which covers the span where the input tone is heard. A peak above
    // 0.4 shows the recording holds the tone rather than silence.
    auto samples = written.value()->readFrames(16000);
    ASSERT_TRUE(succeeded(samples));
    float loudest = 0;
    for (float sample : samples.value())
        loudest = std::max(loudest, std::abs(sample));
    EXPECT_GT(loudest, 0.4f);
}

TEST_F(AudioTest, a_timed_recording_stops_itself_and_a_vanished_folder_is_an_encode_error) {
    auto timed = AudioRecorder::create(URL::fileURLWithPath(directory / "timed.wav")).releaseValue();
    timed->setDelegate(notices);
    // A recording limited to 2 s stops itself when loop time reaches 2 s, even though the loop
    // runs on to 5 s.
    ASSERT_TRUE(timed->recordForDuration(2));
    advance(5);
    EXPECT_FALSE(timed->isRecording());
    EXPECT_EQ(notices->heard, std::vector<std::string> {"recorded"});
    EXPECT_NEAR(AudioFile::open(directory / "timed.wav").value()->duration(), 2, 1e-3);

    const std::string folder = directory / "gone";
    // Writing a file into "gone" creates the folder, so creating the recorder inside it succeeds.
    directory.write("gone/keep", "x");
    auto doomed = AudioRecorder::create(URL::fileURLWithPath(folder + "/take.wav")).releaseValue();
    doomed->setDelegate(notices);
    doomed->record();
    // Removing the folder during recording makes stop report an encode error and then a failed
    // finish. These follow the earlier "recorded" in the same list.
    std::filesystem::remove_all(folder);
    doomed->stop();
    EXPECT_EQ(notices->heard, (std::vector<std::string> {"recorded", "encode error", "record failed"}));

    // A missing folder and a non-file URL are refused when the recorder is created, not when
    // recording starts.
    EXPECT_TRUE(AudioRecorder::create(URL::fileURLWithPath(directory / "no/such/folder.wav")).isError());
    EXPECT_TRUE(AudioRecorder::create(URL::URLWithString("http://127.0.0.1/x.wav").value()).isError());
}

TEST_F(AudioTest, the_device_can_refuse_activation_and_lack_a_microphone) {
    AudioSession& session = AudioSession::sharedInstance();
    // With the default hardware after reset, the Record category activates.
    ASSERT_TRUE(succeeded(session.setCategory(AudioSession::Category::Record)));
    EXPECT_TRUE(succeeded(session.setActive(true)));
    session.setHardware({.microphone = false, .microphoneInput = std::nullopt});
    // Without a microphone, Record cannot activate and reports NoInput.
    EXPECT_EQ(session.setActive(true).error().code(), AudioSession::NoInput);
    ASSERT_TRUE(succeeded(session.setCategory(AudioSession::Category::Playback)));
    // Playback needs no microphone, so it still activates.
    EXPECT_TRUE(succeeded(session.setActive(true)));
    session.setHardware({.microphone = true, .microphoneInput = std::nullopt, .refusesActivation = true});
    // Hardware that refuses activation gives CannotActivate, while deactivation still succeeds.
    EXPECT_EQ(session.setActive(true).error().code(), AudioSession::CannotActivate);
    EXPECT_TRUE(succeeded(session.setActive(false)));
}

} // namespace
