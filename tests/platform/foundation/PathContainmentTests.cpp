/*
 * Tests PathContainment against a real directory tree. lexicallyNormalized folds dots and slashes
 * on the text alone. resolved follows symbolic links through the longest existing prefix and keeps
 * the rest. contain judges a path to be inside one of several roots only after that resolution,
 * comparing whole components. The fixture builds the tree and its links in SetUp, and every
 * expected path is written relative to base, the canonical temporary directory, so it matches what
 * link resolution returns; refusals are checked to carry the code 513 and no value.
 */
#include "platform/foundation/PathContainment.h"

#include "tests/support/TemporaryDirectory.h"

#include <climits>
#include <cstdlib>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using platform::PathContainment;

namespace {

// A container with two roots, a sibling whose name starts with a root's name,
// and links that point in, out, up, nowhere and at themselves.
class PathContainmentTest : public ::testing::Test {
protected:
    // SetUp runs before each test, so every test gets a fresh tree and set of links in its own
    // temporary directory.
    void SetUp() override {
        char real[PATH_MAX];
        // The temporary path is canonicalised first. If it passed through a link, resolved paths
        // would differ from base plus suffix, and every expected path in the tables below would
        // miss.
        ASSERT_NE(::realpath(temporary.path().c_str(), real), nullptr);
        base = real;
        temporary.write("app/Documents/sub/file", "x");
        temporary.write("app/Library/Caches/cached", "x");
        temporary.write("app/Documents2/secret", "x");
        temporary.write("outside/secret", "x");
        // An absolute link out of the first root, to a directory that holds a file named secret.
        link(base + "/outside", "app/Documents/link-out");
        // A relative link resolves against the directory that holds it, so this one climbs from
        // Documents through app to reach outside.
        link("../../outside", "app/Documents/relative-out");
        link("sub", "app/Documents/link-in");
        // Points from one root into the other, so a path can start in root 0 and end in root 1.
        link("../Library/Caches", "app/Documents/to-caches");
        // Its target never exists, so only following the link, not checking existence, shows that
        // it leaves the roots.
        link(base + "/outside/new-file", "app/Documents/dangling-out");
        // A link to itself; resolving it cannot finish and must fail.
        link("loop", "app/Documents/loop");
        // Resolves to app, the parent of a root, so anything reached through it is outside
        // Documents.
        link("..", "app/Documents/up");
        // Sits beside app at base level and points into the first root, for inputs and roots given
        // through an alias.
        link(base + "/app/Documents", "documents-alias");
    }

    // Takes the target first and the link location second, as symlink does; the location is
    // relative to the temporary directory.
    void link(const std::string& target, const std::string& at) {
        ASSERT_EQ(::symlink(target.c_str(), (temporary / at).c_str()), 0) << at;
    }

    tw::test::TemporaryDirectory temporary;
    std::string base;
};

} // namespace

TEST(PathContainmentLexical, normalises_dots_and_slashes) {
    struct Row {
        const char* input;
        const char* expected;
    };
    // Dot-dot at the root stays at the root, three dots is an ordinary name, and percent escapes
    // are not decoded, so the text never turns into a parent step. None of these paths need exist.
    for (const Row& row : std::initializer_list<Row> {{"/", "/"}, {"/a/b/", "/a/b"}, {"//a//b", "/a/b"},
             {"/a/./b/.", "/a/b"}, {"/a/b/../c", "/a/c"}, {"/../../a", "/a"}, {"/a/..", "/"}, {"/a/b/../../..", "/"},
             {"/a/...", "/a/..."}, {"/a/%2e%2e", "/a/%2e%2e"}}) {
        EXPECT_EQ(PathContainment::lexicallyNormalized(row.input), row.expected) << row.input;
    }
}

TEST_F(PathContainmentTest, judges_paths_component_wise_after_resolving_links) {
    // The second root has a trailing slash, yet rows under it still match, so roots are normalised
    // before comparison.
    PathContainment containment({base + "/app/Documents", base + "/app/Library/Caches/"});
    struct Row {
        std::string input;
        bool contained;
        std::string resolved; // relative to base, when contained
        bool isRoot;
        std::size_t rootIndex;
    };
    // Contained rows cover a root itself, paths under it that do not exist yet, and links that
    // stay inside or cross into the other root. Refused rows cover a sibling whose name merely
    // starts with a root's name (Documents2), links or dot-dot steps that leave, a self loop, a
    // parent of a root, relative or empty input, and an embedded NUL.
    const std::vector<Row> rows {
        {base + "/app/Documents", true, "/app/Documents", true, 0},
        {base + "/app/Documents/", true, "/app/Documents", true, 0},
        {base + "/app/Documents/.", true, "/app/Documents", true, 0},
        {base + "/app/Documents/sub/file", true, "/app/Documents/sub/file", false, 0},
        {base + "/app/Documents/sub/../sub/./file", true, "/app/Documents/sub/file", false, 0},
        {base + "/app/Documents/new/deeper/file.txt", true, "/app/Documents/new/deeper/file.txt", false, 0},
        {base + "/app/Documents/%2e%2e/secret", true, "/app/Documents/%2e%2e/secret", false, 0},
        {base + "/app/Documents/link-in/file", true, "/app/Documents/sub/file", false, 0},
        {base + "/app/Documents/to-caches/cached", true, "/app/Library/Caches/cached", false, 1},
        {base + "/app/Library/Caches", true, "/app/Library/Caches", true, 1},
        {base + "/documents-alias/sub", true, "/app/Documents/sub", false, 0},
        {base + "/app/Documents/..", false, "", false, 0},
        {base + "/app/Documents/../Documents2/secret", false, "", false, 0},
        {base + "/app/Documents/../../outside/secret", false, "", false, 0},
        {base + "/app/Documents2", false, "", false, 0},
        {base + "/app/Documents2/secret", false, "", false, 0},
        {base + "/app/Documents/link-out/secret", false, "", false, 0},
        {base + "/app/Documents/link-out", false, "", false, 0},
        {base + "/app/Documents/relative-out/secret", false, "", false, 0},
        {base + "/app/Documents/dangling-out", false, "", false, 0},
        {base + "/app/Documents/up/Documents2/secret", false, "", false, 0},
        {base + "/app/Documents/up", false, "", false, 0},
        {base + "/app/Documents/loop/file", false, "", false, 0},
        {base + "/app/Library", false, "", false, 0},
        {"/", false, "", false, 0},
        {"/etc/passwd", false, "", false, 0},
        {"app/Documents/sub/file", false, "", false, 0},
        {"", false, "", false, 0},
        {base + "/app/Documents/sub/file" + std::string(1, '\0') + "/../../..", false, "", false, 0},
    };
    // The last row would be contained if the input were cut at its NUL, because the part before
    // the NUL is a file inside the root; it must be refused instead.
    for (const Row& row : rows) {
        auto contained = containment.contain(row.input);
        ASSERT_EQ(contained.hasValue(), row.contained) << row.input;
        if (!row.contained) {
            // Every refusal carries the same code, whatever the reason.
            EXPECT_EQ(contained.error().code(), 513) << row.input;
            continue;
        }
        // Compares the path after link resolution; for example, link-in/file becomes
        // /app/Documents/sub/file.
        EXPECT_EQ(contained.value().path, base + row.resolved) << row.input;
        EXPECT_EQ(contained.value().isRoot, row.isRoot) << row.input;
        // rootIndex follows the order in which the roots were passed. For to-caches it is 1,
        // because the link lands in the second root.
        EXPECT_EQ(contained.value().rootIndex, row.rootIndex) << row.input;
    }
}

TEST_F(PathContainmentTest, resolves_roots_given_through_links_and_roots_not_yet_created) {
    // The first root is given through the alias link, and the second does not exist yet.
    PathContainment containment({base + "/documents-alias", base + "/app/NotYet"});
    // A path under the alias's target is contained even though it never names the alias.
    EXPECT_TRUE(containment.contains(base + "/app/Documents/sub/file"));
    EXPECT_TRUE(containment.contains(base + "/app/NotYet/a/b"));
    // NotYetEither only shares a name prefix with NotYet, so it stays outside.
    EXPECT_FALSE(containment.contains(base + "/app/NotYetEither"));
    // Going through the alias does not let link-out escape.
    EXPECT_FALSE(containment.contains(base + "/documents-alias/link-out/secret"));
}

TEST_F(PathContainmentTest, resolves_the_longest_existing_prefix_and_keeps_the_tail) {
    struct Row {
        std::string input;
        std::string expected;
    };
    // Trace of the first row: documents-alias resolves to app/Documents and link-in to sub.
    // missing does not exist, so the tail missing/../x is kept and folded to x.
    for (const Row& row :
        std::vector<Row> {{base + "/documents-alias/link-in/missing/../x", base + "/app/Documents/sub/x"},
            {base + "/app/Documents/dangling-out", base + "/outside/new-file"},
            {base + "/app/Documents/sub/file/below", base + "/app/Documents/sub/file/below"}}) {
        auto resolved = PathContainment::resolved(row.input);
        ASSERT_TRUE(resolved.hasValue()) << row.input;
        EXPECT_EQ(resolved.value(), row.expected) << row.input;
    }
    // The self loop cannot be resolved, so the result is an error, not a path.
    EXPECT_TRUE(PathContainment::resolved(base + "/app/Documents/loop").isError());
}
