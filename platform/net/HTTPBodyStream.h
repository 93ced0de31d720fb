#pragma once
// platform::HTTPBodyStream — a request body that is read in pieces while it is
// sent instead of being held in memory: byte pieces and ranges of files, one
// after the other. Its length is known before sending (it becomes the
// request's Content-Length). Each send of the request (a redirect that keeps
// the body included) opens a fresh reader from the first byte.
//
// A file piece is opened when a reader reaches it, and must still hold the
// number of bytes it had when the piece was added: a file that has shrunk
// fails the read, so a request never sends fewer bytes than it announced.
//
// The stream is immutable once built and may be shared by any number of
// requests and threads; a reader belongs to the one load that opened it.

#include "platform/core/ErrorOr.h"
#include "platform/core/Value.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace platform {

class HTTPBodyStreamReader {
public:
    virtual ~HTTPBodyStreamReader() = default;
    // Fills the front of buffer with the next bytes and answers how many; 0
    // only at the end of the body.
    virtual ErrorOr<std::size_t> read(std::span<std::uint8_t> buffer) = 0;
};

class HTTPBodyStream {
public:
    struct FilePiece {
        std::string path;
        std::uint64_t length = 0;
    };
    using Piece = std::variant<Bytes, FilePiece>;

    // Adds text or bytes as they are.
    HTTPBodyStream& appendBytes(std::string_view text);
    HTTPBodyStream& appendBytes(Bytes bytes);
    // The whole content of the regular file at path, as long as it is now;
    // fails when it cannot be opened for reading or is not a regular file.
    static ErrorOr<FilePiece> filePiece(const std::string& path);
    HTTPBodyStream& appendFile(FilePiece piece);

    const std::vector<Piece>& pieces() const { return pieces_; }
    std::uint64_t length() const { return length_; }

    // A reader from the first byte; it keeps stream alive.
    static std::unique_ptr<HTTPBodyStreamReader> open(std::shared_ptr<const HTTPBodyStream> stream);

private:
    std::vector<Piece> pieces_;
    std::uint64_t length_ = 0;
};

} // namespace platform
