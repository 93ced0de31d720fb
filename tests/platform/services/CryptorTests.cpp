#include "platform/services/Cryptor.h"

#include <gtest/gtest.h>

#include <string>

using platform::Bytes;
using platform::Cryptor;

namespace {

const std::string startPageKey = "Xq7LmR2vTa9KpW4zNc8BhY3sDf6GjU1e";

std::span<const std::uint8_t> bytesOf(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

Bytes encryptECB(std::string_view plaintext, std::string_view key = startPageKey) {
    return Cryptor::crypt(
        Cryptor::Operation::Encrypt, Cryptor::Algorithm::AES, Cryptor::ECBMode, bytesOf(key), bytesOf(plaintext))
        .value();
}

// The app's way of decrypting its start page: one buffer sized by the output
// length with the final flag, one update, one final after the update's
// bytes, the sum of both counts taken, failures counted as no bytes.
std::string decryptLikeTheApp(const Bytes& file, std::string_view key = startPageKey) {
    auto cryptor
        = Cryptor::create(Cryptor::Operation::Decrypt, Cryptor::Algorithm::AES, Cryptor::ECBMode, bytesOf(key));
    Bytes buffer(cryptor.value()->outputLength(file.size(), true));
    std::size_t updated = cryptor.value()->update(file, buffer).valueOr(0);
    std::size_t finished = cryptor.value()->final(std::span(buffer).subspan(updated)).valueOr(0);
    return std::string(reinterpret_cast<const char*>(buffer.data()), updated + finished);
}

Bytes fromHex(std::string_view hex) {
    Bytes bytes;
    for (std::size_t index = 0; index + 1 < hex.size(); index += 2)
        bytes.push_back(static_cast<std::uint8_t>(std::stoi(std::string(hex.substr(index, 2)), nullptr, 16)));
    return bytes;
}

} // namespace

TEST(Cryptor, matches_the_published_aes_256_test_vector) {
    Bytes key = fromHex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");
    Bytes plaintext = fromHex("00112233445566778899aabbccddeeff");
    auto encrypted
        = Cryptor::crypt(Cryptor::Operation::Encrypt, Cryptor::Algorithm::AES, Cryptor::ECBMode, key, plaintext);
    ASSERT_TRUE(encrypted.hasValue());
    EXPECT_EQ(encrypted.value(), fromHex("8ea2b7ca516745bfeafc49904b496089"));
}

TEST(Cryptor, start_page_decryption_keeps_whole_blocks_and_filler_and_drops_a_trailing_part_block) {
    const std::string page32 = "<html><body>Hi!</body></html>\n\n\n";
    ASSERT_EQ(page32.size(), 32u);
    const std::string filled = std::string("<p>x</p>") + std::string(8, '\0');
    Bytes forty = encryptECB(page32);
    forty.insert(forty.end(), {1, 2, 3, 4, 5, 6, 7, 8});

    struct Row {
        const char* name;
        Bytes file;
        std::string plaintext;
    };
    const Row rows[] = {
        {"32 bytes", encryptECB(page32), page32},
        {"40 bytes", forty, page32},
        {"empty", {}, ""},
        {"shorter than a block", {1, 2, 3}, ""},
        {"zero filler kept", encryptECB(filled), filled},
    };
    for (const Row& row : rows)
        EXPECT_EQ(decryptLikeTheApp(row.file), row.plaintext) << row.name;

    EXPECT_NE(decryptLikeTheApp(encryptECB(page32, "another key of thirty-two bytes!")), page32);
}

TEST(Cryptor, input_in_pieces_gives_the_same_output_as_input_at_once) {
    const std::string plaintext(100, 'p');
    Bytes ciphertext = encryptECB(plaintext.substr(0, 96));
    auto cryptor
        = Cryptor::create(Cryptor::Operation::Decrypt, Cryptor::Algorithm::AES, Cryptor::ECBMode, bytesOf(startPageKey))
              .releaseValue();
    Bytes output(96);
    std::size_t written = 0;
    std::size_t offset = 0;
    for (std::size_t piece : {1, 7, 16, 30, 42}) {
        auto part = std::span(ciphertext).subspan(offset, piece);
        EXPECT_EQ(cryptor->outputLength(part.size(), false), (offset + piece) / 16 * 16 - written);
        written += cryptor->update(part, std::span(output).subspan(written)).value();
        offset += piece;
    }
    EXPECT_EQ(written, 96u);
    EXPECT_EQ(cryptor->final({}).value(), 0u);
    EXPECT_EQ(std::string(output.begin(), output.end()), plaintext.substr(0, 96));
}

TEST(Cryptor, never_writes_past_a_small_buffer_and_reports_misuse) {
    Bytes ciphertext = encryptECB(std::string(32, 'a'));
    auto cryptor
        = Cryptor::create(Cryptor::Operation::Decrypt, Cryptor::Algorithm::AES, Cryptor::ECBMode, bytesOf(startPageKey))
              .releaseValue();
    Bytes small(31, 0xEE);
    auto tooSmall = cryptor->update(ciphertext, small);
    ASSERT_TRUE(tooSmall.isError());
    EXPECT_EQ(tooSmall.error().code(), Cryptor::BufferTooSmall);
    EXPECT_EQ(small, Bytes(31, 0xEE));
    // The failed call consumed nothing.
    Bytes enough(32);
    EXPECT_EQ(cryptor->update(ciphertext, enough).value(), 32u);
    EXPECT_EQ(cryptor->final({}).value(), 0u);
    EXPECT_EQ(cryptor->final({}).error().code(), Cryptor::ParamError);
    EXPECT_EQ(cryptor->update(ciphertext, enough).error().code(), Cryptor::ParamError);

    struct Row {
        const char* name;
        unsigned options;
        std::size_t keyLength;
        std::size_t vectorLength;
    };
    const Row refused[] = {
        {"short key", Cryptor::ECBMode, 31, 0},
        {"long key", Cryptor::ECBMode, 33, 0},
        {"half-block vector", 0, 32, 8},
        {"unknown option", 4, 32, 0},
    };
    for (const Row& row : refused) {
        Bytes key(row.keyLength, 1), vector(row.vectorLength, 2);
        auto created = Cryptor::create(Cryptor::Operation::Decrypt, Cryptor::Algorithm::AES, row.options, key, vector);
        ASSERT_TRUE(created.isError()) << row.name;
        EXPECT_EQ(created.error().code(), Cryptor::ParamError) << row.name;
        EXPECT_EQ(created.error().domain(), Cryptor::ErrorDomain) << row.name;
    }
}

TEST(Cryptor, padded_cbc_round_trips_and_bad_padding_is_a_decode_error) {
    Bytes key(16, 7), vector(16, 9);
    const std::string plaintext = "seventeen bytes!!";
    auto encrypted = Cryptor::crypt(
        Cryptor::Operation::Encrypt, Cryptor::Algorithm::AES, Cryptor::PKCS7Padding, key, bytesOf(plaintext), vector);
    ASSERT_TRUE(encrypted.hasValue());
    EXPECT_EQ(encrypted.value().size(), 32u);
    auto decrypted = Cryptor::crypt(
        Cryptor::Operation::Decrypt, Cryptor::Algorithm::AES, Cryptor::PKCS7Padding, key, encrypted.value(), vector);
    ASSERT_TRUE(decrypted.hasValue());
    EXPECT_EQ(std::string(decrypted.value().begin(), decrypted.value().end()), plaintext);

    // A last block ending in 0 can never carry valid padding.
    Bytes unpadded(16, 'z');
    unpadded.back() = 0;
    auto badPadding = Cryptor::crypt(Cryptor::Operation::Encrypt, Cryptor::Algorithm::AES, 0, key, unpadded, vector);
    auto refused = Cryptor::crypt(
        Cryptor::Operation::Decrypt, Cryptor::Algorithm::AES, Cryptor::PKCS7Padding, key, badPadding.value(), vector);
    ASSERT_TRUE(refused.isError());
    EXPECT_EQ(refused.error().code(), Cryptor::DecodeError);
    auto unaligned = Cryptor::crypt(Cryptor::Operation::Decrypt, Cryptor::Algorithm::AES, Cryptor::PKCS7Padding, key,
        std::span(encrypted.value()).first(20), vector);
    ASSERT_TRUE(unaligned.isError());
    EXPECT_EQ(unaligned.error().code(), Cryptor::AlignmentError);
}
