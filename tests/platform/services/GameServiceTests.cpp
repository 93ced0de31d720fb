/*
 * Exercises the shared game service inside a simulated app container. Signing in follows the
 * device account, and scores and achievements are accepted only for identifiers that the bundle's
 * GameService.plist declares. Records are kept per game in the device data directory, and the
 * leaderboard screen shows them. GameService::shared() is one object for the whole process, so the
 * fixture signs the account in as "Ada" when built and restores the default alias when torn down.
 * Every request goes through answer(), which insists that the completion arrives later and then
 * spins the virtual main loop until it does.
 */
#include "platform/services/GameService.h"

#include "platform/foundation/FileManager.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/PropertyList.h"
#include "platform/services/GameServiceDeclarations.h"
#include "platform/services/LeaderboardViewController.h"
#include "tests/support/CurrentAppContainer.h"
#include "tests/support/ErrorOrAssertions.h"
#include "tests/support/TemporaryDirectory.h"
#include "tests/support/VirtualMainLoop.h"
#include "tests/support/Watchdog.h"

#include <gtest/gtest.h>

#include <cmath>

using platform::Array;
using platform::Dictionary;
using platform::GameService;
using platform::GameServiceDeclarations;
using platform::Value;
using tw::test::succeeded;

namespace {

using Outcome = std::optional<std::optional<platform::Error>>;

// Members are built in declaration order, so the watchdog, loop and container exist before the
// constructor body signs the account in. The destructor body resets the account while they are
// still alive.
class GameServiceTest : public testing::Test {
protected:
    GameServiceTest() { service.configureAccount(true, "Ada"); }
    ~GameServiceTest() override { service.configureAccount(true, std::string(GameService::DefaultPlayerAlias)); }

    // An ASSERT failure here ends only this helper, not the calling test.
    void writeBundleFile(const std::string& folder, const std::string& name, const Value& contents) {
        ASSERT_TRUE(succeeded(platform::PropertyList::writeToFile(contents, folder + "/" + name)));
    }
    void declare(const Dictionary& declarations) {
        writeBundleFile(container->bundlePath(), "GameService.plist", Value(declarations));
    }

    // Starts a request, checks that it does not answer inside the call, and waits for its answer.
    template <typename Request>
    std::optional<platform::Error> answer(Request request) {
        // The outer optional stays empty until the completion runs, and the inner one holds the
        // error, so "no answer yet" and "answered with success" stay distinct.
        Outcome outcome;
        request([&outcome](const std::optional<platform::Error>& error) { outcome = error; });
        // A completion that runs before request() returns counts as a failure, because answers
        // must come on a later loop turn.
        EXPECT_FALSE(outcome.has_value()) << "answered inside the call";
        EXPECT_TRUE(mainLoop.loop->runUntil([&] { return outcome.has_value(); }, std::chrono::seconds(5)));
        // After a timeout this returns nullopt, which reads as success, but the failed EXPECT
        // above has already marked the test.
        return outcome.value_or(std::nullopt);
    }
    std::optional<std::int64_t> codeOf(const std::optional<platform::Error>& error) {
        return error ? std::optional(error->code()) : std::nullopt;
    }
    std::optional<platform::Error> signIn() {
        return answer([&](auto done) { service.authenticate(done); });
    }
    std::optional<platform::Error> submit(const std::string& category, std::int64_t value) {
        return answer([&](auto done) { service.submitScore(category, value, done); });
    }
    std::optional<platform::Error> achieve(const std::string& identifier, double percent) {
        return answer([&](auto done) { service.submitAchievement(identifier, percent, done); });
    }

    tw::test::Watchdog watchdog;
    tw::test::VirtualMainLoop mainLoop;
    tw::test::CurrentAppContainer container;
    GameService& service = GameService::shared();
};

} // namespace

// Each row gives a file body, or none, and the expected answers for leaderboard "board",
// leaderboard "5" and achievement "first", and whether a read error is reported. Without a file, a
// default-constructed object accepts every identifier.
TEST(GameServiceDeclarations, the_bundle_file_limits_the_identifiers) {
    tw::test::TemporaryDirectory directory;
    struct Row {
        std::optional<std::string> file;
        bool acceptsBoard;
        bool acceptsOther;
        bool acceptsAchievement;
        bool readError;
    };
    auto plist = [](const Value& value) {
        auto xml = platform::PropertyList::toXML(value).value();
        return std::string(xml.begin(), xml.end());
    };
    // In row two the number 5 is listed but "5" is still rejected, so only text entries count. Row
    // three has no Achievements key, so "first" fails. Rows four and five, a top-level array and
    // plain text, give a read error and accept nothing.
    const Row rows[] = {
        {std::nullopt, true, true, true, false},
        {plist(Value(Dictionary {{"Leaderboards", Array {"board", 5}}, {"Achievements", Array {"first"}}})), true,
            false, true, false},
        {plist(Value(Dictionary {{"Leaderboards", Array {"board"}}})), true, false, false, false},
        {plist(Value(Array {"board"})), false, false, false, true},
        {"not a property list", false, false, false, true},
    };
    for (const auto& row : rows) {
        // Removing the file first keeps the rows independent; the result is ignored because on the
        // first pass there is nothing to remove.
        std::string path = directory / "GameService.plist";
        (void)platform::FileManager::defaultManager().removeItemAtPath(path);
        if (row.file)
            directory.write("GameService.plist", *row.file);
        auto declarations = row.file ? GameServiceDeclarations::fromFile(path) : GameServiceDeclarations();
        std::string what = row.file.value_or("no file");
        EXPECT_EQ(declarations.acceptsLeaderboard("board"), row.acceptsBoard) << what;
        EXPECT_EQ(declarations.acceptsLeaderboard("5"), row.acceptsOther) << what;
        EXPECT_EQ(declarations.acceptsAchievement("first"), row.acceptsAchievement) << what;
        EXPECT_EQ(declarations.readError().has_value(), row.readError) << what;
    }
}

TEST_F(GameServiceTest, sign_in_follows_the_account_and_signing_out_ends_the_session) {
    int changes = 0;
    auto observer = std::make_shared<int>();
    platform::NotificationCenter::defaultCenter().addObserver(observer,
        std::string(GameService::AuthenticationDidChangeNotification),
        [&](const platform::Notification&) { ++changes; });

    // The fixture signed the account in, yet the player is not authenticated until authenticate()
    // answers.
    EXPECT_FALSE(service.isPlayerAuthenticated());
    EXPECT_EQ(signIn(), std::nullopt);
    EXPECT_TRUE(service.isPlayerAuthenticated());

    service.setAccountSignedIn(false);
    EXPECT_FALSE(service.isPlayerAuthenticated());
    // The count is 1 here and still 1 after the second sign-in below, so that sign-in posts
    // nothing that reaches this observer.
    EXPECT_EQ(changes, 1);
    // While the account is signed out, authenticate() answers Cancelled and score submission
    // answers NotAuthenticated.
    EXPECT_EQ(codeOf(signIn()), GameService::Cancelled);
    EXPECT_EQ(codeOf(submit("board", 1)), GameService::NotAuthenticated);

    service.setAccountSignedIn(true);
    EXPECT_FALSE(service.isPlayerAuthenticated()) << "the app has to ask again";
    EXPECT_EQ(signIn(), std::nullopt);
    EXPECT_EQ(changes, 1);
}

TEST_F(GameServiceTest, scores_go_to_declared_leaderboards_and_outlive_a_reinstall) {
    tw::test::TemporaryDirectory source;
    // The bundle identifier decides whose records are visible; it is changed at the end to show
    // that.
    writeBundleFile(source.path(), "Info.plist", Value(Dictionary {{"CFBundleIdentifier", "com.example.game"}}));
    writeBundleFile(source.path(), "GameService.plist", Value(Dictionary {{"Leaderboards", Array {"board"}}}));
    ASSERT_TRUE(succeeded(container->installBundle(source.path())));

    EXPECT_EQ(codeOf(submit("board", 10)), GameService::NotAuthenticated);
    ASSERT_EQ(signIn(), std::nullopt);
    EXPECT_EQ(submit("board", 10), std::nullopt);
    // The lower score gets no error, but the listing below still shows 10 for Ada. Each player
    // keeps one entry per leaderboard, holding the higher value.
    EXPECT_EQ(submit("board", -5), std::nullopt);
    EXPECT_EQ(codeOf(submit("other", 99)), GameService::InvalidParameter);
    service.configureAccount(true, "Bea");
    ASSERT_EQ(signIn(), std::nullopt);
    EXPECT_EQ(submit("board", 7), std::nullopt);

    auto entries = [&] {
        std::vector<std::pair<std::string, std::int64_t>> rows;
        auto stored = service.leaderboardEntries(std::nullopt);
        for (const auto& entry : stored.value())
            rows.emplace_back(entry.leaderboard + " " + entry.player, entry.value);
        return rows;
    };
    using Rows = std::vector<std::pair<std::string, std::int64_t>>;
    EXPECT_EQ(entries(), (Rows {{"board Ada", 10}, {"board Bea", 7}}));
    // The store lives in the device data directory, not in the bundle, which is why the reinstall
    // below keeps it.
    EXPECT_TRUE(platform::FileManager::defaultManager().fileExistsAtPath(
        container->deviceDataDirectory() + "/" + std::string(GameService::StoreFileName)));

    // The app is installed again: the device's records stay.
    ASSERT_TRUE(succeeded(container->installBundle(source.path())));
    EXPECT_EQ(entries(), (Rows {{"board Ada", 10}, {"board Bea", 7}}));

    // Another game on the device sees none of them.
    writeBundleFile(source.path(), "Info.plist", Value(Dictionary {{"CFBundleIdentifier", "com.example.other"}}));
    ASSERT_TRUE(succeeded(container->installBundle(source.path())));
    EXPECT_TRUE(entries().empty());
}

TEST_F(GameServiceTest, achievement_progress_only_goes_up_and_stays_in_range) {
    declare(Dictionary {{"Achievements", Array {"first", "second"}}});
    ASSERT_EQ(signIn(), std::nullopt);
    EXPECT_EQ(achieve("first", 50), std::nullopt);
    // Lowering progress from 50 to 20 is accepted without error but leaves 50 stored.
    EXPECT_EQ(achieve("first", 20), std::nullopt);
    // 150 is stored as 100, as the listing shows, while NaN and the undeclared "third" are
    // refused.
    EXPECT_EQ(achieve("second", 150), std::nullopt);
    EXPECT_EQ(codeOf(achieve("second", std::nan(""))), GameService::InvalidParameter);
    EXPECT_EQ(codeOf(achieve("third", 10)), GameService::InvalidParameter);

    std::vector<std::pair<std::string, double>> rows;
    auto entries = service.achievementEntries();
    for (const auto& entry : entries.value())
        rows.emplace_back(entry.identifier, entry.percentComplete);
    EXPECT_EQ(rows, (std::vector<std::pair<std::string, double>> {{"first", 50}, {"second", 100}}));
}

TEST_F(GameServiceTest, the_leaderboard_screen_lists_each_players_best_on_its_category) {
    ASSERT_EQ(signIn(), std::nullopt);
    // Scores 3 and 9 in "a" from one player leave a single row with 9, and the "b" score stays off
    // this screen.
    for (auto [category, value] : {std::pair {"a", 3}, {"a", 9}, {"b", 4}})
        ASSERT_EQ(submit(category, value), std::nullopt);
    auto screen = std::make_shared<platform::LeaderboardViewController>();
    screen->setCategory("a");
    screen->view();
    screen->viewWillAppear(false);
    ASSERT_EQ(screen->entries().size(), 1u);
    EXPECT_EQ(screen->entries()[0].value, 9);
    EXPECT_EQ(screen->entries()[0].player, "Ada");
    ASSERT_TRUE(screen->doneButton());
    EXPECT_EQ(screen->doneButton()->title(), "Done");
}
