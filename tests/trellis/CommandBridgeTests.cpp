/*
 * Checks the bridge host end to end against the two fixture pages. Commands fetched during a drain
 * reach the right plugin or are logged and dropped. Answers reach the page directly or on a later
 * turn, and plugins share instances and receive notifications. Most tests use the wire page:
 * command and fetched build the fetch answers, and the tests read back the page's fetches and
 * delivered arrays. The rest drive the shipped bridge script through trellis.exec.
 */
#include "tests/trellis/BridgeFixture.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/URL.h"
#include "platform/ui/Application.h"
#include "trellis/TRLInvokedUrlCommand.h"
#include "trellis/TRLPluginResult.h"
#include "json/JSONCoding.h"

#include <gmock/gmock.h>

#include <algorithm>

using platform::Array;
using platform::Dictionary;
using platform::Value;
using tw::test::BridgeProbe;
using tw::test::BridgeTest;

namespace {

// Builds one command's JSON text with the four keys the drain reads.
std::string command(std::string_view service, std::string_view action, Array arguments, Dictionary options = {}) {
    return json::JSONString(Value(
        Dictionary {{"className", service}, {"methodName", action}, {"arguments", arguments}, {"options", options}}));
}

// A fetch answer is a JSON array whose elements are themselves JSON texts, one per command, so
// each command is encoded twice.
std::string fetched(std::initializer_list<std::string> commands) {
    Array texts;
    for (const auto& text : commands)
        texts.push_back(Value(text));
    return json::JSONString(Value(texts));
}

// Unparsable text becomes an empty Value, so a comparison against it fails rather than throwing.
Value parsed(std::string_view text) { return json::objectFromJSONString(text).value_or(Value()); }

} // namespace

TEST_F(BridgeTest, empty_fetch_is_one_round_between_the_flag_settings) {
    loadWirePage();
    signalWithAnswers({"[]"});
    // One signal with an empty answer fetches exactly once; the flag is true during that fetch and
    // false again afterwards.
    EXPECT_EQ(pageValue("fetches"), parsed("[true]"));
    EXPECT_EQ(evaluate("String(trellis.commandQueueFlushing)"), "false");
    EXPECT_TRUE(BridgeProbe::calls().empty());
}

TEST_F(BridgeTest, failing_command_is_logged_and_the_next_one_still_runs) {
    loadWirePage();
    // "Nowhere" is in no plugin map, so this command fails while the Bridge Probe command after it
    // still runs.
    const std::string unmapped = command("Nowhere", "echo", {"N1"});
    signalWithAnswers({fetched({unmapped, command("Bridge Probe", "echo", {"B2", 7})})});

    EXPECT_THAT(log.lines(),
        testing::ElementsAre(
            "ERROR: Plugin 'Nowhere' not found, or is not a TRLPlugin. Check your plugin mapping in Trellis.plist.",
            "FAILED pluginJSON = " + unmapped));
    ASSERT_EQ(BridgeProbe::calls().size(), 1u);
    // echo pops "B2" as the callback id and answers with the next argument, 7, inside the drain.
    EXPECT_EQ(pageValue("delivered"), parsed(R"([["success","B2",{"status":1,"message":7,"keepCallback":false}]])"));
    // A round with commands is always followed by another fetch.
    EXPECT_EQ(pageValue("fetches"), parsed("[true,true]"));
}

// Every row is one fetched answer; whatever it holds, the drain logs and goes on.
TEST_F(BridgeTest, bad_input_from_the_page_is_logged_and_dropped) {
    struct Row {
        std::string answer;
        std::vector<std::string> lines;
    };
    auto notFoundFor = [](std::string service) {
        return "ERROR: Plugin '" + service
            + "' not found, or is not a TRLPlugin. Check your plugin mapping in Trellis.plist.";
    };
    const std::string noAction = command("Bridge Probe", "nope", {"X"});
    const std::string ghost = command("Ghost", "echo", {"X"});
    const std::string unplugged = command("Unplugged", "echo", {"X"});
    const std::string noClass = R"({"methodName":"echo","arguments":[]})";
    const std::string classNumber = R"({"className":5,"methodName":"echo"})";
    const std::string argumentsObject = R"({"className":"Bridge Probe","methodName":"echo","arguments":{}})";
    const std::string optionsArray
        = R"({"className":"Bridge Probe","methodName":"echo","arguments":["X"],"options":[]})";
    // An answer that is not a JSON array is dropped without a line. Each element that is not text
    // decoding to a command object logs one FAILED line quoting it, as does a missing or non-text
    // className, non-array arguments or non-dictionary options. An unknown action or class adds an
    // error line first, and a registered class that is no plugin gets the same "does not exist"
    // line as a missing one.
    const Row rows[] = {
        {"not json", {}},
        {R"({"className":"Bridge Probe"})", {}},
        {"[5]", {"FAILED pluginJSON = 5"}},
        {R"([["nested"]])", {R"(FAILED pluginJSON = ["nested"])"}},
        {R"(["not json"])", {"FAILED pluginJSON = not json"}},
        {R"(["[1,2]"])", {"FAILED pluginJSON = [1,2]"}},
        {fetched({noClass}), {"FAILED pluginJSON = " + noClass}},
        {fetched({classNumber}), {"FAILED pluginJSON = " + classNumber}},
        {fetched({argumentsObject}), {"FAILED pluginJSON = " + argumentsObject}},
        {fetched({optionsArray}), {"FAILED pluginJSON = " + optionsArray}},
        {fetched({noAction}),
            {"ERROR: Method 'nope:withDict:' not defined in Plugin 'Bridge Probe'", "FAILED pluginJSON = " + noAction}},
        {fetched({ghost}),
            {"TRLPlugin class TRLNoSuchClass (pluginName: Ghost) does not exist.", notFoundFor("Ghost"),
                "FAILED pluginJSON = " + ghost}},
        {fetched({unplugged}),
            {"TRLPlugin class NotAPlugin (pluginName: Unplugged) does not exist.", notFoundFor("Unplugged"),
                "FAILED pluginJSON = " + unplugged}},
    };
    // One page serves every row, since each signal replaces answers.
    loadWirePage();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.answer);
        log.clear();
        signalWithAnswers({row.answer});
        EXPECT_EQ(log.lines(), row.lines);
        EXPECT_EQ(evaluate("String(trellis.commandQueueFlushing)"), "false");
    }
    // No row reaches the probe, not even those naming a valid service.
    EXPECT_TRUE(BridgeProbe::calls().empty());
}

TEST_F(BridgeTest, service_names_ignore_case_and_share_one_instance_made_with_its_class_settings) {
    loadWirePage();
    // The three spellings differ only in case, and two of the service names map to one class.
    signalWithAnswers({fetched({command("Geolocation", "getLocation", {"G1"}),
        command("GEOLOCATION", "getLocation", {"G2"}), command("bridge probe", "getLocation", {"G3"})})});

    const auto& calls = BridgeProbe::calls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].instance, calls[1].instance);
    EXPECT_EQ(calls[0].instance, calls[2].instance);
    ASSERT_TRUE(calls[0].settings);
    // The shared instance got the settings listed under its class name.
    EXPECT_EQ(*calls[0].settings, (Dictionary {{"answer", 42}}));
    // Instances are keyed by class name, so three calls through two service names leave one entry.
    EXPECT_EQ(host->pluginObjects().size(), 1u);
    EXPECT_EQ(host->pluginObjects().begin()->first, "BridgeProbe");
}

TEST_F(BridgeTest, plugin_without_a_settings_dictionary_is_made_without_settings) {
    loadWirePage();
    // The lower-case lookup finds "Debug Console"; its settings entry is text, not a dictionary.
    auto console = host->getCommandInstance("debug console");
    ASSERT_TRUE(console);
    EXPECT_FALSE(console->settings());
    // The host hands each instance its web view, and itself as command delegate.
    EXPECT_EQ(console->webView(), webView);
    EXPECT_EQ(console->commandDelegate(), host);
}

TEST_F(BridgeTest, action_receives_the_commands_containers_and_may_change_them) {
    // Parsed before the page loads; execute runs it directly, with no signal or fetch.
    auto parsedCommand = TRLInvokedUrlCommand::commandFromObject(
        parsed(command("Geolocation", "getLocation", {"cb1", 5}, Dictionary {{"enableHighAccuracy", true}})));
    loadWirePage();
    ASSERT_TRUE(host->execute(*parsedCommand));

    ASSERT_EQ(BridgeProbe::calls().size(), 1u);
    // The probe recorded copies made before the action ran, so they still hold the callback id
    // "cb1".
    EXPECT_EQ(BridgeProbe::calls()[0].arguments, Value(Array {"cb1", 5}));
    EXPECT_EQ(BridgeProbe::calls()[0].options, Value(Dictionary {{"enableHighAccuracy", true}}));
    // The command's own containers show the action's changes: the id popped and "seen" added.
    EXPECT_EQ(parsedCommand->arguments(), (Array {5}));
    EXPECT_EQ(parsedCommand->options(), (Dictionary {{"enableHighAccuracy", true}, {"seen", true}}));
}

TEST_F(BridgeTest, page_exec_gets_direct_and_deferred_answers) {
    loadBridgePage();
    evaluate(R"(
        function record(kind) { return function (message) { results.push([kind, message]); }; }
        trellis.exec('Bridge Probe', 'echoLater', ['later'], {}, record('later'), record('later error'));
        trellis.exec('Bridge Probe', 'echo', [{a: [1, true]}], {}, record('direct'), record('direct error'));
        trellis.exec('Bridge Probe', 'fail', [], {}, record('fail ok'), record('failed'));
    )");
    // The direct answer ran inside the drain; the deferred ones wait for the page's next turn.
    EXPECT_EQ(pageValue("results"), parsed(R"([["direct",{"a":[1,true]}]])"));
    // Running due work delivers the deferred success and then the deferred error, in the order
    // they were issued.
    runDueWork();
    EXPECT_EQ(pageValue("results"), parsed(R"([["direct",{"a":[1,true]}],["later","later"],["failed",{"code":3}]])"));
}

TEST_F(BridgeTest, commands_queued_by_a_callback_during_the_drain_run_in_the_next_round) {
    loadBridgePage();
    evaluate(R"(
        trellis.exec('Bridge Probe', 'echo', ['first'], {}, function () {
            trellis.exec('Bridge Probe', 'echo', ['second'], {}, function (m) { results.push(m); });
        });
    )");
    // The first callback runs inside the drain and queues "second"; the same signal's next round
    // fetches and answers it, so results is filled by the time evaluate returns.
    EXPECT_EQ(pageValue("results"), parsed(R"(["second"])"));
    EXPECT_EQ(evaluate("String(trellis.commandQueueFlushing)"), "false");
}

TEST_F(BridgeTest, callback_identifier_with_quotes_reaches_the_page_unchanged) {
    loadWirePage();
    // The id mixes quotes, a backslash, a newline and a script-closing tag; it must come back as
    // data through both the direct and the deferred path.
    const std::string hostile = "it's\"</script>\\\n\xE2\x80\xA8');alert(1);//";
    signalWithAnswers({fetched(
        {command("Bridge Probe", "echo", {hostile, "x"}), command("Bridge Probe", "echoLater", {hostile, "y"})})});
    runDueWork();
    const Value delivered = pageValue("delivered");
    ASSERT_TRUE(delivered.array() && delivered.array()->size() == 2) << delivered.description();
    for (const Value& answer : *delivered.array())
        EXPECT_EQ((*answer.array())[1], Value(hostile));
    // The alert call inside the id never ran as script.
    EXPECT_TRUE(webView->alerts().empty());
}

TEST_F(BridgeTest, verify_arguments_answers_through_the_callback_or_the_log) {
    loadWirePage();
    auto plugin = host->getCommandInstance("Bridge Probe");
    ASSERT_TRUE(plugin);
    log.clear();

    // More arguments than expected pass and deliver nothing.
    EXPECT_TRUE(plugin->verifyArguments_withExpectedCount_andCallbackId_callerFileName_callerFunctionName(
        Array {1, 2, 3}, 2, "C7", "/src/Probe.mm", "probe"));
    EXPECT_EQ(pageValue("delivered"), parsed("[]"));

    // Too few arguments with a callback id sends an error result to that callback and logs
    // nothing.
    EXPECT_FALSE(plugin->verifyArguments_withExpectedCount_andCallbackId_callerFileName_callerFunctionName(
        Array {1}, 2, "C7", "/src/Probe.mm", "probe"));
    EXPECT_EQ(pageValue("delivered"),
        parsed(R"([["error","C7",{"status":9,)"
               R"("message":"Incorrect no. of arguments for plugin: was 1, expected 2",)"
               R"("keepCallback":false}]])"));
    EXPECT_TRUE(log.lines().empty());

    // Without a callback id the same failure is logged instead, prefixed with the caller file's
    // base name and the function name.
    EXPECT_FALSE(plugin->verifyArguments_withExpectedCount_andCallbackId_callerFileName_callerFunctionName(
        Array {}, 1, std::nullopt, "/src/Probe.mm", "probe"));
    EXPECT_THAT(log.lines(),
        testing::ElementsAre("Probe.mm::probe - Error: Incorrect no. of arguments for plugin: was 0, expected 1"));
}

TEST_F(BridgeTest, deferred_answer_waits_for_the_pages_next_turn) {
    loadWirePage();
    auto plugin = host->getCommandInstance("Bridge Probe");
    auto result = TRLPluginResult::resultWithStatus(TRLResultStatus::Ok);
    // Called outside any drain; nothing reaches the page until the loop runs.
    plugin->success_callbackId(*result, "D1");
    EXPECT_EQ(pageValue("delivered"), parsed("[]"));
    runDueWork();
    // A result made from a status alone carries "OK" as its message.
    EXPECT_EQ(pageValue("delivered"), parsed(R"([["success","D1",{"status":1,"message":"OK","keepCallback":false}]])"));
}

TEST_F(BridgeTest, notifications_reach_every_live_plugin_and_none_that_is_gone) {
    loadWirePage();
    ASSERT_TRUE(host->getCommandInstance("Bridge Probe"));
    // "Twin" maps to a second class name, so two probe instances are live and each records every
    // notification, doubling each entry.
    ASSERT_TRUE(host->getCommandInstance("Twin"));
    auto& center = platform::NotificationCenter::defaultCenter();

    center.post(std::string(TRLPlugin::HandleOpenURLNotification), *platform::URL::URLWithString("game://level/2"));
    // Neither instance records a notification whose object is not a URL.
    center.post(std::string(TRLPlugin::HandleOpenURLNotification), "not a URL");
    center.post(std::string(platform::Application::DidReceiveMemoryWarningNotification));
    EXPECT_THAT(BridgeProbe::notices(),
        testing::ElementsAre("open game://level/2", "open game://level/2", "memory warning", "memory warning"));

    // After dropPlugins no instance is left to hear the memory warning.
    host->dropPlugins();
    BridgeProbe::notices().clear();
    center.post(std::string(platform::Application::DidReceiveMemoryWarningNotification));
    EXPECT_TRUE(BridgeProbe::notices().empty());
}

TEST_F(BridgeTest, pending_operation_holds_back_the_memory_purge) {
    loadWirePage();
    auto plugin = host->getCommandInstance("Twin");
    ASSERT_TRUE(host->getCommandInstance("Bridge Probe"));
    EXPECT_FALSE(host->logPluginsWithPendingOperation());
    plugin->setHasPendingOperation(true);
    log.clear();
    // The log names the class, BridgeProbeTwin, not the service "Twin", and lists only the
    // instance with the flag set.
    EXPECT_TRUE(host->logPluginsWithPendingOperation());
    EXPECT_THAT(log.lines(),
        testing::ElementsAre(
            "Plugin 'BridgeProbeTwin' has a pending operation, memory purge is delayed for didReceiveMemoryWarning."));
}

TEST_F(BridgeTest, a_signal_survives_a_page_navigation_in_the_same_turn) {
    loadBridgePage();
    evaluate(R"(
        function record(message) { results.push(message); }
        trellis.exec('Bridge Probe', 'echo', ['one'], {}, record);
        location.hash = 'elsewhere';
    )");
    // The signal from the first exec was still drained, although a hash navigation followed in the
    // same script.
    EXPECT_EQ(pageValue("results"), parsed(R"(["one"])"));
    evaluate("trellis.exec('Bridge Probe', 'echo', ['two'], {}, record);");
    EXPECT_EQ(pageValue("results"), parsed(R"(["one","two"])"));
    // The hash change itself went ahead, since only trellis loads are cancelled.
    EXPECT_EQ(evaluate("location.hash"), "#elsewhere");
}

TEST_F(BridgeTest, commands_left_by_a_lost_signal_go_with_the_next_one) {
    loadBridgePage();
    // Nobody answers the first signal.
    webView->setDelegate({});
    // With no delegate this exec's signal goes unanswered and its command stays queued.
    evaluate("trellis.exec('Bridge Probe', 'echo', ['lost'], {}, function (m) { results.push(m); });");
    runDueWork();
    webView->setDelegate(host);
    evaluate("trellis.exec('Bridge Probe', 'echo', ['next'], {}, function (m) { results.push(m); });");
    // The next signal's drain fetches both commands, so the lost one is answered first.
    EXPECT_EQ(pageValue("results"), parsed(R"(["lost","next"])"));
}

TEST_F(BridgeTest, a_queue_that_never_empties_is_drained_in_bounded_slices_and_loses_nothing) {
    // Logged once for the whole run, not at every drain that stops short, as the counts below
    // check.
    const std::string overrun
        = "Command queue still not empty after 100 rounds: the drain goes on at a later turn of the run loop.";
    loadBridgePage();
    // Every answer queues the next command, for as long as the page wants.
    evaluate(R"(
        var queued = 0, answered = 0, more = true, ticks = 0;
        function again() {
            ++answered;
            if (more) { ++queued; trellis.exec('Bridge Probe', 'echo', [queued], {}, again); }
        }
        ++queued;
        trellis.exec('Bridge Probe', 'echo', [queued], {}, again);
    )");
    // The signal's drain returned after its bounded rounds.
    EXPECT_EQ(BridgeProbe::calls().size(), TRLCommandHost::MaxRoundsPerDrain);
    // Each round answers the single command the previous callback queued, and the flag is reset
    // even when a drain stops at its round limit.
    EXPECT_EQ(evaluate("String(trellis.commandQueueFlushing)"), "false");
    EXPECT_EQ(std::ranges::count(log.lines(), overrun), 1);

    // Later turns go on with it, and the page's own timers still run between them.
    evaluate("setTimeout(function () { ++ticks; }, 0); setTimeout(function () { ++ticks; }, 1);");
    // Both timers must fire within these 10 ms, which shows the drain slices leave turns free for
    // the page.
    mainLoop.loop->runFor(std::chrono::milliseconds(10));
    // Far more than one slice's worth of calls shows the drain went on at later turns.
    EXPECT_GT(BridgeProbe::calls().size(), 3 * TRLCommandHost::MaxRoundsPerDrain);
    EXPECT_EQ(evaluate("String(ticks)"), "2");
    EXPECT_EQ(std::ranges::count(log.lines(), overrun), 1);

    evaluate("more = false");
    mainLoop.loop->runFor(std::chrono::milliseconds(10));
    EXPECT_EQ(evaluate("String(queued === answered)"), "true");
    EXPECT_EQ(std::to_string(BridgeProbe::calls().size()), evaluate("String(queued)"));
    // The queue is empty once every queued command has been answered.
    EXPECT_EQ(evaluate("trellis.require('trellis/plugin/ios/nativecomm')()"), "[]");
    EXPECT_EQ(std::ranges::count(log.lines(), overrun), 1);
}

TEST_F(BridgeTest, deferred_answers_give_the_empty_text) {
    loadWirePage();
    auto plugin = host->getCommandInstance("Bridge Probe");
    auto result = TRLPluginResult::resultWithStatus(TRLResultStatus::Ok);
    // The deferred paths return the empty text; their scripts are written into the page only when
    // the loop runs.
    EXPECT_EQ(plugin->success_callbackId(*result, "E1"), "");
    EXPECT_EQ(plugin->error_callbackId(*result, "E2"), "");
    runDueWork();
    // Delivered in call order, success then error.
    EXPECT_EQ(
        pageValue("delivered.map(function (d) { return d[0] + ' ' + d[1]; })"), parsed(R"(["success E1","error E2"])"));
}
