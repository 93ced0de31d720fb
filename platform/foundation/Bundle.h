#pragma once
// platform::Bundle — a folder of resources with an information property list
// (Info.plist at its top): resource lookup by name, type and sub-folder, and the
// info dictionary. Bundles are flat, so the resource path is the bundle path.
//
// The app's own bundle is mainBundle(): the bundle folder of the current
// AppContainer. A bundle is immutable once made (Info.plist is read then; a
// missing or malformed one gives an empty dictionary), so any thread may use it.

#include "platform/core/Value.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

class Bundle {
public:
    // The bundle rooted at path; null when path is not a directory.
    static std::shared_ptr<Bundle> bundleWithPath(const std::string& path);
    // The current container's bundle; null when no container is current.
    static std::shared_ptr<Bundle> mainBundle();

    const std::string& bundlePath() const { return bundlePath_; }
    const std::string& resourcePath() const { return bundlePath_; }

    // The path of the file or folder named name, with the extension type (none
    // when type is empty; a leading "." is allowed), found in the folder
    // directory of the resources (the top when empty). None when it does not
    // exist, or when name or directory would step out of the bundle with "..".
    std::optional<std::string> pathForResource(std::string_view name, std::string_view type) const;
    std::optional<std::string> pathForResource(
        std::string_view name, std::string_view type, std::string_view directory) const;

    const Dictionary& infoDictionary() const { return infoDictionary_; }
    // The info dictionary's value for key; null when absent.
    const Value& objectForInfoDictionaryKey(std::string_view key) const { return infoDictionary_.get(key); }
    // "CFBundleIdentifier", when the info dictionary has it as text.
    std::optional<std::string> bundleIdentifier() const;

private:
    Bundle(std::string bundlePath, Dictionary infoDictionary);

    std::string bundlePath_;
    Dictionary infoDictionary_;
};

} // namespace platform
