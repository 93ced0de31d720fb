// tamberwhisk — runs Tamberwhisk app bundles on the simulated phone platform.

#include "app/CheckConfigCommand.h"
#include "app/EncryptPageCommand.h"
#include "app/RunCommand.h"
#include "app/ServeAdsCommand.h"
#include "platform/core/Format.h"
#include "platform/core/Log.h"
#include "platform/foundation/UUID.h"

#include <cstdio>
#include <iostream>
#include <string_view>
#include <vector>

namespace {

// The string_view spans the whole literal, so Usage.data() still ends at the literal's terminating
// zero that fputs needs.
constexpr std::string_view Usage = R"(usage: tamberwhisk COMMAND [OPTIONS]

Runs Tamberwhisk, a hybrid HTML5 game app, on a simulated phone platform.

Commands:
  run BUNDLE [--device PROFILE.json] [--container DIR] [--for SECONDS]
      [--virtual-time] [--open-url URL] [--scenario FILE.json]
      [--eval SCRIPT]... [--screenshot FILE.png]
                Run the app bundle in the folder BUNDLE on the simulated
                device, driven by the timed steps of a scenario file; print
                the system log and the results of the scripts.
  platform      Print what the simulated platform provides in this build.
  check-config FILE
                Read FILE as a mediation configuration document and print
                what the mediation layer makes of it (exit 1 when it fails
                to parse, 2 when FILE cannot be read).
  serve-ads --config FILE --ads DIR [--port N] [--host ADDRESS]
                Run a local mediation service for app developers: FILE as
                the configuration, the house ads of DIR in turn, their
                images, and the metric pings printed as they arrive.
  encrypt-page INPUT.html OUTPUT
                Encrypt a start page the way the app stores it in its
                bundle (AES-256-ECB, zero-filled to whole blocks).
  help          Print this text (also --help, -h).

`tamberwhisk COMMAND --help` describes one command.
)";

constexpr std::string_view CheckConfigUsage = R"(usage: tamberwhisk check-config FILE

Reads FILE as a mediation configuration document and prints what the
mediation layer makes of it. Exit status 1 when it fails to parse, 2 when
FILE cannot be read.
)";

// The identifier on the last line is generated on each call, so it differs from run to run.
void printPlatform() {
    std::puts("Tamberwhisk simulated phone platform");
    std::puts("  core:       property values, errors, format, system and mediation logs, Base64, class registry");
    std::puts("  foundation: run loop with real and virtual clocks, timers, notifications, files, property lists,");
    std::puts("              URLs, bundles and the app container, user defaults, locale, UUIDs");
    std::puts("  media:      audio files decoded through libsndfile, system sounds");
    std::puts("  services:   AES, the game service (account, scores, achievements, SQLite store, screens)");
    std::puts("  json:       JSON codecs on RapidJSON");
    std::puts("  medley:     mediation configuration, adapter registry and errors (see `tamberwhisk check-config`)");
    std::printf("  a fresh device identifier: %s\n", platform::UUID::generateString().c_str());
}

} // namespace

int main(int argc, char** argv) {
    // With no command the platform description is printed.
    std::string_view command = argc > 1 ? argv[1] : "platform";
    if (command == "help" || command == "--help" || command == "-h") {
        std::fputs(Usage.data(), stdout);
        return 0;
    }
    // Help is recognised here only as the sole argument after the command. "check-config FILE
    // --help" is therefore a usage error that exits 2.
    bool wantsHelp = argc == 3 && (std::string_view(argv[2]) == "--help" || std::string_view(argv[2]) == "-h");
    if (command == "check-config") {
        if (wantsHelp) {
            std::fputs(CheckConfigUsage.data(), stdout);
            return 0;
        }
        // Exactly one FILE is accepted; anything else exits with 2.
        if (argc != 3) {
            std::fprintf(stderr, "usage: tamberwhisk check-config FILE\n");
            return 2;
        }
        return CheckConfigCommand::run(argv[2], std::cout, std::cerr);
    }
    if (command == "encrypt-page") {
        if (wantsHelp) {
            std::fputs(EncryptPageCommand::Usage, stdout);
            return 0;
        }
        // encrypt-page needs both INPUT and OUTPUT, and otherwise prints its usage to stderr.
        if (argc != 4) {
            std::fputs(EncryptPageCommand::Usage, stderr);
            return EncryptPageCommand::Failed;
        }
        return EncryptPageCommand::run(argv[2], argv[3], std::cerr);
    }
    if (command == "run") {
        // run and serve-ads parse their own options, help included, from everything after the
        // command.
        std::vector<std::string_view> arguments(argv + 2, argv + argc);
        return RunCommand::main(arguments, std::cout, std::cerr);
    }
    if (command == "serve-ads") {
        std::vector<std::string_view> arguments(argv + 2, argv + argc);
        return ServeAdsCommand::main(arguments, std::cout, std::cerr);
    }
    if (command == "platform") {
        printPlatform();
        return 0;
    }
    // argv[1] exists here, because with no arguments the command is "platform", which is handled
    // above.
    std::fprintf(stderr, "tamberwhisk: unknown command '%s'\n\n%s", argv[1], Usage.data());
    return 2;
}
