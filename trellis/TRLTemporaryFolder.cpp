/*
 * Deletes each entry of the current app container's temporary directory one by one, logging each
 * failure and carrying on with the rest.
 */
#include "trellis/TRLTemporaryFolder.h"

#include "platform/core/Log.h"
#include "platform/foundation/AppContainer.h"
#include "platform/foundation/FileManager.h"

void TRLTemporaryFolder::sweep() {
    const auto container = platform::AppContainer::current();
    if (!container) {
        platform::log("Temporary folder not swept: no app container is current.");
        return;
    }
    auto& files = platform::FileManager::defaultManager();
    const std::string folder = container->temporaryDirectory() + "/";
    auto entries = files.contentsOfDirectoryAtPath(folder);
    // A folder that cannot be listed ends the sweep without any log line.
    if (entries.isError())
        return;
    for (const auto& entry : entries.value()) {
        // Entries are names relative to the folder, so the trailing slash added above joins them
        // into full paths.
        const std::string path = folder + entry;
        if (auto removed = files.removeItemAtPath(path); removed.isError())
            platform::log("Failed to delete: %@ (error: %@)", path, removed.error().localizedDescription());
    }
}
