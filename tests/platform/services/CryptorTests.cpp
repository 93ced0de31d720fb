/*
 * Tests an AES cryptor with a one-shot crypt call and a streaming create, update and final
 * interface. The ECB flag selects ECB; without it the cryptor runs in CBC mode with a 16-byte
 * initialisation vector, and PKCS#7 padding is an option. Known-answer rows check both directions.
 * The padding rows check output lengths and the pad bytes themselves. The remaining tests pin the
 * alignment, buffer-size and parameter errors, check that streamed output joins up to the one-shot
 * result, and check that a refused call consumes nothing. Results are error-or-value objects read
 * through hasValue, value, isError and error.
 */
#include "platform/services/Cryptor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

using platform::Bytes;
using platform::Cryptor;

namespace {

constexpr auto Encrypt = Cryptor::Operation::Encrypt;
constexpr auto Decrypt = Cryptor::Operation::Decrypt;
constexpr auto AES = Cryptor::Algorithm::AES;

// Two hex digits make each byte; a trailing odd digit is ignored because the loop needs index + 1
// < size, and an empty string gives no bytes, which the ECB rows use for no vector.
Bytes fromHex(std::string_view hex) {
    Bytes bytes;
    for (std::size_t index = 0; index + 1 < hex.size(); index += 2)
        bytes.push_back(static_cast<std::uint8_t>(std::stoi(std::string(hex.substr(index, 2)), nullptr, 16)));
    return bytes;
}

// Neutral input: bytes that differ from block to block.
Bytes counting(std::size_t length) {
    Bytes bytes(length);
    for (std::size_t i = 0; i < length; ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 7 + 3);
    return bytes;
}

// first is taken by value, so the caller's bytes are left alone.
Bytes joined(Bytes first, const Bytes& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// The AES-128 key and initialisation vector of NIST SP 800-38A's examples.
const Bytes key128 = fromHex("2b7e151628aed2a6abf7158809cf4f3c");
const Bytes vector128 = fromHex("000102030405060708090a0b0c0d0e0f");

Bytes encrypted(unsigned options, const Bytes& plaintext, const Bytes& vector = {}) {
    // value() assumes success; the default empty vector suits ECB calls.
    return Cryptor::crypt(Encrypt, AES, options, key128, plaintext, vector).value();
}

} // namespace

TEST(Cryptor, matches_the_published_known_answer_vectors_both_ways) {
    // The four plaintext blocks of NIST SP 800-38A's examples.
    const std::string plaintext = "6bc1bee22e409f96e93d7e117393172a"
                                  "ae2d8a571e03ac9c9eb76fac45af8e51"
                                  "30c81c46a35ce411e5fbc1191a0a52ef"
                                  "f69f2445df4f9b17ad2b417be66c3710";
    struct Row {
        const char* name;
        unsigned options;
        std::string key, vector, plaintext, ciphertext;
    };
    // The ECB rows carry an empty vector; the last row has options 0 and therefore runs in CBC
    // mode.
    const Row rows[] = {
        {"FIPS-197 C.1 AES-128", Cryptor::ECBMode, "000102030405060708090a0b0c0d0e0f", "",
            "00112233445566778899aabbccddeeff", "69c4e0d86a7b0430d8cdb78070b4c55a"},
        {"FIPS-197 C.2 AES-192", Cryptor::ECBMode, "000102030405060708090a0b0c0d0e0f1011121314151617", "",
            "00112233445566778899aabbccddeeff", "dda97ca4864cdfe06eaf70a0ec0d7191"},
        {"FIPS-197 C.3 AES-256", Cryptor::ECBMode, "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f",
            "", "00112233445566778899aabbccddeeff", "8ea2b7ca516745bfeafc49904b496089"},
        {"SP 800-38A F.1.1 ECB-AES128", Cryptor::ECBMode, "2b7e151628aed2a6abf7158809cf4f3c", "", plaintext,
            "3ad77bb40d7a3660a89ecaf32466ef97f5d3d58503b9699de785895a96fdbaaf"
            "43b1cd7f598ece23881b00e3ed0306887b0c785e27e8ad3f8223207104725dd4"},
        {"SP 800-38A F.1.5 ECB-AES256", Cryptor::ECBMode,
            "603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4", "", plaintext,
            "f3eed1bdb5d2a03c064b5a7e3db181f8591ccb10d410ed26dc5ba74a31362870"
            "b6ed21b99ca6f4f9f153e7b1beafed1d23304b7a39f9f3ff067d8d8f9e24ecc7"},
        {"SP 800-38A F.2.1 CBC-AES128", 0, "2b7e151628aed2a6abf7158809cf4f3c", "000102030405060708090a0b0c0d0e0f",
            plaintext,
            "7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b2"
            "73bed6b8e3c1743b7116e69e222295163ff1caa1681fac09120eca307586e1a7"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Bytes key = fromHex(row.key), vector = fromHex(row.vector);
        auto encrypted = Cryptor::crypt(Encrypt, AES, row.options, key, fromHex(row.plaintext), vector);
        ASSERT_TRUE(encrypted.hasValue());
        EXPECT_EQ(encrypted.value(), fromHex(row.ciphertext));
        // The expected ciphertext is decrypted on its own rather than the fresh output, so each
        // direction is checked against the known answer independently.
        auto decrypted = Cryptor::crypt(Decrypt, AES, row.options, key, fromHex(row.ciphertext), vector);
        ASSERT_TRUE(decrypted.hasValue());
        EXPECT_EQ(decrypted.value(), fromHex(row.plaintext));
    }
}

TEST(Cryptor, pkcs7_padding_fills_the_last_block_and_is_taken_off_again) {
    struct Row {
        std::size_t length;
        std::size_t encryptedLength;
        std::uint8_t padding;
    };
    // Padding always adds 1 to 16 bytes: length 0 gives one block of sixteen 16s, 15 gives a
    // single 1, and 16 gives a whole extra block of 16s, so the output is the next multiple of 16
    // strictly above the input length.
    const Row rows[] = {{0, 16, 16}, {1, 16, 15}, {15, 16, 1}, {16, 32, 16}, {17, 32, 15}};
    for (unsigned mode : {unsigned(Cryptor::ECBMode), 0u}) {
        // CBC needs the vector; ECB gets none.
        const Bytes vector = mode == Cryptor::ECBMode ? Bytes() : vector128;
        for (const Row& row : rows) {
            SCOPED_TRACE(testing::Message() << (mode ? "ECB, " : "CBC, ") << row.length << " bytes");
            const Bytes plaintext = counting(row.length);
            Bytes ciphertext = encrypted(Cryptor::PKCS7Padding | mode, plaintext, vector);
            EXPECT_EQ(ciphertext.size(), row.encryptedLength);
            // Decrypting without padding shows the padding itself.
            EXPECT_EQ(Cryptor::crypt(Decrypt, AES, mode, key128, ciphertext, vector).value(),
                joined(plaintext, Bytes(row.padding, row.padding)));
            EXPECT_EQ(Cryptor::crypt(Decrypt, AES, Cryptor::PKCS7Padding | mode, key128, ciphertext, vector).value(),
                plaintext);
        }
    }
}

TEST(Cryptor, a_last_block_without_valid_padding_is_a_decode_error) {
    struct Row {
        const char* name;
        Bytes lastBlockEnd;
    };
    const Row rows[] = {
        {"ends in 0", {0}},
        {"pads more than a block", {17}},
        {"padding bytes disagree", {1, 2}},
    };
    for (const Row& row : rows) {
        Bytes block = counting(16);
        // The chosen end bytes overwrite the tail of a counting block; std::ssize keeps the
        // iterator arithmetic signed.
        std::copy(row.lastBlockEnd.begin(), row.lastBlockEnd.end(), block.end() - std::ssize(row.lastBlockEnd));
        // Encrypting without padding and then decrypting with padding applies the padding check to
        // the tampered last block: a pad length of 0, one above a block, or a last byte asking for
        // 2 while the byte before it is 1.
        auto ciphertext = encrypted(Cryptor::ECBMode, joined(counting(16), block));
        auto refused = Cryptor::crypt(Decrypt, AES, Cryptor::ECBMode | Cryptor::PKCS7Padding, key128, ciphertext);
        ASSERT_TRUE(refused.isError()) << row.name;
        EXPECT_EQ(refused.error().code(), Cryptor::DecodeError) << row.name;
        EXPECT_EQ(refused.error().domain(), Cryptor::ErrorDomain) << row.name;
    }
}

TEST(Cryptor, input_off_a_block_boundary_is_an_alignment_error_after_the_whole_blocks) {
    struct Row {
        const char* name;
        Cryptor::Operation operation;
        unsigned options;
    };
    const Row rows[] = {
        {"encrypt", Encrypt, Cryptor::ECBMode},
        {"decrypt", Decrypt, Cryptor::ECBMode},
        {"decrypt with padding", Decrypt, Cryptor::ECBMode | Cryptor::PKCS7Padding},
        {"CBC decrypt", Decrypt, 0},
    };
    // 20 bytes are one whole block plus four.
    const Bytes input = counting(20);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto whole = Cryptor::crypt(row.operation, AES, row.options, key128, input, vector128);
        ASSERT_TRUE(whole.isError());
        EXPECT_EQ(whole.error().code(), Cryptor::AlignmentError);

        // The streaming update accepts the input and handles the whole block, and the leftover
        // four bytes are refused only at final.
        auto cryptor = Cryptor::create(row.operation, AES, row.options, key128, vector128).releaseValue();
        // outputLength with true sizes for the update plus the final.
        Bytes output(cryptor->outputLength(input.size(), true));
        auto updated = cryptor->update(input, output);
        ASSERT_TRUE(updated.hasValue());
        auto finished = cryptor->final(std::span(output).subspan(updated.value()));
        ASSERT_TRUE(finished.isError());
        EXPECT_EQ(finished.error().code(), Cryptor::AlignmentError);
    }
    // Without padding the whole block before the part-block is written by then.
    auto cryptor = Cryptor::create(Encrypt, AES, Cryptor::ECBMode, key128).releaseValue();
    Bytes output(16);
    EXPECT_EQ(cryptor->update(input, output).value(), 16u);
    EXPECT_EQ(output, encrypted(Cryptor::ECBMode, counting(16)));
}

TEST(Cryptor, input_in_pieces_gives_the_same_output_as_input_at_once) {
    struct Row {
        const char* name;
        Cryptor::Operation operation;
        unsigned options;
        Bytes input;
    };
    const unsigned padded = Cryptor::PKCS7Padding;
    const Row rows[] = {
        {"encrypt", Encrypt, Cryptor::ECBMode, counting(96)},
        {"decrypt", Decrypt, Cryptor::ECBMode, counting(96)},
        {"encrypt with padding", Encrypt, Cryptor::ECBMode | padded, counting(100)},
        {"decrypt with padding", Decrypt, Cryptor::ECBMode | padded,
            encrypted(Cryptor::ECBMode | padded, counting(100))},
        {"CBC encrypt with padding", Encrypt, padded, counting(100)},
        {"CBC decrypt with padding", Decrypt, padded, encrypted(padded, counting(100), vector128)},
    };
    // Piece sizes cycle so that pieces straddle block boundaries; for 100 bytes the pieces are 1,
    // 7, 16, 30, 42, then 1 and a last 3 cut short by min.
    const std::size_t pieces[] = {1, 7, 16, 30, 42};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto whole = Cryptor::crypt(row.operation, AES, row.options, key128, row.input, vector128);
        ASSERT_TRUE(whole.hasValue());

        auto cryptor = Cryptor::create(row.operation, AES, row.options, key128, vector128).releaseValue();
        Bytes output;
        std::size_t offset = 0;
        for (std::size_t next = 0; offset < row.input.size(); ++next) {
            std::size_t length = std::min(pieces[next % std::size(pieces)], row.input.size() - offset);
            auto part = std::span(row.input).subspan(offset, length);
            offset += length;
            // outputLength with false sizes for this update alone, leaving final to size itself.
            Bytes buffer(cryptor->outputLength(part.size(), false));
            auto written = cryptor->update(part, buffer);
            ASSERT_TRUE(written.hasValue());
            // Without padding nothing is held back but a part-block.
            if (!(row.options & padded)) {
                EXPECT_EQ(written.value(), buffer.size());
            }
            output.insert(output.end(), buffer.begin(), buffer.begin() + std::ptrdiff_t(written.value()));
        }
        // Sized for no further input plus whatever final has to flush or pad.
        Bytes last(cryptor->outputLength(0, true));
        auto finished = cryptor->final(last);
        ASSERT_TRUE(finished.hasValue());
        output.insert(output.end(), last.begin(), last.begin() + std::ptrdiff_t(finished.value()));
        EXPECT_EQ(output, whole.value());
    }
}

TEST(Cryptor, never_writes_past_a_small_buffer_and_reports_misuse) {
    Bytes ciphertext = encrypted(Cryptor::ECBMode, counting(32));
    auto cryptor = Cryptor::create(Decrypt, AES, Cryptor::ECBMode, key128).releaseValue();
    Bytes small(31, 0xEE);
    // A 32-byte ciphertext needs 32 bytes of room, so 31 is refused and the 0xEE fill shows
    // nothing was written.
    auto tooSmall = cryptor->update(ciphertext, small);
    ASSERT_TRUE(tooSmall.isError());
    EXPECT_EQ(tooSmall.error().code(), Cryptor::BufferTooSmall);
    EXPECT_EQ(small, Bytes(31, 0xEE));
    // The failed call consumed nothing.
    Bytes enough(32);
    EXPECT_EQ(cryptor->update(ciphertext, enough).value(), 32u);
    EXPECT_EQ(enough, counting(32));
    // Nothing is held back, so the first final writes 0 bytes; any call after final is a
    // ParamError.
    EXPECT_EQ(cryptor->final({}).value(), 0u);
    EXPECT_EQ(cryptor->final({}).error().code(), Cryptor::ParamError);
    EXPECT_EQ(cryptor->update(ciphertext, enough).error().code(), Cryptor::ParamError);

    // A padded encryption's final block needs room too; a refused final can be tried again.
    auto padding = Cryptor::create(Encrypt, AES, Cryptor::ECBMode | Cryptor::PKCS7Padding, key128).releaseValue();
    Bytes block(16);
    // Five bytes are less than a block, so everything is held back and 0 is written.
    EXPECT_EQ(padding->update(counting(5), block).value(), 0u);
    // The padded block needs 16 bytes, so 15 are refused, and the retry with room succeeds and
    // yields the same block as a one-shot call.
    EXPECT_EQ(padding->final(std::span(block).first(15)).error().code(), Cryptor::BufferTooSmall);
    EXPECT_EQ(padding->final(block).value(), 16u);
    EXPECT_EQ(block, encrypted(Cryptor::ECBMode | Cryptor::PKCS7Padding, counting(5)));

    struct Row {
        const char* name;
        unsigned options;
        std::size_t keyLength;
        std::size_t vectorLength;
    };
    // Keys of 31 and 33 bytes are both refused, an 8-byte vector is half a block for CBC, and
    // option value 4 is not a known flag.
    const Row refused[] = {
        {"short key", Cryptor::ECBMode, 31, 0},
        {"long key", Cryptor::ECBMode, 33, 0},
        {"half-block vector", 0, 32, 8},
        {"unknown option", 4, 32, 0},
    };
    for (const Row& row : refused) {
        Bytes key(row.keyLength, 1), vector(row.vectorLength, 2);
        auto created = Cryptor::create(Decrypt, AES, row.options, key, vector);
        ASSERT_TRUE(created.isError()) << row.name;
        EXPECT_EQ(created.error().code(), Cryptor::ParamError) << row.name;
        EXPECT_EQ(created.error().domain(), Cryptor::ErrorDomain) << row.name;
    }
}
