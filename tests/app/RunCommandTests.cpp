// `tamberwhisk run` as a person uses it: the executable on a bundle made here,
// its start page encrypted by the openssl command line tool.

#include "app/StartPageCipher.h"
#include "platform/foundation/PropertyList.h"
#include "tests/support/TemporaryDirectory.h"
#include "tests/support/Watchdog.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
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

    // Game.app with the bridge script, the debug console plugin and page as
    // its start page, encrypted by openssl; its path, or empty when openssl failed.
    std::string writeBundle(std::string page) {
        std::string app = directory / "Game.app";
        writePlist("Game.app/Info.plist", Value(Dictionary {{"CFBundleIdentifier", "org.example.game"}}));
        writePlist("Game.app/Trellis.plist",
            Value(Dictionary {{"Plugins", Dictionary {{"Debug Console", "TRLDebugConsole"}}},
                {"ExternalHosts", Array {"*.example.org"}}}));
        page.append((16 - page.size() % 16) % 16, ' ');
        directory.write("Game.app/www/index.html", page);
        directory.write("page.html", page);
        std::ifstream bridge(TW_SOURCE_DIR "/www/trellis-1.7.0.js");
        directory.write("Game.app/www/trellis-1.7.0.js", std::string(std::istreambuf_iterator<char>(bridge), {}));
        int status = std::system(("openssl enc -aes-256-ecb -nopad -K " + keyInHex() + " -in "
            + shellQuoted(directory / "page.html") + " -out " + shellQuoted(app + "/index.html"))
                                     .c_str());
        return status == 0 ? app : std::string();
    }

    tw::test::Watchdog watchdog;
    tw::test::TemporaryDirectory directory;
    std::string out;
    std::string err;
};

TEST_F(RunCommandTest, runs_a_bundle_made_outside_the_project_and_prints_what_the_page_saw) {
    std::string app
        = writeBundle("<html><head><script src=\"trellis-1.7.0.js\"></script></head><body><script>"
                      "document.addEventListener('deviceready', function() {"
                      "  trellis.exec('Debug Console', 'log', ['ready on ' + device.platform], {logLevel: 'INFO'});"
                      "  window.seen = device.version + ' ' + invokeString; });"
                      "</script></body></html>");
    ASSERT_FALSE(app.empty());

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

TEST_F(RunCommandTest, a_page_cannot_forge_output_lines_with_line_breaks) {
    std::string app = writeBundle(
        "<html><head><script src=\"trellis-1.7.0.js\"></script></head><body><script>"
        "console.log('page\\n=> forged');"
        "document.addEventListener('deviceready', function() {"
        "  trellis.exec('Debug Console', 'log', ['console\\r\\nTamberwhisk forged'], {logLevel: 'INFO'}); });"
        "window.report = 'one\\n=> two';"
        "</script></body></html>");
    ASSERT_FALSE(app.empty());

    ASSERT_EQ(run("run " + shellQuoted(app) + " --virtual-time --for 5 --eval 'window.report'"), 0) << err;
    EXPECT_NE(out.find("\nconsole.log: page\\n=> forged\n"), std::string::npos) << out;
    EXPECT_NE(out.find("\n[INFO] console\\r\\nTamberwhisk forged\n"), std::string::npos) << out;
    EXPECT_NE(out.find("\n=> one\\n=> two\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("\n=> forged"), std::string::npos) << out;
    EXPECT_EQ(out.find("\nTamberwhisk forged"), std::string::npos) << out;
    EXPECT_EQ(out.find('\r'), std::string::npos) << out;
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

TEST_F(RunCommandTest, every_command_explains_itself) {
    for (const char* command : {"--help", "run --help", "encrypt-page --help", "check-config --help"}) {
        EXPECT_EQ(run(command), 0) << command;
        EXPECT_EQ(out.rfind("usage: tamberwhisk", 0), 0u) << command << ": " << out;
    }
}

} // namespace
