#pragma once
// platform::Cryptor — symmetric encryption and decryption with AES through
// OpenSSL's EVP interface, in the platform's create / output length /
// update / final shape: a cryptor is made for one direction, one key and one
// set of options, takes its input in pieces of any size and writes only whole
// blocks, holding the rest until more input or the final call.
//
// Options: ECBMode (without it, CBC with the initialisation vector, zeros
// when none is given) and PKCS7Padding. Keys of 16, 24 or 32 bytes select
// AES-128, -192 or -256. Without padding, input that does not end on a block
// boundary leaves its last part-block unprocessed, and the final call reports
// AlignmentError; everything before it has been written by then.
//
// Output buffers are never overrun: an update or final call whose buffer is
// smaller than outputLength() says fails with BufferTooSmall and writes
// nothing. Errors are in CryptorErrorDomain with the status as the code.
// One thread at a time; destroying the cryptor releases it.

#include "platform/core/ErrorOr.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

typedef struct evp_cipher_ctx_st EVP_CIPHER_CTX;

namespace platform {

class Cryptor {
public:
    static constexpr std::string_view ErrorDomain = "CryptorErrorDomain";
    static constexpr std::size_t blockSize = 16;

    enum class Operation : int { Encrypt = 0, Decrypt = 1 };
    enum class Algorithm : int { AES = 0 };
    enum Options : unsigned { PKCS7Padding = 1, ECBMode = 2 };
    enum Status : std::int64_t {
        Success = 0,
        ParamError = -4300,
        BufferTooSmall = -4301,
        MemoryFailure = -4302,
        AlignmentError = -4303,
        DecodeError = -4304,
    };

    // ParamError for a key that is not 16, 24 or 32 bytes, an initialisation
    // vector that is given but not one block, or an unknown option.
    static ErrorOr<std::unique_ptr<Cryptor>> create(Operation operation, Algorithm algorithm, unsigned options,
        std::span<const std::uint8_t> key, std::span<const std::uint8_t> initializationVector = {});
    // The whole job at once: create, update, final. Input that does not end
    // on a block boundary without padding gives AlignmentError.
    static ErrorOr<Bytes> crypt(Operation operation, Algorithm algorithm, unsigned options,
        std::span<const std::uint8_t> key, std::span<const std::uint8_t> data,
        std::span<const std::uint8_t> initializationVector = {});

    ~Cryptor();
    Cryptor(const Cryptor&) = delete;
    Cryptor& operator=(const Cryptor&) = delete;

    // The most bytes update (final false) or update followed by final (final
    // true) can write for inputLength more bytes of input.
    std::size_t outputLength(std::size_t inputLength, bool final) const;
    // Processes input into output; the number of bytes written.
    ErrorOr<std::size_t> update(std::span<const std::uint8_t> input, std::span<std::uint8_t> output);
    // Finishes: the held padding block when padding, nothing otherwise. The
    // number of bytes written. After it, the cryptor takes no more input.
    ErrorOr<std::size_t> final(std::span<std::uint8_t> output);

private:
    Cryptor(Operation operation, bool padding, EVP_CIPHER_CTX* context) :
        operation_(operation), padding_(padding), context_(context) {}

    Operation operation_;
    bool padding_;
    EVP_CIPHER_CTX* context_;
    // Bytes taken in but not yet written out (a part-block, or the block a
    // padded decryption holds back).
    std::size_t pending_ = 0;
    bool finished_ = false;
};

} // namespace platform
