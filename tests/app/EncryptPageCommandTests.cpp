/*
 * Tests the command that encrypts a start page with the StartPageCipher key, checking its output
 * against the openssl command line tool in both directions. The output is AES-256 in ECB mode,
 * with the markup zero-filled up to a multiple of 16 bytes, so openssl must run with -nopad. Each
 * test writes into its own temporary directory. The fixture skips every test when openssl is not
 * installed and clears the error stream before each run of the command. Unreadable, non-UTF-8 or
 * unwritable cases must return their own result code and leave any existing output file untouched.
 */
#include "app/EncryptPageCommand.h"
#include "app/StartPageCipher.h"
#include "platform/services/Cryptor.h"
#include "tests/support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

namespace {

// Writes each key byte as two lowercase hex digits, high nibble first, which is the form openssl's
// -K option takes.
std::string keyInHex() {
    std::string hex;
    for (unsigned char byte : StartPageCipher::Key)
        hex += "0123456789abcdef"[byte >> 4], hex += "0123456789abcdef"[byte & 15];
    return hex;
}

std::string quoted(const std::string& path) { return "'" + path + "'"; }

// Runs the openssl command line tool; true when it succeeded.
bool openssl(const std::string& arguments) {
    // Error output is discarded; only the exit status counts.
    return std::system(("openssl " + arguments + " 2>/dev/null").c_str()) == 0;
}

class EncryptPageCommandTest : public testing::Test {
protected:
    void SetUp() override {
        if (std::system("openssl version >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "the openssl command line tool is not installed";
    }

    int run(const std::string& input, const std::string& output) {
        err.str("");
        return EncryptPageCommand::run(input, output, err);
    }

    tw::test::TemporaryDirectory directory;
    std::ostringstream err;
};

} // namespace

TEST_F(EncryptPageCommandTest, output_is_zero_filled_aes_256_ecb_that_openssl_decrypts) {
    struct Row {
        const char* name;
        std::string markup;
        std::size_t encryptedSize;
    };
    // Sizes round up to whole 16-byte blocks: the sixteen-byte markup fills exactly one, eighteen
    // bytes need two, the non-ASCII markup is 22 UTF-8 bytes and also needs two, and empty input
    // gives empty output.
    const Row rows[] = {
        {"empty", "", 0},
        {"one block", "<p>sixteen b</p>", 16},
        {"block and a byte", "<p>seventeen b</p>", 32},
        {"non-ASCII", "<p>Grüße, 世界</p>", 32},
    };
    for (const Row& row : rows) {
        std::string input = directory.write("page.html", row.markup);
        ASSERT_EQ(run(input, directory / "index.html"), EncryptPageCommand::Written) << row.name << err.str();
        EXPECT_EQ(directory.read("index.html").size(), row.encryptedSize) << row.name;
        ASSERT_TRUE(openssl("enc -d -aes-256-ecb -nopad -K " + keyInHex() + " -in " + quoted(directory / "index.html")
            + " -out " + quoted(directory / "decrypted")))
            << row.name;
        // The expected plaintext is the markup followed by zero bytes up to the encrypted size.
        std::string filled = row.markup + std::string(row.encryptedSize - row.markup.size(), '\0');
        EXPECT_EQ(directory.read("decrypted"), filled) << row.name;
    }
}

TEST_F(EncryptPageCommandTest, a_page_encrypted_by_openssl_decrypts_with_the_cryptor) {
    std::string page = "<html><body>made elsewhere</body></html>";
    // Zero-filled to 48 bytes, a whole number of blocks, because openssl with -nopad refuses input
    // that is not.
    page.resize(48, '\0');
    directory.write("page.html", page);
    ASSERT_TRUE(openssl("enc -aes-256-ecb -nopad -K " + keyInHex() + " -in " + quoted(directory / "page.html")
        + " -out " + quoted(directory / "index.html")));
    std::string encrypted = directory.read("index.html");
    auto decrypted = platform::Cryptor::crypt(platform::Cryptor::Operation::Decrypt, platform::Cryptor::Algorithm::AES,
        platform::Cryptor::ECBMode,
        std::span(reinterpret_cast<const std::uint8_t*>(StartPageCipher::Key.data()), StartPageCipher::Key.size()),
        std::span(reinterpret_cast<const std::uint8_t*>(encrypted.data()), encrypted.size()));
    ASSERT_TRUE(decrypted.hasValue());
    EXPECT_EQ(std::string(decrypted.value().begin(), decrypted.value().end()), page);
}

TEST_F(EncryptPageCommandTest, refuses_input_it_cannot_use_and_leaves_the_output_alone) {
    directory.write("index.html", "previous");
    std::string latin1 = directory.write("latin1.html",
        "<p>Gr\xFC\xDF"
        "e</p>");
    EXPECT_EQ(run(latin1, directory / "index.html"), EncryptPageCommand::NotUTF8);
    EXPECT_NE(err.str().find("not UTF-8"), std::string::npos);
    EXPECT_EQ(run(directory / "missing.html", directory / "index.html"), EncryptPageCommand::Failed);
    EXPECT_NE(err.str().find("cannot read"), std::string::npos);
    EXPECT_EQ(directory.read("index.html"), "previous");

    std::string page = directory.write("page.html", "<p>ok</p>");
    EXPECT_EQ(run(page, directory / "no-such-folder/index.html"), EncryptPageCommand::Failed);
    EXPECT_NE(err.str().find("cannot write"), std::string::npos);
    EXPECT_EQ(run(page, directory / "index.html"), EncryptPageCommand::Written);
    EXPECT_EQ(directory.read("index.html").size(), 16u);
}
