/*
 * Fills the leaderboard screen's rows from the GameService and sends Done to the leaderboard
 * delegate.
 */
#include "platform/services/LeaderboardViewController.h"

#include "platform/core/Log.h"
#include "platform/services/GameService.h"

namespace platform {

std::size_t LeaderboardViewController::reloadEntries() {
    auto entries = GameService::shared().leaderboardEntries(category_);
    // A read failure is logged and shows an empty board rather than the rows read before.
    if (entries.isError()) {
        log("Game service: cannot read the leaderboard: %@", entries.error().localizedDescription());
        entries_.clear();
    } else {
        entries_ = entries.releaseValue();
    }
    return entries_.size();
}

void LeaderboardViewController::doneWasPressed() {
    if (auto delegate = leaderboardDelegate())
        delegate->leaderboardViewControllerDidFinish(*this);
}

} // namespace platform
