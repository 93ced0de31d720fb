// Sounds from the app's resources, asked for by real page script.

#include "tests/app/AppFixture.h"

#include "app/plugins/SoundPlug.h"
#include "platform/media/SystemSounds.h"
#include "tests/support/ToneFile.h"

#include <algorithm>

namespace {

using platform::Dictionary;
using platform::SystemSounds;

// The folder is everything before the last slash, the name is what precedes the first dot of the
// file part, and the type follows that dot, so "a.b.wav" gives name "a" and type "b". A file part
// with no dot, even under a folder that has one, gives no result, and so does an empty path.
TEST(SoundPlugPath, folder_name_and_type_come_from_the_path) {
    using Path = SoundPlug::ResourcePath;
    struct Row {
        const char* path;
        std::optional<Path> expected;
    };
    const Row rows[] = {
        {"sounds/fx/click.wav", Path {"click", "wav", "sounds/fx"}},
        {"click.wav", Path {"click", "wav", ""}},
        {"sounds/a.b.wav", Path {"a", "b", "sounds"}},
        {".wav", Path {"", "wav", ""}},
        {"click", std::nullopt},
        {"sounds.d/click", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& row : rows)
        EXPECT_EQ(SoundPlug::splitResourcePath(row.path), row.expected) << row.path;
}

// Every test gets the plug registered under the name Sound, a blank start page, and a bundle with
// three tones and two files that are not sounds.
class SoundPlugTest : public tw::test::AppTest {
protected:
    SoundPlugTest() {
        writeSettings(Dictionary {{"Plugins", Dictionary {{"Sound", "SoundPlug"}}}});
        writeStartPage(pageWith(""));
        tone("sounds/fx/click.wav", 0.25);
        tone("pop.wav", 0.1);
        // "sounds/a.b.wav" names the resource "a" of type "b"; the file of the full name is no sound.
        tone("sounds/a.b", 0.5);
        bundle.write("sounds/a.b.wav", "not this one");
        bundle.write("notes.wav", "These are notes, not a sound.");
    }

    // The empty write puts the path in the bundle before writeToneWAV fills it with the given
    // seconds of tone; a failed write fails the test.
    void tone(const std::string& relative, double seconds) {
        bundle.write(relative, "");
        ASSERT_FALSE(tw::test::writeToneWAV(bundle / relative, seconds).isError());
    }
    // The arguments are sent as a literal in page script, so they reach the plug the way the page
    // passes them.
    void play(std::string_view argumentsLiteral) {
        evaluate("trellis.send('Sound', 'play', " + std::string(argumentsLiteral) + ")");
    }
};

// The played name is the resource and type joined by a dot, and the log gives its length to the
// millisecond. "sounds/a.b.wav" plays the tone at "sounds/a.b", not the text file with that exact
// name.
TEST_F(SoundPlugTest, the_path_names_a_resource_that_plays_after_the_call) {
    launch();
    struct Row {
        const char* path;
        std::optional<std::string> played;
        std::string logLine;
    };
    const Row rows[] = {
        {"sounds/fx/click.wav", "click.wav", "System sound played: click.wav (0.250 s)"},
        {"pop.wav", "pop.wav", "System sound played: pop.wav (0.100 s)"},
        {"sounds/a.b.wav", "a.b", "System sound played: a.b (0.500 s)"},
        {"missing.wav", std::nullopt, "SoundPlug: no sound resource missing.wav"},
        {"sounds/fx", std::nullopt, "SoundPlug: no sound type in sounds/fx"},
        {"../Documents/pop.wav", std::nullopt, "SoundPlug: no sound resource ../Documents/pop.wav"},
    };
    auto& sounds = SystemSounds::shared();
    for (const auto& row : rows) {
        sounds.reset();
        device.log.clear();
        play(std::string("['") + row.path + "']");
        // Nothing may play while send is still running; run(0.5) then lets the deferred play
        // happen.
        EXPECT_TRUE(sounds.playedSoundNames().empty()) << "played inside the call: " << row.path;
        run(0.5);
        EXPECT_EQ(sounds.playedSoundNames(),
            row.played ? std::vector<std::string> {*row.played} : std::vector<std::string> {})
            << row.path;
        EXPECT_TRUE(logged(row.logLine)) << row.path;
    }
}

// Of the three calls only the file that is not audio is logged; the empty list and the number
// produce no SoundPlug line.
TEST_F(SoundPlugTest, a_file_that_is_not_audio_makes_no_sound) {
    launch();
    play("['notes.wav']");
    play("[]");
    play("[42]");
    run(0.5);
    EXPECT_TRUE(SystemSounds::shared().playedSoundNames().empty());
    auto lines = device.log.lines();
    ASSERT_EQ(std::ranges::count_if(lines, [](const std::string& line) { return line.starts_with("SoundPlug: "); }), 1);
    EXPECT_TRUE(std::ranges::any_of(
        lines, [](const std::string& line) { return line.starts_with("SoundPlug: notes.wav is not a sound: "); }));
}

} // namespace
