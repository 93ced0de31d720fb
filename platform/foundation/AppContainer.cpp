/*
 * Builds and manages an app container on disk. createTemporary and openAt choose a root and a home
 * UUID, construct the object through the private constructor, then lay out the standard folders
 * under the home. installBundle replaces the bundle folder through a staging copy and a set-aside
 * of the old bundle, then drops the cached Bundle so that bundle() reads the new one. The
 * process-wide current container is a function-local shared pointer guarded by its own mutex;
 * setCurrent swaps it and current reads it.
 */
#include "platform/foundation/AppContainer.h"

#include "platform/core/Format.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/UUID.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace platform {

namespace {

// Accepts only the 8-4-4-4-12 layout: exactly 36 characters, hyphens at 8, 13, 18 and 23, and hex
// digits of either case everywhere else.
bool isUUIDText(std::string_view name) {
    if (name.size() != 36)
        return false;
    for (std::size_t index = 0; index < name.size(); ++index) {
        bool hyphenPlace = index == 8 || index == 13 || index == 18 || index == 23;
        // The cast to unsigned char keeps std::isxdigit defined for bytes above 127.
        if (hyphenPlace ? name[index] != '-' : !std::isxdigit(static_cast<unsigned char>(name[index])))
            return false;
    }
    return true;
}

// Function-local statics are built on first call, and that construction is thread-safe, so
// current() and setCurrent() may run before main or from any thread.
std::mutex& currentMutex() {
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<AppContainer>& currentContainer() {
    static std::shared_ptr<AppContainer> container;
    return container;
}

} // namespace

AppContainer::AppContainer(std::string rootPath, std::string uuid, bool removesOnDestruction) :
    rootPath_(std::move(rootPath)),
    uuid_(std::move(uuid)),
    homeDirectory_(rootPath_ + "/" + uuid_),
    removesOnDestruction_(removesOnDestruction) {}

// Removes the whole root, not just the home, so a temporary container's DeviceData goes with it.
// Failure is ignored because a destructor has no way to report it.
AppContainer::~AppContainer() {
    if (removesOnDestruction_)
        (void)FileManager::defaultManager().removeItemAtPath(rootPath_);
}

ErrorOr<std::shared_ptr<AppContainer>> AppContainer::createTemporary() {
    const char* environment = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset.
    std::string base = environment && *environment ? environment : "/tmp";
    std::string pattern = base + "/tamberwhisk-container-XXXXXX";
    // mkdtemp rewrites the trailing XXXXXX in place, so pattern becomes the created folder's path.
    if (!::mkdtemp(pattern.data()))
        return Error::fromErrno(errno, "create temporary container", pattern);
    // Built with new rather than make_shared because the constructor is private.
    std::shared_ptr<AppContainer> container(new AppContainer(pattern, UUID::generateString(), true));
    if (auto created = container->createStandardFolders(); created.isError())
        return created.releaseError();
    return container;
}

ErrorOr<std::shared_ptr<AppContainer>> AppContainer::openAt(const std::string& root) {
    auto& files = FileManager::defaultManager();
    if (auto created = files.createDirectoryAtPath(root, true); created.isError())
        return created.releaseError();
    auto names = files.contentsOfDirectoryAtPath(root);
    if (names.isError())
        return names.releaseError();
    std::vector<std::string> homes;
    for (const auto& name : names.value()) {
        bool isDirectory = false;
        // Only directories with UUID-shaped names count as homes. A file with such a name,
        // DeviceData and any other entry are ignored.
        if (isUUIDText(name) && files.fileExistsAtPath(root + "/" + name, &isDirectory) && isDirectory)
            homes.push_back(name);
    }
    // Two or more homes are an error rather than a guess at which one holds the app's data.
    if (homes.size() > 1)
        return Error::withDescription(std::string(Error::CocoaErrorDomain), Error::FileReadUnknown,
            format("The container at \"%@\" holds %d app folders; expected one.", root, homes.size()));
    // With no home, a fresh UUID is used; its folder is made by createStandardFolders below.
    std::string uuid = homes.empty() ? UUID::generateString() : homes.front();
    std::shared_ptr<AppContainer> container(new AppContainer(root, uuid, false));
    if (auto created = container->createStandardFolders(); created.isError())
        return created.releaseError();
    return container;
}

ErrorOr<void> AppContainer::createStandardFolders() const {
    // The home and Library folders are not in the list; they come into being as parents of these
    // paths. The loop stops at the first failure and leaves the folders already made.
    for (const std::string& folder : {bundlePath(), documentsDirectory(), cachesDirectory(), preferencesDirectory(),
             webKitDirectory(), temporaryDirectory()}) {
        if (auto created = FileManager::defaultManager().createDirectoryAtPath(folder, true); created.isError())
            return created;
    }
    return {};
}

ErrorOr<void> AppContainer::installBundle(const std::string& sourceFolder) {
    auto& files = FileManager::defaultManager();
    bool isDirectory = false;
    bool exists = files.fileExistsAtPath(sourceFolder, &isDirectory);
    if (!exists || !isDirectory)
        return Error::fromErrno(exists ? ENOTDIR : ENOENT, "install bundle", sourceFolder);

    // Staging and set-aside folders are dot-named siblings of the bundle inside the home.
    std::string staging = homeDirectory_ + "/.installing-" + std::string(bundleFolderName);
    std::string previous = homeDirectory_ + "/.previous-" + std::string(bundleFolderName);
    // Leftovers of an earlier interrupted install are cleared, so the copy and the moves below
    // start from absent targets.
    for (const auto& leftover : {staging, previous}) {
        if (files.attributesOfItemAtPath(leftover).hasValue())
            (void)files.removeItemAtPath(leftover);
    }
    // Copying first means a failed copy leaves the installed bundle untouched.
    if (auto copied = files.copyItemAtPath(sourceFolder, staging); copied.isError())
        return copied;
    bool hadBundle = files.attributesOfItemAtPath(bundlePath()).hasValue();
    if (hadBundle) {
        // The old bundle is set aside rather than deleted, so it can be put back if the final move
        // fails.
        if (auto moved = files.moveItemAtPath(bundlePath(), previous); moved.isError()) {
            (void)files.removeItemAtPath(staging);
            return moved;
        }
    }
    // On failure the old bundle is moved back and the staging copy removed. Neither result is
    // checked, and the move error is what the caller sees.
    if (auto moved = files.moveItemAtPath(staging, bundlePath()); moved.isError()) {
        if (hadBundle)
            (void)files.moveItemAtPath(previous, bundlePath());
        (void)files.removeItemAtPath(staging);
        return moved;
    }
    if (hadBundle)
        (void)files.removeItemAtPath(previous);
    // Only the cache is dropped. Anyone still holding the previous Bundle keeps that object with
    // its old info dictionary.
    bundle_.reset();
    return {};
}

std::shared_ptr<Bundle> AppContainer::bundle() {
    // When bundleWithPath answers null (no bundle folder yet), bundle_ stays null and the lookup
    // is retried on every call.
    if (!bundle_)
        bundle_ = Bundle::bundleWithPath(bundlePath());
    return bundle_;
}

std::string AppContainer::bundlePath() const { return homeDirectory_ + "/" + std::string(bundleFolderName); }
std::string AppContainer::documentsDirectory() const { return homeDirectory_ + "/Documents"; }
std::string AppContainer::libraryDirectory() const { return homeDirectory_ + "/Library"; }
std::string AppContainer::cachesDirectory() const { return homeDirectory_ + "/Library/Caches"; }
std::string AppContainer::preferencesDirectory() const { return homeDirectory_ + "/Library/Preferences"; }
std::string AppContainer::webKitDirectory() const { return homeDirectory_ + "/Library/WebKit"; }
std::string AppContainer::temporaryDirectory() const { return homeDirectory_ + "/tmp"; }
// Under the root rather than the home, so it survives a change of home.
std::string AppContainer::deviceDataDirectory() const { return rootPath_ + "/DeviceData"; }

std::shared_ptr<AppContainer> AppContainer::current() {
    std::scoped_lock lock(currentMutex());
    return currentContainer();
}

std::shared_ptr<AppContainer> AppContainer::setCurrent(std::shared_ptr<AppContainer> container) {
    std::scoped_lock lock(currentMutex());
    // The previous container ends up in the parameter and is returned. If it was the last owner,
    // it is destroyed by the caller after the lock is released.
    std::swap(currentContainer(), container);
    return container;
}

} // namespace platform
