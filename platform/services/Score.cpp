/*
 * Hands the score's category and value to the shared GameService, which runs completion.
 */
#include "platform/services/Score.h"

namespace platform {

void Score::reportScoreWithCompletionHandler(GameService::Completion completion) const {
    GameService::shared().submitScore(category_, value_, std::move(completion));
}

} // namespace platform
