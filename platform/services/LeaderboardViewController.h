#pragma once
// platform::LeaderboardViewController — the game service's leaderboard
// screen: each player's best score on its category (every leaderboard of the
// game without one), best first, read when the screen appears. Done tells
// the delegate, which dismisses the screen. The delegate is weak. Main thread.

#include "platform/services/GameServiceScreen.h"
#include "platform/services/GameServiceStore.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

class LeaderboardViewController;

class LeaderboardViewControllerDelegate {
public:
    virtual ~LeaderboardViewControllerDelegate() = default;
    virtual void leaderboardViewControllerDidFinish(LeaderboardViewController& controller) = 0;
};

class LeaderboardViewController final : public GameServiceScreen {
public:
    std::shared_ptr<LeaderboardViewControllerDelegate> leaderboardDelegate() const { return delegate_.lock(); }
    void setLeaderboardDelegate(std::weak_ptr<LeaderboardViewControllerDelegate> delegate) {
        delegate_ = std::move(delegate);
    }
    const std::optional<std::string>& category() const { return category_; }
    void setCategory(std::optional<std::string> category) { category_ = std::move(category); }

    // The rows as last shown.
    const std::vector<GameServiceStore::ScoreEntry>& entries() const { return entries_; }

private:
    std::size_t reloadEntries() override;
    void doneWasPressed() override;

    std::weak_ptr<LeaderboardViewControllerDelegate> delegate_;
    std::optional<std::string> category_;
    std::vector<GameServiceStore::ScoreEntry> entries_;
};

} // namespace platform
