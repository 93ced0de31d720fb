#pragma once
// platform::FileReplacement — a new version of a file written piece by piece
// into a temporary file beside it (same folder, so the same file system) and
// put in its place by one rename on commit(). Until then the previous file,
// if any, stays as it was; a replacement destroyed or discarded before commit
// removes its temporary file, so a failure never leaves a half-written target
// or litter behind. A replaced file keeps its permissions.
//
// Owned by one thread at a time; not copyable.

#include "platform/core/ErrorOr.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace platform {

class FileReplacement {
public:
    // Creates the temporary file beside path; the folder must exist. Errors are
    // in the Cocoa domain, as FileManager's.
    static ErrorOr<std::unique_ptr<FileReplacement>> create(const std::string& path);
    ~FileReplacement();
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    const std::string& path() const { return path_; }
    const std::string& temporaryPath() const { return temporaryPath_; }
    std::uint64_t length() const { return length_; }

    // Appends data to the new version. After a failure the replacement is
    // discarded and every later call fails.
    ErrorOr<void> append(std::span<const std::uint8_t> data);
    // Flushes the new version to disk and renames it over path. Once only.
    ErrorOr<void> commit();
    // Removes the temporary file; path is untouched. Does nothing after commit.
    void discard();

private:
    FileReplacement(std::string path, std::string temporaryPath, int fd);
    Error fail(Error error);

    std::string path_;
    std::string temporaryPath_;
    int fd_;
    std::uint64_t length_ = 0;
};

} // namespace platform
