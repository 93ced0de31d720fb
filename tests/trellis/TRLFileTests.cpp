/*
 * Tests the File bridge plugin inside a temporary app container that is made current for each
 * test. Documents is the persistent root and the temporary directory is the other root, while a
 * file in library lies outside both. call() runs one action from page JavaScript and returns
 * ["ok", m] or ["error", code]. entry() builds the expected entry with TRLFile's own
 * getDirectoryEntry_isDirectory, so tests compare whole answers. Coverage runs from file systems,
 * reading and writing, through create and exclusive rules, copy, move and remove, and backup
 * metadata, to refusing paths outside the roots.
 */
#include "tests/trellis/BridgeFixture.h"

#include "platform/foundation/AppContainer.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/JSONWriter.h"
#include "trellis/TRLFile.h"

#include <gmock/gmock.h>
#include <sys/stat.h>
#include <unistd.h>

using platform::Value;
using tw::test::BridgeTest;

namespace {

// A temporary app container and the bridge page; call() runs one File action
// from page JavaScript and answers ["ok" or "error", message].
class FileTest : public BridgeTest {
protected:
    FileTest() {
        auto made = platform::AppContainer::createTemporary();
        EXPECT_TRUE(made.hasValue());
        container = made.releaseValue();
        // setCurrent returns the container it replaces; the destructor restores it so later tests
        // see the original.
        previous = platform::AppContainer::setCurrent(container);
        docs = container->documentsDirectory();
        temp = container->temporaryDirectory();
        // Trailing slashes are stripped so temp + "/name" matches the path the plugin answers.
        while (temp.size() > 1 && temp.back() == '/')
            temp.pop_back();
        // library is inside the container but outside both roots; "keep me" is checked after every
        // refused operation in the path test.
        outside = container->libraryDirectory() + "/outside.txt";
        write(outside, "keep me");
        loadBridgePage();
    }
    ~FileTest() override { platform::AppContainer::setCurrent(previous); }

    Value call(std::string_view action, const platform::Array& arguments, const platform::Dictionary& options = {}) {
        // Reset first, so a call that answers nothing returns null instead of the previous answer.
        evaluate("var answer = null;");
        evaluate(platform::format("trellis.exec('File', '%@', %@, %@,"
                                  " function (m) { answer = ['ok', m]; }, function (m) { answer = ['error', m]; });",
            std::string(action), json(Value(arguments)), json(Value(options))));
        runDueWork();
        return pageValue("answer");
    }
    static std::string json(const Value& value) { return platform::writeJSON(value); }
    static Value ok(Value message) { return Value(platform::Array {"ok", std::move(message)}); }
    static Value error(Value message) { return Value(platform::Array {"error", std::move(message)}); }
    static void write(const std::string& path, std::string_view text) {
        ASSERT_TRUE(
            platform::FileManager::defaultManager()
                .createFileAtPath(path, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()))
                .hasValue())
            << path;
    }
    static std::string read(const std::string& path) {
        auto contents = platform::FileManager::defaultManager().contentsAtPath(path);
        // A missing file reads as "<missing>", so tests can tell it apart from an empty one.
        return contents.isError() ? "<missing>" : std::string(contents.value().begin(), contents.value().end());
    }
    // Fails the test if the directory cannot be made, including when it already exists.
    static void makeDirectory(const std::string& path) { ASSERT_EQ(::mkdir(path.c_str(), 0755), 0) << path; }
    static Value entry(const std::string& path, bool isDirectory) {
        return Value(TRLFile::getDirectoryEntry_isDirectory(path, isDirectory));
    }

    std::shared_ptr<platform::AppContainer> container;
    std::shared_ptr<platform::AppContainer> previous;
    std::string docs;
    std::string temp;
    std::string outside;
};

} // namespace

TEST_F(FileTest, writes_reads_back_and_describes_a_file) {
    // Type 1 is the persistent root at docs and 0 the temporary one at temp. An unknown type
    // answers 1, and a requested size of 2^62 answers 10.
    EXPECT_EQ(call("requestFileSystem", {1, 0}),
        ok(Value(platform::Dictionary {{"name", "persistent"}, {"root", entry(docs, true)}})));
    EXPECT_EQ(call("requestFileSystem", {0, 0}),
        ok(Value(platform::Dictionary {{"name", "temporary"}, {"root", entry(temp, true)}})));
    EXPECT_EQ(call("requestFileSystem", {3, 0}), error(1));
    EXPECT_EQ(call("requestFileSystem", {1, std::int64_t(1) << 62}), error(10));

    const std::string path = docs + "/notes.txt";
    EXPECT_EQ(call("getFile", {docs, "notes.txt"}, {{"create", true}}), ok(entry(path, false)));
    // write answers the number of bytes written; readAsText answers the text percent-encoded, so
    // the space comes back as %20.
    EXPECT_EQ(call("write", {path, "hello world", 0}), ok(11));
    EXPECT_EQ(call("readAsText", {path}), ok("hello%20world"));
    // Writing "there" at offset 6 overwrites from that point: "hello world" becomes "hello there".
    EXPECT_EQ(call("write", {path, "there", 6}), ok(5));
    EXPECT_EQ(read(path), "hello there");
    // Writing at offset 0 leaves only the new text, "X", with nothing after it.
    EXPECT_EQ(call("write", {path, "X", 0}), ok(1));
    EXPECT_EQ(read(path), "X");
    // Writing empty text answers 9 and leaves the file as it was.
    EXPECT_EQ(call("write", {path, "", 0}), error(9));
    EXPECT_EQ(read(path), "X");
    EXPECT_EQ(call("truncate", {path, 0}), ok(0));
    EXPECT_EQ(read(path), "");
    EXPECT_EQ(call("truncate", {docs + "/missing.txt", 0}), error(1));
    EXPECT_EQ(call("readFile", {path}), ok(""));

    write(docs + "/tone.wav", "RIFF");
    // The MIME type comes from the extension, and the bytes are base64-encoded; the never-written
    // .unknownext file answers 5.
    EXPECT_EQ(call("readAsDataURL", {docs + "/tone.wav"}), ok("data:audio/wav;base64,UklGRg=="));
    EXPECT_EQ(call("readAsDataURL", {docs + "/tone.unknownext"}), error(5));
    Value metadata = call("getFileMetadata", {docs + "/tone.wav"});
    const platform::Dictionary* answer = metadata.array() ? (*metadata.array())[1].dictionary() : nullptr;
    ASSERT_TRUE(answer) << metadata.description();
    EXPECT_EQ(answer->get("size"), Value(4));
    EXPECT_EQ(answer->get("name"), Value("tone.wav"));
    // Metadata reports an empty type for this file, even though readAsDataURL named one from the
    // extension.
    EXPECT_EQ(answer->get("type"), Value(""));
    // A directory has no file metadata and answers 1.
    EXPECT_EQ(call("getFileMetadata", {docs}), error(1));
    EXPECT_EQ(call("testFileExists", {docs + "/tone.wav"}), ok(1));
    EXPECT_EQ(call("testDirectoryExists", {docs + "/tone.wav"}), ok(0));
    EXPECT_EQ(call("testDirectoryExists", {docs}), ok(1));

    const Value space = call("getFreeDiskSpace", {});
    ASSERT_TRUE(space.array() && (*space.array())[1].text()) << space.description();
    // Free space is answered as a string of digits.
    EXPECT_THAT(*(*space.array())[1].text(), testing::MatchesRegex("[0-9]+"));
}

TEST_F(FileTest, gets_and_creates_entries_by_the_rules_of_create_and_exclusive) {
    write(docs + "/file", "x");
    makeDirectory(docs + "/folder");
    struct Row {
        const char* action;
        const char* name;
        platform::Dictionary options;
        Value expected;
    };
    // Each row holds an action, a name under docs, the options and the expected answer. create
    // with exclusive on an existing file answers 12, and create alone returns it. Asking for the
    // wrong kind answers 11, and a missing name without create answers 1. A colon in the name
    // answers 5. create as the string "yes" counts as not set, while the number 1 creates. A
    // missing parent answers 3.
    const std::vector<Row> rows {
        {"getFile", "file", {}, ok(entry(docs + "/file", false))},
        {"getFile", "file", {{"create", true}, {"exclusive", true}}, error(12)},
        {"getFile", "file", {{"create", true}}, ok(entry(docs + "/file", false))},
        {"getDirectory", "file", {}, error(11)},
        {"getFile", "folder", {}, error(11)},
        {"getFile", "absent", {}, error(1)},
        {"getFile", "a:b", {{"create", true}}, error(5)},
        {"getFile", "created", {{"create", "yes"}}, error(1)},
        {"getDirectory", "made", {{"create", 1}}, ok(entry(docs + "/made", true))},
        {"getDirectory", "no/parent", {{"create", 1}}, error(3)},
    };
    for (const Row& row : rows)
        EXPECT_EQ(call(row.action, {docs, row.name}, row.options), row.expected) << row.action << " " << row.name;
    bool isDirectory = false;
    EXPECT_TRUE(platform::FileManager::defaultManager().fileExistsAtPath(docs + "/made", &isDirectory) && isDirectory);
    // The parent of a root is the root itself.
    EXPECT_EQ(call("getParent", {docs}), ok(entry(docs, true)));
    EXPECT_EQ(call("getParent", {docs + "/made"}), ok(entry(docs, true)));
    EXPECT_EQ(call("readEntries", {docs}),
        ok(Value(platform::Array {
            entry(docs + "/file", false), entry(docs + "/folder", true), entry(docs + "/made", true)})));
    // Too few arguments is answered with the count check's message, not an error code.
    EXPECT_EQ(call("getFile", {docs}), error(Value("Incorrect no. of arguments for plugin: was 1, expected 2")));
}

TEST_F(FileTest, removes_copies_and_moves_without_losing_data) {
    makeDirectory(docs + "/a");
    makeDirectory(docs + "/a/b");
    write(docs + "/a/b/inner", "inner");
    write(docs + "/one", "one");
    write(docs + "/two", "two");
    makeDirectory(docs + "/full");
    write(docs + "/full/x", "x");
    makeDirectory(docs + "/empty");

    // Removing a root, even spelled with "/." or "a/..", answers 6. Plain remove of a non-empty
    // directory answers 9, and a missing path answers 1.
    EXPECT_EQ(call("remove", {docs}), error(6));
    EXPECT_EQ(call("remove", {docs + "/."}), error(6));
    EXPECT_EQ(call("removeRecursively", {docs + "/a/.."}), error(6));
    EXPECT_EQ(call("remove", {docs + "/a"}), error(9));
    EXPECT_EQ(call("remove", {docs + "/nothing"}), error(1));

    // Copying onto an existing file answers 9, as does copying a directory into itself.
    EXPECT_EQ(call("copyTo", {docs + "/one", docs, "two"}), error(9));
    EXPECT_EQ(call("copyTo", {docs + "/a/b", docs + "/a/b", "c"}), error(9));
    // A directory copy carries its contents.
    EXPECT_EQ(call("copyTo", {docs + "/a/b", docs, "b2"}), ok(entry(docs + "/b2", true)));
    EXPECT_EQ(read(docs + "/b2/inner"), "inner");
    EXPECT_EQ(call("copyTo", {docs + "/a/b", docs + "/b2", "x"}), ok(entry(docs + "/b2/x", true)));
    EXPECT_EQ(call("copyTo", {docs + "/one", docs, "bad:name"}), error(5));
    // A destination parent that does not exist answers 1.
    EXPECT_EQ(call("copyTo", {docs + "/one", docs + "/nowhere", "x"}), error(1));

    // Moving onto an existing file replaces it: two now holds "one" and one is gone.
    EXPECT_EQ(call("moveTo", {docs + "/one", docs, "two"}), ok(entry(docs + "/two", false)));
    EXPECT_EQ(read(docs + "/two"), "one");
    EXPECT_EQ(read(docs + "/one"), "<missing>");
    // Moving onto a non-empty directory answers 9 for a file or a directory; moving a directory
    // onto an empty one replaces it.
    EXPECT_EQ(call("moveTo", {docs + "/two", docs, "full"}), error(9));
    EXPECT_EQ(call("moveTo", {docs + "/a", docs, "full"}), error(9));
    EXPECT_EQ(call("moveTo", {docs + "/a", docs, "empty"}), ok(entry(docs + "/empty", true)));
    EXPECT_EQ(read(docs + "/empty/b/inner"), "inner");
    // A move may cross from the persistent root to the temporary one.
    EXPECT_EQ(call("moveTo", {docs + "/two", temp, "moved"}), ok(entry(temp + "/moved", false)));
    EXPECT_EQ(read(temp + "/moved"), "one");

    EXPECT_EQ(call("removeRecursively", {docs + "/full"}), ok("OK"));
    EXPECT_EQ(call("testDirectoryExists", {docs + "/full"}), ok(0));
    EXPECT_EQ(call("remove", {docs + "/b2/x/inner"}), ok("OK"));
}

TEST_F(FileTest, sets_and_clears_the_backup_exclusion) {
    write(docs + "/keep", "k");
    // Option value 1 sets the attribute. The value is checked only when it can be read back, and 0
    // removes it so reading fails.
    EXPECT_EQ(call("setMetadata", {docs + "/keep"}, {{"com.apple.MobileBackup", 1}}), ok("OK"));
    auto attribute
        = platform::FileManager::defaultManager().extendedAttribute(docs + "/keep", "com.apple.MobileBackup");
    if (attribute.hasValue()) {
        EXPECT_EQ(attribute.value(), platform::Bytes {1});
    }
    EXPECT_EQ(call("setMetadata", {docs + "/keep"}, {{"com.apple.MobileBackup", 0}}), ok("OK"));
    EXPECT_TRUE(
        platform::FileManager::defaultManager().extendedAttribute(docs + "/keep", "com.apple.MobileBackup").isError());
    // A string value or no options answers "Error".
    EXPECT_EQ(call("setMetadata", {docs + "/keep"}, {{"com.apple.MobileBackup", "1"}}), error("Error"));
    EXPECT_EQ(call("setMetadata", {docs + "/keep"}), error("Error"));
    EXPECT_EQ(call("getMetadata", {docs + "/absent"}), error(1));
}

// Whatever path the page sends, nothing outside the two roots is read,
// written, moved or removed.
TEST_F(FileTest, refuses_every_path_outside_the_container) {
    makeDirectory(docs + "/sub");
    // Both links live inside docs but point outside, to the library directory and to the outside
    // file; following either must still be refused.
    ASSERT_EQ(::symlink(container->libraryDirectory().c_str(), (docs + "/link-out").c_str()), 0);
    ASSERT_EQ(::symlink(outside.c_str(), (docs + "/file-link-out").c_str()), 0);
    // Covers the outside file itself, .. walks, the two links, a relative path and an embedded
    // NUL. It also covers a sibling directory whose name only starts with docs' path, and the
    // filesystem root.
    const std::vector<std::string> hostile {
        outside,
        docs + "/../Library/outside.txt",
        docs + "/sub/../../Library/outside.txt",
        docs + "/link-out/outside.txt",
        docs + "/file-link-out",
        docs + "/../../../../../../etc/passwd",
        "/etc/passwd",
        "../Library/outside.txt",
        docs + "/sub" + std::string(1, '\0') + "/../../../Library/outside.txt",
        docs + "2/outside.txt",
        "/",
    };
    for (const std::string& path : hostile) {
        SCOPED_TRACE(testing::PrintToString(path));
        // Every action that reads, writes, lists or changes a path answers 2 for each of these.
        EXPECT_EQ(call("readAsText", {path}), error(2));
        EXPECT_EQ(call("write", {path, "pwned", 0}), error(2));
        EXPECT_EQ(call("truncate", {path, 0}), error(2));
        EXPECT_EQ(call("remove", {path}), error(2));
        EXPECT_EQ(call("removeRecursively", {path}), error(2));
        EXPECT_EQ(call("readEntries", {path}), error(2));
        EXPECT_EQ(call("getFileMetadata", {path}), error(2));
        EXPECT_EQ(call("getParent", {path}), error(2));
        EXPECT_EQ(call("getMetadata", {path}), error(2));
        EXPECT_EQ(call("setMetadata", {path}, {{"com.apple.MobileBackup", 1}}), error(2));
        EXPECT_EQ(call("getFile", {path, path}, {{"create", true}}), error(2));
        EXPECT_EQ(call("moveTo", {path, docs, "stolen"}), error(2));
        EXPECT_EQ(call("copyTo", {docs + "/sub", path, "x"}), error(2));
        // The existence tests answer 0 rather than an error for outside paths.
        EXPECT_EQ(call("testFileExists", {path}), ok(0));
        EXPECT_EQ(call("testDirectoryExists", {path}), ok(0));
    }
    // A .. inside a name given to getFile or moveTo is refused too.
    EXPECT_EQ(call("getFile", {docs, "../Library/outside.txt"}, {{"create", true}}), error(2));
    EXPECT_EQ(call("moveTo", {docs + "/sub", docs, "../../escaped"}), error(2));
    // Percent-encoded dots in a file URL are refused, a plain file URL inside docs resolves, and a
    // non-file scheme answers 5.
    EXPECT_EQ(call("resolveLocalFileSystemURI", {"file://" + docs + "/%2e%2e/Library/outside.txt"}), error(2));
    EXPECT_EQ(call("resolveLocalFileSystemURI", {"file://" + docs + "/sub"}), ok(entry(docs + "/sub", true)));
    EXPECT_EQ(call("resolveLocalFileSystemURI", {"http://example.com/x"}), error(5));
    // The outside file is unchanged after every refused call.
    EXPECT_EQ(read(outside), "keep me");
    // Removing the link itself is refused as well, and the file it points to is kept.
    EXPECT_EQ(call("remove", {docs + "/file-link-out"}), error(2));
    EXPECT_EQ(read(outside), "keep me");
}
