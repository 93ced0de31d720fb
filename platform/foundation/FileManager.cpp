/*
 * Implements FileManager directly over POSIX calls. Each operation first refuses a path holding a
 * NUL byte, then makes one system call or walks a tree through the recursive helpers above it.
 * listDirectory sorts names and drops the dot entries; copyTree, removeTree and collectSubpaths
 * build on it and stop at the first error, which travels back up as an ErrorOr. Atomic writes are
 * handed to FileReplacement, and no state is kept between calls.
 */
#include "platform/foundation/FileManager.h"

#include "platform/foundation/FileReplacement.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <limits>
#include <memory>
#include <new>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace platform {

namespace {

// Every error in this file is built here, from the errno to report, an operation name and the path
// concerned.
Error failure(int errnoValue, std::string_view operation, const std::string& path) {
    return Error::fromErrno(errnoValue, operation, path);
}

// A path with a NUL byte would silently name a shorter path in every system call.
bool isUsablePath(const std::string& path) { return path.find('\0') == std::string::npos; }

// Owns one open descriptor and closes it when destroyed, so every early return in the copy and
// read paths releases it; a negative value means none is held.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int get() const { return fd_; }
    bool isValid() const { return fd_ >= 0; }
    // Closes now and reports the error close() found (a delayed write error).
    int close() {
        int result = ::close(fd_);
        // Cleared even when close fails, so the destructor never closes the same number a second
        // time.
        fd_ = -1;
        return result == 0 ? 0 : errno;
    }

private:
    int fd_;
};

// Adds exactly one slash unless the directory already ends in one: ("a", "b") gives "a/b", ("/",
// "b") gives "/b", and an empty directory gives the bare name.
std::string joinPath(const std::string& directory, const std::string& name) {
    if (directory.empty())
        return name;
    if (directory.back() == '/')
        return directory + name;
    return directory + "/" + name;
}

std::string withoutTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// Trailing slashes go first, so "a/b/" gives "a"; a name without a slash gives ".", and "/a" or
// "/" give "/". createDirectoryAtPath relies on "/" and "." being their own parents to end its
// recursion.
std::string parentOf(const std::string& path) {
    std::string trimmed = withoutTrailingSlashes(path);
    auto slash = trimmed.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return trimmed.substr(0, slash);
}

std::string lastComponentOf(const std::string& path) {
    std::string trimmed = withoutTrailingSlashes(path);
    auto slash = trimmed.rfind('/');
    return slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
}

Date dateFrom(const timespec& time) {
    return {static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_nsec) / 1e9};
}

timespec timespecFrom(Date date) {
    double seconds = std::floor(date.secondsSince1970);
    auto nanoseconds = static_cast<long>(std::llround((date.secondsSince1970 - seconds) * 1e9));
    if (nanoseconds >= 1'000'000'000) {
        seconds += 1;
        nanoseconds -= 1'000'000'000;
    }
    return {static_cast<time_t>(seconds), nanoseconds};
}

FileAttributes::Type typeOf(mode_t mode) {
    if (S_ISREG(mode))
        return FileAttributes::Type::Regular;
    if (S_ISDIR(mode))
        return FileAttributes::Type::Directory;
    if (S_ISLNK(mode))
        return FileAttributes::Type::SymbolicLink;
    return FileAttributes::Type::Other;
}

// The DIR is closed by the unique_ptr on every return, and the names come back sorted, without "."
// and "..".
ErrorOr<std::vector<std::string>> listDirectory(const std::string& path) {
    std::unique_ptr<DIR, int (*)(DIR*)> directory(::opendir(path.c_str()), ::closedir);
    if (!directory)
        return failure(errno, "list", path);
    std::vector<std::string> names;
    while (true) {
        // readdir returns null both at the end and on failure; only a non-zero errno, cleared
        // before each call, tells them apart.
        errno = 0;
        dirent* entry = ::readdir(directory.get());
        if (!entry) {
            if (errno != 0)
                return failure(errno, "list", path);
            break;
        }
        std::string_view name = entry->d_name;
        if (name != "." && name != "..")
            names.emplace_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// write may take fewer bytes than asked, so this loops until all are written and retries calls
// interrupted by a signal.
ErrorOr<void> writeAll(int fd, const std::uint8_t* data, std::size_t size, const std::string& path) {
    while (size > 0) {
        ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return failure(errno, "write", path);
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return {};
}

ErrorOr<void> copyRegularFile(const std::string& source, const std::string& destination, const struct stat& info) {
    // O_NOFOLLOW makes open fail if the source was swapped for a link after copyTree inspected it.
    FileDescriptor input(::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (!input.isValid())
        return failure(errno, "copy", source);
    // O_EXCL refuses any existing entry, a link included, so nothing is overwritten; this mode is
    // narrowed by the umask, which is why fchmod sets the bits again below.
    FileDescriptor output(::open(destination.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, info.st_mode & 07777));
    if (!output.isValid())
        return failure(errno, "copy", destination);
    std::vector<std::uint8_t> buffer(1 << 16);
    while (true) {
        ssize_t count = ::read(input.get(), buffer.data(), buffer.size());
        if (count < 0) {
            if (errno == EINTR)
                continue;
            return failure(errno, "copy", source);
        }
        if (count == 0)
            break;
        if (auto written = writeAll(output.get(), buffer.data(), static_cast<std::size_t>(count), destination);
            written.isError())
            return written;
    }
    // Dates are set after the last write, because writing updates the modification date.
    const timespec times[2] = {info.st_atim, info.st_mtim};
    if (::fchmod(output.get(), info.st_mode & 07777) != 0 || ::futimens(output.get(), times) != 0)
        return failure(errno, "copy", destination);
    // close can report a write error that write itself did not, so its result counts as a copy
    // failure.
    if (int error = output.close())
        return failure(error, "copy", destination);
    return {};
}

// A link's st_size is its target's length. The buffer gets one byte more, because a result filling
// the whole buffer may be cut short: st_size 5 gives 6 bytes and a 5-byte result ends the loop,
// while a 6-byte result doubles the buffer to 12 and reads again.
ErrorOr<void> copySymbolicLink(const std::string& source, const std::string& destination, const struct stat& info) {
    std::string target(static_cast<std::size_t>(std::max<off_t>(info.st_size, 0)) + 1, '\0');
    while (true) {
        ssize_t length = ::readlink(source.c_str(), target.data(), target.size());
        if (length < 0)
            return failure(errno, "copy", source);
        if (static_cast<std::size_t>(length) < target.size()) {
            target.resize(static_cast<std::size_t>(length));
            break;
        }
        target.resize(target.size() * 2);
    }
    if (::symlink(target.c_str(), destination.c_str()) != 0)
        return failure(errno, "copy", destination);
    const timespec times[2] = {info.st_atim, info.st_mtim};
    ::utimensat(AT_FDCWD, destination.c_str(), times, AT_SYMLINK_NOFOLLOW);
    return {};
}

// Dispatches on lstat's kind, so links are copied as links and never followed, and devices, fifos
// and sockets fail with ENOTSUP. A directory's children are copied in sorted order, stopping at
// the first failure.
ErrorOr<void> copyTree(const std::string& source, const std::string& destination) {
    struct stat info {};
    if (::lstat(source.c_str(), &info) != 0)
        return failure(errno, "copy", source);
    if (S_ISREG(info.st_mode))
        return copyRegularFile(source, destination, info);
    if (S_ISLNK(info.st_mode))
        return copySymbolicLink(source, destination, info);
    if (!S_ISDIR(info.st_mode))
        return failure(ENOTSUP, "copy", source);

    auto names = listDirectory(source);
    if (names.isError())
        return names.releaseError();
    // Created owner-writable whatever the source's mode, so the children can be added; the real
    // bits are set after them.
    if (::mkdir(destination.c_str(), 0700) != 0)
        return failure(errno, "copy", destination);
    for (const auto& name : names.value()) {
        if (auto copied = copyTree(joinPath(source, name), joinPath(destination, name)); copied.isError())
            return copied;
    }
    // Permissions and dates last: adding the children changed the date, and a
    // read-only source directory must still be filled.
    const timespec times[2] = {info.st_atim, info.st_mtim};
    if (::chmod(destination.c_str(), info.st_mode & 07777) != 0
        || ::utimensat(AT_FDCWD, destination.c_str(), times, 0) != 0)
        return failure(errno, "copy", destination);
    return {};
}

// Depth first: a directory's children are removed before the directory itself, since rmdir needs
// it empty. Because lstat is used, links are unlinked, not followed. The first failure stops the
// walk and leaves the rest in place.
ErrorOr<void> removeTree(const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0)
        return failure(errno, "remove", path);
    if (S_ISDIR(info.st_mode)) {
        auto names = listDirectory(path);
        if (names.isError())
            return names.releaseError();
        for (const auto& name : names.value()) {
            if (auto removed = removeTree(joinPath(path, name)); removed.isError())
                return removed;
        }
        if (::rmdir(path.c_str()) != 0)
            return failure(errno, "remove", path);
        return {};
    }
    if (::unlink(path.c_str()) != 0)
        return failure(errno, "remove", path);
    return {};
}

// Appends in pre-order, a directory before its contents, each path relative to root. The first
// listing failure is stored in error and ends the whole walk; an entry lstat cannot examine is
// still listed but not entered.
void collectSubpaths(
    const std::string& root, const std::string& relative, std::vector<std::string>& into, std::optional<Error>& error) {
    auto names = listDirectory(relative.empty() ? root : joinPath(root, relative));
    if (names.isError()) {
        error = names.releaseError();
        return;
    }
    for (const auto& name : names.value()) {
        std::string subpath = relative.empty() ? name : relative + "/" + name;
        into.push_back(subpath);
        struct stat info {};
        // lstat rather than stat, so a link to a directory is listed but never entered, which also
        // keeps link cycles from looping.
        if (::lstat(joinPath(root, subpath).c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
            collectSubpaths(root, subpath, into, error);
            if (error)
                return;
        }
    }
}

// Whether destination names source itself or something inside it, after
// resolving links and relative parts of both.
bool isInside(const std::string& destination, const std::string& source) {
    // The destination need not exist yet, so its parent is resolved and its last component
    // appended. Source /a/b and destination /a/b/c give candidate /a/b/c, which starts with
    // "/a/b/". If either path cannot be resolved the answer is false.
    std::unique_ptr<char, void (*)(void*)> resolvedSource(::realpath(source.c_str(), nullptr), std::free);
    std::unique_ptr<char, void (*)(void*)> resolvedParent(
        ::realpath(parentOf(destination).c_str(), nullptr), std::free);
    if (!resolvedSource || !resolvedParent)
        return false;
    std::string sourcePath = resolvedSource.get();
    std::string candidate = joinPath(resolvedParent.get(), lastComponentOf(destination));
    // Adding the slash keeps /a/bc from counting as inside /a/b.
    return candidate == sourcePath || candidate.starts_with(withoutTrailingSlashes(sourcePath) + "/");
}

// A name that already starts with one of the four prefixes is used as given; any other name is
// prefixed.
std::string attributeName(const std::string& name) {
    for (std::string_view prefix : {"user.", "trusted.", "security.", "system."}) {
        if (name.starts_with(prefix))
            return name;
    }
    return "user." + name;
}

} // namespace

Dictionary FileAttributes::dictionary() const {
    const char* typeName = "NSFileTypeUnknown";
    switch (type) {
    case Type::Regular:
        typeName = "NSFileTypeRegular";
        break;
    case Type::Directory:
        typeName = "NSFileTypeDirectory";
        break;
    case Type::SymbolicLink:
        typeName = "NSFileTypeSymbolicLink";
        break;
    case Type::Other:
        break;
    }
    // Sizes above the int64 maximum are clamped, since the dictionary stores signed 64-bit
    // integers.
    return Dictionary {
        {"NSFileType", typeName},
        {"NSFileSize",
            static_cast<std::int64_t>(std::min<std::uint64_t>(size, std::numeric_limits<std::int64_t>::max()))},
        {"NSFileModificationDate", modificationDate},
        {"NSFilePosixPermissions", static_cast<std::int64_t>(posixPermissions)},
    };
}

Dictionary FileSystemAttributes::dictionary() const {
    auto clamped = [](std::uint64_t value) {
        return static_cast<std::int64_t>(std::min<std::uint64_t>(value, std::numeric_limits<std::int64_t>::max()));
    };
    return Dictionary {{"NSFileSystemFreeSize", clamped(freeSize)}, {"NSFileSystemSize", clamped(size)}};
}

FileManager& FileManager::defaultManager() {
    // A function-local static is built once, on first use, and C++ makes that initialization
    // thread-safe.
    static FileManager manager;
    return manager;
}

bool FileManager::fileExistsAtPath(const std::string& path, bool* isDirectory) const {
    struct stat info {};
    // stat follows links, so a dangling link counts as absent; a path holding a NUL byte is
    // reported absent without any system call.
    bool exists = isUsablePath(path) && ::stat(path.c_str(), &info) == 0;
    if (isDirectory)
        *isDirectory = exists && S_ISDIR(info.st_mode);
    return exists;
}

ErrorOr<FileAttributes> FileManager::attributesOfItemAtPath(const std::string& path) const {
    struct stat info {};
    if (!isUsablePath(path))
        return failure(EINVAL, "attributes", path);
    // lstat describes the link itself rather than its target, and a negative st_size is stored as
    // 0.
    if (::lstat(path.c_str(), &info) != 0)
        return failure(errno, "attributes", path);
    FileAttributes attributes;
    attributes.type = typeOf(info.st_mode);
    attributes.size = static_cast<std::uint64_t>(std::max<off_t>(info.st_size, 0));
    attributes.modificationDate = dateFrom(info.st_mtim);
    attributes.posixPermissions = info.st_mode & 07777;
    return attributes;
}

ErrorOr<FileSystemAttributes> FileManager::attributesOfFileSystemForPath(const std::string& path) const {
    struct statvfs info {};
    if (!isUsablePath(path))
        return failure(EINVAL, "file system attributes", path);
    if (::statvfs(path.c_str(), &info) != 0)
        return failure(errno, "file system attributes", path);
    FileSystemAttributes attributes;
    // f_bavail counts the blocks left to unprivileged users and f_blocks all blocks, both in units
    // of f_frsize.
    attributes.freeSize = static_cast<std::uint64_t>(info.f_bavail) * info.f_frsize;
    attributes.size = static_cast<std::uint64_t>(info.f_blocks) * info.f_frsize;
    return attributes;
}

ErrorOr<void> FileManager::setModificationDate(const std::string& path, Date date) const {
    if (!isUsablePath(path))
        return failure(EINVAL, "set modification date", path);
    // UTIME_OMIT leaves the access time as it is; AT_SYMLINK_NOFOLLOW changes a link's own date,
    // not its target's.
    const timespec times[2] = {{0, UTIME_OMIT}, timespecFrom(date)};
    if (::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0)
        return failure(errno, "set modification date", path);
    return {};
}

ErrorOr<void> FileManager::createFileAtPath(const std::string& path, std::span<const std::uint8_t> contents) const {
    return writeFileAtomically(path, contents);
}

ErrorOr<void> FileManager::createDirectoryAtPath(const std::string& path, bool withIntermediateDirectories) const {
    if (!isUsablePath(path))
        return failure(EINVAL, "create directory", path);
    if (::mkdir(path.c_str(), 0777) == 0)
        return {};
    int error = errno;
    if (!withIntermediateDirectories)
        return failure(error, "create directory", path);
    bool isDirectory = false;
    // An existing entry is success only if it is a directory or links to one.
    if (error == EEXIST)
        return fileExistsAtPath(path, &isDirectory) && isDirectory ? ErrorOr<void>()
                                                                   : failure(error, "create directory", path);
    // Only a missing parent is worth creating parents for; any other error, such as EACCES, is
    // returned as is.
    if (error != ENOENT)
        return failure(error, "create directory", path);
    std::string parent = parentOf(path);
    // "/" and "." are their own parents, so reaching one ends the recursion with the original
    // error instead of looping.
    if (parent == withoutTrailingSlashes(path))
        return failure(error, "create directory", path);
    // With only a present, mkdir a/b/c fails with ENOENT, the recursive call makes a/b, and a/b/c
    // is then tried again.
    if (auto created = createDirectoryAtPath(parent, true); created.isError())
        return created;
    if (::mkdir(path.c_str(), 0777) == 0)
        return {};
    error = errno;
    // EEXIST here means someone else made it after the ENOENT, which is success when it is a
    // directory.
    if (error == EEXIST && fileExistsAtPath(path, &isDirectory) && isDirectory)
        return {};
    return failure(error, "create directory", path);
}

ErrorOr<void> FileManager::copyItemAtPath(const std::string& source, const std::string& destination) const {
    if (!isUsablePath(source) || !isUsablePath(destination))
        return failure(EINVAL, "copy", isUsablePath(source) ? destination : source);
    struct stat info {};
    if (::lstat(source.c_str(), &info) != 0)
        return failure(errno, "copy", source);
    struct stat existing {};
    // lstat finding anything, even a dangling link, means the destination exists; any failure
    // other than ENOENT is reported.
    if (::lstat(destination.c_str(), &existing) == 0)
        return failure(EEXIST, "copy", destination);
    if (errno != ENOENT)
        return failure(errno, "copy", destination);
    // Without this, copying a directory into itself would keep entering the copy it is making and
    // recurse without end.
    if (S_ISDIR(info.st_mode) && isInside(destination, source))
        return failure(EINVAL, "copy", destination);

    auto copied = copyTree(source, destination);
    // The destination was absent before the copy, so whatever stands there now is this copy's
    // partial result. The copy's error is returned, not the removal's.
    if (copied.isError() && ::lstat(destination.c_str(), &existing) == 0)
        (void)removeTree(destination);
    return copied;
}

ErrorOr<void> FileManager::moveItemAtPath(const std::string& source, const std::string& destination) const {
    if (!isUsablePath(source) || !isUsablePath(destination))
        return failure(EINVAL, "move", isUsablePath(source) ? destination : source);
    struct stat info {};
    if (::lstat(source.c_str(), &info) != 0)
        return failure(errno, "move", source);
    // RENAME_NOREPLACE makes the rename itself fail with EEXIST on an existing destination, with
    // no gap between test and rename.
    if (::renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, destination.c_str(), RENAME_NOREPLACE) == 0)
        return {};
    int error = errno;
    if (error == EINVAL || error == ENOSYS || error == ENOTSUP) {
        // The file system may not know the no-replace flag: test, then rename.
        struct stat existing {};
        if (::lstat(destination.c_str(), &existing) == 0)
            return failure(EEXIST, "move", destination);
        if (::rename(source.c_str(), destination.c_str()) == 0)
            return {};
        error = errno;
    }
    // EEXIST and ENOTEMPTY concern the destination, so the error names it; every other failure
    // names the source.
    if (error != EXDEV)
        return failure(error, "move", error == EEXIST || error == ENOTEMPTY ? destination : source);
    // EXDEV means the paths are on different file systems, where rename cannot work.
    // copyItemAtPath checks again that the destination is absent; the source is removed only once
    // the copy has fully succeeded.
    if (auto copied = copyItemAtPath(source, destination); copied.isError())
        return copied;
    return removeItemAtPath(source);
}

ErrorOr<void> FileManager::removeItemAtPath(const std::string& path) const {
    if (!isUsablePath(path))
        return failure(EINVAL, "remove", path);
    return removeTree(path);
}

ErrorOr<std::vector<std::string>> FileManager::contentsOfDirectoryAtPath(const std::string& path) const {
    if (!isUsablePath(path))
        return failure(EINVAL, "list", path);
    return listDirectory(path);
}

ErrorOr<std::vector<std::string>> FileManager::subpathsOfDirectoryAtPath(const std::string& path) const {
    if (!isUsablePath(path))
        return failure(EINVAL, "list", path);
    std::vector<std::string> subpaths;
    std::optional<Error> error;
    collectSubpaths(path, "", subpaths, error);
    if (error)
        return *error;
    return subpaths;
}

ErrorOr<Bytes> FileManager::contentsAtPath(const std::string& path) const {
    if (!isUsablePath(path))
        return failure(EINVAL, "read", path);
    // Non-blocking, so that opening a FIFO without a writer cannot hang.
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!file.isValid())
        return failure(errno, "read", path);
    struct stat info {};
    // fstat on the open descriptor checks the very file that was opened, whatever the path names
    // by now.
    if (::fstat(file.get(), &info) != 0)
        return failure(errno, "read", path);
    if (S_ISDIR(info.st_mode))
        return failure(EISDIR, "read", path);
    if (!S_ISREG(info.st_mode))
        return failure(EINVAL, "read", path);
    if (static_cast<std::uint64_t>(info.st_size) > Bytes().max_size())
        return failure(EFBIG, "read", path);
    try {
        // Sized from the file, grown if it grows while being read.
        Bytes contents(static_cast<std::size_t>(info.st_size) + 1);
        std::size_t filled = 0;
        while (true) {
            if (filled == contents.size())
                contents.resize(contents.size() * 2);
            ssize_t count = ::read(file.get(), contents.data() + filled, contents.size() - filled);
            if (count < 0) {
                if (errno == EINTR)
                    continue;
                return failure(errno, "read", path);
            }
            if (count == 0)
                break;
            filled += static_cast<std::size_t>(count);
        }
        contents.resize(filled);
        return contents;
    } catch (const std::bad_alloc&) {
        // Allocation failure becomes ENOMEM rather than an escaping exception, and a resize past
        // max_size becomes EFBIG.
        return failure(ENOMEM, "read", path);
    } catch (const std::length_error&) {
        return failure(EFBIG, "read", path);
    }
}

// create, append and commit must come in this order; on any early return the FileReplacement is
// destroyed, which removes its temporary file.
ErrorOr<void> FileManager::writeFileAtomically(const std::string& path, std::span<const std::uint8_t> data) const {
    auto replacement = FileReplacement::create(path);
    if (replacement.isError())
        return replacement.releaseError();
    if (auto written = replacement.value()->append(data); written.isError())
        return written;
    return replacement.value()->commit();
}

ErrorOr<void> FileManager::setExtendedAttribute(
    const std::string& path, const std::string& name, std::span<const std::uint8_t> value) const {
    if (!isUsablePath(path) || !isUsablePath(name))
        return failure(EINVAL, "set extended attribute", path);
    // Flags 0 create the attribute or replace its value; setxattr follows links.
    if (::setxattr(path.c_str(), attributeName(name).c_str(), value.data(), value.size(), 0) != 0)
        return failure(errno, "set extended attribute", path);
    return {};
}

ErrorOr<Bytes> FileManager::extendedAttribute(const std::string& path, const std::string& name) const {
    if (!isUsablePath(path) || !isUsablePath(name))
        return failure(EINVAL, "get extended attribute", path);
    std::string fullName = attributeName(name);
    while (true) {
        // This call passes no buffer and only asks for the value's current size.
        ssize_t size = ::getxattr(path.c_str(), fullName.c_str(), nullptr, 0);
        if (size < 0)
            return failure(errno, "get extended attribute", path);
        Bytes value(static_cast<std::size_t>(size));
        ssize_t read = ::getxattr(path.c_str(), fullName.c_str(), value.data(), value.size());
        if (read >= 0) {
            // Cut to what was read, in case the value shrank between the two calls.
            value.resize(static_cast<std::size_t>(read));
            return value;
        }
        // The value grew between the two calls: ask for its size again.
        if (errno != ERANGE)
            return failure(errno, "get extended attribute", path);
    }
}

ErrorOr<void> FileManager::removeExtendedAttribute(const std::string& path, const std::string& name) const {
    if (!isUsablePath(path) || !isUsablePath(name))
        return failure(EINVAL, "remove extended attribute", path);
    if (::removexattr(path.c_str(), attributeName(name).c_str()) != 0)
        return failure(errno, "remove extended attribute", path);
    return {};
}

} // namespace platform
