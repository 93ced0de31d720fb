// The game service plugin driven by real page script: the page sends its
// commands with trellis.send and hears outcomes through its GameCenter object.

#include "tests/app/AppFixture.h"

#include "app/plugins/GameCenterPlugin.h"
#include "platform/services/AchievementViewController.h"
#include "platform/services/GameService.h"
#include "platform/services/LeaderboardViewController.h"
#include "platform/ui/Application.h"

#include <algorithm>

namespace {

using platform::Array;
using platform::Dictionary;
using platform::GameService;
using platform::Value;

// Each test's page defines the GameCenter callbacks the plugin calls, each pushing a short word
// onto the heard array, so a test reads outcomes as a comma-separated list in arrival order.
class GameCenterPluginTest : public tw::test::AppTest {
protected:
    GameCenterPluginTest() {
        writeSettings(Dictionary {{"Plugins", Dictionary {{"GameCenter", "GameCenterPlugin"}}}});
        writeStartPage(pageWith(R"(<script>
var heard = [];
window.GameCenter = {
    _userDidLogin: function () { heard.push('login'); },
    _userDidFailLogin: function () { heard.push('loginFailed'); },
    _userDidSubmitScore: function () { heard.push('score'); },
    _userDidFailSubmitScore: function () { heard.push('scoreFailed'); }
};
</script>)"));
    }

    // Sends the action with the arguments (a JavaScript array literal); the
    // answer, when there is one, comes later.
    void send(std::string_view action, std::string_view arguments = "[]") {
        // Action and arguments are pasted into the script as they are, so arguments must already
        // be a valid JavaScript array literal.
        evaluate("trellis.send('GameCenter', '" + std::string(action) + "', " + std::string(arguments) + ")");
    }
    // What the page heard since the last call.
    std::string heard() { return evaluate("heard.splice(0).join(',')"); }
    // Signs the player in and fails the test unless the login callback, and only it, has been
    // heard.
    void signIn() {
        send("authenticateLocalPlayer");
        run(1);
        ASSERT_EQ(heard(), "login");
    }
    // Values stored on the category's leaderboard, read from the shared game service rather than
    // from what the page heard.
    std::vector<std::int64_t> storedScores(const std::string& category) {
        std::vector<std::int64_t> values;
        auto entries = GameService::shared().leaderboardEntries(category);
        for (const auto& entry : entries.value())
            values.push_back(entry.value);
        return values;
    }
    std::vector<std::pair<std::string, double>> storedAchievements() {
        std::vector<std::pair<std::string, double>> rows;
        auto entries = GameService::shared().achievementEntries();
        for (const auto& entry : entries.value())
            rows.emplace_back(entry.identifier, entry.percentComplete);
        return rows;
    }
};

TEST_F(GameCenterPluginTest, sign_in_runs_only_the_script_of_its_outcome) {
    launch();
    for (bool signedIn : {false, true, false}) {
        device.automation.setGameServiceSignedIn(signedIn);
        send("authenticateLocalPlayer");
        // The outcome is never delivered during the send itself; it arrives only once the loop
        // runs.
        EXPECT_EQ(heard(), "") << "answered inside the call";
        run(1);
        EXPECT_EQ(heard(), signedIn ? "login" : "loginFailed");
    }
}

TEST_F(GameCenterPluginTest, text_and_number_scores_submit_the_same_signed_value) {
    launch();
    signIn();
    struct Row {
        const char* score;
        std::int64_t stored;
    };
    // Every value ends up a 32-bit integer: text is read as a leading number after spaces (77 from
    // '  77 points'), fractions are cut (1500.9 gives 1500), text without a number and null give
    // 0, and 99999999999 is clamped to 2147483647.
    const Row rows[] = {
        {"'1500'", 1500},
        {"1500", 1500},
        {"1500.9", 1500},
        {"'abc'", 0},
        {"''", 0},
        {"'  77 points'", 77},
        {"-42", -42},
        {"'-7'", -7},
        {"-2147483648", -2147483648LL},
        {"'99999999999'", 2147483647},
        {"null", 0},
    };
    int board = 0;
    for (const auto& row : rows) {
        // Each row gets its own board, so the stored list holds only that row's score.
        std::string category = "board" + std::to_string(board++);
        send("reportScore", "['" + category + "', " + row.score + "]");
        run(1);
        EXPECT_EQ(heard(), "score") << row.score;
        EXPECT_EQ(storedScores(category), std::vector<std::int64_t> {row.stored}) << row.score;
    }
    EXPECT_EQ(std::ranges::count(device.log.lines(), "[** Fire **] Gamecenter reportScore"), std::size(rows));
}

TEST_F(GameCenterPluginTest, a_score_the_service_refuses_runs_the_failure_script) {
    // Once the GameService plist declares leaderboards, a score for any category it does not list
    // is refused.
    writePlist("GameService", Dictionary {{"Leaderboards", Array {"demo.board"}}});
    launch();
    send("reportScore", "['demo.board', 10]");
    run(1);
    EXPECT_EQ(heard(), "scoreFailed") << "not signed in yet";

    signIn();
    send("reportScore", "['demo.board', 20]");
    send("reportScore", "['demo.undeclared', 30]");
    run(1);
    // Both sends are answered in the order they were made.
    EXPECT_EQ(heard(), "score,scoreFailed");
    EXPECT_EQ(storedScores("demo.board"), std::vector<std::int64_t> {20});
    EXPECT_TRUE(storedScores("demo.undeclared").empty());
}

TEST_F(GameCenterPluginTest, achievement_progress_is_read_as_a_number_and_never_answered) {
    launch();
    signIn();
    // Progress is read as a number: '50' gives 50 and text without a number gives 0; no page
    // callback follows.
    send("reportAchievementIdentifier", "['first', '50']");
    send("reportAchievementIdentifier", "['second', 12.5]");
    send("reportAchievementIdentifier", "['third', 'most']");
    run(1);
    EXPECT_EQ(heard(), "");
    EXPECT_EQ(storedAchievements(),
        (std::vector<std::pair<std::string, double>> {{"first", 50.0}, {"second", 12.5}, {"third", 0.0}}));
}

TEST_F(GameCenterPluginTest, commands_with_too_few_arguments_are_ignored) {
    launch();
    signIn();
    // Neither an empty list, a lone identifier, nor a non-string identifier is acted on.
    for (const char* arguments : {"[]", "['board']", "[7, 100]", "[null, 100]"}) {
        send("reportScore", arguments);
        send("reportAchievementIdentifier", arguments);
    }
    run(1);
    EXPECT_EQ(heard(), "");
    // With no category the service lists the entries of every board.
    EXPECT_TRUE(GameService::shared().leaderboardEntries(std::nullopt).value().empty());
    EXPECT_TRUE(storedAchievements().empty());
    // The reportScore log line is written for each of the four calls even though none stored a
    // score.
    EXPECT_EQ(std::ranges::count(device.log.lines(), "[** Fire **] Gamecenter reportScore"), 4);
    // The plugin still answers afterwards.
    send("reportScore", "['board', 1]");
    run(1);
    EXPECT_EQ(heard(), "score");
}

TEST_F(GameCenterPluginTest, screens_list_the_records_until_the_player_closes_them) {
    launch();
    signIn();
    send("reportScore", "['board', 300]");
    send("reportScore", "['other', 5]");
    send("reportAchievementIdentifier", "['first', 100]");
    run(1);
    ASSERT_EQ(heard(), "score,score");

    send("showLeaderboard", "['board']");
    EXPECT_TRUE(logged("[** Fire **] Gamecenter showLeaderboard"));
    auto board = std::dynamic_pointer_cast<platform::LeaderboardViewController>(host()->modalViewController());
    ASSERT_TRUE(board);
    // A leaderboard screen opened with a category lists only that board's entries, under the
    // service's default player alias.
    EXPECT_EQ(board->category(), "board");
    ASSERT_EQ(board->entries().size(), 1u);
    EXPECT_EQ(board->entries()[0].value, 300);
    EXPECT_EQ(board->entries()[0].player, GameService::DefaultPlayerAlias);
    // Asked while one screen is up, the platform shows no second one.
    send("showAchievements");
    EXPECT_EQ(host()->modalViewController(), board);
    // dismissModal closes the screen as the player would and returns false when no screen is up,
    // as the last check shows.
    EXPECT_TRUE(device.automation.dismissModal());
    run(1);
    EXPECT_EQ(host()->modalViewController(), nullptr);

    send("showLeaderboard");
    auto all = std::dynamic_pointer_cast<platform::LeaderboardViewController>(host()->modalViewController());
    ASSERT_TRUE(all);
    // Without a category the screen lists every board, here both.
    EXPECT_EQ(all->category(), std::nullopt);
    EXPECT_EQ(all->entries().size(), 2u);
    EXPECT_TRUE(device.automation.dismissModal());

    send("showAchievements");
    auto achievements = std::dynamic_pointer_cast<platform::AchievementViewController>(host()->modalViewController());
    ASSERT_TRUE(achievements);
    ASSERT_EQ(achievements->entries().size(), 1u);
    EXPECT_EQ(achievements->entries()[0].identifier, "first");
    EXPECT_TRUE(device.automation.dismissModal());
    EXPECT_FALSE(device.automation.dismissModal());
    EXPECT_EQ(heard(), "");
}

TEST_F(GameCenterPluginTest, open_game_center_hands_its_url_to_the_game_service_app) {
    launch();
    auto& application = platform::Application::sharedApplication();
    send("openGameCenter");
    // openGameCenter opens gamecenter: only once some app on the device claims that scheme, and it
    // ignores its arguments.
    EXPECT_TRUE(application.openedURLs().empty()) << "no app on this device handles gamecenter:";
    application.setOtherAppURLSchemes({"gamecenter"});
    send("openGameCenter", "['ignored']");
    ASSERT_EQ(application.openedURLs().size(), 1u);
    EXPECT_EQ(application.openedURLs()[0].absoluteString(), "gamecenter:");
}

} // namespace
