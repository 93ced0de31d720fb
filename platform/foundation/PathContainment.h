#pragma once
// platform::PathContainment — decides whether a path that came from outside (a
// page, a downloaded document, a stored preference) lies inside one of a set of
// allowed root folders, and answers the real path to act on.
//
// The test is done in three steps, never on the text of the path:
//   1. lexical normalisation: empty and "." components dropped, ".." removes the
//      component before it (and stays at "/");
//   2. resolution: every existing component is looked at with lstat; symbolic
//      links (dangling ones too) are replaced by their targets, at most 40 of
//      them, and the first missing component ends the look-ups (what follows it
//      cannot exist, so it is normalised lexically);
//   3. a component-wise comparison with the roots, resolved the same way, so
//      "/a/Documents2" is not inside "/a/Documents".
// Only absolute paths are judged; a relative path, an empty one or one holding
// NUL is refused. Callers act on the answered path, not the one they were given,
// so a link changed later cannot redirect an operation that was checked.
//
// Immutable after construction; thread-safe. Roots need not exist yet.

#include "platform/core/ErrorOr.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class PathContainment {
public:
    struct Contained {
        // The resolved absolute path.
        std::string path;
        // Which root (index into roots()) holds it.
        std::size_t rootIndex = 0;
        // Whether path is that root itself.
        bool isRoot = false;
    };

    explicit PathContainment(std::vector<std::string> roots);

    const std::vector<std::string>& roots() const { return roots_; }

    // The resolved path when path lies inside (or is) one of the roots; else an
    // error in the Cocoa domain, code 513 (no permission).
    ErrorOr<Contained> contain(std::string_view path) const;
    bool contains(std::string_view path) const { return contain(path).hasValue(); }

    // Step 1 alone: "/a/./b/../c/" → "/a/c". Expects an absolute path.
    static std::string lexicallyNormalized(std::string_view path);
    // Steps 1 and 2: the real path of the longest existing prefix followed by the
    // normalised rest. Fails on a relative path, NUL, a link loop or an
    // unreadable component.
    static ErrorOr<std::string> resolved(std::string_view path);

private:
    std::vector<std::string> roots_;
};

} // namespace platform
