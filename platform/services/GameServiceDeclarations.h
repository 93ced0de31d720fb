#pragma once
// platform::GameServiceDeclarations — the leaderboards and achievements an
// app declares for the game service, from its bundle's GameService.plist:
//
//     <dict>
//       <key>Leaderboards</key>  <array><string>demo.highscores</string></array>
//       <key>Achievements</key>  <array><string>demo.firstwin</string></array>
//     </dict>
//
// A bundle without the file declares nothing and so accepts every
// identifier. With the file, only the texts in each array are accepted; a
// missing array accepts none of its kind, and entries that are not texts are
// skipped. A file that cannot be read as a dictionary accepts nothing
// (readError() says why). An immutable value; any thread.

#include "platform/core/Error.h"

#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace platform {

class Bundle;

class GameServiceDeclarations {
public:
    static constexpr std::string_view FileName = "GameService.plist";

    // Every identifier accepted, as for a bundle without the file.
    GameServiceDeclarations() = default;
    static GameServiceDeclarations fromBundle(const Bundle& bundle);
    static GameServiceDeclarations fromFile(const std::string& path);

    bool acceptsLeaderboard(std::string_view category) const;
    bool acceptsAchievement(std::string_view identifier) const;
    // Whether the bundle had the file at all.
    bool isDeclared() const { return declared_; }
    const std::optional<Error>& readError() const { return readError_; }

private:
    bool declared_ = false;
    std::set<std::string, std::less<>> leaderboards_;
    std::set<std::string, std::less<>> achievements_;
    std::optional<Error> readError_;
};

} // namespace platform
