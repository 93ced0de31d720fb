/*
 * Simulates the game service for the running app: it holds the account state, the player's alias
 * and the session flag, and answers each request later on the main run loop. answerLater defers a
 * decide function and passes its result to the completion. Each decide function reads the shared
 * state when it runs, not when the request was made. Submissions then check the session and the
 * app's declarations before writing to the GameServiceStore of the current container, under the
 * main bundle's identifier.
 */
#include "platform/services/GameService.h"

#include "platform/core/Log.h"
#include "platform/foundation/AppContainer.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/services/GameServiceDeclarations.h"

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

Error serviceError(
    GameService::ErrorCode code, std::string description, std::shared_ptr<const Error> underlying = nullptr) {
    return Error::withDescription(
        std::string(GameService::ErrorDomain), code, std::move(description), std::move(underlying));
}

// Read again for each submission, so changes to the declarations take effect at once and a read
// error is logged each time.
GameServiceDeclarations currentDeclarations() {
    auto bundle = Bundle::mainBundle();
    auto declarations = bundle ? GameServiceDeclarations::fromBundle(*bundle) : GameServiceDeclarations();
    if (declarations.readError())
        log("Game service: %@ declares nothing: %@", std::string(GameServiceDeclarations::FileName),
            declarations.readError()->localizedDescription());
    return declarations;
}

// Record timestamps come from the main run loop's clock, which is the same clock that drives the
// response delay.
Date now() { return RunLoop::main()->clock().now(); }

} // namespace

GameService& GameService::shared() {
    // Built on first call and kept for the process, which is what lets the deferred functions
    // capture this.
    static GameService service;
    return service;
}

void GameService::configureAccount(bool signedIn, std::string playerAlias) {
    accountSignedIn_ = signedIn;
    playerAlias_ = std::move(playerAlias);
    // Ends the session without posting the notification, as for a fresh device.
    authenticated_ = false;
}

void GameService::setAccountSignedIn(bool signedIn) {
    accountSignedIn_ = signedIn;
    // Posts only when a live session actually ends; signing out while unauthenticated, or signing
    // in, posts nothing.
    if (!signedIn && authenticated_) {
        authenticated_ = false;
        NotificationCenter::defaultCenter().post(std::string(AuthenticationDidChangeNotification));
    }
}

void GameService::answerLater(std::function<std::optional<Error>()> decide, Completion completion) {
    // decide runs inside the one-shot, after responseDelay, so its checks see the state at that
    // time; an empty completion is skipped.
    RunLoop::main()->startOneShot(responseDelay, [decide = std::move(decide), completion = std::move(completion)] {
        auto error = decide();
        if (completion)
            completion(error);
    });
}

void GameService::authenticate(Completion completion) {
    answerLater(
        [this]() -> std::optional<Error> {
            // The session follows the account as it is when the answer is made, so signing out
            // during the delay makes sign-in fail with Cancelled.
            authenticated_ = accountSignedIn_;
            if (!authenticated_)
                return serviceError(Cancelled, "The player did not sign in to the game service.");
            return std::nullopt;
        },
        std::move(completion));
}

void GameService::submitScore(std::string category, std::int64_t value, Completion completion) {
    answerLater(
        [this, category = std::move(category), value]() -> std::optional<Error> {
            if (!authenticated_)
                return serviceError(NotAuthenticated, "The local player has not been authenticated.");
            auto declarations = currentDeclarations();
            if (!declarations.acceptsLeaderboard(category))
                return serviceError(
                    InvalidParameter, "The game does not declare the leaderboard \"" + category + "\".");
            return storeScore(category, value);
        },
        std::move(completion));
}

void GameService::submitAchievement(std::string identifier, double percentComplete, Completion completion) {
    answerLater(
        [this, identifier = std::move(identifier), percentComplete]() -> std::optional<Error> {
            if (!authenticated_)
                return serviceError(NotAuthenticated, "The local player has not been authenticated.");
            // Checks run in a fixed order: session, then NaN, then declarations. Values out of
            // range are clamped rather than rejected, e.g. 150 becomes 100 and -5 becomes 0.
            if (std::isnan(percentComplete))
                return serviceError(InvalidParameter, "The achievement's percent complete is not a number.");
            auto declarations = currentDeclarations();
            if (!declarations.acceptsAchievement(identifier))
                return serviceError(
                    InvalidParameter, "The game does not declare the achievement \"" + identifier + "\".");
            return storeAchievement(identifier, std::clamp(percentComplete, 0.0, 100.0));
        },
        std::move(completion));
}

std::optional<GameServiceStore> GameService::store() const {
    auto container = AppContainer::current();
    if (!container)
        return std::nullopt;
    // Each call builds a new store object for the current container's data directory plus
    // StoreFileName.
    return GameServiceStore(container->deviceDataDirectory() + "/" + std::string(StoreFileName));
}

std::string GameService::currentGame() {
    auto bundle = Bundle::mainBundle();
    auto identifier = bundle ? bundle->bundleIdentifier() : std::nullopt;
    // Without a main bundle or identifier, the game is "".
    return identifier.value_or("");
}

std::optional<Error> GameService::storeScore(const std::string& category, std::int64_t value) const {
    auto records = store();
    if (!records)
        return serviceError(Unknown, "The device has no data folder for the game service.");
    // The record holds the category, the current alias, the value and the current time.
    auto added = records->addScore(currentGame(), {category, playerAlias_, value, now()});
    if (added.isError())
        return serviceError(Unknown, "The score could not be stored.", std::make_shared<const Error>(added.error()));
    return std::nullopt;
}

std::optional<Error> GameService::storeAchievement(const std::string& identifier, double percentComplete) const {
    auto records = store();
    if (!records)
        return serviceError(Unknown, "The device has no data folder for the game service.");
    auto reported = records->reportAchievement(currentGame(), playerAlias_, {identifier, percentComplete, now()});
    if (reported.isError())
        return serviceError(
            Unknown, "The achievement could not be stored.", std::make_shared<const Error>(reported.error()));
    return std::nullopt;
}

ErrorOr<std::vector<GameServiceStore::ScoreEntry>> GameService::leaderboardEntries(
    std::optional<std::string_view> category) const {
    auto records = store();
    // Without a container the lists are empty rather than an error, unlike submissions.
    if (!records)
        return std::vector<GameServiceStore::ScoreEntry>();
    return records->bestScores(currentGame(), category);
}

ErrorOr<std::vector<GameServiceStore::AchievementEntry>> GameService::achievementEntries() const {
    auto records = store();
    if (!records)
        return std::vector<GameServiceStore::AchievementEntry>();
    // Only the local player's achievements are listed, looked up by the current alias.
    return records->achievements(currentGame(), playerAlias_);
}

} // namespace platform
