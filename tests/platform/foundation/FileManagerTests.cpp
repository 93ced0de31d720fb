/*
 * Exercises the default FileManager against real files in a temporary directory: existence checks,
 * attributes, errno-to-code mapping, atomic writes, copying, moving, removing, enumeration, folder
 * creation and extended attributes. Small helpers read a file as text or list a folder. On failure
 * they return a placeholder or an empty list, so a later comparison fails instead of reading the
 * value of an error. Failure tests check both the error code and the POSIX errno kept as the
 * underlying error. Many tests end by listing the folder to show that no stray file was left
 * behind.
 */
#include "platform/foundation/FileManager.h"

#include "tests/support/ErrorOrAssertions.h"
#include "tests/support/TemporaryDirectory.h"
#include "tests/support/UnprivilegedRun.h"
#include "tests/support/ValuePrinter.h"

#include <cerrno>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

using platform::Bytes;
using platform::Error;
using platform::FileAttributes;
using platform::FileManager;
using tw::test::failedWith;
using tw::test::succeeded;

namespace {

// Every test goes through the one shared default manager.
FileManager& files() { return FileManager::defaultManager(); }

Bytes bytes(std::string_view text) { return Bytes(text.begin(), text.end()); }

// Returns "<unreadable>" on any error, so a failed read shows up as a mismatched string instead of
// a value() call on an error.
std::string text(const std::string& path) {
    auto contents = files().contentsAtPath(path);
    return contents.isError() ? "<unreadable>" : std::string(contents.value().begin(), contents.value().end());
}

// Records a test failure when the listing fails, then returns an empty list. Callers compare
// against names in sorted order, so the listing is expected to come back sorted.
std::vector<std::string> entries(const std::string& directory) {
    auto names = files().contentsOfDirectoryAtPath(directory);
    EXPECT_TRUE(succeeded(names));
    return names.isError() ? std::vector<std::string>() : names.value();
}

} // namespace

TEST(FileManager, tells_existence_and_kind_following_links) {
    tw::test::TemporaryDirectory temporary;
    temporary.write("file", "x");
    ASSERT_EQ(::mkdir((temporary / "folder").c_str(), 0755), 0);
    // A relative link target is resolved against the link's own folder, so link-to-folder reaches
    // folder, while dangling reaches nothing.
    ASSERT_EQ(::symlink("folder", (temporary / "link-to-folder").c_str()), 0);
    ASSERT_EQ(::symlink("nowhere", (temporary / "dangling").c_str()), 0);

    struct Case {
        const char* name;
        bool exists;
        bool isDirectory;
    };
    for (const Case& row :
        std::initializer_list<Case> {{"file", true, false}, {"folder", true, true}, {"link-to-folder", true, true},
            {"dangling", false, false}, {"missing", false, false}, {"file/below-a-file", false, false}}) {
        // The flag is seeded with the opposite of the expected answer, so the check only passes if
        // the call writes it, including writing false for items that do not exist.
        bool isDirectory = !row.isDirectory;
        EXPECT_EQ(files().fileExistsAtPath(temporary / row.name, &isDirectory), row.exists) << row.name;
        EXPECT_EQ(isDirectory, row.isDirectory) << row.name;
    }
    // The 12-character path holds a NUL right after "file". It must count as missing and must not
    // be cut short to the existing "file".
    EXPECT_FALSE(files().fileExistsAtPath(temporary / std::string("file\0ignored", 12)));
}

TEST(FileManager, attributes_give_type_size_and_modification_date) {
    tw::test::TemporaryDirectory temporary;
    std::string file = temporary.write("file", "12345");
    // A fractional date shows that the quarter second survives being set and read back.
    ASSERT_TRUE(succeeded(files().setModificationDate(file, {1234567890.25})));
    ASSERT_EQ(::symlink("file", (temporary / "link").c_str()), 0);

    auto attributes = files().attributesOfItemAtPath(file);
    ASSERT_TRUE(succeeded(attributes));
    EXPECT_EQ(attributes.value().type, FileAttributes::Type::Regular);
    EXPECT_EQ(attributes.value().size, 5u);
    EXPECT_DOUBLE_EQ(attributes.value().modificationDate.secondsSince1970, 1234567890.25);
    // The dictionary form gives the same values under NS-prefixed keys, with the type as a string
    // and the size as an integer.
    auto dictionary = attributes.value().dictionary();
    EXPECT_EQ(dictionary.get("NSFileType"), platform::Value("NSFileTypeRegular"));
    EXPECT_EQ(dictionary.get("NSFileSize"), platform::Value(5));
    EXPECT_EQ(dictionary.get("NSFileModificationDate"), platform::Value(platform::Date {1234567890.25}));

    EXPECT_EQ(files().attributesOfItemAtPath(temporary.path()).value().type, FileAttributes::Type::Directory);
    // Unlike fileExistsAtPath, this describes the link itself, not the file it points to.
    EXPECT_EQ(files().attributesOfItemAtPath(temporary / "link").value().type, FileAttributes::Type::SymbolicLink);
}

TEST(FileManager, file_system_attributes_give_free_and_total_size) {
    tw::test::TemporaryDirectory temporary;
    auto attributes = files().attributesOfFileSystemForPath(temporary.path());
    ASSERT_TRUE(succeeded(attributes));
    // Free space must be positive and no larger than the total size of the same file system.
    EXPECT_GT(attributes.value().freeSize, 0u);
    EXPECT_LE(attributes.value().freeSize, attributes.value().size);
    auto dictionary = attributes.value().dictionary();
    EXPECT_EQ(
        dictionary.get("NSFileSystemFreeSize").integerValue(), static_cast<std::int64_t>(attributes.value().freeSize));
    EXPECT_TRUE(dictionary.get("NSFileSystemSize").isInteger());
}

TEST(FileManager, errno_values_map_to_the_platform_file_codes) {
    struct Case {
        int errnoValue;
        std::int64_t code;
    };
    // Related errnos share one code: ENOENT and ENOTDIR both give 4, and EACCES, EPERM and EROFS
    // all give 513. The original errno stays reachable as a POSIX-domain underlying error.
    for (const Case& row : std::initializer_list<Case> {{ENOENT, 4}, {ENOTDIR, 4}, {EIO, 256}, {EISDIR, 256},
             {EFBIG, 263}, {EACCES, 513}, {EPERM, 513}, {EROFS, 513}, {EEXIST, 516}, {ENOSPC, 640}, {EDQUOT, 640}}) {
        Error error = Error::fromErrno(row.errnoValue, "write", "/x");
        EXPECT_EQ(error.domain(), Error::CocoaErrorDomain);
        EXPECT_EQ(error.code(), row.code) << row.errnoValue;
        ASSERT_NE(error.underlyingError(), nullptr);
        EXPECT_EQ(error.underlyingError()->domain(), Error::POSIXErrorDomain);
        EXPECT_EQ(error.underlyingError()->code(), row.errnoValue);
    }
}

TEST(FileManager, failures_carry_the_code_and_posix_error_of_their_cause) {
    tw::test::TemporaryDirectory temporary;
    std::string file = temporary.write("file", "x");
    std::string other = temporary.write("other", "y");
    std::string folder = temporary / "folder";
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    std::string missing = temporary / "missing";

    struct Case {
        const char* operation;
        std::function<platform::ErrorOr<void>()> run;
        std::int64_t code;
        int posixCode;
    };
    // Drops the success value, so operations that return contents, attributes or listings fit the
    // same ErrorOr<void> signature as those that return nothing.
    auto discard = [](auto result) -> platform::ErrorOr<void> {
        if (result.isError())
            return result.releaseError();
        return {};
    };
    // Each row names the expected code and the errno behind it. The "onto existing" rows show that
    // an existing destination is refused and not overwritten.
    const Case cases[] = {
        {"read missing file", [&] { return discard(files().contentsAtPath(missing)); }, 4, ENOENT},
        {"read below a file", [&] { return discard(files().contentsAtPath(file + "/x")); }, 4, ENOTDIR},
        {"read a folder", [&] { return discard(files().contentsAtPath(folder)); }, 256, EISDIR},
        {"attributes of missing", [&] { return discard(files().attributesOfItemAtPath(missing)); }, 4, ENOENT},
        {"list a file", [&] { return discard(files().contentsOfDirectoryAtPath(file)); }, 4, ENOTDIR},
        {"enumerate missing", [&] { return discard(files().subpathsOfDirectoryAtPath(missing)); }, 4, ENOENT},
        {"create existing folder", [&] { return files().createDirectoryAtPath(folder, false); }, 516, EEXIST},
        {"create folder over file", [&] { return files().createDirectoryAtPath(file, true); }, 516, EEXIST},
        {"create folder below file", [&] { return files().createDirectoryAtPath(file + "/a/b", true); }, 4, ENOTDIR},
        {"copy missing", [&] { return files().copyItemAtPath(missing, temporary / "copy"); }, 4, ENOENT},
        {"copy onto existing", [&] { return files().copyItemAtPath(file, other); }, 516, EEXIST},
        {"move onto existing", [&] { return files().moveItemAtPath(file, other); }, 516, EEXIST},
        {"move missing", [&] { return files().moveItemAtPath(missing, temporary / "moved"); }, 4, ENOENT},
        {"remove missing", [&] { return files().removeItemAtPath(missing); }, 4, ENOENT},
        {"write into missing folder", [&] { return files().writeFileAtomically(missing + "/f", bytes("x")); }, 4,
            ENOENT},
        {"write below a file", [&] { return files().writeFileAtomically(file + "/f", bytes("x")); }, 4, ENOTDIR},
        {"write over a folder", [&] { return files().writeFileAtomically(folder, bytes("x")); }, 256, EISDIR},
        {"read absent attribute", [&] { return discard(files().extendedAttribute(file, "absent")); }, 256, ENODATA},
        {"remove absent attribute", [&] { return files().removeExtendedAttribute(file, "absent"); }, 256, ENODATA},
    };
    for (const Case& row : cases) {
        auto result = row.run();
        // ASSERT stops at the first wrong row, so the error() and underlyingError() calls below
        // only run on a result already known to have failed.
        ASSERT_TRUE(failedWith(result, row.code)) << row.operation;
        ASSERT_NE(result.error().underlyingError(), nullptr) << row.operation;
        EXPECT_EQ(result.error().underlyingError()->code(), row.posixCode) << row.operation;
    }
    // None of the failed operations may have changed a file or left a copy, a moved item or a
    // temporary file behind.
    EXPECT_EQ(temporary.read("file"), "x");
    EXPECT_EQ(temporary.read("other"), "y");
    EXPECT_EQ(entries(temporary.path()), (std::vector<std::string> {"file", "folder", "other"}));
}

TEST(FileManager, missing_permission_is_code_513) {
    tw::test::TemporaryDirectory temporary;
    std::string locked = temporary / "locked";
    ASSERT_EQ(::mkdir(locked.c_str(), 0755), 0);
    // The file is written before the folder is locked, since afterwards nothing could be created
    // inside it.
    std::string file = temporary.write("locked/file", "old");

    // The error code of each operation, or 0 when it succeeded.
    auto attempts = [&] {
        // Success maps to 0, so all three outcomes fit one vector of codes.
        auto code = [](const auto& result) { return result.isError() ? result.error().code() : 0; };
        return std::vector<std::int64_t> {code(files().writeFileAtomically(file, bytes("new"))),
            code(files().removeItemAtPath(file)), code(files().createDirectoryAtPath(locked + "/sub", false))};
    };
    // Mode 0555 keeps the folder readable and searchable but not writable. Replacing, removing or
    // adding entries inside it is then refused with EACCES, which maps to 513.
    ASSERT_EQ(::chmod(locked.c_str(), 0555), 0);
    // Permission bits do not bind a superuser, so the attempts run through runAsUnprivilegedUser,
    // which hands back the three codes inside an ErrorOr.
    auto codes = tw::test::runAsUnprivilegedUser(temporary.path(), attempts);

    ASSERT_TRUE(succeeded(codes));
    EXPECT_EQ(codes.value(), (std::vector<std::int64_t> {513, 513, 513}));
    // The refused write kept the old contents and left no temporary file next to the original.
    EXPECT_EQ(temporary.read("locked/file"), "old");
    EXPECT_EQ(entries(locked), std::vector<std::string> {"file"});
}

TEST(FileManager, atomic_write_replaces_contents_and_keeps_permissions) {
    tw::test::TemporaryDirectory temporary;
    std::string file = temporary.write("settings", "old contents");
    // A non-default mode lets the test tell whether the replacement takes over the old file's
    // permissions.
    ASSERT_EQ(::chmod(file.c_str(), 0640), 0);

    ASSERT_TRUE(succeeded(files().writeFileAtomically(file, bytes("new"))));
    EXPECT_EQ(temporary.read("settings"), "new");
    EXPECT_EQ(files().attributesOfItemAtPath(file).value().posixPermissions, 0640u);
    // Empty contents still create the file.
    ASSERT_TRUE(succeeded(files().createFileAtPath(temporary / "created", bytes(""))));
    EXPECT_EQ(text(temporary / "created"), "");
    // Only the two named files remain, so the atomic write left no temporary file.
    EXPECT_EQ(entries(temporary.path()), (std::vector<std::string> {"created", "settings"}));
}

// The file-size limit makes write() fail part-way, as a full disk would.
TEST(FileManager, failed_atomic_write_leaves_the_old_file_and_no_temporary_file) {
    tw::test::TemporaryDirectory temporary;
    std::string file = temporary.write("data", "old contents");
    // 64 KiB is far above the 4096-byte limit set below, so the write is cut off part-way.
    Bytes large(64 * 1024, 'n');

    // Going past RLIMIT_FSIZE raises SIGXFSZ, whose default action ends the process. Ignoring it
    // makes write() fail with EFBIG instead, which maps to code 263.
    auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit previousLimit {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &previousLimit), 0);
    // Only the soft limit is lowered. The hard limit stays as it was, so the old soft limit can be
    // put back.
    rlimit smallLimit = previousLimit;
    smallLimit.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &smallLimit), 0);
    // Only this one call runs under the small limit. The limit and the handler are restored right
    // after it, before any check runs.
    auto written = files().writeFileAtomically(file, large);
    ::setrlimit(RLIMIT_FSIZE, &previousLimit);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_TRUE(failedWith(written, 263));
    // The old file is untouched, and the partly written temporary file is gone.
    EXPECT_EQ(temporary.read("data"), "old contents");
    EXPECT_EQ(entries(temporary.path()), std::vector<std::string> {"data"});
}

TEST(FileManager, copy_takes_the_whole_tree_with_links_and_modification_dates) {
    tw::test::TemporaryDirectory temporary;
    temporary.write("source/top", "1");
    std::string nested = temporary.write("source/sub/deeper/nested", "2");
    ASSERT_EQ(::symlink("top", (temporary / "source/link").c_str()), 0);
    // Both dates must survive the copy. The folder's date must survive too, even though adding
    // entries to a folder updates its modification time.
    ASSERT_TRUE(succeeded(files().setModificationDate(nested, {1000000000.5})));
    ASSERT_TRUE(succeeded(files().setModificationDate(temporary / "source/sub", {1100000000})));

    ASSERT_TRUE(succeeded(files().copyItemAtPath(temporary / "source", temporary / "copy")));

    // Comparing the full subpath lists shows that the copy has the same tree, entry for entry.
    EXPECT_EQ(files().subpathsOfDirectoryAtPath(temporary / "copy").value(),
        files().subpathsOfDirectoryAtPath(temporary / "source").value());
    EXPECT_EQ(temporary.read("copy/sub/deeper/nested"), "2");
    EXPECT_EQ(files().attributesOfItemAtPath(temporary / "copy/sub/deeper/nested").value().modificationDate,
        (platform::Date {1000000000.5}));
    EXPECT_EQ(
        files().attributesOfItemAtPath(temporary / "copy/sub").value().modificationDate, (platform::Date {1100000000}));
    // The link is copied as a link, not as the file it points to.
    EXPECT_EQ(files().attributesOfItemAtPath(temporary / "copy/link").value().type, FileAttributes::Type::SymbolicLink);
}

TEST(FileManager, copy_into_itself_is_refused_without_leaving_anything) {
    tw::test::TemporaryDirectory temporary;
    temporary.write("a/b/file", "x");

    // Each destination lies inside the source. "a/b/../copy" only does so once ".." is resolved,
    // so the check cannot go by the path text alone.
    for (const char* destination : {"a/b/c", "a/inside", "a/b/../copy"}) {
        EXPECT_TRUE(failedWith(files().copyItemAtPath(temporary / "a", temporary / destination), 256)) << destination;
    }
    // The refused copies left nothing inside the source.
    EXPECT_EQ(files().subpathsOfDirectoryAtPath(temporary / "a").value(), (std::vector<std::string> {"b", "b/file"}));
    // "a2" starts with "a" as text but is a sibling, so it must not be taken for a place inside
    // the source.
    EXPECT_TRUE(succeeded(files().copyItemAtPath(temporary / "a", temporary / "a2")));
}

TEST(FileManager, move_renames_files_and_folders) {
    tw::test::TemporaryDirectory temporary;
    temporary.write("folder/file", "x");

    ASSERT_TRUE(succeeded(files().moveItemAtPath(temporary / "folder", temporary / "renamed")));
    EXPECT_FALSE(files().fileExistsAtPath(temporary / "folder"));
    EXPECT_EQ(temporary.read("renamed/file"), "x");
    // Moving a folder into itself is refused with 256, the same code the copy test expects.
    EXPECT_TRUE(failedWith(files().moveItemAtPath(temporary / "renamed", temporary / "renamed/inside"), 256));
}

TEST(FileManager, move_across_file_systems_copies_then_removes_the_source) {
    std::string otherFileSystem = "/dev/shm";
    struct stat here {};
    struct stat there {};
    tw::test::TemporaryDirectory temporary;
    // A different device number means a separate file system, where rename() fails with EXDEV, so
    // the move has to copy and then remove. The test skips when no such writable place exists.
    if (::stat(otherFileSystem.c_str(), &there) != 0 || ::stat(temporary.path().c_str(), &here) != 0
        || here.st_dev == there.st_dev || ::access(otherFileSystem.c_str(), W_OK) != 0)
        GTEST_SKIP() << "no second writable file system";
    // The process id keeps the destination name apart from other runs.
    std::string destination = otherFileSystem + "/tw-move-" + std::to_string(::getpid());
    temporary.write("tree/sub/file", "moved");

    auto moved = files().moveItemAtPath(temporary / "tree", destination);
    // The contents are read and the destination outside the temporary folder is removed before the
    // checks, so the checks cannot leave it behind.
    std::string contents = text(destination + "/sub/file");
    (void)files().removeItemAtPath(destination);

    EXPECT_TRUE(succeeded(moved));
    EXPECT_EQ(contents, "moved");
    EXPECT_FALSE(files().fileExistsAtPath(temporary / "tree"));
}

TEST(FileManager, remove_deletes_a_whole_tree_but_not_what_its_links_point_to) {
    tw::test::TemporaryDirectory temporary;
    temporary.write("keep/precious", "x");
    temporary.write("doomed/a/b/c", "y");
    // An absolute link runs from inside the doomed tree to a folder that must survive.
    ASSERT_EQ(::symlink((temporary / "keep").c_str(), (temporary / "doomed/a/link").c_str()), 0);

    ASSERT_TRUE(succeeded(files().removeItemAtPath(temporary / "doomed")));
    EXPECT_FALSE(files().fileExistsAtPath(temporary / "doomed"));
    // The tree was removed without following the link into keep.
    EXPECT_EQ(temporary.read("keep/precious"), "x");
}

TEST(FileManager, deep_enumeration_lists_relative_paths_parents_first) {
    tw::test::TemporaryDirectory temporary;
    temporary.write("root/b.txt", "");
    temporary.write("root/a/z", "");
    temporary.write("root/a/deeper/y", "");
    temporary.write("elsewhere/hidden", "");
    // c-link points outside root. It is listed but not descended into, so nothing from elsewhere
    // appears below it.
    ASSERT_EQ(::symlink((temporary / "elsewhere").c_str(), (temporary / "root/c-link").c_str()), 0);

    EXPECT_EQ(files().contentsOfDirectoryAtPath(temporary / "root").value(),
        (std::vector<std::string> {"a", "b.txt", "c-link"}));
    // The deep listing gives paths relative to root, sorted, with each folder before its contents.
    EXPECT_EQ(files().subpathsOfDirectoryAtPath(temporary / "root").value(),
        (std::vector<std::string> {"a", "a/deeper", "a/deeper/y", "a/z", "b.txt", "c-link"}));
}

TEST(FileManager, creates_folders_with_or_without_intermediates) {
    tw::test::TemporaryDirectory temporary;
    // Without intermediates, a missing parent fails with code 4.
    EXPECT_TRUE(failedWith(files().createDirectoryAtPath(temporary / "x/y", false), 4));
    // The trailing slash is accepted, and all three missing levels are created.
    ASSERT_TRUE(succeeded(files().createDirectoryAtPath(temporary / "x/y/z/", true)));
    // With intermediates, a folder that already exists counts as success. Without them, the
    // failure table expects 516.
    EXPECT_TRUE(succeeded(files().createDirectoryAtPath(temporary / "x/y", true)));
    bool isDirectory = false;
    EXPECT_TRUE(files().fileExistsAtPath(temporary / "x/y/z", &isDirectory) && isDirectory);
}

TEST(FileManager, reading_a_fifo_fails_instead_of_waiting_for_a_writer) {
    tw::test::TemporaryDirectory temporary;
    // Opening a FIFO for reading normally blocks until a writer opens it. Here the read must
    // return code 256 at once, or the test would hang.
    ASSERT_EQ(::mkfifo((temporary / "pipe").c_str(), 0600), 0);
    EXPECT_TRUE(failedWith(files().contentsAtPath(temporary / "pipe"), 256));
}

TEST(FileManager, extended_attributes_are_set_read_and_removed) {
    tw::test::TemporaryDirectory temporary;
    std::string file = temporary.write("file", "x");
    const Bytes one {1};

    auto set = files().setExtendedAttribute(file, "com.apple.MobileBackup", one);
    // File systems without user extended attributes report ENOTSUP, and the test skips there
    // instead of failing.
    if (set.isError() && set.error().underlyingError() && set.error().underlyingError()->code() == ENOTSUP)
        GTEST_SKIP() << "the file system has no user extended attributes";
    ASSERT_TRUE(succeeded(set));
    EXPECT_EQ(files().extendedAttribute(file, "com.apple.MobileBackup").value(), one);
    char stored = 0;
    // The raw system call finds the attribute under the "user." prefix, so the manager stored it
    // in the user namespace. Only the length of one byte is compared.
    EXPECT_EQ(::getxattr(file.c_str(), "user.com.apple.MobileBackup", &stored, 1), 1);

    ASSERT_TRUE(succeeded(files().removeExtendedAttribute(file, "com.apple.MobileBackup")));
    // Once the attribute is removed, reading it fails with 256, as ENODATA does in the failure
    // table.
    EXPECT_TRUE(failedWith(files().extendedAttribute(file, "com.apple.MobileBackup"), 256));
}
