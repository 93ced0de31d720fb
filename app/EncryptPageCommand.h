#pragma once
// EncryptPageCommand — `tamberwhisk encrypt-page INPUT.html OUTPUT`, for
// packaging an app: writes INPUT's markup to OUTPUT in the stored form of
// StartPageCipher (zero-filled to whole blocks, AES-256-ECB, no padding),
// replacing OUTPUT atomically. The input must be UTF-8 text, since the app
// shows any page that does not decrypt to UTF-8 as corrupted. Messages go to
// err; nothing to out on success. Main thread.

#include <ostream>
#include <string>

class EncryptPageCommand {
public:
    enum ExitStatus : int { Written = 0, NotUTF8 = 1, Failed = 2 };

    static constexpr const char* Usage = R"(usage: tamberwhisk encrypt-page INPUT.html OUTPUT

Encrypts the start page INPUT.html the way the app stores it: the UTF-8
markup, filled with zero bytes to whole 16-byte blocks, AES-256 in ECB mode
without padding under the app's start-page key. OUTPUT is replaced
atomically. Exit status 0 when written, 1 when INPUT is not UTF-8 text,
2 when INPUT cannot be read or OUTPUT cannot be written.
)";

    static int run(const std::string& inputPath, const std::string& outputPath, std::ostream& err);
};
