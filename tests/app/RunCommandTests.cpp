// `tamberwhisk run` as a person uses it: the executable on a bundle made here,
// its start page encrypted by the openssl command line tool.

#include "app/StartPageCipher.h"
#include "platform/foundation/PropertyList.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Image.h"
#include "platform/web/LocalStorageDatabase.h"
#include "tests/support/LocalHTTPServer.h"
#include "tests/support/TemporaryDirectory.h"
#include "tests/support/ToneFile.h"
#include "tests/support/Watchdog.h"
#include "tests/support/medley/MedleyTestSupport.h"
#include "json/JSONCoding.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

namespace {

using platform::Array;
using platform::Dictionary;
using platform::Value;

// Wraps the text in single quotes so the shell passes temporary paths, scripts and URLs as one
// word, with no expansion of $, globs or spaces.
std::string shellQuoted(const std::string& text) { return "'" + text + "'"; }

// Spells each byte of StartPageCipher::Key as two lowercase hex digits, the form that openssl enc
// -K takes; for example, the bytes 0x0a and 0xff become "0aff".
std::string keyInHex() {
    std::string hex;
    // The loop variable is unsigned char, so bytes from 128 to 255 reach %02x as 128 to 255 and
    // print as two digits rather than as a sign-extended value.
    for (unsigned char c : StartPageCipher::Key) {
        // Two digits plus the terminating NUL; snprintf with sizeof digits never writes past the
        // buffer.
        char digits[3];
        std::snprintf(digits, sizeof digits, "%02x", c);
        hex += digits;
    }
    return hex;
}

// Each test gets a fresh temporary directory for its bundles, scenarios and captured output. run()
// starts the built executable through the shell and fills out and err from files.
class RunCommandTest : public ::testing::Test {
protected:
    // writeGame needs the openssl command line tool, so every test of this fixture and of its
    // WebKit subclass is skipped when `openssl version` fails, as it does when the shell cannot
    // find the command.
    void SetUp() override {
        if (std::system("openssl version >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "the openssl command line tool is not installed";
    }

    // Serialises the value as an XML property list and writes its bytes at the path relative to
    // the temporary directory; .value() expects the conversion to succeed.
    void writePlist(std::string_view relative, const Value& value) {
        auto xml = platform::PropertyList::toXML(value).value();
        directory.write(relative, std::string_view(reinterpret_cast<const char*>(xml.data()), xml.size()));
    }

    // Runs the executable (after launcher, a command that runs it, when
    // given); its exit status, with out and err filled.
    int run(const std::string& arguments, const std::string& launcher = "") {
        // A sanitizer build of the executable needs the test programs' settings (tests/support/sanitizer).
        std::string command
            = "ASAN_OPTIONS=detect_stack_use_after_return=0 UBSAN_OPTIONS=print_stacktrace=1:suppressions="
            + shellQuoted(TW_SOURCE_DIR "/tests/support/sanitizer/suppressions.txt") + " " + launcher
            + std::string(TW_TAMBERWHISK) + " " + arguments + " >" + shellQuoted(directory / "out.txt") + " 2>"
            + shellQuoted(directory / "err.txt");
        // std::system runs the whole line through /bin/sh, so the environment assignments and the
        // launcher prefix apply only to this run; the result is a wait status, not an exit code.
        int status = std::system(command.c_str());
        // Both captures are read back after every run and replace the previous ones, so checks
        // inside a loop see only the latest run.
        out = directory.read("out.txt");
        err = directory.read("err.txt");
        // Only a normal exit yields its code; any other wait status becomes -1, which no
        // expectation here accepts.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // A game bundle in Game.app whose start page loads the bridge script and
    // runs script, encrypted by the openssl tool; its folder.
    std::string writeGame(std::string_view script, const std::string& externalHost = "*.example.org") {
        // Assigning the result of directory / "Game.app" to a std::string gives the full path of
        // the bundle folder.
        std::string app = directory / "Game.app";
        writePlist("Game.app/Info.plist", Value(Dictionary {{"CFBundleIdentifier", "org.example.game"}}));
        // Registers only the Debug Console plugin and one external host pattern. Several tests
        // overwrite this file after writeGame returns, to change the plugins or the hosts.
        writePlist("Game.app/Trellis.plist",
            Value(Dictionary {{"Plugins", Dictionary {{"Debug Console", "TRLDebugConsole"}}},
                {"ExternalHosts", Array {externalHost}}}));
        // The bridge script tag names the same file that is copied into www below, so the page's
        // script source resolves inside the bundle.
        std::string page = "<html><head><script src=\"trellis-1.7.0.js\"></script></head><body><script>"
            + std::string(script) + "</script></body></html>";
        // openssl runs with -nopad, so the plaintext must be a whole number of 16-byte AES blocks.
        // A 100-byte page gets (16 - 4) % 16 = 12 spaces, giving 112; a 96-byte page gets (16 - 0)
        // % 16 = 0, because of the outer modulo.
        page.append((16 - page.size() % 16) % 16, ' ');
        // An unencrypted copy inside www, next to the bridge script.
        directory.write("Game.app/www/index.html", page);
        // page.html sits outside the bundle and is only the input file for the openssl command
        // below.
        directory.write("page.html", page);
        std::ifstream bridge(TW_SOURCE_DIR "/www/trellis-1.7.0.js");
        // The bridge script is read whole through istreambuf_iterator; if the file cannot be
        // opened, the range is empty and an empty file is written.
        directory.write("Game.app/www/trellis-1.7.0.js", std::string(std::istreambuf_iterator<char>(bridge), {}));
        // Encrypts the padded page with AES-256 in ECB mode, using the app's key, into the
        // bundle's top-level index.html, the encrypted start page the header comment describes.
        int encrypted = std::system(("openssl enc -aes-256-ecb -nopad -K " + keyInHex() + " -in "
            + shellQuoted(directory / "page.html") + " -out " + shellQuoted(app + "/index.html"))
                                        .c_str());
        // EXPECT rather than ASSERT: gtest's ASSERT macros return void and cannot be used in a
        // function that returns a string, so a failed encryption is reported and the test carries
        // on.
        EXPECT_EQ(encrypted, 0);
        return app;
    }

    // A scenario in scenario.json: the page stores an item, then the app
    // resigns active, which backs local storage up.
    std::string writeStoreAndResignScenario() {
        // The item is stored at second 1 and the app resigns at second 2, so the backup taken on
        // resigning already contains the item.
        directory.write("scenario.json",
            R"json([
                {"at": 1, "eval": "localStorage.setItem('kept', 'yes')"},
                {"at": 2, "event": "resignActive"}
            ])json");
        // The full path of the scenario file, ready to pass to --scenario.
        return directory / "scenario.json";
    }

    // The files called name anywhere under folder (inside a folder called parent, when given).
    static std::vector<std::filesystem::path> filesNamed(
        const std::string& folder, std::string_view name, std::string_view parent = {}) {
        // Walks the whole tree. recursive_directory_iterator throws filesystem_error when the
        // folder does not exist, so callers must pass a folder that some run has created.
        std::vector<std::filesystem::path> found;
        // The filename and parent comparisons are on path components. An empty parent accepts a
        // match in any folder; otherwise only the immediately enclosing folder's name counts.
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
            if (entry.path().filename() == name && (parent.empty() || entry.path().parent_path().filename() == parent))
                found.push_back(entry.path());
        return found;
    }

    tw::test::Watchdog watchdog;
    // Every file that a test writes or reads is addressed relative to this directory.
    tw::test::TemporaryDirectory directory;
    // Holds the standard output of the latest run; err holds its standard error. Launcher messages
    // with the "tamberwhisk run:" prefix are expected only in err.
    std::string out;
    std::string err;
};

// Runs the headless engine on a bundle made by writeGame and checks what the page printed, in the
// order the options were given.
TEST_F(RunCommandTest, runs_a_bundle_made_outside_the_project_and_prints_what_the_page_saw) {
    // After deviceready the page logs through the Debug Console plugin and keeps the device
    // version and invokeString in window.seen for an --eval to print.
    std::string app = writeGame("document.addEventListener('deviceready', function() {"
                                "  trellis.exec('Debug Console', 'log', ['ready on ' + device.platform], "
                                "{logLevel: 'INFO'});"
                                "  window.seen = device.version + ' ' + invokeString; });");

    // --open-url supplies the launch URL that the page reads as invokeString, and each --eval
    // prints its result on its own "=> " line, in the order given.
    ASSERT_EQ(run("run " + shellQuoted(app)
                  + " --virtual-time --for 30 --open-url 'x-game:start?level=2'"
                    " --eval 'window.seen' --eval 'document.title' --eval '1 + 1'"),
        0)
        << err;
    EXPECT_NE(out.find("Tamberwhisk launchOptions = x-game:start?level=2\n"), std::string::npos) << out;
    EXPECT_NE(out.find("[INFO] ready on iPhone\n"), std::string::npos) << out;
    // The three results are consecutive: window.seen gives "5.1 x-game:start?level=2",
    // document.title gives an empty text because the page has no title element, and 1 + 1 gives 2.
    EXPECT_NE(out.find("=> 5.1 x-game:start?level=2\n=> \n=> 2\n"), std::string::npos) << out;
    // stdout carries only what the app and the page printed; the launcher's own prefixed messages
    // go to err.
    EXPECT_EQ(out.find("tamberwhisk run:"), std::string::npos) << "launcher messages belong on stderr";
}

// A bundle that registers three app plugins, a leaderboard list and a sound file, with a page that
// signs in, reports scores, plays a sound and logs an event.
TEST_F(RunCommandTest, a_bundle_with_the_app_plugins_signs_in_scores_plays_and_records) {
    std::string app = directory / "Plugins.app";
    writePlist("Plugins.app/Info.plist", Value(Dictionary {{"CFBundleIdentifier", "org.example.plugins"}}));
    writePlist("Plugins.app/Trellis.plist",
        Value(Dictionary {{"Plugins",
            Dictionary {{"GameCenter", "GameCenterPlugin"}, {"Sound", "SoundPlug"}, {"Flurry", "FlurryPlugin"}}}}));
    // "board" is the only leaderboard listed, so the page's score for "elsewhere" is expected to
    // fail.
    writePlist("Plugins.app/GameService.plist", Value(Dictionary {{"Leaderboards", Array {"board"}}}));
    // An empty file is written under sounds/ first through the directory helper; writeToneWAV then
    // replaces it with a 0.25 s tone, which the output later reports as 0.250 s.
    directory.write("Plugins.app/sounds/click.wav", "");
    ASSERT_FALSE(tw::test::writeToneWAV(app + "/sounds/click.wav", 0.25).isError());
    std::ifstream bridge(TW_SOURCE_DIR "/www/trellis-1.7.0.js");
    directory.write("Plugins.app/www/trellis-1.7.0.js", std::string(std::istreambuf_iterator<char>(bridge), {}));
    // GameCenter is defined before the bridge script loads. The expected output shows its
    // underscore callbacks being called by name for each sign-in and score result, and the page
    // records each call in heard.
    std::string page = R"(<html><head><script>
var GameCenter = {
    heard: [],
    _userDidLogin: function () {
        GameCenter.heard.push('login');
        trellis.send('GameCenter', 'reportScore', ['board', '1500']);
        trellis.send('GameCenter', 'reportScore', ['elsewhere', 1]);
    },
    _userDidFailLogin: function () { GameCenter.heard.push('loginFailed'); },
    _userDidSubmitScore: function () { GameCenter.heard.push('score'); },
    _userDidFailSubmitScore: function () { GameCenter.heard.push('scoreFailed'); }
};
</script><script src="trellis-1.7.0.js"></script></head><body><script>
document.addEventListener('deviceready', function () {
    trellis.send('GameCenter', 'authenticateLocalPlayer', []);
    trellis.send('Sound', 'play', ['sounds/click.wav']);
    trellis.exec('Flurry', 'logEvent', ['started']);
});
</script></body></html>)";
    directory.write("Plugins.app/www/index.html", page);
    // The start page is encrypted in-process with the app's own cipher instead of openssl; the
    // page is not padded to 16 bytes here.
    auto stored = StartPageCipher::encrypt(
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(page.data()), page.size()));
    // ASSERT stops the test if encryption fails, before an invalid start page is written.
    ASSERT_TRUE(stored.hasValue());
    directory.write("Plugins.app/index.html",
        std::string_view(reinterpret_cast<const char*>(stored.value().data()), stored.value().size()));

    // The player signs out later in the run: the next sign-in fails.
    directory.write("signout.json", R"json([{"at": 1, "signedIn": false},
        {"at": 2, "eval": "trellis.send('GameCenter', 'authenticateLocalPlayer', [])"}])json");
    // A container folder of its own, so the events log written by the run can be found inside it
    // afterwards.
    std::string container = directory / "container";
    ASSERT_EQ(
        run("run " + shellQuoted(app) + " --container " + shellQuoted(container) + " --virtual-time --for 5 --scenario "
            + shellQuoted(directory / "signout.json") + " --eval 'GameCenter.heard.join()'"),
        0)
        << err;
    // Traced in order: "login" at start; "score" for "board"; "scoreFailed" for "elsewhere", which
    // is not listed; then the scenario signs the player out at second 1, and the sign-in at second
    // 2 gives "loginFailed".
    EXPECT_NE(out.find("=> login,score,scoreFailed,loginFailed\n"), std::string::npos) << out;
    // One output line for each plugin call that the page made after deviceready.
    for (const char* line : {"[** Fire **] Gamecenter reportScore\n", "System sound played: click.wav (0.250 s)\n",
             "[** Fire **] Flurry logEvent\n"})
        EXPECT_NE(out.find(line), std::string::npos) << line << " in " << out;

    // events.jsonl may be anywhere under the container; if there are several, the last one walked
    // is kept. It is read relative to the temporary directory because directory.read takes
    // relative paths.
    std::string events;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(container)) {
        if (entry.path().filename() == "events.jsonl")
            events = directory.read(std::filesystem::relative(entry.path(), directory.path()).string());
    }
    // The event name that the page passed to logEvent is recorded in the events log.
    EXPECT_NE(events.find(R"("name":"started")"), std::string::npos) << events;
}

// A contact saved by the page must be found again, a seeded contact can be picked, and the book
// kept in the container is reused by a second run without seeding it again.
TEST_F(RunCommandTest, a_page_saves_a_contact_finds_it_and_chooses_a_seeded_one_and_the_book_outlives_a_reinstall) {
    // The saved contact carries an odd phone list, with null and a number, and a photo URL outside
    // the app's container; the expectations below show the save still succeeding.
    std::string app = writeGame(R"js(
var heard = [];
document.addEventListener('deviceready', function () {
    trellis.exec('Contacts', 'save', [null], {name: {givenName: 'José', familyName: 'Núñez'}, phoneNumbers: [null, 5],
            photos: [{value: 'file:///etc/passwd'}]}, function () {
        trellis.exec('Contacts', 'search', [['name']], {filter: 'jose', multiple: true}, function (found) {
            heard.push('found ' + found.map(function (c) { return c.id + ' ' + c.name.givenName; }).join('+'));
        });
    }, function (error) { heard.push('save failed ' + JSON.stringify(error)); });
});
)js");
    // Replaces the fixture's plugin list with the Contacts plugin alone, and lists no external
    // hosts.
    writePlist("Game.app/Trellis.plist",
        Value(Dictionary {{"Plugins", Dictionary {{"Contacts", "TRLContacts"}}}, {"ExternalHosts", Array {}}}));
    // Seeds the address book with one contact, which takes id 1.
    directory.write(
        "device.json", R"({"contacts": [{"firstName": "Seed", "phones": [{"label": "mobile", "value": "1"}]}]})");
    // Scenario steps are numbered by their place in the file: 0 chooses, 1 picks person 1, 2 opens
    // a new-contact screen, 3 saves it, and 4 tries to save again.
    directory.write("choose.json", R"json([
        {"at": 1, "eval": "trellis.exec('Contacts', 'chooseContact', [], {}, function (id) { heard.push('chose ' + id); })"},
        {"at": 2, "pickPerson": 1},
        {"at": 3, "eval": "trellis.exec('Contacts', 'newContact', [], {}, function (id) { heard.push('new ' + id); })"},
        {"at": 4, "savePerson": true},
        {"at": 5, "savePerson": true}])json");
    std::string container = directory / "container";
    std::string arguments = "run " + shellQuoted(app) + " --container " + shellQuoted(container) + " --device "
        + shellQuoted(directory / "device.json") + " --virtual-time --for 6 --scenario "
        + shellQuoted(directory / "choose.json") + " --eval 'heard.join()'";
    ASSERT_EQ(run(arguments), 0) << err;
    // Traced: the seed is 1 and the page's José is 2; the filter 'jose' finds "José", so search
    // ignores case and accents; the pick reports 1; the saved new contact is 3.
    EXPECT_NE(out.find("=> found 2 José,chose 1,new 3\n"), std::string::npos) << out;
    // The photo outside the container is refused with a message on stdout, while the contact
    // itself is still saved, as "found 2 José" shows.
    EXPECT_NE(
        out.find("error setting contact image: file:///etc/passwd is outside the app's container\n"), std::string::npos)
        << out;
    // Step 4 fails because step 3 has already saved and closed the new-person screen; a failed
    // step is reported on err and does not change the exit status.
    EXPECT_NE(err.find("scenario step 4 (savePerson): no new-person screen saved\n"), std::string::npos) << err;

    // Run again in the same container: the book keeps what the page saved (and is not seeded again).
    ASSERT_EQ(run(arguments), 0) << err;
    // The second run continues from the stored book: the page's new save becomes 4 and the new
    // contact 5. Had the seed been added again, these ids would differ.
    EXPECT_NE(out.find("=> found 2 José+4 José,chose 1,new 5\n"), std::string::npos) << out;
}

// A location fix and an alert button, both delivered by scenario steps, reach the page's plugin
// callbacks.
TEST_F(RunCommandTest, a_page_gets_a_position_from_a_scenario_fix_and_the_button_a_scenario_presses) {
    std::string app = writeGame("window.heard = [];"
                                "document.addEventListener('deviceready', function() {"
                                "  trellis.exec('Geolocation', 'getLocation', [false], {},"
                                "    function (p) { heard.push(p.latitude + ',' + p.longitude); },"
                                "    function (e) { heard.push('error ' + e.code); });"
                                "  trellis.exec('Notification', 'confirm', ['Play again?'], {},"
                                "    function (button) { heard.push('button ' + button); });"
                                "});");
    // The app exposes only the location and notification plugins.
    writePlist("Game.app/Trellis.plist",
        Value(Dictionary {
            {"Plugins", Dictionary {{"Geolocation", "TRLLocation"}, {"Notification", "TRLNotification"}}}}));
    // The alertButton step names the alert by its title and picks button index 1.
    directory.write("scenario.json", R"json([
        {"at": 1, "location": {"latitude": 59.33, "longitude": 18.07}},
        {"at": 2, "alertButton": {"title": "Confirm", "button": 1}}
    ])json");
    ASSERT_EQ(run("run " + shellQuoted(app) + " --virtual-time --for 3 --eval 'heard.join()' --scenario "
                  + shellQuoted(directory / "scenario.json")),
        0)
        << err;
    // The fix arrives unchanged; button index 1 reaches the page's callback as 2.
    EXPECT_NE(out.find("=> 59.33,18.07,button 2\n"), std::string::npos) << out << err;
    // No step reported a failure, so both steps found what they needed.
    EXPECT_EQ(err.find("scenario step"), std::string::npos) << err;
}

// Page text containing line breaks must stay on one output line, so it can never look like a
// result line or a launcher line.
TEST_F(RunCommandTest, a_page_cannot_forge_output_lines_with_line_breaks) {
    // In the C++ literal, "\\n" reaches JavaScript as the escape \n, so the page's texts contain
    // real newline and carriage return characters.
    std::string app = writeGame(
        "console.log('page\\n=> forged');"
        "document.addEventListener('deviceready', function() {"
        "  trellis.exec('Debug Console', 'log', ['console\\r\\nTamberwhisk forged'], {logLevel: 'INFO'}); });"
        "window.report = 'one\\n=> two';");

    ASSERT_EQ(run("run " + shellQuoted(app) + " --virtual-time --for 5 --eval 'window.report'"), 0) << err;
    // Each break is printed as the two characters backslash and n, keeping the message on its own
    // "console.log: " line.
    EXPECT_NE(out.find("\nconsole.log: page\\n=> forged\n"), std::string::npos) << out;
    EXPECT_NE(out.find("\n[INFO] console\\r\\nTamberwhisk forged\n"), std::string::npos) << out;
    EXPECT_NE(out.find("\n=> one\\n=> two\n"), std::string::npos) << out;
    // No line of the output starts with the text the page placed after a break.
    EXPECT_EQ(out.find("\n=> forged"), std::string::npos) << out;
    EXPECT_EQ(out.find("\nTamberwhisk forged"), std::string::npos) << out;
    // Not a single carriage return reaches stdout.
    EXPECT_EQ(out.find('\r'), std::string::npos) << out;
}

// With no network the banner waits for its configuration; once the network comes back, the
// configuration is fetched and stored, and a later run falls back to the stored copy when the
// service fails.
TEST_F(RunCommandTest, the_banner_fetches_its_configuration_once_the_host_is_reachable_and_keeps_the_stored_copy) {
    // The local service records each request that reaches it across all three runs of this test,
    // so the counts below add up.
    tw::test::MedleyServiceStandIn service;
    service.setAnswer({200, tw::test::configDocument({{9, "house", 1, 100}}, 30)});
    std::string app = writeGame("");
    // Rewrites Info.plist so that the app's service URL points at the local service.
    writePlist("Game.app/Info.plist",
        Value(Dictionary {
            {"CFBundleIdentifier", "org.example.game"}, {"MedleyServiceURL", service.base().absoluteString()}}));
    writePlist("Game.app/Trellis.plist",
        Value(Dictionary {{"Plugins", Dictionary {}}, {"ExternalHosts", Array {"127.0.0.1"}}}));
    // The device starts without a network; the scenario below turns on wifi at second 30.
    directory.write("offline.json", R"({"network": "none"})");
    directory.write("online-at-30.json", R"([{"at": 30, "network": "wifi"}])");
    std::string container = directory / "container";
    // Both offline runs share this command and differ only in --for, so in the 25-second run the
    // wifi step at second 30 never comes.
    std::string runOffline = "run " + shellQuoted(app) + " --container " + shellQuoted(container) + " --device "
        + shellQuoted(directory / "offline.json") + " --virtual-time --scenario "
        + shellQuoted(directory / "online-at-30.json");

    // Off the network the configuration waits; back on it, it is fetched and stored.
    ASSERT_EQ(run(runOffline + " --for 25"), 0) << err;
    // The banner is still set up while offline, but no configuration request is made.
    EXPECT_NE(out.find("now is add adview\n"), std::string::npos) << out;
    EXPECT_TRUE(service.configRequests().empty());
    // This run reaches second 30, where wifi comes on, and then runs on until second 300.
    ASSERT_EQ(run(runOffline + " --for 300"), 0) << err;
    // Exactly one request once the network is back: no retries piled up while offline.
    ASSERT_EQ(service.configRequests().size(), 1u);
    // The request carries the app id and, further on, the app version and the client field.
    EXPECT_TRUE(service.configRequests()[0].starts_with("/getInfo.php?appid=")) << service.configRequests()[0];
    EXPECT_NE(service.configRequests()[0].find("&appver=300&client=1"), std::string::npos);
    // The stored configuration is looked for in a file named system.dat inside a folder named
    // Documents.
    std::string stored;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(container))
        if (entry.path().filename() == "system.dat" && entry.path().parent_path().filename() == "Documents")
            stored = directory.read(std::filesystem::relative(entry.path(), directory.path()).string());
    // The stored copy holds what the service sent, including the network name "house".
    EXPECT_NE(stored.find("house"), std::string::npos) << stored;
    EXPECT_NE(out.find("Fail To ReceiveAd !\n"), std::string::npos) << out;

    // The service fails: the stored copy drives the banner.
    service.setAnswer({500, ""});
    // The third run passes no --device file, so it starts with the default network and asks the
    // failing service again.
    ASSERT_EQ(run("run " + shellQuoted(app) + " --container " + shellQuoted(container) + " --virtual-time --for 60"), 0)
        << err;
    // Two requests in total: the offline run made none, and each later run made one.
    EXPECT_EQ(service.configRequests().size(), 2u);
    // The HTTP 500 answer is logged and the request given up, yet the banner is still set up from
    // the stored copy.
    EXPECT_NE(out.find("MedleyConfig: HTTP 500, cancelling "), std::string::npos) << out;
    EXPECT_NE(out.find("Fail To ReceiveAd !\n"), std::string::npos) << out;
}

// A mediation service whose one network is house ads: the configuration, the
// ad description (a banner opened in the in-app browser), its images, its
// click address and landing page, and the metric pings; every request
// target recorded.
class HouseAdServer {
public:
    // server is declared after mutex_ and targets_, so both exist before the route setup runs and
    // before any request arrives; the lambdas capture this to reach them.
    HouseAdServer() :
        server([this](httplib::Server& routes) {
            // Runs before routing for every request, on the server's threads: it records the
            // target, path and query together, under the lock, and returns Unhandled so the normal
            // routes still answer.
            routes.set_pre_routing_handler([this](const httplib::Request& request, httplib::Response&) {
                std::lock_guard lock(mutex_);
                targets_.push_back(request.target);
                return httplib::Server::HandlerResponse::Unhandled;
            });
            // Serves a configuration whose only network is the house one, the same entry as in the
            // previous test.
            routes.Get("/getInfo.php", [](const httplib::Request&, httplib::Response& response) {
                response.set_content(tw::test::configDocument({{9, "house", 1, 100}}), "application/json");
            });
            // Builds every URL in the ad description through server.urlText, so the click, landing
            // and image addresses all point back to this server, where they are recorded.
            routes.Get("/custom.php", [this](const httplib::Request&, httplib::Response& response) {
                platform::Dictionary ad {{"ad_text", "Play the sequel"}, {"redirect_url", server.urlText("/landing")},
                    {"ad_type", 1}, {"launch_type", 2}, {"webview_animation_type", 7},
                    {"metrics_url", server.urlText("/click?ad=7")}, {"img_url", server.urlText("/banner.png")},
                    {"img_url_640x100", server.urlText("/banner@2x.png")}};
                response.set_content(json::JSONString(Value(ad)), "application/json");
            });
            // The single-resolution banner, 320 by 50 pixels.
            routes.Get("/banner.png", [](const httplib::Request&, httplib::Response& response) {
                response.set_content(bannerPNG(320, 50), "image/png");
            });
            // The double-resolution banner, 640 by 100 pixels.
            routes.Get("/banner@2x.png", [](const httplib::Request&, httplib::Response& response) {
                response.set_content(bannerPNG(640, 100), "image/png");
            });
            // The three metric paths answer "ok"; the test expects only the click path to be hit.
            for (const char* path : {"/click", "/exmet.php", "/exclick.php"})
                routes.Get(path, [](const httplib::Request&, httplib::Response& response) {
                    response.set_content("ok", "text/plain");
                });
            // The landing page that the tap opens in the in-app browser.
            routes.Get("/landing", [](const httplib::Request&, httplib::Response& response) {
                response.set_content("<html><body>The sequel</body></html>", "text/html");
            });
        }) {}

    // A solid red bitmap at scale 1, encoded as PNG bytes in a string, so the screenshot can tell
    // the banner from the page around it.
    static std::string bannerPNG(int width, int height) {
        auto context = platform::GraphicsContext::createBitmap({double(width), double(height)}, 1);
        context->setFillColor({1, 0, 0, 1});
        context->fillRect({0, 0, double(width), double(height)});
        auto png = context->makeImage()->PNGRepresentation().value();
        return std::string(png.begin(), png.end());
    }
    // Returns a copy made under the lock, so callers can walk it while server threads keep
    // appending.
    std::vector<std::string> targets() const {
        std::lock_guard lock(mutex_);
        return targets_;
    }
    // Counts the recorded targets that begin with the prefix; each bool adds 0 or 1.
    std::size_t count(std::string_view prefix) const {
        std::size_t found = 0;
        for (const auto& target : targets())
            found += target.starts_with(prefix);
        return found;
    }

    // mutable so that the const targets() can lock it.
    mutable std::mutex mutex_;
    // Request targets in arrival order, written only by the pre-routing handler.
    std::vector<std::string> targets_;
    tw::test::LocalHTTPServer server;
};

// A house-ad banner shows at the bottom of the screen, and one tap on it sends one click ping and
// opens the landing page in the in-app browser.
TEST_F(RunCommandTest, a_house_ad_banner_is_shown_at_the_bottom_and_a_tap_pings_once_and_opens_the_landing_page) {
    HouseAdServer house;
    std::string app = writeGame("");
    // The app's service URL is the house server's root, so every request the ad code makes is
    // recorded by it.
    writePlist("Game.app/Info.plist",
        Value(Dictionary {
            {"CFBundleIdentifier", "org.example.game"}, {"MedleyServiceURL", house.server.url("/").absoluteString()}}));
    writePlist("Game.app/Trellis.plist",
        Value(Dictionary {{"Plugins", Dictionary {}}, {"ExternalHosts", Array {"127.0.0.1"}}}));
    std::string screenshot = directory / "banner.png";
    // Scenario steps: 0 is the screenshot at second 8, 1 the tap at 160, 455 points inside the
    // bottom banner, 2 a close at second 14, and 3 a second close at second 16.
    directory.write("scenario.json",
        R"json([
            {"at": 8, "screenshot": ")json"
            + screenshot + R"json("},
            {"at": 9, "tap": [160, 455]},
            {"at": 14, "closeBrowser": true},
            {"at": 16, "closeBrowser": true}
        ])json");
    ASSERT_EQ(run("run " + shellQuoted(app) + " --virtual-time --for 20 --scenario "
                  + shellQuoted(directory / "scenario.json")),
        0)
        << err;

    // Every target, one per line, joined into a text that failure messages print.
    auto targets = house.targets();
    std::string all;
    for (const auto& target : targets)
        all += target + "\n";
    // Exactly one ad description request for the one house network.
    ASSERT_EQ(house.count("/custom.php"), 1u) << all;
    // The ASSERT above guarantees one match, so the result of find_if can be dereferenced.
    std::string description = *std::ranges::find_if(targets, [](auto& t) { return t.starts_with("/custom.php"); });
    // The description request starts with the app version and the country code and ends with the
    // client field.
    EXPECT_TRUE(description.starts_with("/custom.php?appver=300&country_code=")) << description;
    // Names the house network and sends a location of zero latitude and longitude.
    EXPECT_NE(description.find("&nid=house&location=0.000000,0.000000&location_timestamp="), std::string::npos)
        << description;
    EXPECT_TRUE(description.ends_with("&client=1")) << description;
    // The phone's screen has scale 2: the double-resolution banner.
    EXPECT_EQ(house.count("/banner@2x.png"), 1u) << all;
    // Neither of the other two metric paths is requested.
    EXPECT_EQ(house.count("/exmet.php"), 0u) << all;
    EXPECT_EQ(house.count("/exclick.php"), 0u) << all;
    // The tap sends the click ping from metrics_url exactly once.
    EXPECT_EQ(house.count("/click?ad=7"), 1u) << all;
    // The landing page loads once, in the in-app browser.
    EXPECT_EQ(house.count("/landing"), 1u) << all;
    // Only the second close finds no browser.
    EXPECT_EQ(err.find("step 2 (closeBrowser)"), std::string::npos) << err;
    // The second close, step 3, finds nothing to close; the message carries the launcher prefix
    // and goes to err.
    EXPECT_NE(
        err.find("tamberwhisk run: scenario step 3 (closeBrowser): no in-app browser to close\n"), std::string::npos)
        << err;

    // Reads back the screenshot taken at second 8, once the banner had loaded.
    auto shot = platform::Image::imageWithContentsOfFile(screenshot);
    ASSERT_TRUE(shot.hasValue());
    const platform::Image& screen = *shot.value();
    // 640 pixels is 320 points at scale 2.
    ASSERT_EQ(screen.pixelWidth(), 640);
    // Pure red, the banner's fill.
    const platform::Color red {1, 0, 0, 1};
    // Probes near the left edge, the middle and the right edge, on rows 862, 910 and 958, all
    // inside the banner.
    for (auto [x, y] : {std::pair {2, 862}, {320, 910}, {637, 958}})
        EXPECT_EQ(screen.colorAt(x, y), red) << x << "," << y;
    // Row 850 lies just above the banner, where the page shows instead.
    EXPECT_NE(screen.colorAt(320, 850), red);
}

// An entry with its ad unit reaches the ad SDK's ad server request, and an event entry naming an
// operation the app does not have falls through to the next network.
TEST_F(RunCommandTest, network_entries_reach_the_ad_sdk_and_an_unlisted_event_rolls_over) {
    tw::test::MedleyServiceStandIn service;
    std::string app = writeGame("");
    writePlist("Game.app/Info.plist",
        Value(Dictionary {
            {"CFBundleIdentifier", "org.example.game"}, {"MedleyServiceURL", service.base().absoluteString()}}));
    writePlist("Game.app/Trellis.plist",
        Value(Dictionary {{"Plugins", Dictionary {}}, {"ExternalHosts", Array {"127.0.0.1"}}}));
    // Both runs share this container.
    std::string container = directory / "container";
    std::string command
        = "run " + shellQuoted(app) + " --container " + shellQuoted(container) + " --virtual-time --for 20";

    // The AdMob entry's ad unit goes to the SDK's ad server.
    service.setAnswer({200, tw::test::configDocument({{1, "admob", 1, 100, "ca-app-pub-3940/6300"}}, 30)});
    // The first configuration lists one ad network with an ad unit text that contains a slash.
    ASSERT_EQ(run(command), 0) << err;
    ASSERT_FALSE(service.adRequests().empty()) << out;
    // The slash in the ad unit is sent encoded as %2F, with the 320x50 banner size.
    EXPECT_EQ(service.adRequests()[0], "/gad/ad.php?adunit=ca-app-pub-3940%2F6300&size=320x50&gender=0");
    EXPECT_NE(out.find("now has received AD\n"), std::string::npos) << out;

    // The event entry names an operation that the app does not list: the next network by priority is asked.
    std::filesystem::remove_all(container);
    // Two entries: the event entry names removeAdView, and the second entry, with another ad unit,
    // is the one the rollover reaches.
    service.setAnswer({200,
        tw::test::configDocument(
            {{17, "event", 1, 100, "offer|;|removeAdView"}, {1, "admob", 2, 0, "ca-app-pub-3940/6301"}}, 30)});
    ASSERT_EQ(run(command), 0) << err;
    // The app implements neither form of the named operation, and says so before moving on.
    EXPECT_NE(out.find("Delegate does not implement function removeAdView nor removeAdView:\n"), std::string::npos)
        << out;
    // The service counts requests across both runs, so the second ad request comes from the
    // rollover.
    ASSERT_EQ(service.adRequests().size(), 2u) << out;
    EXPECT_TRUE(service.adRequests()[1].starts_with("/gad/ad.php?adunit=ca-app-pub-3940%2F6301&")) << out;
}

// Each bad invocation exits with status 2, reports its message on err and prints nothing on
// stdout.
TEST_F(RunCommandTest, a_bundle_that_cannot_run_fails_with_a_message) {
    // A bundle whose Info.plist is not well-formed XML.
    directory.write("Broken.app/Info.plist", "<plist><dict><key>unclosed");
    struct Row {
        std::string arguments;
        std::string message;
    };
    // The option rows also name Broken.app, yet each expects the message about its option.
    const Row rows[] = {
        {"run " + shellQuoted(directory / "Missing.app"), "no app bundle folder at"},
        {"run " + shellQuoted(directory / "Broken.app"), "cannot read"},
        {"run", "no BUNDLE given"},
        {"run " + shellQuoted(directory / "Broken.app") + " --for soon", "--for needs a number of seconds"},
        {"run " + shellQuoted(directory / "Broken.app") + " --fast", "unknown option --fast"},
        {"run " + shellQuoted(directory / "Broken.app") + " --engine gecko", "--engine is headless or webkit"},
        {"run " + shellQuoted(directory / "Broken.app") + " --engine webkit --virtual-time",
            "--virtual-time cannot be used with --engine webkit"},
        {"run " + shellQuoted(directory / "Broken.app") + " --window", "--window needs --engine webkit"},
    };
    for (const auto& row : rows) {
        // Status 2 for every row, unlike the 0 of a successful run.
        EXPECT_EQ(run(row.arguments), 2) << row.arguments;
        EXPECT_NE(err.find(row.message), std::string::npos) << err;
        // Nothing on stdout means nothing of the app ran.
        EXPECT_EQ(out, "") << row.arguments;
    }
}

// The page keeps what it was told in window.told; told() describes it at that moment.
constexpr const char* recordingPage
    = "window.t0 = Date.now(); window.told = [];"
      "['resign', 'pause', 'resume', 'active'].forEach(function(name) {"
      "  document.addEventListener(name, function() { told.push(name); }); });"
      "function handleOpenURL(url) { told.push(url); }"
      "function shouldRotateToOrientation(degrees) { told.push('rotate ' + degrees); return true; }"
      "function told_at() { return (Date.now() - t0) / 1000 + ': ' + told.join(' '); }";

// Scenario steps run in order of their "at" times, steps with the same time run in file order, and
// failed steps are reported by their place in the file.
TEST_F(RunCommandTest, a_scenario_drives_the_app_at_its_times_and_same_time_steps_in_file_order) {
    std::string app = writeGame(recordingPage);
    std::string screenshot = directory / "step.png";
    // The file is out of time order on purpose: the step at 3 comes first and the step at 0 last.
    // The step at 45 lies past --for 30 and still runs.
    directory.write("scenario.json",
        R"json([
            {"at": 3, "eval": "told_at()"},
            {"at": 1, "event": "resignActive"},
            {"at": 1, "event": "background"},
            {"at": 1, "eval": "told_at()"},
            {"at": 2, "event": "foreground"},
            {"at": 2, "event": "becomeActive"},
            {"at": 2, "openURL": "x-game:again?level=3"},
            {"at": 2.5, "tap": [-1, 20]},
            {"at": 2.5, "tap": [160, 240]},
            {"at": 2.5, "alertButton": 2},
            {"at": 2.5, "event": "memoryWarning"},
            {"at": 2.5, "network": "cellular"},
            {"at": 2.5, "rotate": 3},
            {"at": 2.5, "screenshot": ")json"
            + screenshot + R"json("},
            {"at": 3, "event": "terminate"},
            {"at": 3, "eval": "told_at()"},
            {"at": 45, "eval": "'last at ' + (Date.now() - t0) / 1000"},
            {"at": 0, "eval": "told_at()"}
        ])json");

    // The --eval given on the command line prints after the last scenario step.
    ASSERT_EQ(run("run " + shellQuoted(app) + " --virtual-time --for 30 --eval 'told_at()' --scenario "
                  + shellQuoted(directory / "scenario.json")),
        0)
        << err;
    // What the page has heard by second 3: rotate 3 arrives as 90 degrees.
    const std::string told = "resign pause resume active x-game:again?level=3 rotate 90";
    // The "=> " lines, without the log lines between them.
    std::string results;
    // Keeps only the "=> " result lines and drops the log lines between them.
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);)
        if (line.starts_with("=> "))
            results += line + "\n";
    // Traced: at 0, nothing; at 1, after resign and background, "resign pause"; by 3, everything
    // heard. The step at 3 that comes first in the file and the one after terminate both show the
    // full list. Virtual time makes the seconds exact, and the final --eval reports 45.
    EXPECT_EQ(results,
        "=> 0: \n=> 1: resign pause\n=> 3: " + told + "\n=> 3: " + told + "\n=> last at 45\n=> 45: " + told + "\n")
        << out;
    // Step 7 is the tap at -1, 20 by its place in the file, not by time; the point off the screen
    // hits nothing.
    EXPECT_NE(err.find("tamberwhisk run: scenario step 7 (tap): nothing on screen at -1, 20\n"), std::string::npos)
        << err;
    // Step 9 asks for a button 2 when no alert with such a button is on screen.
    EXPECT_NE(err.find("tamberwhisk run: scenario step 9 (alertButton): no alert with a button 2 on screen\n"),
        std::string::npos)
        << err;
    // The screenshot file begins with the eight-byte PNG signature.
    EXPECT_EQ(directory.read("step.png").substr(0, 8), "\x89PNG\r\n\x1a\n");
}

// A screenshot step that cannot write its file does not stop the run: the later steps still run,
// and the exit status becomes 2 only once the run ends.
TEST_F(RunCommandTest, a_screenshot_step_that_cannot_be_written_fails_the_run_after_it_ends) {
    std::string app = writeGame("");
    // The folder missing/ is never created, so the screenshot cannot be written.
    directory.write("scenario.json",
        R"([{"at": 1, "screenshot": ")" + (directory / "missing/shot.png")
            + R"("}, {"at": 2, "eval": "'still running'"}])");

    // The step at second 2 lies past --for 1 and is still expected to run.
    EXPECT_EQ(run("run " + shellQuoted(app) + " --virtual-time --for 1 --scenario "
                  + shellQuoted(directory / "scenario.json")),
        2);
    EXPECT_NE(err.find("tamberwhisk run: scenario step 0 (screenshot): cannot write the screenshot "
                  + (directory / "missing/shot.png")),
        std::string::npos)
        << err;
    // The step after the failed one still printed its result.
    EXPECT_NE(out.find("=> still running\n"), std::string::npos) << out;
}

// Each bad scenario is refused with exit status 2 and a message naming the file and the fault, and
// nothing is launched.
TEST_F(RunCommandTest, a_scenario_that_cannot_be_used_is_refused_before_launch) {
    // The bundle has only an Info.plist, so a refused scenario must be caught before any start
    // page is needed.
    writePlist("Game.app/Info.plist", Value(Dictionary {{"CFBundleIdentifier", "org.example.game"}}));
    struct Row {
        std::string scenario;
        std::string message;
    };
    // Steps are counted from 0 by their place in the file; a step with more than one action lists
    // the actions it found.
    const Row rows[] = {
        {"", "not JSON: "},
        {R"([{"at": 1, "tap": [1, 2]})", "not JSON: "},
        {R"({"at": 1, "tap": [1, 2]})", "not a JSON array of steps"},
        {R"([{"at": 1, "eval": "1"}, 7])", "step 1: not an object"},
        {R"([{"tap": [1, 2]}])", "step 0: no \"at\" time"},
        {R"([{"at": "1", "tap": [1, 2]}])", "step 0: \"at\" must be a number of seconds"},
        {R"([{"at": true, "tap": [1, 2]}])", "step 0: \"at\" must be a number of seconds"},
        {R"([{"at": -0.5, "tap": [1, 2]}])", "step 0: \"at\" must be 0 or more"},
        {R"([{"at": 1}])", "step 0: no action"},
        {R"([{"at": 1, "tap": [1, 2], "eval": "1"}])", "step 0: more than one action (\"tap\", \"eval\")"},
        {R"([{"at": 1, "eval": "1"}, {"at": 2, "shake": true}])", "step 1: unknown action \"shake\""},
        {R"([{"at": 1, "tap": [1]}])", "step 0: \"tap\" must be [x, y]"},
        {R"([{"at": 1, "pickPhoto": {"path": "a.png", "orientation": 4}}])", "step 0: \"pickPhoto\" must be {\"path\""},
        {R"([{"at": 1, "pickMovie": "a.mov"}])", "step 0: \"pickMovie\" must be {\"path\""},
        {R"([{"at": 1, "tap": [1, "2"]}])", "step 0: \"tap\" must be [x, y]"},
        {R"([{"at": 1, "network": "wired"}])", "step 0: \"network\" must be \"wifi\", \"cellular\" or \"none\""},
        {R"([{"at": 1, "rotate": 5}])", "step 0: \"rotate\" must be a device orientation"},
        {R"([{"at": 1, "rotate": 3.0}])", "step 0: \"rotate\" must be a device orientation"},
        {R"([{"at": 1, "event": "sleep"}])", "step 0: \"event\" must be \"resignActive\""},
        {R"([{"at": 1, "alertButton": -1}])", "step 0: \"alertButton\" must be a button index"},
        {R"([{"at": 1, "openURL": "not a url"}])", "step 0: \"openURL\" must be a URL text"},
        {R"([{"at": 1, "eval": ["1"]}])", "step 0: \"eval\" must be a script text"},
        {R"([{"at": 1, "screenshot": ""}])", "step 0: \"screenshot\" must be a file path text"},
        {R"([{"at": 1, "signedIn": 1}])", "step 0: \"signedIn\" must be true or false"},
        {R"([{"at": 1, "dismissModal": false}])", "step 0: \"dismissModal\" must be true"},
        {R"([{"at": 1, "closeBrowser": 1}])", "step 0: \"closeBrowser\" must be true"},
        {R"([{"at": 1, "acceleration": [0, 0]}])", "step 0: \"acceleration\" must be [x, y, z]"},
        {R"([{"at": 1, "battery": {"state": 4, "level": 0.5}}])", "step 0: \"battery\" must be {\"state\""},
        {R"([{"at": 1, "battery": {"state": 1, "level": 2}}])", "step 0: \"battery\" must be {\"state\""},
        {R"([{"at": 1, "battery": {"state": 1}}])", "step 0: \"battery\" must be {\"state\""},
        {R"([{"at": 1, "alertButton": {"title": "Save?"}}])", "step 0: \"alertButton\" must be a button index"},
        {R"([{"at": 1, "alertButton": {"title": 1, "button": 0}}])", "step 0: \"alertButton\" must be a button index"},
        {R"([{"at": 1, "location": {"latitude": 1}}])", "step 0: \"location\" must be {\"latitude\""},
        {R"([{"at": 1, "location": {"latitude": 100, "longitude": 0}}])", "step 0: \"location\" must be {\"latitude\""},
        {R"([{"at": 1, "location": {"latitude": 1, "longitude": 0, "floor": 2}}])",
            "step 0: \"location\" must be {\"latitude\""},
        {R"([{"at": 1, "locationError": 4}])", "step 0: \"locationError\" must be an error code"},
        {R"([{"at": 1, "locationServices": "on"}])", "step 0: \"locationServices\" must be true or false"},
        {R"([{"at": 1, "heading": "north"}])", "step 0: \"heading\" must be a heading in degrees"},
    };
    for (const auto& row : rows) {
        // Each row overwrites the same scenario file, so the message always names the same path.
        directory.write("scenario.json", row.scenario);
        EXPECT_EQ(run("run " + shellQuoted(directory / "Game.app") + " --virtual-time --scenario "
                      + shellQuoted(directory / "scenario.json")),
            2)
            << row.scenario;
        EXPECT_NE(err.find("tamberwhisk run: bad scenario " + (directory / "scenario.json") + ": " + row.message),
            std::string::npos)
            << row.scenario << "\n"
            << err;
        // An empty stdout shows that the app never launched.
        EXPECT_EQ(out, "") << "nothing launched for " << row.scenario;
    }
    // A scenario path with no file behind it is refused in the same way, here without
    // --virtual-time.
    EXPECT_EQ(
        run("run " + shellQuoted(directory / "Game.app") + " --scenario " + shellQuoted(directory / "missing.json")),
        2);
    EXPECT_NE(err.find("bad scenario " + (directory / "missing.json") + ": cannot read it"), std::string::npos) << err;
}

// An item stored in one run, then its store file deleted from Caches while the app is not running,
// comes back from the backup in the next run.
TEST_F(RunCommandTest, local_storage_wiped_between_two_runs_comes_back_from_the_backup) {
    std::string app = writeGame("");
    std::string container = directory / "container";
    // The first run stores an item and then resigns, which writes the backup.
    ASSERT_EQ(run("run " + shellQuoted(app) + " --virtual-time --for 5 --container " + shellQuoted(container)
                  + " --scenario " + shellQuoted(writeStoreAndResignScenario())),
        0)
        << err;
    EXPECT_NE(out.find("Backed up: localStorage database\n"), std::string::npos) << out;

    // The system purges the caches folder while the app is not running.
    auto stores = filesNamed(container, "file__0.localstorage", "Caches");
    // Exactly one store file inside a folder named Caches; std::filesystem::remove returns true
    // only when it deleted something.
    ASSERT_EQ(stores.size(), 1U);
    ASSERT_TRUE(std::filesystem::remove(stores.front()));

    // The second run, in the same container without a scenario, reads the item back once the store
    // has been restored from the backup.
    ASSERT_EQ(run("run " + shellQuoted(app) + " --virtual-time --for 3 --container " + shellQuoted(container)
                  + " --eval \"localStorage.getItem('kept')\""),
        0)
        << err;
    EXPECT_NE(out.find("Restored: localStorage database\n"), std::string::npos) << out;
    EXPECT_NE(out.find("=> yes\n"), std::string::npos) << out;
}

// The same commands on the WebKitGTK engine, each run on a virtual display
// of its own.
class WebKitRunCommandTest : public RunCommandTest {
protected:
    // The base SetUp skips when openssl is missing, but GTEST_SKIP returns only from that
    // function, so IsSkipped is checked before going on.
    void SetUp() override {
        RunCommandTest::SetUp();
        if (IsSkipped())
            return;
        // A missing xvfb-run fails these tests rather than skipping them.
        ASSERT_EQ(std::system("command -v xvfb-run >/dev/null 2>&1"), 0)
            << "xvfb-run is not installed; scripts/setup.sh installs it";
    }

    // Runs the executable under xvfb-run, on a display of its own, with the leak suppressions for
    // WebKit added to the environment.
    int runOnDisplay(const std::string& arguments) {
        // Tests run side by side: each looks for a free display from its own start.
        std::string firstDisplay = std::to_string(100 + ::getpid() % 800);
        // The X server gets a 1024x768 screen with 24-bit colour and does not listen on TCP.
        return run(arguments,
            "LSAN_OPTIONS=suppressions=" + shellQuoted(TW_SOURCE_DIR "/tests/support/sanitizer/lsan-webkit.txt")
                + " xvfb-run -a -n " + firstDisplay + " -s '-screen 0 1024x768x24 -nolisten tcp' ");
    }

    // Splits on newline characters; a final line without a newline is still kept.
    static std::vector<std::string> lines(const std::string& text) {
        std::vector<std::string> result;
        std::istringstream stream(text);
        for (std::string line; std::getline(stream, line);)
            result.push_back(line);
        return result;
    }
};

// The same command on both engines: WebKit prints every line the headless engine printed, and
// keeps local storage where the backup looks for it.
TEST_F(WebKitRunCommandTest, the_real_host_runs_in_webkit_as_in_the_headless_engine) {
    std::string app = writeGame("document.addEventListener('deviceready', function() {"
                                "  trellis.exec('Debug Console', 'log', ['ready on ' + device.platform], "
                                "{logLevel: 'INFO'});"
                                "  localStorage.setItem('kept', 'yes');"
                                "  window.seen = device.version + ' ' + invokeString; });");
    // No --virtual-time, because the WebKit engine refuses it; 'nosuch.x' adds a script error to
    // both outputs.
    std::string arguments = "run " + shellQuoted(app)
        + " --for 3 --open-url 'x-game:start?level=2' --eval 'window.seen' --eval 'document.title' --eval '1 + 1'"
          " --eval 'nosuch.x'";
    // The headless run comes first, and its output is kept for the comparison below.
    ASSERT_EQ(run(arguments), 0) << err;
    std::string headless = out;
    std::string container = directory / "container";
    ASSERT_EQ(runOnDisplay(arguments + " --engine webkit --container " + shellQuoted(container)), 0) << err;

    EXPECT_NE(out.find("[INFO] ready on iPhone\n"), std::string::npos) << out;
    // The failed --eval prints the JavaScript error and then an empty result line.
    EXPECT_NE(out.find("=> 5.1 x-game:start?level=2\n=> \n=> 2\n"
                       "JavaScript error: ReferenceError: Can't find variable: nosuch\n=> \n"),
        std::string::npos)
        << out;
    // Apart from timing, the engines tell the same story.
    auto webKitLines = lines(out);
    // Each headless line must appear somewhere in the WebKit output; order and extra lines are not
    // checked.
    for (const auto& line : lines(headless))
        EXPECT_NE(std::find(webKitLines.begin(), webKitLines.end(), line), webKitLines.end()) << line << "\n" << out;
    // Local storage lives in the app container, where the backup looks for it.
    EXPECT_EQ(filesNamed(container, "file__0.localstorage", "Caches").size(), 1U);
}

// The backup written on resigning holds the item stored under the WebKit engine.
TEST_F(WebKitRunCommandTest, the_backup_has_what_the_page_stored_even_while_webkit_keeps_it_in_its_log) {
    std::string app = writeGame("");
    std::string container = directory / "container";
    // Three seconds covers the scenario's store at second 1 and its resign at second 2.
    ASSERT_EQ(runOnDisplay("run " + shellQuoted(app) + " --engine webkit --for 3 --container " + shellQuoted(container)
                  + " --scenario " + shellQuoted(writeStoreAndResignScenario())),
        0)
        << err;
    EXPECT_NE(out.find("Backed up: localStorage database\n"), std::string::npos) << out;

    // The backup file lies anywhere under the container, and there is only one.
    auto backups = filesNamed(container, "localstorage.appdata.db");
    ASSERT_EQ(backups.size(), 1U);
    auto items = platform::LocalStorageDatabase(backups.front()).readItems();
    // On a failed read, the error's description is printed.
    ASSERT_FALSE(items.isError()) << items.error().localizedDescription();
    auto kept = items.value().find(u"kept");
    ASSERT_NE(kept, items.value().end());
    EXPECT_EQ(kept->second, u"yes");
}

// A host the whitelist refuses gets no request at all, whether from a script tag, an iframe or a
// page navigation, while an image from an allowed host still loads.
TEST_F(WebKitRunCommandTest, a_host_the_whitelist_refuses_never_receives_a_request) {
    // The server answers every path with empty text, so any request that reaches it is recorded.
    tw::test::LocalHTTPServer server([](httplib::Server& routes) {
        routes.Get(
            ".*", [](const httplib::Request&, httplib::Response& response) { response.set_content("", "text/plain"); });
    });
    // localhost is the same server under a name the whitelist does not allow.
    std::string script = "var refused = document.createElement('script');"
                         "refused.src = '"
        + server.urlText("/refused.js", "localhost")
        + "'; document.head.appendChild(refused);"
          "var frame = document.createElement('iframe'); frame.src = '"
        + server.urlText("/refused-frame", "localhost")
        + "'; document.body.appendChild(frame);"
          "new Image().src = '"
        + server.urlText("/allowed.png") + "'; setTimeout(function() { location.href = '"
        + server.urlText("/refused-page", "localhost") + "'; }, 300);";
    std::string app = writeGame(script, "127.0.0.1");

    // Three seconds gives the 300 ms navigation time to happen.
    ASSERT_EQ(runOnDisplay("run " + shellQuoted(app) + " --engine webkit --for 3"), 0) << err;

    // Paths requested from the server under either host name.
    auto paths = server.requestedPaths();
    EXPECT_NE(std::find(paths.begin(), paths.end(), "/allowed.png"), paths.end()) << out;
    // No path starting with /refused was ever requested.
    for (const auto& path : paths)
        EXPECT_FALSE(path.starts_with("/refused")) << path;
    // The refused navigation is logged with its full URL.
    EXPECT_NE(out.find("ERROR whitelist rejection: url='" + server.urlText("/refused-page", "localhost") + "'"),
        std::string::npos)
        << out;
}

// A red 100 by 100 square fixed at the page's top-left corner shows in a screenshot of the WebKit
// engine.
TEST_F(WebKitRunCommandTest, a_screenshot_shows_the_page_under_the_native_views) {
    std::string app = writeGame("document.body.innerHTML += '<div style=\"position: fixed; left: 0; top: 0; width: "
                                "100px; height: 100px; background: rgb(255, 0, 0)\"></div>';");
    // --screenshot writes the screen to this file.
    ASSERT_EQ(runOnDisplay("run " + shellQuoted(app) + " --engine webkit --for 2 --screenshot "
                  + shellQuoted(directory / "screen.png")),
        0)
        << err;

    auto screen = platform::Image::imageWithContentsOfFile(directory / "screen.png");
    ASSERT_FALSE(screen.isError()) << err;
    // The phone's scale is 2, and the page starts under the 20-point status bar.
    struct Row {
        int x, y;
        platform::Color color;
    };
    // Traced: 100 points at scale 2 are 200 pixels, and the 20-point status bar pushes the page
    // down 40 pixels, so the square covers x 0 to 199 and y 40 to 239; 100, 140 lies inside it,
    // while 400, 600 is white page.
    const Row rows[] = {
        {100, 140, platform::Color::colorWithRed_green_blue_alpha(1, 0, 0, 1)},
        {400, 600, platform::Color::whiteColor()},
    };
    for (const auto& row : rows) {
        auto color = screen.value()->colorAt(row.x, row.y);
        // Only the red, green and blue components are compared, each to within 0.02.
        for (int component = 0; component < 3; ++component)
            EXPECT_NEAR(color.components()[component], row.color.components()[component], 0.02)
                << row.x << "," << row.y;
    }
}

// Without a display server, the WebKit engine exits with status 2 and says what it needs.
TEST_F(RunCommandTest, the_webkit_engine_without_a_display_says_what_it_needs) {
    std::string app = writeGame("");
    // env -u removes both display variables for this run only.
    EXPECT_EQ(run("run " + shellQuoted(app) + " --engine webkit", "env -u DISPLAY -u WAYLAND_DISPLAY "), 2);
    EXPECT_NE(err.find("the WebKit engine draws on a display server"), std::string::npos) << err;
    EXPECT_EQ(out, "");
}

// The demo bundle's game where nothing is drawn: the page runs its rounds on
// timers, taps come through game.tapAt, the clock stops while the app is
// away, and the plugins hear the hits and the round's end. No script fails.
TEST_F(RunCommandTest, the_demo_game_plays_a_round_undrawn_and_pauses_while_the_app_is_away) {
    // Steps tap the target, then tap a miss, send the app away at second 4 and bring it back at 9,
    // read the game state and the stored best later, and dismiss a modal view at 36.
    directory.write("play.json", R"json([
        {"at": 2, "eval": "game.tapAt(game.target.x, game.target.y)"},
        {"at": 3, "eval": "game.tapAt(0, 0)"},
        {"at": 4, "event": "resignActive"},
        {"at": 4, "event": "background"},
        {"at": 6, "eval": "'away: ' + game.paused"},
        {"at": 9, "event": "foreground"},
        {"at": 9, "event": "becomeActive"},
        {"at": 32, "eval": "'at 32 s: ' + game.state"},
        {"at": 36, "eval": "'best stored: ' + localStorage.getItem('tamberwhisk.demo.best')"},
        {"at": 36, "dismissModal": true}])json");

    // The demo bundle runs as it is; --eval prints window.demoReport after the run.
    ASSERT_EQ(run("run " + shellQuoted(TW_DEMO_BUNDLE) + " --virtual-time --scenario "
                  + shellQuoted(directory / "play.json") + " --eval 'window.demoReport'"),
        0)
        << err;
    // Each expected line is looked for somewhere in stdout, not in order.
    for (const char* line : {"console.log: demo: no canvas drawing here", "console.log: demo: round 1 started",
             "=> hit, score 1\n", "System sound played: click.wav", "=> miss, ", "=> away: true\n",
             "console.log: demo: resumed\n", "=> at 32 s: playing\n",
             "console.log: demo: round 1 over, score 1, a new best\n", "[** Fire **] Gamecenter reportScore\n",
             "[** Fire **] Gamecenter showLeaderboard\n", "=> best stored: 1\n", "game: signed in, best 1 submitted\n"})
        EXPECT_NE(out.find(line), std::string::npos) << line << " in " << out;
    // No JavaScript error anywhere in the run.
    EXPECT_EQ(out.find("JavaScript error"), std::string::npos) << out;
    // No scenario step failed.
    EXPECT_EQ(err.find("scenario step"), std::string::npos) << err;
}

// Each command's help exits with status 0 and begins its stdout with the usage line.
TEST_F(RunCommandTest, every_command_explains_itself) {
    for (const char* command : {"--help", "run --help", "encrypt-page --help", "check-config --help"}) {
        EXPECT_EQ(run(command), 0) << command;
        // rfind starting at 0 checks only for a match at the very start of out.
        EXPECT_EQ(out.rfind("usage: tamberwhisk", 0), 0u) << command << ": " << out;
    }
    // The run command's help names the --scenario option.
    run("run --help");
    EXPECT_NE(out.find("--scenario FILE.json"), std::string::npos) << out;
}

} // namespace
