/*
 * Refills the achievement rows from the shared GameService, keeping none and logging when the read
 * fails, and forwards Done to a still-living delegate.
 */
#include "platform/services/AchievementViewController.h"

#include "platform/core/Log.h"
#include "platform/services/GameService.h"

namespace platform {

std::size_t AchievementViewController::reloadEntries() {
    auto entries = GameService::shared().achievementEntries();
    // An error leaves no rows and returns zero, so the previous read's rows are never shown again.
    if (entries.isError()) {
        log("Game service: cannot read the achievements: %@", entries.error().localizedDescription());
        entries_.clear();
    } else {
        entries_ = entries.releaseValue();
    }
    return entries_.size();
}

void AchievementViewController::doneWasPressed() {
    if (auto delegate = achievementDelegate())
        delegate->achievementViewControllerDidFinish(*this);
}

} // namespace platform
