/*
 * Resolves absolute paths to real paths and decides whether they fall under one of the stored
 * roots. The anonymous helpers work in layers. components splits text into names, append applies
 * one name lexically, and joined turns a name list back into text. resolvedComponents builds on
 * them: it normalises lexically, then walks the names with lstat and splices each symbolic link's
 * target in place of the link. contain resolves the given path and then each root afresh on every
 * call, and compares the name lists with isPrefix. roots_ is the only state, set once in the
 * constructor.
 */
#include "platform/foundation/PathContainment.h"

#include <cerrno>
#include <climits>
#include <deque>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// Caps the link substitutions made while resolving one path, so a link cycle ends in a refusal
// instead of looping.
constexpr int MaximumLinks = 40;

// Empty pieces are dropped, so "//a//b/" gives {"a", "b"}. The "." and ".." names are kept for
// append to handle.
std::vector<std::string> components(std::string_view path) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    // The loop runs while start can still reach the end of the text. The last piece ends at
    // path.size(), which sets start to size + 1 and stops the loop.
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos)
            end = path.size();
        if (end > start)
            parts.emplace_back(path.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

// Applies one component to a normalised absolute path held as components.
void append(std::vector<std::string>& path, const std::string& component) {
    if (component.empty() || component == ".")
        return;
    // A ".." at the top is dropped, so "/../a" normalises to "/a".
    if (component == "..") {
        if (!path.empty())
            path.pop_back();
        return;
    }
    path.push_back(component);
}

// An empty list stands for the root, so it becomes "/" rather than "".
std::string joined(const std::vector<std::string>& path) {
    if (path.empty())
        return "/";
    std::string text;
    for (const std::string& component : path)
        text += "/" + component;
    return text;
}

// Every refusal, whatever its cause, carries the same Cocoa domain and no-permission code. Only
// the message tells the causes apart.
Error refusal(std::string_view path, std::string_view reason) {
    return Error::withDescription(std::string(Error::CocoaErrorDomain), Error::FileWriteNoPermission,
        "The path \"" + std::string(path) + "\" " + std::string(reason) + ".");
}

ErrorOr<std::vector<std::string>> resolvedComponents(std::string_view path) {
    if (path.empty() || path.front() != '/')
        return refusal(path, "is not absolute");
    if (path.find('\0') != std::string_view::npos)
        return refusal(path, "holds a NUL character");

    // The lexical pass runs before any lookup, so in "/a/l/.." the ".." removes "l" as text
    // without looking at what "l" is.
    std::vector<std::string> lexical;
    for (const std::string& component : components(path))
        append(lexical, component);

    // pending holds the names still to apply. Link targets are pushed at its front so they resolve
    // before the rest of the original path.
    std::deque<std::string> pending(lexical.begin(), lexical.end());
    std::vector<std::string> result;
    int links = 0;
    // Set at the first missing name. After that no more lstat calls are made, and every later name
    // is applied lexically.
    bool missing = false;
    while (!pending.empty()) {
        std::string component = std::move(pending.front());
        pending.pop_front();
        // Components from link targets may still hold "." and "..".
        if (missing || component.empty() || component == "." || component == "..") {
            append(result, component);
            continue;
        }
        // The name is pushed first so lstat sees the whole prefix. lstat rather than stat reports
        // a link itself, including a dangling one.
        result.push_back(component);
        const std::string candidate = joined(result);
        struct stat status {};
        if (::lstat(candidate.c_str(), &status) != 0) {
            // ENOENT and ENOTDIR (a prefix is not a directory) mean the path does not exist. Any
            // other failure, such as a permission error, refuses.
            if (errno != ENOENT && errno != ENOTDIR)
                return refusal(path, "cannot be examined");
            missing = true;
            continue;
        }
        if (!S_ISLNK(status.st_mode))
            continue;
        if (++links > MaximumLinks)
            return refusal(path, "has too many symbolic links");
        // readlink writes no terminating NUL. A result that fills the whole buffer may have been
        // cut short, so it is refused. A zero length is refused too, which keeps front() below
        // valid.
        char target[PATH_MAX];
        const ssize_t length = ::readlink(candidate.c_str(), target, sizeof target);
        if (length <= 0 || static_cast<std::size_t>(length) >= sizeof target)
            return refusal(path, "has an unreadable symbolic link");
        const std::string_view targetText(target, static_cast<std::size_t>(length));
        // The link's own name is removed. An absolute target restarts at "/". A relative one
        // resolves against the link's directory: with /a/l pointing to ../b, result {a} takes
        // "..", becomes {}, and then "/b" is looked up.
        result.pop_back();
        if (targetText.front() == '/')
            result.clear();
        std::vector<std::string> targetComponents = components(targetText);
        pending.insert(pending.begin(), targetComponents.begin(), targetComponents.end());
    }
    return result;
}

// The comparison is by whole names, so {a, Documents2} does not start with {a, Documents}. A root
// equal to the path counts as a prefix.
bool isPrefix(const std::vector<std::string>& root, const std::vector<std::string>& path) {
    if (root.size() > path.size())
        return false;
    for (std::size_t index = 0; index < root.size(); ++index) {
        if (root[index] != path[index])
            return false;
    }
    return true;
}

} // namespace

PathContainment::PathContainment(std::vector<std::string> roots) : roots_(std::move(roots)) {}

// No absoluteness check is made here, and joined always adds a leading "/", so "a/../b" gives
// "/b".
std::string PathContainment::lexicallyNormalized(std::string_view path) {
    std::vector<std::string> normal;
    for (const std::string& component : components(path))
        append(normal, component);
    return joined(normal);
}

ErrorOr<std::string> PathContainment::resolved(std::string_view path) {
    auto result = resolvedComponents(path);
    if (result.isError())
        return result.releaseError();
    return joined(result.value());
}

// Roots are resolved on every call, so a root created or relinked later is seen as it is now. A
// root that fails to resolve is skipped, and the first matching root in list order wins.
ErrorOr<PathContainment::Contained> PathContainment::contain(std::string_view path) const {
    auto resolvedPath = resolvedComponents(path);
    if (resolvedPath.isError())
        return resolvedPath.releaseError();
    for (std::size_t index = 0; index < roots_.size(); ++index) {
        auto root = resolvedComponents(roots_[index]);
        if (root.isError() || !isPrefix(root.value(), resolvedPath.value()))
            continue;
        // The root is itself the path exactly when both resolve to the same number of names, given
        // that one is a prefix of the other.
        return Contained {joined(resolvedPath.value()), index, root.value().size() == resolvedPath.value().size()};
    }
    return refusal(path, "is outside the allowed folders");
}

} // namespace platform
