/*
 * Implements the game-service actions on top of the platform's player, score, achievement and
 * screen classes. Completion handlers capture a shared pointer from self(), which keeps the plugin
 * alive until the service answers. The screens are presented from the plugin's view controller,
 * and the plugin, as their delegate, dismisses them when they finish.
 */
#include "app/plugins/GameCenterPlugin.h"

#include "platform/core/Log.h"
#include "platform/foundation/URL.h"
#include "platform/services/Achievement.h"
#include "platform/services/LocalPlayer.h"
#include "platform/services/Score.h"
#include "platform/ui/Application.h"
#include "platform/ui/ViewController.h"

#include <cmath>
#include <limits>

namespace {

// The text at index, when there is one there.
const std::string* textArgument(const platform::Array& arguments, std::size_t index) {
    // Null both past the end and when the argument there is not a text.
    return index < arguments.size() ? arguments[index].text() : nullptr;
}

// A number read as a 32-bit float and widened again; beyond the float range it is infinite.
double asFloat(double number) {
    // Converting a double outside float's range to float is undefined behaviour, so such values
    // become infinities of the same sign. NaN and infinities pass through unchanged.
    if (std::isfinite(number) && std::fabs(number) > std::numeric_limits<float>::max())
        return number > 0 ? std::numeric_limits<double>::infinity() : -std::numeric_limits<double>::infinity();
    // Rounds to float precision: 12.3 comes back as about 12.30000019.
    return static_cast<double>(static_cast<float>(number));
}

} // namespace

void GameCenterPlugin::registerClass(platform::ClassRegistry& registry) {
    registry.registerClass<GameCenterPlugin>("GameCenterPlugin");
}

const TRLPlugin::ActionTable& GameCenterPlugin::actionTable() {
    static const ActionTable table = [] {
        ActionTable actions = TRLPlugin::actionTable();
        actions.add("openGameCenter:withDict:", &GameCenterPlugin::openGameCenter)
            .add("authenticateLocalPlayer:withDict:", &GameCenterPlugin::authenticateLocalPlayer)
            .add("reportScore:withDict:", &GameCenterPlugin::reportScore)
            .add("showLeaderboard:withDict:", &GameCenterPlugin::showLeaderboard)
            .add("showAchievements:withDict:", &GameCenterPlugin::showAchievements)
            .add("reportAchievementIdentifier:withDict:", &GameCenterPlugin::reportAchievementIdentifier);
        return actions;
    }();
    return table;
}

std::shared_ptr<GameCenterPlugin> GameCenterPlugin::self() {
    // Requires the plugin to be owned by a shared_ptr, as shared_from_this does.
    return std::static_pointer_cast<GameCenterPlugin>(shared_from_this());
}

void GameCenterPlugin::openGameCenter(platform::Array&, platform::Dictionary&) {
    if (auto url = platform::URL::URLWithString("gamecenter:"))
        (void)platform::Application::sharedApplication().openURL(*url);
}

void GameCenterPlugin::authenticateLocalPlayer(platform::Array&, platform::Dictionary&) {
    platform::LocalPlayer::localPlayer()->authenticateWithCompletionHandler(
        [plugin = self()](const std::optional<platform::Error>& error) {
            plugin->writeJavascript(error ? FailedLoginScript : LoginScript);
        });
}

void GameCenterPlugin::reportScore(platform::Array& arguments, platform::Dictionary&) {
    platform::log("[** Fire **] Gamecenter reportScore");
    const std::string* category = textArgument(arguments, 0);
    if (!category || arguments.size() < 2)
        return;
    auto score = std::make_shared<platform::Score>(*category);
    // The score is taken from intValue and widened to 64 bits.
    score->setValue(static_cast<std::int64_t>(arguments[1].intValue()));
    score->reportScoreWithCompletionHandler([plugin = self()](const std::optional<platform::Error>& error) {
        plugin->writeJavascript(error ? FailedScoreScript : SubmittedScoreScript);
    });
}

void GameCenterPlugin::showLeaderboard(platform::Array& arguments, platform::Dictionary&) {
    platform::log("[** Fire **] Gamecenter showLeaderboard");
    // With no view controller nothing is shown, although the log line has already been written.
    auto presenter = viewController();
    if (!presenter)
        return;
    auto screen = std::make_shared<platform::LeaderboardViewController>();
    screen->setLeaderboardDelegate(self());
    // Without a category the screen shows every leaderboard of the game.
    if (const std::string* category = textArgument(arguments, 0))
        screen->setCategory(*category);
    presenter->presentModalViewController_animated(screen, true);
}

void GameCenterPlugin::showAchievements(platform::Array&, platform::Dictionary&) {
    auto presenter = viewController();
    if (!presenter)
        return;
    auto screen = std::make_shared<platform::AchievementViewController>();
    screen->setAchievementDelegate(self());
    presenter->presentModalViewController_animated(screen, true);
}

void GameCenterPlugin::reportAchievementIdentifier(platform::Array& arguments, platform::Dictionary&) {
    const std::string* identifier = textArgument(arguments, 0);
    if (!identifier || arguments.size() < 2)
        return;
    auto achievement = std::make_shared<platform::Achievement>(*identifier);
    achievement->setPercentComplete(asFloat(arguments[1].doubleValue()));
    // An empty handler, so no script reaches the page for achievements.
    achievement->reportAchievementWithCompletionHandler({});
}

// Dismisses through the plugin's current view controller; without one, the screen stays.
void GameCenterPlugin::leaderboardViewControllerDidFinish(platform::LeaderboardViewController&) {
    if (auto presenter = viewController())
        presenter->dismissModalViewControllerAnimated(true);
}

void GameCenterPlugin::achievementViewControllerDidFinish(platform::AchievementViewController&) {
    if (auto presenter = viewController())
        presenter->dismissModalViewControllerAnimated(true);
}
