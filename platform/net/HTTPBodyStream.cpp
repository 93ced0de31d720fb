/*
 * Builds a request body as an ordered list of byte and file pieces with a running total length,
 * and reads it back through readers opened from the start. OwningReader holds a shared pointer to
 * the stream and wraps a PieceReader that walks the pieces with an index and an offset into the
 * current piece. A file piece records its length when it is added and is opened only when the
 * reader reaches it. Empty pieces are never stored, so a read of zero bytes from a piece always
 * means that piece is finished.
 */
#include "platform/net/HTTPBodyStream.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// Keeps a reference to the piece vector, so the stream that owns it must outlive this reader;
// OwningReader guarantees that.
class PieceReader final : public HTTPBodyStreamReader {
public:
    explicit PieceReader(const std::vector<HTTPBodyStream::Piece>& pieces) : pieces_(pieces) {}
    ~PieceReader() override { closeFile(); }

    // Fills as much of the buffer as the remaining pieces allow and crosses piece boundaries
    // within one call. It answers less than the buffer size only when the last piece runs out, and
    // 0 once every piece is done.
    ErrorOr<std::size_t> read(std::span<std::uint8_t> buffer) override {
        std::size_t filled = 0;
        while (filled < buffer.size() && index_ < pieces_.size()) {
            auto got = std::visit(
                [&](const auto& piece) { return readFrom(piece, buffer.subspan(filled)); }, pieces_[index_]);
            if (got.isError())
                return got.releaseError();
            // A finished piece resets the per-piece state before the next one: it closes the file
            // descriptor and resets offset_ to 0.
            if (got.value() == 0) {
                closeFile();
                offset_ = 0;
                ++index_;
                continue;
            }
            filled += got.value();
        }
        return filled;
    }

private:
    ErrorOr<std::size_t> readFrom(const Bytes& bytes, std::span<std::uint8_t> buffer) {
        // Example: a 10-byte piece at offset_ 6 with an 8-byte buffer copies 4 bytes. The next
        // call copies 0, which moves on to the next piece.
        std::size_t count = std::min<std::uint64_t>(buffer.size(), bytes.size() - offset_);
        std::memcpy(buffer.data(), bytes.data() + offset_, count);
        offset_ += count;
        return count;
    }

    ErrorOr<std::size_t> readFrom(const HTTPBodyStream::FilePiece& piece, std::span<std::uint8_t> buffer) {
        // Reaching the announced length ends the piece even if the file has grown since it was
        // added.
        if (offset_ == piece.length)
            return std::size_t(0);
        // The descriptor is opened on the first read of this piece and kept open across calls
        // until the piece is done.
        if (fd_ < 0) {
            fd_ = ::open(piece.path.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd_ < 0)
                return Error::fromErrno(errno, "read", piece.path);
        }
        std::size_t wanted = std::min<std::uint64_t>(buffer.size(), piece.length - offset_);
        while (true) {
            ssize_t got = ::read(fd_, buffer.data(), wanted);
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                return Error::fromErrno(errno, "read", piece.path);
            // End of file before the announced length counts as an error, not as the end of the
            // piece, so the body never comes up short.
            if (got == 0)
                return Error::fromErrno(EIO, "read (the file is shorter than announced)", piece.path);
            offset_ += static_cast<std::uint64_t>(got);
            return static_cast<std::size_t>(got);
        }
    }

    void closeFile() {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }

    const std::vector<HTTPBodyStream::Piece>& pieces_;
    std::size_t index_ = 0;
    std::uint64_t offset_ = 0;
    int fd_ = -1;
};

class OwningReader final : public HTTPBodyStreamReader {
public:
    // stream_ is declared before reader_, so it is initialised first and the reference reader_
    // takes to its pieces is valid.
    explicit OwningReader(std::shared_ptr<const HTTPBodyStream> stream) :
        stream_(std::move(stream)), reader_(stream_->pieces()) {}
    ErrorOr<std::size_t> read(std::span<std::uint8_t> buffer) override { return reader_.read(buffer); }

private:
    std::shared_ptr<const HTTPBodyStream> stream_;
    PieceReader reader_;
};

} // namespace

HTTPBodyStream& HTTPBodyStream::appendBytes(std::string_view text) {
    return appendBytes(Bytes(text.begin(), text.end()));
}

HTTPBodyStream& HTTPBodyStream::appendBytes(Bytes bytes) {
    if (bytes.empty())
        return *this;
    length_ += bytes.size();
    pieces_.emplace_back(std::move(bytes));
    return *this;
}

ErrorOr<HTTPBodyStream::FilePiece> HTTPBodyStream::filePiece(const std::string& path) {
    // A NUL inside the path would silently cut c_str() short and open a different file, so such a
    // path is rejected.
    if (path.find('\0') != std::string::npos)
        return Error::fromErrno(EINVAL, "read", path);
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return Error::fromErrno(errno, "read", path);
    // The length comes from fstat on the descriptor just opened, so the size belongs to the same
    // file that passed the open check.
    struct stat status {};
    int error = ::fstat(fd, &status) != 0 ? errno : 0;
    if (!error && !S_ISREG(status.st_mode))
        error = S_ISDIR(status.st_mode) ? EISDIR : EINVAL;
    ::close(fd);
    if (error)
        return Error::fromErrno(error, "read", path);
    return FilePiece {path, static_cast<std::uint64_t>(status.st_size)};
}

HTTPBodyStream& HTTPBodyStream::appendFile(FilePiece piece) {
    if (piece.length == 0)
        return *this;
    length_ += piece.length;
    pieces_.emplace_back(std::move(piece));
    return *this;
}

// A null stream becomes an empty one, so the reader answers 0 on its first read.
std::unique_ptr<HTTPBodyStreamReader> HTTPBodyStream::open(std::shared_ptr<const HTTPBodyStream> stream) {
    if (!stream)
        stream = std::make_shared<const HTTPBodyStream>();
    return std::make_unique<OwningReader>(std::move(stream));
}

} // namespace platform
