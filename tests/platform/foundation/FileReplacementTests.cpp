/*
 * Tests FileReplacement, which gathers bytes through append and only puts them in place of the
 * target file on commit. A fixture gives each test a fresh temporary folder and a target path in
 * it. It also has helpers to read a file as text and to list the folder. With these, each test
 * checks both what the target holds and that no pending file is left once a replacement is
 * committed or dropped.
 */
#include "platform/foundation/FileReplacement.h"

#include "platform/foundation/FileManager.h"
#include "tests/support/TemporaryDirectory.h"

#include <gmock/gmock.h>
#include <sys/stat.h>

using platform::FileManager;
using platform::FileReplacement;

namespace {

// A view over the string's own bytes, with no copy. It must not outlive the text, and every caller
// here passes a literal.
std::span<const std::uint8_t> bytesOf(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

class FileReplacementTest : public ::testing::Test {
protected:
    std::string read(const std::string& path) {
        auto contents = FileManager::defaultManager().contentsAtPath(path);
        // Reports "<missing>" instead of failing, so an absent file shows up in a string
        // comparison.
        return contents.isError() ? "<missing>" : std::string(contents.value().begin(), contents.value().end());
    }
    std::vector<std::string> names() {
        return FileManager::defaultManager().contentsOfDirectoryAtPath(dir.path()).value();
    }

    tw::test::TemporaryDirectory dir;
    std::string path = dir.path() + "/target.txt";
};

} // namespace

TEST_F(FileReplacementTest, commit_puts_the_pieces_in_place_of_the_old_file_keeping_its_permissions) {
    ASSERT_TRUE(FileManager::defaultManager().createFileAtPath(path, bytesOf("old")).hasValue());
    ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
    auto replacement = FileReplacement::create(path);
    ASSERT_TRUE(replacement.hasValue());
    ASSERT_TRUE(replacement.value()->append(bytesOf("new ")).hasValue());
    ASSERT_TRUE(replacement.value()->append(bytesOf("content")).hasValue());
    // Appends alone do not touch the target.
    EXPECT_EQ(read(path), "old");
    // length() is the total appended so far: 4 + 7 = 11.
    EXPECT_EQ(replacement.value()->length(), 11u);
    ASSERT_TRUE(replacement.value()->commit().hasValue());
    EXPECT_EQ(read(path), "new content");
    struct stat status {};
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    // The replacement took over the old file's 0600 mode.
    EXPECT_EQ(status.st_mode & 07777, 0600u);
    EXPECT_THAT(names(), testing::ElementsAre("target.txt"));
    // A committed replacement accepts no more data.
    EXPECT_TRUE(replacement.value()->append(bytesOf("late")).isError());
}

TEST_F(FileReplacementTest, an_uncommitted_replacement_leaves_the_old_file_and_no_litter) {
    ASSERT_TRUE(FileManager::defaultManager().createFileAtPath(path, bytesOf("old")).hasValue());
    {
        auto replacement = FileReplacement::create(path);
        ASSERT_TRUE(replacement.hasValue());
        ASSERT_TRUE(replacement.value()->append(bytesOf("half")).hasValue());
        // While it is pending, the replacement keeps a second file in the folder next to the
        // target.
        EXPECT_THAT(names(), testing::SizeIs(2));
    }
    EXPECT_EQ(read(path), "old");
    EXPECT_THAT(names(), testing::ElementsAre("target.txt"));

    // A folder in the way fails the commit; the folder stays.
    ASSERT_EQ(::mkdir((dir.path() + "/folder").c_str(), 0755), 0);
    // Creating a replacement for a folder succeeds; only commit finds the folder in the way.
    auto onFolder = FileReplacement::create(dir.path() + "/folder");
    ASSERT_TRUE(onFolder.hasValue());
    EXPECT_TRUE(onFolder.value()->commit().isError());
    EXPECT_THAT(names(), testing::ElementsAre("folder", "target.txt"));

    // A missing parent folder or a path with an embedded NUL is refused as early as create.
    EXPECT_TRUE(FileReplacement::create(dir.path() + "/absent/x").isError());
    EXPECT_TRUE(FileReplacement::create(std::string("a\0b", 3)).isError());
}
