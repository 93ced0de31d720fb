#pragma once
// platform::AchievementViewController — the game service's achievement
// screen: the local player's achievements in this game with their percent
// complete, read when the screen appears. Done tells the delegate, which
// dismisses the screen. The delegate is weak. Main thread.

#include "platform/services/GameServiceScreen.h"
#include "platform/services/GameServiceStore.h"

#include <memory>
#include <vector>

namespace platform {

class AchievementViewController;

class AchievementViewControllerDelegate {
public:
    virtual ~AchievementViewControllerDelegate() = default;
    virtual void achievementViewControllerDidFinish(AchievementViewController& controller) = 0;
};

class AchievementViewController final : public GameServiceScreen {
public:
    std::shared_ptr<AchievementViewControllerDelegate> achievementDelegate() const { return delegate_.lock(); }
    void setAchievementDelegate(std::weak_ptr<AchievementViewControllerDelegate> delegate) {
        delegate_ = std::move(delegate);
    }

    // The rows as last shown.
    const std::vector<GameServiceStore::AchievementEntry>& entries() const { return entries_; }

private:
    std::size_t reloadEntries() override;
    void doneWasPressed() override;

    std::weak_ptr<AchievementViewControllerDelegate> delegate_;
    std::vector<GameServiceStore::AchievementEntry> entries_;
};

} // namespace platform
