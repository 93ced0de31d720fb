/*
 * Hands this achievement's identifier, percent and completion to the shared GameService for
 * submission.
 */
#include "platform/services/Achievement.h"

namespace platform {

void Achievement::reportAchievementWithCompletionHandler(GameService::Completion completion) const {
    GameService::shared().submitAchievement(identifier_, percentComplete_, std::move(completion));
}

} // namespace platform
