#pragma once
// platform::AppContainer — the app's folder on disk, laid out as on the phone:
//
//     <root>/<UUID>/Tamberwhisk.app      the app bundle
//                  /Documents
//                  /Library/Caches, /Library/Preferences, /Library/WebKit
//                  /tmp
//       <root>/DeviceData                the device's own data (game service, ...)
//
// The <UUID> folder is the app's home; its name is the device's "uuid". The
// device data folder sits beside it and outlives it, as a phone's own data
// outlives an app; it is made by whoever first writes there. Opening
// a root that already holds one <UUID> folder reuses it, so the app's data
// survives restarts. A temporary container lives under $TMPDIR (else /tmp) and
// is removed when its last owner lets go, unless told to stay.
//
// The current container: the process has at most one, set with setCurrent() by
// whoever starts the app (the executable, a test fixture). Bundle::mainBundle(),
// UserDefaults::standardUserDefaults() and the search paths of SearchPaths.h all
// read it and nothing else; with none set they answer no bundle, no paths and
// defaults that are not saved. current() and setCurrent() may be called from any
// thread; the rest belongs to the main thread.

#include "platform/core/ErrorOr.h"

#include <memory>
#include <string>
#include <string_view>

namespace platform {

class Bundle;

class AppContainer {
public:
    static constexpr std::string_view bundleFolderName = "Tamberwhisk.app";

    // A fresh container in a new folder under $TMPDIR.
    static ErrorOr<std::shared_ptr<AppContainer>> createTemporary();
    // The container at root, creating root, the <UUID> folder and any missing
    // standard folder. A root holding several <UUID> folders is an error.
    static ErrorOr<std::shared_ptr<AppContainer>> openAt(const std::string& root);

    ~AppContainer();
    AppContainer(const AppContainer&) = delete;
    AppContainer& operator=(const AppContainer&) = delete;

    // Whether the container's root folder is removed with the container; true
    // only for temporary containers unless changed.
    bool removesOnDestruction() const { return removesOnDestruction_; }
    void setRemovesOnDestruction(bool removes) { removesOnDestruction_ = removes; }

    // Copies the folder at sourceFolder in as the app bundle, replacing the bundle
    // installed before; the app's data is kept. On failure the old bundle stays.
    ErrorOr<void> installBundle(const std::string& sourceFolder);
    // The bundle at bundlePath(), read once per installation.
    std::shared_ptr<Bundle> bundle();

    const std::string& rootPath() const { return rootPath_; }
    const std::string& uuid() const { return uuid_; }
    // <root>/<UUID>: the folder that contains the bundle.
    const std::string& homeDirectory() const { return homeDirectory_; }
    std::string bundlePath() const;
    std::string documentsDirectory() const;
    std::string libraryDirectory() const;
    std::string cachesDirectory() const;
    std::string preferencesDirectory() const;
    std::string webKitDirectory() const;
    // <root>/<UUID>/tmp, without a trailing "/".
    std::string temporaryDirectory() const;
    // <root>/DeviceData: the simulated device's data beside the app's home,
    // kept when the app is reinstalled; not created here.
    std::string deviceDataDirectory() const;

    static std::shared_ptr<AppContainer> current();
    // Makes container the current one (null for none); returns the previous one.
    static std::shared_ptr<AppContainer> setCurrent(std::shared_ptr<AppContainer> container);

private:
    AppContainer(std::string rootPath, std::string uuid, bool removesOnDestruction);
    ErrorOr<void> createStandardFolders() const;

    std::string rootPath_;
    std::string uuid_;
    std::string homeDirectory_;
    bool removesOnDestruction_;
    std::shared_ptr<Bundle> bundle_;
};

} // namespace platform
