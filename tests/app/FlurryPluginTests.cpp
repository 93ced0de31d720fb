// Analytics events from real page script, recorded in the app's events file.

#include "tests/app/AppFixture.h"

#include "analytics/FlurryAnalytics.h"
#include "json/JSONCoding.h"

#include <algorithm>
#include <fstream>

namespace {

using platform::Dictionary;

// Maps the Flurry service name to FlurryPlugin and writes an empty start page; each test launches
// the app itself.
class FlurryPluginTest : public tw::test::AppTest {
protected:
    FlurryPluginTest() {
        writeSettings(Dictionary {{"Plugins", Dictionary {{"Flurry", "FlurryPlugin"}}}});
        writeStartPage(pageWith(""));
    }

    void exec(std::string_view action, std::string_view arguments) {
        evaluate("trellis.exec('Flurry', '" + std::string(action) + "', " + std::string(arguments) + ")");
    }
    // The events file, one decoded line each.
    std::vector<platform::Value> recordedEvents() {
        std::vector<platform::Value> events;
        auto path = FlurryAnalytics::eventsFilePath();
        // Without an events file path nothing is read and the list stays empty.
        if (!path)
            return events;
        std::ifstream file(*path);
        for (std::string line; std::getline(file, line);)
            events.push_back(json::objectFromJSONString(line).value_or(platform::Value("not JSON: " + line)));
        return events;
    }
};

TEST_F(FlurryPluginTest, the_app_starts_its_session_when_launching) {
    launch();
    // The key the app starts its session with at launch; events go to the Analytics folder in the
    // library directory.
    EXPECT_EQ(FlurryAnalytics::apiKey(), "K4JVNN9QR8DMS4VDI2LG");
    EXPECT_EQ(FlurryAnalytics::eventsFilePath(), container->libraryDirectory() + "/Analytics/events.jsonl");
    EXPECT_TRUE(recordedEvents().empty());
}

TEST_F(FlurryPluginTest, events_and_page_views_are_recorded_by_their_name) {
    launch();
    exec("logEvent", "['level-up']");
    exec("logPageView", "['menu']");
    // The empty argument list here and the non-string page name below are not recorded, though
    // each call still logs its Fire line.
    exec("logEvent", "[]");
    exec("logPageView", "[{'not': 'a name'}]");
    exec("logEvent", "['quote \" and \\n line']");

    auto events = recordedEvents();
    ASSERT_EQ(events.size(), 3u);
    std::vector<std::string> names;
    for (const auto& event : events) {
        ASSERT_TRUE(event.isDictionary()) << event.description();
        const auto& fields = *event.dictionary();
        names.push_back(fields.get("name").description());
        EXPECT_EQ(fields.get("session").description(), FlurryAnalytics::sessionIdentifier());
        EXPECT_TRUE(fields.get("time").isDouble());
        // Each recorded event holds exactly name, session and time.
        EXPECT_EQ(fields.size(), 3u);
    }
    EXPECT_EQ(names, (std::vector<std::string> {"level-up", "menu", "quote \" and \n line"}));
    auto lines = device.log.lines();
    EXPECT_EQ(std::ranges::count(lines, "[** Fire **] Flurry logEvent"), 3);
    EXPECT_EQ(std::ranges::count(lines, "[** Fire **] Flurry logPageView"), 2);
}

TEST_F(FlurryPluginTest, a_new_session_appends_to_the_events_of_the_last) {
    launch();
    exec("logEvent", "['first run']");
    auto firstSession = FlurryAnalytics::sessionIdentifier();
    // Starting a second session appends to the same events file; earlier events keep the
    // identifier of the session they were recorded in.
    FlurryAnalytics::startSession("K4JVNN9QR8DMS4VDI2LG");
    exec("logEvent", "['second run']");
    auto events = recordedEvents();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].dictionary()->get("session").description(), firstSession);
    EXPECT_NE(events[1].dictionary()->get("session").description(), firstSession);
}

} // namespace
