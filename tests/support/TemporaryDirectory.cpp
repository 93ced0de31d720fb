/*
 * Gives each test its own scratch directory, created with a unique name when the object is built
 * and deleted, with everything in it, when it goes. Files are addressed by paths relative to that
 * directory and are written or read as raw bytes.
 */
#include "tests/support/TemporaryDirectory.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <sys/stat.h>

namespace tw::test {

namespace {

// Lets a test that took permissions away still be cleaned up.
void makeWritable(const std::filesystem::path& root) {
    std::error_code error;
    // Gives the owner full rights back even when a test took them away; errors are ignored, since
    // removal afterwards is only attempted.
    std::filesystem::permissions(root, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, error);
    // Uses symlink_status so that a link to a directory outside the tree is never entered or
    // changed.
    if (!std::filesystem::is_directory(std::filesystem::symlink_status(root, error)))
        return;
    for (auto it = std::filesystem::recursive_directory_iterator(root, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        // Skips links so that permissions are never changed on their targets.
        if (!it->is_symlink())
            std::filesystem::permissions(
                it->path(), std::filesystem::perms::owner_all, std::filesystem::perm_options::add, error);
    }
}

} // namespace

// mkdtemp replaces the trailing XXXXXX in place, so pattern ends up holding the created
// directory's name.
TemporaryDirectory::TemporaryDirectory() {
    const char* environment = std::getenv("TMPDIR");
    std::string pattern = std::string(environment && *environment ? environment : "/tmp") + "/tw-test-XXXXXX";
    if (!::mkdtemp(pattern.data()))
        ADD_FAILURE() << "cannot create a temporary directory from " << pattern;
    path_ = pattern;
}

TemporaryDirectory::~TemporaryDirectory() {
    // Restores rights first, because remove_all cannot delete entries inside a directory the owner
    // cannot write or enter.
    makeWritable(path_);
    std::error_code error;
    std::filesystem::remove_all(path_, error);
}

std::string TemporaryDirectory::operator/(std::string_view relative) const {
    return path_ + "/" + std::string(relative);
}

std::string TemporaryDirectory::write(std::string_view relative, std::string_view contents) const {
    std::string full = *this / relative;
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(full).parent_path(), error);
    std::ofstream(full, std::ios::binary) << contents;
    return full;
}

std::string TemporaryDirectory::read(std::string_view relative) const {
    std::ifstream input(*this / relative, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(input), std::istreambuf_iterator<char>());
}

} // namespace tw::test
