/*
 * Drives the Notification service through the script bridge of a simulated phone, checking the
 * native alert dialogs it shows and the answers the page gets back. Each test queues a command
 * with trellis.exec or trellis.send and runs the due work so the plugin acts. It then inspects the
 * shared application's visible alert views, presses a button and reads the page's answers array,
 * which the fixture fills by wrapping trellis.callbackSuccess. The fixture resets the shared
 * application afterwards, so dialogs left open do not carry into the next test.
 */
#include "platform/sim/Automation.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Vibration.h"
#include "tests/trellis/BridgeFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using platform::Application;

// Fixture giving each test a fresh bridge page whose only service, Notification, is backed by the
// TRLNotification plugin.
class NotificationPluginTest : public tw::test::BridgeTest {
protected:
    NotificationPluginTest() {
        platform::sim::Automation::startDevice(platform::sim::DeviceProfile::phone());
        host->setPluginsMap(
            TRLCommandHost::pluginsMapFromPlugins(platform::Dictionary {{"Notification", "TRLNotification"}}));
        // The page must be loaded before the next script runs, because that script replaces
        // trellis.callbackSuccess. The replacement still calls the original deliver, so callbacks
        // keep working while each answer is also recorded.
        loadBridgePage();
        // Every answer the page is given, as "id:message".
        evaluate("var answers = []; var deliver = trellis.callbackSuccess;"
                 "trellis.callbackSuccess = function (id, r) { answers.push(id + ':' + r.message); deliver(id, r); };");
    }
    ~NotificationPluginTest() override {
        // Plugins are dropped and the shared application is reset, so alerts still open at the end
        // of a test are gone before the next one starts.
        host->dropPlugins();
        Application::sharedApplication().reset();
    }

    // Queues the action with the arguments (a script array) and runs the bridge; the callback identifier.
    std::string call(const std::string& action, const std::string& arguments) {
        // The action is pasted inside single quotes and the arguments as raw script, so both must
        // be valid script text. The exec call's result, the callback identifier, comes back as
        // text.
        std::string callbackId = evaluate("trellis.exec('Notification', '" + action + "', " + arguments + ", {})");
        // Running the due work lets the queued command reach the plugin, so the dialog is already
        // visible when call returns.
        runDueWork();
        return callbackId;
    }
    const std::vector<std::shared_ptr<platform::AlertView>>& alerts() {
        // Returns a reference into the shared application, so its contents change as dialogs open
        // and close. Copy an element to keep a dialog after it is dismissed.
        return Application::sharedApplication().visibleAlertViews();
    }
    std::vector<std::string> buttonsOf(const platform::AlertView& alert) {
        std::vector<std::string> titles;
        // Collects button titles in index order, the same order pressButtonAtIndex uses.
        for (int index = 0; index < alert.numberOfButtons(); ++index)
            titles.push_back(alert.buttonTitleAtIndex(index));
        return titles;
    }
};

// Table-driven check: each row shows one dialog, checks its texts and buttons, and presses one
// button. The page must then hear the pressed index plus one.
TEST_F(NotificationPluginTest, dialogs_show_their_title_message_and_buttons_and_answer_the_pressed_number) {
    struct Row {
        std::string action;
        std::string arguments;
        std::string title;
        std::string message;
        std::vector<std::string> buttons;
        int pressed;
    };
    // An empty list, nulls or wrongly typed values give title Alert, an empty message and one OK
    // button. A trailing comma keeps an empty button title. Confirm with only a message gets title
    // Confirm and OK, Cancel. A null message makes confirm fall back to the plain alert defaults.
    const Row rows[] = {
        {"alert", "['Hi', 'Title', 'A,B,C']", "Title", "Hi", {"A", "B", "C"}, 2},
        {"alert", "['Hi', 'Title', 'OK,']", "Title", "Hi", {"OK", ""}, 1},
        {"alert", "[]", "Alert", "", {"OK"}, 0},
        {"alert", "['Hi', null, null]", "Alert", "Hi", {"OK"}, 0},
        {"alert", "[7, {}, ['A']]", "Alert", "", {"OK"}, 0},
        {"confirm", "[]", "Alert", "", {"OK"}, 0},
        {"confirm", "['Sure?']", "Confirm", "Sure?", {"OK", "Cancel"}, 1},
        {"confirm", "['Sure?', 'Delete', 'Yes,No,Maybe']", "Delete", "Sure?", {"Yes", "No", "Maybe"}, 2},
        {"confirm", "[null, 'Delete', 'Yes,No']", "Alert", "", {"OK"}, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.action + " " + row.arguments);
        std::string callbackId = call(row.action, row.arguments);
        ASSERT_EQ(alerts().size(), 1U);
        // Copying the shared pointer keeps the alert alive after pressing removes it from the
        // visible list.
        auto alert = alerts().back();
        EXPECT_EQ(alert->title(), row.title);
        EXPECT_EQ(alert->message(), row.message);
        EXPECT_EQ(buttonsOf(*alert), row.buttons);
        // No button is marked as cancel, so every button answers a number.
        EXPECT_EQ(alert->cancelButtonIndex(), -1);
        // Clearing the recorded answers first leaves only this press to check.
        evaluate("answers = []");
        ASSERT_TRUE(alert->pressButtonAtIndex(row.pressed));
        EXPECT_TRUE(alerts().empty());
        // Worked example: the first row presses index 2, so the page hears its identifier followed
        // by :3.
        EXPECT_EQ(evaluate("answers.join()"), callbackId + ":" + std::to_string(row.pressed + 1));
    }
}

TEST_F(NotificationPluginTest, two_open_dialogs_answer_their_own_callers) {
    std::string first = call("alert", "['one', 'First', 'A,B']");
    std::string second = call("confirm", "['two', 'Second']");
    ASSERT_EQ(alerts().size(), 2U);
    platform::sim::Automation automation(mainLoop.loop);
    // The press without a title lands on the confirm opened last, which answers 1. The press by
    // title then answers the first alert with 2.
    ASSERT_TRUE(automation.pressAlertButton(0));
    ASSERT_TRUE(automation.pressAlertButton("First", 1));
    // The second dialog is already closed, so pressing it by title fails.
    EXPECT_FALSE(automation.pressAlertButton("Second", 0));
    EXPECT_EQ(evaluate("answers.join()"), second + ":1," + first + ":2");
    EXPECT_EQ(evaluate("JSON.stringify(results)"), "[]");
}

TEST_F(NotificationPluginTest, a_dialog_without_a_callback_identifier_answers_nobody) {
    for (const char* arguments : {"[]", "[null, 'message']", "[5, 'message']"}) {
        // trellis.send queues the command without a callback, so the dialog opens but nobody is
        // answered.
        evaluate(std::string("trellis.send('Notification', 'alert', ") + arguments + ", {})");
        runDueWork();
        ASSERT_EQ(alerts().size(), 1U) << arguments;
        auto alert = alerts().back();
        // Each dialog is closed before the next round, so the size check sees only the new one.
        ASSERT_TRUE(alert->pressButtonAtIndex(0));
    }
    EXPECT_EQ(evaluate("answers.length"), "0");
    // A missing identifier and a null or numeric message must not leave (null) in any log line.
    for (const auto& line : log.lines())
        EXPECT_EQ(line.find("(null)"), std::string::npos) << line;
}

TEST_F(NotificationPluginTest, vibrate_writes_one_line_to_the_system_log_and_answers_nothing) {
    // The returned identifier is dropped, since vibrate is expected to answer nothing.
    call("vibrate", "[]");
    EXPECT_EQ(platform::Vibration::shared().count(), 1);
    EXPECT_TRUE(log.contains("Device vibrated (system sound 4095)"));
    EXPECT_EQ(evaluate("answers.length"), "0");
}

} // namespace
