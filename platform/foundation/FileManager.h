#pragma once
// platform::FileManager — the file operations the system relies on: existence
// and kind, attributes, free space, directories, copy, move, remove, listing,
// whole-file reads, atomic writes and extended attributes, over POSIX calls.
//
// Stateless and thread-safe: any thread may use defaultManager(). Every failure
// is an Error in the Cocoa domain, coded from the failing call's errno (4 no such
// file, 256 read failed, 263 too large, 513 no permission, 516 exists, 640 out of
// space) with the POSIX error as its underlying error.
//
// Symbolic links are followed when reading a file, testing existence and setting
// extended attributes; copy, move, remove, attributes and enumeration act on the
// link itself. Listings are sorted by name, so they are the same on every run.

#include "platform/core/ErrorOr.h"
#include "platform/core/Value.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace platform {

struct FileAttributes {
    enum class Type { Regular, Directory, SymbolicLink, Other };

    Type type = Type::Regular;
    std::uint64_t size = 0;
    Date modificationDate;
    std::uint32_t posixPermissions = 0;

    // The platform's attribute dictionary: "NSFileType" (one of "NSFileTypeRegular",
    // "NSFileTypeDirectory", "NSFileTypeSymbolicLink", "NSFileTypeUnknown"),
    // "NSFileSize", "NSFileModificationDate" and "NSFilePosixPermissions".
    Dictionary dictionary() const;
};

struct FileSystemAttributes {
    // Bytes an unprivileged writer can still use.
    std::uint64_t freeSize = 0;
    std::uint64_t size = 0;

    // "NSFileSystemFreeSize" and "NSFileSystemSize".
    Dictionary dictionary() const;
};

class FileManager {
public:
    static FileManager& defaultManager();

    // Whether anything exists at path (following links); isDirectory, when
    // given, is set to whether it is a directory.
    bool fileExistsAtPath(const std::string& path, bool* isDirectory = nullptr) const;
    ErrorOr<FileAttributes> attributesOfItemAtPath(const std::string& path) const;
    ErrorOr<FileSystemAttributes> attributesOfFileSystemForPath(const std::string& path) const;
    ErrorOr<void> setModificationDate(const std::string& path, Date date) const;

    // Creates or replaces the file at path with contents, atomically.
    ErrorOr<void> createFileAtPath(const std::string& path, std::span<const std::uint8_t> contents) const;
    // Without intermediate directories an existing entry is an error (516); with
    // them an existing directory is success.
    ErrorOr<void> createDirectoryAtPath(const std::string& path, bool withIntermediateDirectories) const;

    // Copies a file, link or whole directory tree, keeping permissions and
    // modification dates. An existing destination is an error (516), as is a
    // destination inside the source directory. A failed copy leaves no partial
    // destination behind.
    ErrorOr<void> copyItemAtPath(const std::string& source, const std::string& destination) const;
    // Renames; across file systems copies and then removes the source (should
    // that removal fail, the error is returned and the complete copy stays). An
    // existing destination is an error (516).
    ErrorOr<void> moveItemAtPath(const std::string& source, const std::string& destination) const;
    // Removes a file, link or directory with everything in it.
    ErrorOr<void> removeItemAtPath(const std::string& path) const;

    // The names in a directory.
    ErrorOr<std::vector<std::string>> contentsOfDirectoryAtPath(const std::string& path) const;
    // Every entry below a directory at any depth, as paths relative to it; a
    // directory comes before its contents. Links to directories are not entered.
    ErrorOr<std::vector<std::string>> subpathsOfDirectoryAtPath(const std::string& path) const;

    // The whole content of a regular file.
    ErrorOr<Bytes> contentsAtPath(const std::string& path) const;
    // Replaces the file at path with data: writes a temporary file in the same
    // directory, flushes it to disk and renames it over path. A replaced file
    // keeps its permissions. On failure the previous file is untouched and no
    // temporary file is left.
    ErrorOr<void> writeFileAtomically(const std::string& path, std::span<const std::uint8_t> data) const;

    // Extended attributes hold bytes under a name. A name without a namespace
    // ("com.apple.MobileBackup") is stored in the "user." namespace, which is the
    // one ordinary files accept. Reading or removing an absent attribute fails.
    ErrorOr<void> setExtendedAttribute(
        const std::string& path, const std::string& name, std::span<const std::uint8_t> value) const;
    ErrorOr<Bytes> extendedAttribute(const std::string& path, const std::string& name) const;
    ErrorOr<void> removeExtendedAttribute(const std::string& path, const std::string& name) const;

private:
    FileManager() = default;
};

} // namespace platform
