// `tamberwhisk run` as a person uses it: the executable on a bundle made here,
// its start page encrypted by the openssl command line tool.

#include "app/StartPageCipher.h"
#include "platform/foundation/PropertyList.h"
#include "tests/support/TemporaryDirectory.h"
#include "tests/support/ToneFile.h"
#include "tests/support/Watchdog.h"
#include "tests/support/medley/MedleyTestSupport.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace {

using platform::Array;
using platform::Dictionary;
using platform::Value;

std::string shellQuoted(const std::string& text) { return "'" + text + "'"; }

std::string keyInHex() {
    std::string hex;
    for (unsigned char c : StartPageCipher::Key) {
        char digits[3];
        std::snprintf(digits, sizeof digits, "%02x", c);
        hex += digits;
    }
    return hex;
}

class RunCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::system("openssl version >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "the openssl command line tool is not installed";
    }

    void writePlist(std::string_view relative, const Value& value) {
        auto xml = platform::PropertyList::toXML(value).value();
        directory.write(relative, std::string_view(reinterpret_cast<const char*>(xml.data()), xml.size()));
    }

    // Runs the executable; its exit status, with out and err filled.
    int run(const std::string& arguments) {
        // A sanitizer build of the executable needs the test programs' settings (tests/support/sanitizer).
        std::string command
            = "ASAN_OPTIONS=detect_stack_use_after_return=0 UBSAN_OPTIONS=print_stacktrace=1:suppressions="
            + shellQuoted(TW_SOURCE_DIR "/tests/support/sanitizer/suppressions.txt") + " " + std::string(TW_TAMBERWHISK)
            + " " + arguments + " >" + shellQuoted(directory / "out.txt") + " 2>" + shellQuoted(directory / "err.txt");
        int status = std::system(command.c_str());
        out = directory.read("out.txt");
        err = directory.read("err.txt");
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // A game bundle in Game.app whose start page loads the bridge script and
    // runs script, encrypted by the openssl tool; its folder.
    std::string writeGame(std::string_view script) {
        std::string app = directory / "Game.app";
        writePlist("Game.app/Info.plist", Value(Dictionary {{"CFBundleIdentifier", "org.example.game"}}));
        writePlist("Game.app/Trellis.plist",
            Value(Dictionary {{"Plugins", Dictionary {{"Debug Console", "TRLDebugConsole"}}},
                {"ExternalHosts", Array {"*.example.org"}}}));
        std::string page = "<html><head><script src=\"trellis-1.7.0.js\"></script></head><body><script>"
            + std::string(script) + "</script></body></html>";
        page.append((16 - page.size() % 16) % 16, ' ');
        directory.write("Game.app/www/index.html", page);
        directory.write("page.html", page);
        std::ifstream bridge(TW_SOURCE_DIR "/www/trellis-1.7.0.js");
        directory.write("Game.app/www/trellis-1.7.0.js", std::string(std::istreambuf_iterator<char>(bridge), {}));
        int encrypted = std::system(("openssl enc -aes-256-ecb -nopad -K " + keyInHex() + " -in "
            + shellQuoted(directory / "page.html") + " -out " + shellQuoted(app + "/index.html"))
                                        .c_str());
        EXPECT_EQ(encrypted, 0);
        return app;
    }

    tw::test::Watchdog watchdog;
    tw::test::TemporaryDirectory directory;
    std::string out;
    std::string err;
};

TEST_F(RunCommandTest, runs_a_bundle_made_outside_the_project_and_prints_what_the_page_saw) {
    std::string app = writeGame("document.addEventListener('deviceready', function() {"
                                "  trellis.exec('Debug Console', 'log', ['ready on ' + device.platform], "
                                "{logLevel: 'INFO'});"
                                "  window.seen = device.version + ' ' + invokeString; });");

    ASSERT_EQ(run("run " + shellQuoted(app)
                  + " --virtual-time --for 30 --open-url 'x-game:start?level=2'"
                    " --eval 'window.seen' --eval 'document.title' --eval '1 + 1'"),
        0)
        << err;
    EXPECT_NE(out.find("Tamberwhisk launchOptions = x-game:start?level=2\n"), std::string::npos) << out;
    EXPECT_NE(out.find("[INFO] ready on iPhone\n"), std::string::npos) << out;
    EXPECT_NE(out.find("=> 5.1 x-game:start?level=2\n=> \n=> 2\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("tamberwhisk run:"), std::string::npos) << "launcher messages belong on stderr";
}

TEST_F(RunCommandTest, a_bundle_with_the_app_plugins_signs_in_scores_plays_and_records) {
    std::string app = directory / "Plugins.app";
    writePlist("Plugins.app/Info.plist", Value(Dictionary {{"CFBundleIdentifier", "org.example.plugins"}}));
    writePlist("Plugins.app/Trellis.plist",
        Value(Dictionary {{"Plugins",
            Dictionary {{"GameCenter", "GameCenterPlugin"}, {"Sound", "SoundPlug"}, {"Flurry", "FlurryPlugin"}}}}));
    writePlist("Plugins.app/GameService.plist", Value(Dictionary {{"Leaderboards", Array {"board"}}}));
    directory.write("Plugins.app/sounds/click.wav", "");
    ASSERT_FALSE(tw::test::writeToneWAV(app + "/sounds/click.wav", 0.25).isError());
    std::ifstream bridge(TW_SOURCE_DIR "/www/trellis-1.7.0.js");
    directory.write("Plugins.app/www/trellis-1.7.0.js", std::string(std::istreambuf_iterator<char>(bridge), {}));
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
    auto stored = StartPageCipher::encrypt(
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(page.data()), page.size()));
    ASSERT_TRUE(stored.hasValue());
    directory.write("Plugins.app/index.html",
        std::string_view(reinterpret_cast<const char*>(stored.value().data()), stored.value().size()));

    // The player signs out later in the run: the next sign-in fails.
    directory.write("signout.json", R"json([{"at": 1, "signedIn": false},
        {"at": 2, "eval": "trellis.send('GameCenter', 'authenticateLocalPlayer', [])"}])json");
    std::string container = directory / "container";
    ASSERT_EQ(
        run("run " + shellQuoted(app) + " --container " + shellQuoted(container) + " --virtual-time --for 5 --scenario "
            + shellQuoted(directory / "signout.json") + " --eval 'GameCenter.heard.join()'"),
        0)
        << err;
    EXPECT_NE(out.find("=> login,score,scoreFailed,loginFailed\n"), std::string::npos) << out;
    for (const char* line : {"[** Fire **] Gamecenter reportScore\n", "System sound played: click.wav (0.250 s)\n",
             "[** Fire **] Flurry logEvent\n"})
        EXPECT_NE(out.find(line), std::string::npos) << line << " in " << out;

    std::string events;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(container)) {
        if (entry.path().filename() == "events.jsonl")
            events = directory.read(std::filesystem::relative(entry.path(), directory.path()).string());
    }
    EXPECT_NE(events.find(R"("name":"started")"), std::string::npos) << events;
}

TEST_F(RunCommandTest, a_page_cannot_forge_output_lines_with_line_breaks) {
    std::string app = writeGame(
        "console.log('page\\n=> forged');"
        "document.addEventListener('deviceready', function() {"
        "  trellis.exec('Debug Console', 'log', ['console\\r\\nTamberwhisk forged'], {logLevel: 'INFO'}); });"
        "window.report = 'one\\n=> two';");

    ASSERT_EQ(run("run " + shellQuoted(app) + " --virtual-time --for 5 --eval 'window.report'"), 0) << err;
    EXPECT_NE(out.find("\nconsole.log: page\\n=> forged\n"), std::string::npos) << out;
    EXPECT_NE(out.find("\n[INFO] console\\r\\nTamberwhisk forged\n"), std::string::npos) << out;
    EXPECT_NE(out.find("\n=> one\\n=> two\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("\n=> forged"), std::string::npos) << out;
    EXPECT_EQ(out.find("\nTamberwhisk forged"), std::string::npos) << out;
    EXPECT_EQ(out.find('\r'), std::string::npos) << out;
}

TEST_F(RunCommandTest, the_banner_fetches_its_configuration_once_the_host_is_reachable_and_keeps_the_stored_copy) {
    tw::test::MedleyServiceStandIn service;
    service.setAnswer({200, tw::test::configDocument({{9, "house", 1, 100}}, 30)});
    std::string app = writeGame("");
    writePlist("Game.app/Info.plist",
        Value(Dictionary {
            {"CFBundleIdentifier", "org.example.game"}, {"MedleyServiceURL", service.base().absoluteString()}}));
    writePlist("Game.app/Trellis.plist",
        Value(Dictionary {{"Plugins", Dictionary {}}, {"ExternalHosts", Array {"127.0.0.1"}}}));
    directory.write("offline.json", R"({"network": "none"})");
    directory.write("online-at-30.json", R"([{"at": 30, "network": "wifi"}])");
    std::string container = directory / "container";
    std::string runOffline = "run " + shellQuoted(app) + " --container " + shellQuoted(container) + " --device "
        + shellQuoted(directory / "offline.json") + " --virtual-time --scenario "
        + shellQuoted(directory / "online-at-30.json");

    // Off the network the configuration waits; back on it, it is fetched and stored.
    ASSERT_EQ(run(runOffline + " --for 25"), 0) << err;
    EXPECT_NE(out.find("now is add adview\n"), std::string::npos) << out;
    EXPECT_TRUE(service.configRequests().empty());
    ASSERT_EQ(run(runOffline + " --for 300"), 0) << err;
    ASSERT_EQ(service.configRequests().size(), 1u);
    EXPECT_TRUE(service.configRequests()[0].starts_with("/getInfo.php?appid=")) << service.configRequests()[0];
    EXPECT_NE(service.configRequests()[0].find("&appver=300&client=1"), std::string::npos);
    std::string stored;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(container))
        if (entry.path().filename() == "system.dat" && entry.path().parent_path().filename() == "Documents")
            stored = directory.read(std::filesystem::relative(entry.path(), directory.path()).string());
    EXPECT_NE(stored.find("house"), std::string::npos) << stored;
    EXPECT_NE(out.find("Fail To ReceiveAd !\n"), std::string::npos) << out;

    // The service fails: the stored copy drives the banner.
    service.setAnswer({500, ""});
    ASSERT_EQ(run("run " + shellQuoted(app) + " --container " + shellQuoted(container) + " --virtual-time --for 60"), 0)
        << err;
    EXPECT_EQ(service.configRequests().size(), 2u);
    EXPECT_NE(out.find("MedleyConfig: HTTP 500, cancelling "), std::string::npos) << out;
    EXPECT_NE(out.find("Fail To ReceiveAd !\n"), std::string::npos) << out;
}

TEST_F(RunCommandTest, a_bundle_that_cannot_run_fails_with_a_message) {
    directory.write("Broken.app/Info.plist", "<plist><dict><key>unclosed");
    struct Row {
        std::string arguments;
        std::string message;
    };
    const Row rows[] = {
        {"run " + shellQuoted(directory / "Missing.app"), "no app bundle folder at"},
        {"run " + shellQuoted(directory / "Broken.app"), "cannot read"},
        {"run", "no BUNDLE given"},
        {"run " + shellQuoted(directory / "Broken.app") + " --for soon", "--for needs a number of seconds"},
        {"run " + shellQuoted(directory / "Broken.app") + " --fast", "unknown option --fast"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(run(row.arguments), 2) << row.arguments;
        EXPECT_NE(err.find(row.message), std::string::npos) << err;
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

TEST_F(RunCommandTest, a_scenario_drives_the_app_at_its_times_and_same_time_steps_in_file_order) {
    std::string app = writeGame(recordingPage);
    std::string screenshot = directory / "step.png";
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

    ASSERT_EQ(run("run " + shellQuoted(app) + " --virtual-time --for 30 --eval 'told_at()' --scenario "
                  + shellQuoted(directory / "scenario.json")),
        0)
        << err;
    const std::string told = "resign pause resume active x-game:again?level=3 rotate 90";
    // The "=> " lines, without the log lines between them.
    std::string results;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);)
        if (line.starts_with("=> "))
            results += line + "\n";
    EXPECT_EQ(results,
        "=> 0: \n=> 1: resign pause\n=> 3: " + told + "\n=> 3: " + told + "\n=> last at 45\n=> 45: " + told + "\n")
        << out;
    EXPECT_NE(err.find("tamberwhisk run: scenario step 7 (tap): nothing on screen at -1, 20\n"), std::string::npos)
        << err;
    EXPECT_NE(err.find("tamberwhisk run: scenario step 9 (alertButton): no alert with a button 2 on screen\n"),
        std::string::npos)
        << err;
    EXPECT_EQ(directory.read("step.png").substr(0, 8), "\x89PNG\r\n\x1a\n");
}

TEST_F(RunCommandTest, a_screenshot_step_that_cannot_be_written_fails_the_run_after_it_ends) {
    std::string app = writeGame("");
    directory.write("scenario.json",
        R"([{"at": 1, "screenshot": ")" + (directory / "missing/shot.png")
            + R"("}, {"at": 2, "eval": "'still running'"}])");

    EXPECT_EQ(run("run " + shellQuoted(app) + " --virtual-time --for 1 --scenario "
                  + shellQuoted(directory / "scenario.json")),
        2);
    EXPECT_NE(err.find("tamberwhisk run: scenario step 0 (screenshot): cannot write the screenshot "
                  + (directory / "missing/shot.png")),
        std::string::npos)
        << err;
    EXPECT_NE(out.find("=> still running\n"), std::string::npos) << out;
}

TEST_F(RunCommandTest, a_scenario_that_cannot_be_used_is_refused_before_launch) {
    writePlist("Game.app/Info.plist", Value(Dictionary {{"CFBundleIdentifier", "org.example.game"}}));
    struct Row {
        std::string scenario;
        std::string message;
    };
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
        {R"([{"at": 1, "location": {"latitude": 1, "longitude": 2}}])",
            "step 0: action \"location\" is not supported by this simulated phone yet"},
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
        {R"([{"at": 1, "acceleration": [0, 0]}])", "step 0: \"acceleration\" must be [x, y, z]"},
        {R"([{"at": 1, "battery": {"state": 4, "level": 0.5}}])", "step 0: \"battery\" must be {\"state\""},
        {R"([{"at": 1, "battery": {"state": 1, "level": 2}}])", "step 0: \"battery\" must be {\"state\""},
        {R"([{"at": 1, "battery": {"state": 1}}])", "step 0: \"battery\" must be {\"state\""},
    };
    for (const auto& row : rows) {
        directory.write("scenario.json", row.scenario);
        EXPECT_EQ(run("run " + shellQuoted(directory / "Game.app") + " --virtual-time --scenario "
                      + shellQuoted(directory / "scenario.json")),
            2)
            << row.scenario;
        EXPECT_NE(err.find("tamberwhisk run: bad scenario " + (directory / "scenario.json") + ": " + row.message),
            std::string::npos)
            << row.scenario << "\n"
            << err;
        EXPECT_EQ(out, "") << "nothing launched for " << row.scenario;
    }
    EXPECT_EQ(
        run("run " + shellQuoted(directory / "Game.app") + " --scenario " + shellQuoted(directory / "missing.json")),
        2);
    EXPECT_NE(err.find("bad scenario " + (directory / "missing.json") + ": cannot read it"), std::string::npos) << err;
}

TEST_F(RunCommandTest, every_command_explains_itself) {
    for (const char* command : {"--help", "run --help", "encrypt-page --help", "check-config --help"}) {
        EXPECT_EQ(run(command), 0) << command;
        EXPECT_EQ(out.rfind("usage: tamberwhisk", 0), 0u) << command << ": " << out;
    }
    run("run --help");
    EXPECT_NE(out.find("--scenario FILE.json"), std::string::npos) << out;
}

} // namespace
