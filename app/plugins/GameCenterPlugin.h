#pragma once
// GameCenterPlugin — the page's way to the game service: sign the local
// player in, submit scores and achievement progress, and show the
// leaderboard, achievement and game-service screens.
//
// Arguments are read by position from the command's arguments, without a
// callback identifier in front (the page sends these with trellis.send);
// options are never read. The page hears outcomes only through its global
// GameCenter object: "GameCenter._userDidLogin();" or
// "GameCenter._userDidFailLogin();" after authenticateLocalPlayer, and
// "GameCenter._userDidSubmitScore();" or "GameCenter._userDidFailSubmitScore();"
// after reportScore, evaluated when the service answers on the main loop. A
// pending answer keeps the plugin alive until it has run.
//
// reportScore and reportAchievementIdentifier ignore a command with fewer
// than two arguments or whose first is not a text: nothing is submitted and
// no script runs.
// Main thread only.

#include "platform/core/ClassRegistry.h"
#include "platform/services/AchievementViewController.h"
#include "platform/services/LeaderboardViewController.h"
#include "trellis/TRLPlugin.h"

class GameCenterPlugin final : public TRLPlugin,
                               public platform::LeaderboardViewControllerDelegate,
                               public platform::AchievementViewControllerDelegate {
public:
    static constexpr std::string_view LoginScript = "GameCenter._userDidLogin();";
    static constexpr std::string_view FailedLoginScript = "GameCenter._userDidFailLogin();";
    static constexpr std::string_view SubmittedScoreScript = "GameCenter._userDidSubmitScore();";
    static constexpr std::string_view FailedScoreScript = "GameCenter._userDidFailSubmitScore();";

    // Name "GameCenterPlugin" and its six actions.
    static void registerClass(platform::ClassRegistry& registry);

    static const ActionTable& actionTable();
    const ActionTable& actions() const override { return actionTable(); }

    // Opens "gamecenter:" through the application; the answer is not waited for.
    void openGameCenter(platform::Array& arguments, platform::Dictionary& options);
    void authenticateLocalPlayer(platform::Array& arguments, platform::Dictionary& options);
    // 0: leaderboard category; 1: score, as a signed 32-bit integer (a
    // number's integer part, a text's leading integer, else 0).
    void reportScore(platform::Array& arguments, platform::Dictionary& options);
    // 0: leaderboard category; presents the leaderboard screen.
    void showLeaderboard(platform::Array& arguments, platform::Dictionary& options);
    void showAchievements(platform::Array& arguments, platform::Dictionary& options);
    // 0: achievement identifier; 1: percent complete, read as a float. The
    // outcome is not reported.
    void reportAchievementIdentifier(platform::Array& arguments, platform::Dictionary& options);

    void leaderboardViewControllerDidFinish(platform::LeaderboardViewController& controller) override;
    void achievementViewControllerDidFinish(platform::AchievementViewController& controller) override;

private:
    std::shared_ptr<GameCenterPlugin> self();
};
