/*
 * Runs encrypt-page: reads the input, refuses it unless it is valid UTF-8, encrypts it with
 * StartPageCipher and writes the result atomically. Each failure prints one message to err and
 * returns at once, so the output is written only when every earlier step succeeded.
 */
#include "app/EncryptPageCommand.h"

#include "app/StartPageCipher.h"
#include "platform/core/UTF8.h"
#include "platform/foundation/FileManager.h"

int EncryptPageCommand::run(const std::string& inputPath, const std::string& outputPath, std::ostream& err) {
    auto& files = platform::FileManager::defaultManager();
    auto markup = files.contentsAtPath(inputPath);
    if (markup.isError()) {
        err << "tamberwhisk encrypt-page: cannot read '" << inputPath << "': " << markup.error().localizedDescription()
            << '\n';
        return Failed;
    }
    const platform::Bytes& bytes = markup.value();
    // Checked before encrypting, because MainViewController::decryptedPage replaces any page that
    // is not UTF-8 after decryption with a corrupted-file page.
    if (!platform::isValidUTF8(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()))) {
        err << "tamberwhisk encrypt-page: '" << inputPath << "' is not UTF-8 text\n";
        return NotUTF8;
    }
    auto encrypted = StartPageCipher::encrypt(bytes);
    if (encrypted.isError()) {
        err << "tamberwhisk encrypt-page: " << encrypted.error().localizedDescription() << '\n';
        return Failed;
    }
    auto written = files.writeFileAtomically(outputPath, encrypted.value());
    if (written.isError()) {
        err << "tamberwhisk encrypt-page: cannot write '" << outputPath
            << "': " << written.error().localizedDescription() << '\n';
        return Failed;
    }
    return Written;
}
