#pragma once
// platform::GameServiceStore — the game service's records on the simulated
// device: every score submitted and each player's achievement progress, per
// game (the app's bundle identifier), in one SQLite file:
//
//     scores       (game, leaderboard, player, value INTEGER, date REAL)
//     achievements (game, player, identifier, percent REAL, date REAL)
//                  one row per (game, player, identifier)
//
// Dates are seconds since 1970. Achievement progress never goes back: a
// report below the stored percent keeps the stored one. The file is opened
// for each operation and closed after; writes are single statements, so a
// crash leaves either the old or the new record. Reading a store that does
// not exist yet gives no entries; writing creates the file and its folder.
// Main thread (or one thread at a time).

#include "platform/core/ErrorOr.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class GameServiceStore {
public:
    static constexpr std::string_view ErrorDomain = "TWGameServiceStoreErrorDomain";

    struct ScoreEntry {
        std::string leaderboard;
        std::string player;
        std::int64_t value = 0;
        Date date;
        friend bool operator==(const ScoreEntry&, const ScoreEntry&) = default;
    };
    struct AchievementEntry {
        std::string identifier;
        double percentComplete = 0;
        Date date;
        friend bool operator==(const AchievementEntry&, const AchievementEntry&) = default;
    };

    explicit GameServiceStore(std::string path) : path_(std::move(path)) {}
    const std::string& path() const { return path_; }

    ErrorOr<void> addScore(std::string_view game, const ScoreEntry& score) const;
    // Each player's best score on the leaderboard (every leaderboard of the
    // game when none is named): by leaderboard, then best first.
    ErrorOr<std::vector<ScoreEntry>> bestScores(
        std::string_view game, std::optional<std::string_view> leaderboard) const;

    // Keeps the higher of the stored and the reported percent.
    ErrorOr<void> reportAchievement(
        std::string_view game, std::string_view player, const AchievementEntry& achievement) const;
    // The player's achievements in the game, by identifier.
    ErrorOr<std::vector<AchievementEntry>> achievements(std::string_view game, std::string_view player) const;

private:
    std::string path_;
};

} // namespace platform
