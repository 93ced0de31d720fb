/*
 * Replaces a file through a hidden temporary file in the same directory: create opens it, append
 * writes to it, and commit flushes it, renames it over the target and syncs the directory. fd_
 * doubles as the state. Once commit or discard has closed it, append and commit fail with EBADF
 * and the destructor does nothing. A failure before the rename, or destruction without commit,
 * unlinks the temporary file.
 */
#include "platform/foundation/FileReplacement.h"

#include "platform/foundation/UUID.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

Error failure(int errnoValue, const std::string& path) { return Error::fromErrno(errnoValue, "write", path); }

std::string parentOf(const std::string& path) {
    auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

} // namespace

ErrorOr<std::unique_ptr<FileReplacement>> FileReplacement::create(const std::string& path) {
    if (path.find('\0') != std::string::npos)
        return failure(EINVAL, path);
    if (path.empty())
        return failure(ENOENT, path);
    if (path.back() == '/')
        return failure(EISDIR, path);
    std::string directory = parentOf(path);
    std::string stem = path.substr(path.rfind('/') + 1).substr(0, 64);
    for (int attempt = 0; attempt < 16; ++attempt) {
        // The name is the target's last component cut to 64 characters, hidden by a leading dot,
        // plus the tail of a fresh UUID string from position 24. Up to 16 names are tried while
        // each already exists.
        std::string temporaryPath
            = (directory == "/" ? "" : directory) + "/." + stem + ".tw-" + UUID::generateString().substr(24);
        // O_EXCL claims a name no one else holds; 0666 is narrowed by the umask.
        int fd = ::open(temporaryPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0)
            return std::unique_ptr<FileReplacement>(new FileReplacement(path, std::move(temporaryPath), fd));
        if (errno != EEXIST)
            return failure(errno, path);
    }
    return failure(EEXIST, path);
}

FileReplacement::FileReplacement(std::string path, std::string temporaryPath, int fd) :
    path_(std::move(path)), temporaryPath_(std::move(temporaryPath)), fd_(fd) {}

FileReplacement::~FileReplacement() { discard(); }

void FileReplacement::discard() {
    if (fd_ < 0)
        return;
    ::close(fd_);
    fd_ = -1;
    ::unlink(temporaryPath_.c_str());
}

Error FileReplacement::fail(Error error) {
    discard();
    return error;
}

ErrorOr<void> FileReplacement::append(std::span<const std::uint8_t> data) {
    if (fd_ < 0)
        return failure(EBADF, path_);
    const std::uint8_t* next = data.data();
    std::size_t remaining = data.size();
    while (remaining > 0) {
        ssize_t written = ::write(fd_, next, remaining);
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0)
            return fail(failure(errno, path_));
        next += written;
        remaining -= static_cast<std::size_t>(written);
        length_ += static_cast<std::uint64_t>(written);
    }
    return {};
}

ErrorOr<void> FileReplacement::commit() {
    if (fd_ < 0)
        return failure(EBADF, path_);
    struct stat existing {};
    // A regular file being replaced passes its permission bits on, and stat follows a link to its
    // target.
    if (::stat(path_.c_str(), &existing) == 0 && S_ISREG(existing.st_mode))
        ::fchmod(fd_, existing.st_mode & 07777);
    // The data reaches the disk before the name points at it.
    if (::fsync(fd_) != 0)
        return fail(failure(errno, path_));
    int closed = ::close(fd_);
    fd_ = -1;
    if (closed != 0) {
        int error = errno;
        ::unlink(temporaryPath_.c_str());
        return failure(error, path_);
    }
    if (::rename(temporaryPath_.c_str(), path_.c_str()) != 0) {
        int error = errno;
        ::unlink(temporaryPath_.c_str());
        return failure(error, path_);
    }
    // Syncing the directory makes the rename itself durable; failing to open the directory does
    // not fail the commit.
    int directory = ::open(parentOf(path_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory >= 0) {
        ::fsync(directory);
        ::close(directory);
    }
    return {};
}

} // namespace platform
