/*
 * Copies the markup and fills it with zero bytes to whole cipher blocks. It then encrypts the
 * result with AES in ECB mode, using Key's characters as the raw key bytes.
 */
#include "app/StartPageCipher.h"

#include "platform/services/Cryptor.h"

platform::ErrorOr<platform::Bytes> StartPageCipher::encrypt(std::span<const std::uint8_t> markup) {
    using platform::Cryptor;
    platform::Bytes filled(markup.begin(), markup.end());
    // Rounds up to a multiple of blockSize: with 16, 20 bytes become 32, 32 stay 32, and empty
    // markup stays empty.
    filled.resize((filled.size() + Cryptor::blockSize - 1) / Cryptor::blockSize * Cryptor::blockSize, 0);
    auto key = std::span(reinterpret_cast<const std::uint8_t*>(Key.data()), Key.size());
    return Cryptor::crypt(Cryptor::Operation::Encrypt, Cryptor::Algorithm::AES, Cryptor::ECBMode, key, filled);
}
