#pragma once
// platform::LocalPlayer — the player of this device on the game service, as
// the app sees it: one shared object whose authentication asks the
// GameService and answers on the main run loop later, never inside the call.
// Main thread only.

#include "platform/core/Object.h"
#include "platform/services/GameService.h"

#include <memory>
#include <optional>
#include <string>

namespace platform {

class LocalPlayer : public Object {
public:
    static std::shared_ptr<LocalPlayer> localPlayer();

    bool isAuthenticated() const { return GameService::shared().isPlayerAuthenticated(); }
    // The account's alias once authenticated; none before.
    std::optional<std::string> alias() const;

    // The completion receives no error when the player is signed in.
    void authenticateWithCompletionHandler(GameService::Completion completion);
};

} // namespace platform
