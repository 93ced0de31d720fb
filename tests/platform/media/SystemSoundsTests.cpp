/*
 * Tests for the SystemSounds registry: creating sound IDs from short audio files, playing them on
 * the main loop, disposing of them and resetting. A play request only queues work, and runDueWork
 * lets the loop carry out what is already due. Only then do the played names and log lines appear.
 * The shared instance is reset around each test because IDs, queued plays and history persist in
 * it.
 */
#include "platform/media/SystemSounds.h"

#include "tests/support/ErrorOrAssertions.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TemporaryDirectory.h"
#include "tests/support/ToneFile.h"
#include "tests/support/VirtualMainLoop.h"
#include "tests/support/Watchdog.h"

#include <gtest/gtest.h>

using platform::SystemSounds;
using platform::URL;
using tw::test::succeeded;

namespace {

class SystemSoundsTest : public testing::Test {
protected:
    // SystemSounds::shared() is one instance for the process, so it is reset at both ends of each
    // test.
    SystemSoundsTest() { sounds.reset(); }
    ~SystemSoundsTest() override { sounds.reset(); }

    URL tone(const std::string& name, double seconds, int sampleRate = 8000) {
        EXPECT_TRUE(succeeded(tw::test::writeToneWAV(directory / name, seconds, sampleRate)));
        return URL::fileURLWithPath(directory / name);
    }
    // A zero duration runs only work that is already due, without advancing time.
    void runDueWork() { mainLoop.loop->runFor(platform::Duration::zero()); }

    tw::test::Watchdog watchdog;
    tw::test::VirtualMainLoop mainLoop;
    tw::test::LogCapture log;
    tw::test::TemporaryDirectory directory;
    SystemSounds& sounds = SystemSounds::shared();
};

} // namespace

TEST_F(SystemSoundsTest, a_sound_starts_after_the_call_and_leaves_a_log_line) {
    auto click = sounds.createSystemSoundID(tone("click.wav", 0.25));
    ASSERT_TRUE(succeeded(click));
    // The same ID played twice queues two separate plays.
    sounds.playSystemSound(click.value());
    sounds.playSystemSound(click.value());
    // Nothing is played or logged within the call. Both wait for the loop.
    EXPECT_TRUE(sounds.playedSoundNames().empty());
    EXPECT_TRUE(log.lines().empty());

    runDueWork();
    EXPECT_EQ(sounds.playedSoundNames(), (std::vector<std::string> {"click.wav", "click.wav"}));
    // Each play logs the file name and its duration to three decimals.
    EXPECT_EQ(log.lines(),
        (std::vector<std::string> {
            "System sound played: click.wav (0.250 s)", "System sound played: click.wav (0.250 s)"}));
}

TEST_F(SystemSoundsTest, no_sound_is_made_from_what_is_not_a_short_audio_file) {
    struct Row {
        std::string what;
        URL url;
    };
    const Row rows[] = {
        {"missing", URL::fileURLWithPath(directory / "missing.wav")},
        {"text", URL::fileURLWithPath(directory.write("notes.wav", "not audio"))},
        {"too long", tone("long.wav", SystemSounds::longestSound + 1, 1000)},
        {"not a file", *URL::URLWithString("http://example.com/click.wav")},
    };
    auto before = sounds.createSystemSoundID(tone("before.wav", 0.1));
    ASSERT_TRUE(succeeded(before));
    for (const auto& row : rows) {
        auto sound = sounds.createSystemSoundID(row.url);
        EXPECT_TRUE(sound.isError()) << row.what;
    }
    // A file exactly longestSound seconds long is accepted, so the limit includes its endpoint.
    auto made = sounds.createSystemSoundID(tone("ok.wav", SystemSounds::longestSound, 1000));
    ASSERT_TRUE(succeeded(made));
    // IDs are handed out in sequence, so this shows the four refused files took no ID.
    EXPECT_EQ(made.value(), before.value() + 1) << "refused files made no sound";
}

TEST_F(SystemSoundsTest, disposing_stops_later_plays_but_not_one_already_asked_for) {
    auto first = sounds.createSystemSoundID(tone("first.wav", 0.1));
    auto second = sounds.createSystemSoundID(tone("second.wav", 0.1));
    ASSERT_TRUE(succeeded(first));
    ASSERT_TRUE(succeeded(second));
    sounds.playSystemSound(first.value());
    // Disposing succeeds once. A second dispose of the same ID returns false.
    EXPECT_TRUE(sounds.disposeSystemSoundID(first.value()));
    EXPECT_FALSE(sounds.disposeSystemSoundID(first.value()));
    // Plays of a disposed ID or an unknown ID such as 4711 are dropped without error. The play
    // queued before disposal still happens.
    sounds.playSystemSound(first.value());
    sounds.playSystemSound(4711);
    runDueWork();
    EXPECT_EQ(sounds.playedSoundNames(), std::vector<std::string> {"first.wav"});

    sounds.playSystemSound(second.value());
    // reset discards the queued play and the played-name history.
    sounds.reset();
    runDueWork();
    EXPECT_TRUE(sounds.playedSoundNames().empty()) << "a reset silences what was asked before it";
    // Only the one play that actually ran was logged.
    EXPECT_EQ(log.lines(), std::vector<std::string> {"System sound played: first.wav (0.100 s)"});
}
