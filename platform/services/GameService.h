#pragma once
// platform::GameService — the game service as the simulated device has it:
// the device's account (signed in or not, and the player's alias), the local
// player's session in the running app, and the service's answers to sign-in,
// score and achievement requests. LocalPlayer, Score, Achievement and the two
// screens are the app's face of it.
//
// The account comes from the device profile (signed in as
// DefaultPlayerAlias unless it says otherwise) and can be changed while the
// app runs (automation). Signing the account out ends an authenticated
// session at once and posts AuthenticationDidChangeNotification; signing it
// back in does not authenticate the player: the app asks again.
//
// Requests are answered on the main run loop responseDelay later, never
// inside the call, and the completion sees the outcome decided then:
//  - sign-in succeeds while the account is signed in, else fails (Cancelled);
//  - a score or achievement needs an authenticated player (NotAuthenticated)
//    and an identifier the app declares (InvalidParameter; see
//    GameServiceDeclarations: without GameService.plist all are declared),
//    and is then stored (a store failure is Unknown, the store's error
//    underlying).
// Records go to the GameServiceStore in the device data folder of the
// current app container (StoreFileName), per game: the bundle identifier of
// the main bundle ("" without one). Without a current container nothing can
// be stored and submissions fail (Unknown).
//
// Main thread only. One per process (shared()).

#include "platform/core/Error.h"
#include "platform/core/ErrorOr.h"
#include "platform/foundation/Clock.h"
#include "platform/services/GameServiceStore.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class GameService {
public:
    static constexpr std::string_view ErrorDomain = "GKErrorDomain";
    enum ErrorCode : std::int64_t { Unknown = 1, Cancelled = 2, NotAuthenticated = 6, InvalidParameter = 17 };

    static constexpr std::string_view DefaultPlayerAlias = "Tamberwhisk Player";
    static constexpr std::string_view StoreFileName = "GameService.sqlite";
    static constexpr std::string_view AuthenticationDidChangeNotification
        = "GKPlayerAuthenticationDidChangeNotificationName";
    static constexpr Duration responseDelay = std::chrono::milliseconds(200);

    // Receives no error on success.
    using Completion = std::function<void(const std::optional<Error>&)>;

    static GameService& shared();

    // The device's account; also ends the app's session (a fresh device).
    void configureAccount(bool signedIn, std::string playerAlias);
    void setAccountSignedIn(bool signedIn);
    bool isAccountSignedIn() const { return accountSignedIn_; }
    const std::string& playerAlias() const { return playerAlias_; }

    bool isPlayerAuthenticated() const { return authenticated_; }

    void authenticate(Completion completion);
    void submitScore(std::string category, std::int64_t value, Completion completion);
    void submitAchievement(std::string identifier, double percentComplete, Completion completion);

    // The store of the current app container; none without one.
    std::optional<GameServiceStore> store() const;
    // The app's game as the store knows it: its bundle identifier, or "".
    static std::string currentGame();
    // What the screens list: each player's best score on category (all the
    // game's leaderboards when none), and the local player's achievements.
    ErrorOr<std::vector<GameServiceStore::ScoreEntry>> leaderboardEntries(
        std::optional<std::string_view> category) const;
    ErrorOr<std::vector<GameServiceStore::AchievementEntry>> achievementEntries() const;

private:
    GameService() = default;
    void answerLater(std::function<std::optional<Error>()> decide, Completion completion);
    std::optional<Error> storeScore(const std::string& category, std::int64_t value) const;
    std::optional<Error> storeAchievement(const std::string& identifier, double percentComplete) const;

    bool accountSignedIn_ = true;
    std::string playerAlias_ {DefaultPlayerAlias};
    bool authenticated_ = false;
};

} // namespace platform
