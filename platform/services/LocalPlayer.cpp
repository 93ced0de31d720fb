/*
 * Passes the local player's questions to the shared GameService and keeps no state of its own.
 */
#include "platform/services/LocalPlayer.h"

namespace platform {

std::shared_ptr<LocalPlayer> LocalPlayer::localPlayer() {
    // Made on the first call; every caller gets the same object.
    static const auto player = std::make_shared<LocalPlayer>();
    return player;
}

std::optional<std::string> LocalPlayer::alias() const {
    if (!isAuthenticated())
        return std::nullopt;
    return GameService::shared().playerAlias();
}

void LocalPlayer::authenticateWithCompletionHandler(GameService::Completion completion) {
    GameService::shared().authenticate(std::move(completion));
}

} // namespace platform
