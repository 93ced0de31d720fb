// How the app turns its stored start page back into markup.

#include "app/MainViewController.h"
#include "app/StartPageCipher.h"
#include "platform/services/Cryptor.h"

#include <gtest/gtest.h>

#include <string>

namespace {

platform::Bytes bytesOf(std::string_view text) { return platform::Bytes(text.begin(), text.end()); }

platform::Bytes stored(std::string_view markup) { return StartPageCipher::encrypt(bytesOf(markup)).value(); }

// decryptedPage decodes whole 16-byte AES blocks only: 40 bytes give the 32 bytes of the page,
// fewer than 16 give nothing, and the 7 zero bytes that fill "<p>hi</p>" up to 16 are kept. A file
// encrypted again under another key yields a page naming the path as corrupted.
TEST(StartPageDecryption, every_whole_block_is_markup_and_nothing_is_stripped) {
    const std::string page32 = "<html><body>abcdef</body></html>";
    ASSERT_EQ(page32.size(), 32u);
    platform::Bytes forty = stored(page32);
    forty.insert(forty.end(), {1, 2, 3, 4, 5, 6, 7, 8});
    const std::string otherKey(32, 'k');
    // The stored page is encrypted a second time under a 32-byte key made of k's.
    auto underOtherKey = platform::Cryptor::crypt(platform::Cryptor::Operation::Encrypt,
        platform::Cryptor::Algorithm::AES, platform::Cryptor::ECBMode, bytesOf(otherKey), stored(page32));
    ASSERT_FALSE(underOtherKey.isError());

    struct Row {
        const char* name;
        platform::Bytes file;
        std::string expected;
    };
    const Row rows[] = {
        {"32 bytes", stored(page32), page32},
        {"40 bytes: the part-block is ignored", forty, page32},
        {"empty file", {}, ""},
        {"shorter than a block", {1, 2, 3}, ""},
        {"filler zeros stay", stored("<p>hi</p>"), std::string("<p>hi</p>") + std::string(7, '\0')},
        {"wrong key", underOtherKey.value(), "<html><body>/app/index.html file corrupted</body></html>"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(MainViewController::decryptedPage(row.file, "/app/index.html"), row.expected) << row.name;
}

} // namespace
