/*
 * Builds the app's standard paths from the current AppContainer: Documents, Library and
 * Library/Caches under its home for the user domain, the home itself, and a temporary folder that
 * falls back to TMPDIR or /tmp.
 */
#include "platform/foundation/SearchPaths.h"

#include "platform/foundation/AppContainer.h"

#include <cstdlib>

namespace platform {

std::vector<std::string> searchPathForDirectoriesInDomains(
    SearchPathDirectory directory, unsigned domainMask, bool expandTilde) {
    auto container = AppContainer::current();
    // No container, or a mask without the user domain, gives an empty list.
    if (!container || (domainMask & UserDomainMask) == 0)
        return {};
    std::string relative;
    switch (directory) {
    case SearchPathDirectory::Documents:
        relative = "Documents";
        break;
    case SearchPathDirectory::Library:
        relative = "Library";
        break;
    case SearchPathDirectory::Caches:
        relative = "Library/Caches";
        break;
    }
    // Unexpanded paths start with a literal tilde, e.g. ~/Library/Caches.
    return {(expandTilde ? container->homeDirectory() : std::string("~")) + "/" + relative};
}

std::string homeDirectory() {
    auto container = AppContainer::current();
    return container ? container->homeDirectory() : std::string();
}

std::string temporaryDirectory() {
    if (auto container = AppContainer::current())
        return container->temporaryDirectory() + "/";
    const char* environment = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset; /var/tmp becomes /var/tmp/.
    std::string folder = environment && *environment ? environment : "/tmp";
    return folder.ends_with('/') ? folder : folder + "/";
}

} // namespace platform
