/*
 * Makes Bundle objects from a folder path and resolves resource paths inside them. Info.plist is
 * read once, when the bundle is made. pathForResource joins the bundle path, a sub-folder and a
 * file name through appendComponents, which refuses "..". mainBundle defers to the current
 * AppContainer's cached bundle.
 */
#include "platform/foundation/Bundle.h"

#include "platform/foundation/AppContainer.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/PropertyList.h"

namespace platform {

namespace {

// Appends the "/"-separated parts of relative to path; false when one of them is "..".
bool appendComponents(std::string& path, std::string_view relative) {
    // Empty parts and "." are skipped. For example, "a//./b" appends "/a/b", while "a/../b" fails
    // after "/a" has already been appended.
    while (!relative.empty()) {
        auto slash = relative.find('/');
        std::string_view part = relative.substr(0, slash);
        relative = slash == std::string_view::npos ? std::string_view() : relative.substr(slash + 1);
        if (part.empty() || part == ".")
            continue;
        if (part == "..")
            return false;
        path += '/';
        path += part;
    }
    return true;
}

} // namespace

Bundle::Bundle(std::string bundlePath, Dictionary infoDictionary) :
    bundlePath_(std::move(bundlePath)), infoDictionary_(std::move(infoDictionary)) {}

std::shared_ptr<Bundle> Bundle::bundleWithPath(const std::string& path) {
    bool isDirectory = false;
    if (!FileManager::defaultManager().fileExistsAtPath(path, &isDirectory) || !isDirectory)
        return nullptr;
    std::string bundlePath = path;
    // Trailing slashes are dropped but a lone "/" is kept. For example, "/x/app/" becomes
    // "/x/app".
    while (bundlePath.size() > 1 && bundlePath.back() == '/')
        bundlePath.pop_back();
    Dictionary info;
    auto list = PropertyList::fromFile(bundlePath + "/Info.plist");
    // A read error or a top level that is not a dictionary leaves info empty.
    if (list.hasValue() && list.value().isDictionary())
        info = *list.value().dictionary();
    return std::shared_ptr<Bundle>(new Bundle(std::move(bundlePath), std::move(info)));
}

std::shared_ptr<Bundle> Bundle::mainBundle() {
    auto container = AppContainer::current();
    return container ? container->bundle() : nullptr;
}

std::optional<std::string> Bundle::pathForResource(std::string_view name, std::string_view type) const {
    return pathForResource(name, type, {});
}

std::optional<std::string> Bundle::pathForResource(
    std::string_view name, std::string_view type, std::string_view directory) const {
    if (name.empty())
        return std::nullopt;
    if (type.starts_with('.'))
        type.remove_prefix(1);
    std::string fileName(name);
    if (!type.empty())
        fileName += "." + std::string(type);
    // A bundle at "/" starts from empty, so appending "/name" gives "/name" rather than "//name".
    std::string path = bundlePath_ == "/" ? std::string() : bundlePath_;
    if (!appendComponents(path, directory))
        return std::nullopt;
    std::size_t folderLength = path.size();
    // A file name that appends nothing, such as name "." with no type, would otherwise answer the
    // folder itself.
    if (!appendComponents(path, fileName) || path.size() == folderLength)
        return std::nullopt;
    if (!FileManager::defaultManager().fileExistsAtPath(path))
        return std::nullopt;
    return path;
}

std::optional<std::string> Bundle::bundleIdentifier() const {
    // get answers null for an absent key, and null's text() is nullptr, so the missing case and
    // the non-text case fall through together.
    if (auto* identifier = infoDictionary_.get("CFBundleIdentifier").text())
        return *identifier;
    return std::nullopt;
}

} // namespace platform
