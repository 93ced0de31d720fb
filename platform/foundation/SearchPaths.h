#pragma once
// The app's standard folders as the system looks them up: the search for the
// documents, library and caches folders, the home folder and the temporary
// folder. All answers come from the current AppContainer (AppContainer.h).
// Thread-safe.

#include <string>
#include <vector>

namespace platform {

enum class SearchPathDirectory { Documents, Library, Caches };

enum SearchPathDomainMask : unsigned {
    UserDomainMask = 1,
    LocalDomainMask = 2,
    NetworkDomainMask = 4,
    SystemDomainMask = 8,
    AllDomainsMask = 0x0ffff,
};

// The folders for directory in the domains asked for. Only the user domain has
// any: the container's folder, as "~/Documents" (relative to the home folder)
// when expandTilde is false. Empty without a current container.
std::vector<std::string> searchPathForDirectoriesInDomains(
    SearchPathDirectory directory, unsigned domainMask, bool expandTilde);

// The app's home folder (<root>/<UUID>); empty without a current container.
std::string homeDirectory();

// The app's temporary folder with a trailing "/", as the platform writes it;
// without a current container, $TMPDIR (else "/tmp/").
std::string temporaryDirectory();

} // namespace platform
