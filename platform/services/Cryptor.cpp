/*
 * Wraps one OpenSSL cipher context per Cryptor for AES in ECB or CBC mode. create checks the
 * algorithm, options, key and initialisation vector, picks the cipher by key length and mode, and
 * sets up the context. update and final then stream data through that context. pending_ counts
 * bytes taken in but not yet written, so that outputLength can bound each write before it happens.
 * The required order is create, any number of update calls, then final; finished_ refuses any call
 * after final.
 */
#include "platform/services/Cryptor.h"

#include <openssl/evp.h>

#include <limits>

namespace platform {

namespace {

Error cryptorError(Cryptor::Status status, std::string description) {
    return Error::withDescription(std::string(Cryptor::ErrorDomain), status, std::move(description));
}

// The key length selects AES-128, -192 or -256; any other length gives nullptr, and create reports
// ParamError.
const EVP_CIPHER* cipherFor(std::size_t keyLength, bool ecb) {
    switch (keyLength) {
    case 16:
        return ecb ? EVP_aes_128_ecb() : EVP_aes_128_cbc();
    case 24:
        return ecb ? EVP_aes_192_ecb() : EVP_aes_192_cbc();
    case 32:
        return ecb ? EVP_aes_256_ecb() : EVP_aes_256_cbc();
    default:
        return nullptr;
    }
}

// Rounds down to a whole number of blocks, e.g. 37 becomes 32.
std::size_t wholeBlocks(std::size_t length) { return length / Cryptor::blockSize * Cryptor::blockSize; }

} // namespace

ErrorOr<std::unique_ptr<Cryptor>> Cryptor::create(Operation operation, Algorithm algorithm, unsigned options,
    std::span<const std::uint8_t> key, std::span<const std::uint8_t> initializationVector) {
    if (algorithm != Algorithm::AES || (operation != Operation::Encrypt && operation != Operation::Decrypt))
        return cryptorError(ParamError, "unsupported operation or algorithm");
    // Any bit beyond the two known options, e.g. 4, is rejected.
    if (options & ~unsigned(PKCS7Padding | ECBMode))
        return cryptorError(ParamError, "unknown option");
    bool ecb = options & ECBMode;
    const EVP_CIPHER* cipher = cipherFor(key.size(), ecb);
    if (!cipher)
        return cryptorError(ParamError, "key length must be 16, 24 or 32 bytes");
    if (!initializationVector.empty() && initializationVector.size() != blockSize)
        return cryptorError(ParamError, "initialization vector must be one block");

    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    if (!context)
        return cryptorError(MemoryFailure, "no cipher context");
    // In CBC mode with no vector given, a zero-filled block is used; ECB takes no vector, so it
    // gets nullptr.
    std::uint8_t zeroVector[blockSize] = {};
    const std::uint8_t* vector = ecb   ? nullptr
        : initializationVector.empty() ? zeroVector
                                       : initializationVector.data();
    bool padding = options & PKCS7Padding;
    // If setup fails, the context is freed here because no Cryptor owns it yet.
    if (EVP_CipherInit_ex(context, cipher, nullptr, key.data(), vector, operation == Operation::Encrypt ? 1 : 0) != 1
        || EVP_CIPHER_CTX_set_padding(context, padding ? 1 : 0) != 1) {
        EVP_CIPHER_CTX_free(context);
        return cryptorError(ParamError, "cipher setup failed");
    }
    return std::unique_ptr<Cryptor>(new Cryptor(operation, padding, context));
}

Cryptor::~Cryptor() { EVP_CIPHER_CTX_free(context_); }

std::size_t Cryptor::outputLength(std::size_t inputLength, bool final) const {
    // Refuses sums that would wrap size_t, answering 0 instead.
    if (inputLength > std::numeric_limits<std::size_t>::max() - 2 * blockSize - pending_)
        return 0;
    std::size_t total = pending_ + inputLength;
    // Example: 5 bytes pending plus 30 of input makes 35, so update may write 32.
    if (!final)
        return wholeBlocks(total);
    // Padded encryption adds one block at final even on a block boundary, e.g. 32 becomes 48 and
    // 35 becomes 48.
    if (padding_ && operation_ == Operation::Encrypt)
        return wholeBlocks(total) + blockSize;
    return wholeBlocks(total);
}

ErrorOr<std::size_t> Cryptor::update(std::span<const std::uint8_t> input, std::span<std::uint8_t> output) {
    if (finished_)
        return cryptorError(ParamError, "update after final");
    if (input.empty())
        return std::size_t(0);
    // EVP takes an int length, so input is capped below INT_MAX with room for two blocks.
    if (input.size() > std::size_t(std::numeric_limits<int>::max()) - 2 * blockSize)
        return cryptorError(ParamError, "input too large for one update");
    // Checking the size before the cipher call means a failing call writes nothing.
    if (output.size() < outputLength(input.size(), false))
        return cryptorError(BufferTooSmall, "output buffer too small");
    int written = 0;
    if (EVP_CipherUpdate(context_, output.data(), &written, input.data(), static_cast<int>(input.size())) != 1)
        return cryptorError(DecodeError, "cipher update failed");
    // Example: 5 bytes pending, 30 in and 32 written leave 3 pending; a padded decryption can
    // leave a whole held-back block of 16.
    pending_ = pending_ + input.size() - std::size_t(written);
    return std::size_t(written);
}

ErrorOr<std::size_t> Cryptor::final(std::span<std::uint8_t> output) {
    if (finished_)
        return cryptorError(ParamError, "final called twice");
    std::size_t needed = outputLength(0, true);
    if (output.size() < needed)
        return cryptorError(BufferTooSmall, "output buffer too small");
    // Set after the buffer check, so BufferTooSmall can be retried, but any later failure still
    // closes the cryptor.
    finished_ = true;
    if (!padding_) {
        // Nothing is held back without padding; a part-block is left unprocessed.
        if (pending_ % blockSize != 0)
            return cryptorError(AlignmentError, "input does not end on a block boundary");
        return std::size_t(0);
    }
    // EVP writes into this local block first, then only the written bytes are copied to output.
    std::uint8_t block[blockSize];
    int written = 0;
    if (EVP_CipherFinal_ex(context_, block, &written) != 1) {
        // A part-block pending is reported as AlignmentError; otherwise the failure means the
        // padding did not check out.
        if (pending_ % blockSize != 0)
            return cryptorError(AlignmentError, "input does not end on a block boundary");
        return cryptorError(DecodeError, "bad padding");
    }
    std::copy(block, block + written, output.begin());
    return std::size_t(written);
}

ErrorOr<Bytes> Cryptor::crypt(Operation operation, Algorithm algorithm, unsigned options,
    std::span<const std::uint8_t> key, std::span<const std::uint8_t> data,
    std::span<const std::uint8_t> initializationVector) {
    auto cryptor = create(operation, algorithm, options, key, initializationVector);
    if (cryptor.isError())
        return cryptor.releaseError();
    // One buffer sized for the whole job: update writes at its start, and final writes right after
    // update's bytes.
    Bytes output(cryptor.value()->outputLength(data.size(), true));
    auto updated = cryptor.value()->update(data, output);
    if (updated.isError())
        return updated.releaseError();
    auto finished = cryptor.value()->final(std::span(output).subspan(updated.value()));
    if (finished.isError())
        return finished.releaseError();
    // Trims to the bytes actually written, which for a padded decryption is fewer than allocated.
    output.resize(updated.value() + finished.value());
    return output;
}

} // namespace platform
