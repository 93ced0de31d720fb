/*
 * Tests the Geolocation bridge plugin end to end. Each test starts a simulated phone, maps
 * "Geolocation" to TRLLocation, loads the bridge page and wraps the page's success and error
 * callbacks so that every answer is recorded as one line in `seen`. call() queues actions through
 * trellis.exec, automation drives positions, headings and failures from the simulated hardware,
 * and answers() drains and clears the record. Assertions cover both what the page hears and the
 * state of the plugin's location manager: whether it is updating, its distance filter and its
 * accuracy.
 */
#include "platform/sensors/LocationHardware.h"
#include "platform/sim/Automation.h"
#include "tests/trellis/BridgeFixture.h"
#include "trellis/TRLLocation.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using platform::LocationHardware;

// Only latitude and longitude are set; every other field keeps platform::Location's defaults.
platform::Location fixAt(double latitude, double longitude) {
    platform::Location fix;
    fix.latitude = latitude;
    fix.longitude = longitude;
    return fix;
}

class LocationPluginTest : public tw::test::BridgeTest {
protected:
    LocationPluginTest() {
        // The device profile and the plugin map are set before the page loads, so the page's
        // Geolocation calls can resolve to TRLLocation.
        platform::sim::Automation::startDevice(platform::sim::DeviceProfile::phone());
        host->setPluginsMap(
            TRLCommandHost::pluginsMapFromPlugins(platform::Dictionary {{"Geolocation", "TRLLocation"}}));
        loadBridgePage();
        // Every answer the page is given, one line each:
        // "ok|error <id> <position as lat,lon | heading as h<magnetic>/<true> | message>[ kept]".
        evaluate(R"(var seen = [];
            function describe(m) {
                if (m && typeof m === 'object') {
                    if ('latitude' in m) return m.latitude + ',' + m.longitude;
                    if ('magneticHeading' in m) return 'h' + m.magneticHeading + '/' + m.trueHeading;
                    return JSON.stringify(m);
                }
                return String(m);
            }
            ['callbackSuccess', 'callbackError'].forEach(function (name) {
                var deliver = trellis[name];
                trellis[name] = function (id, r) {
                    seen.push((name === 'callbackSuccess' ? 'ok ' : 'error ') + id + ' ' + describe(r.message)
                        + (r.keepCallback ? ' kept' : ''));
                    deliver(id, r);
                };
            });)");
    }
    // LocationHardware::shared() outlives the fixture, so settings a test makes (services off, no
    // compass, a current position) would otherwise carry into the next test.
    ~LocationPluginTest() override {
        host->dropPlugins();
        LocationHardware::shared().reset();
    }

    // Queues the action and runs the bridge; the callback identifier.
    std::string call(const std::string& action, const std::string& arguments, const std::string& options = "{}") {
        // The action, arguments and options are spliced into script text as they are, so arguments
        // and options must be valid JavaScript literals; exec's return value is the callback
        // identifier.
        std::string callbackId
            = evaluate("trellis.exec('Geolocation', '" + action + "', " + arguments + ", " + options + ")");
        // Lets the queued command reach the plugin before the caller checks anything.
        runDueWork();
        return callbackId;
    }
    // The answers since the last look, joined by "|".
    std::string answers() {
        // Due work runs first so answers scheduled by earlier steps land in `seen`; the script
        // then joins and empties `seen` in one evaluation, so each call returns only new answers.
        runDueWork();
        return evaluate("(function () { var s = seen.join('|'); seen = []; return s; })()");
    }
    // dynamic_pointer_cast yields null if the instance registered under "Geolocation" is not a
    // TRLLocation.
    std::shared_ptr<TRLLocation> plugin() {
        return std::dynamic_pointer_cast<TRLLocation>(host->getCommandInstance("Geolocation"));
    }
    void moveTo(double latitude, double longitude) {
        // Running due work afterwards lets the plugin's answers reach the page before answers()
        // reads them.
        automation.deliverLocation(fixAt(latitude, longitude));
        runDueWork();
    }
    void turnTo(double degrees) {
        automation.deliverHeading(degrees);
        runDueWork();
    }
    // Moves the simulated clock on the main loop, which the heading tests use to measure elapsed
    // time between headings.
    void advance(double seconds) { mainLoop.loop->runFor(platform::seconds(seconds)); }

    // Built on the fixture's main loop, so its simulated events are processed by the same loop
    // that runDueWork and advance drive.
    platform::sim::Automation automation {mainLoop.loop};
};

// Two one-shot requests wait for the first position, which answers both in the order they were
// made; with no watch left, updates stop.
TEST_F(LocationPluginTest, requests_before_the_first_fix_are_answered_by_it_in_order_then_updates_stop) {
    std::string first = call("getLocation", "[false]");
    std::string second = call("getLocation", "[false]");
    EXPECT_EQ(answers(), "");
    ASSERT_TRUE(plugin()->locationManager()->isUpdatingLocation());

    moveTo(51.5, -0.125);
    EXPECT_EQ(answers(), "ok " + first + " 51.5,-0.125|ok " + second + " 51.5,-0.125");
    EXPECT_FALSE(plugin()->locationStarted());
    EXPECT_FALSE(plugin()->locationManager()->isUpdatingLocation());

    // A later request starts updates again and gets the device's current fix.
    std::string third = call("getLocation", "[true]");
    // The hardware still holds (51.5, -0.125), so the restarted updates answer at once with that
    // position.
    EXPECT_EQ(answers(), "ok " + third + " 51.5,-0.125");
}

TEST_F(LocationPluginTest, a_request_while_updates_run_with_its_accuracy_is_answered_from_the_last_fix) {
    std::string watch = call("addWatch", "['w1', false]");
    std::string early = call("getLocation", "[false]");
    EXPECT_EQ(answers(), "") << "no fix yet: the request waits for the first";

    moveTo(10, 20);
    // The waiting one-shot request is answered before the watch, and only the watch's answer is
    // marked kept.
    EXPECT_EQ(answers(), "ok " + early + " 10,20|ok " + watch + " 10,20 kept");
    std::string late = call("getLocation", "[false]");
    EXPECT_EQ(answers(), "ok " + late + " 10,20");
}

TEST_F(LocationPluginTest, watches_hear_every_fix_beyond_the_filter_until_cleared_and_the_next_fix_stops_updates) {
    evaluate("var heard = 0;");
    std::string watch
        = evaluate("trellis.exec('Geolocation', 'addWatch', ['w1', false], {}, function () { heard++; })");
    runDueWork();
    moveTo(10, 20);
    // 0.00001 degrees of latitude is about 1.1 m, below the low-accuracy distance filter, so this
    // position produces no answer; only two answers arrive and the exec success function runs
    // twice.
    moveTo(10.00001, 20); // about a metre: inside the 10 m filter
    moveTo(10.001, 20);
    EXPECT_EQ(answers(), "ok " + watch + " 10,20 kept|ok " + watch + " 10.001,20 kept");
    EXPECT_EQ(evaluate("heard"), "2");

    call("clearWatch", "['w1']");
    // Clearing the last watch does not stop updates by itself; the next position stops them and
    // answers no one.
    EXPECT_TRUE(plugin()->locationManager()->isUpdatingLocation());
    moveTo(11, 20);
    EXPECT_EQ(answers(), "");
    EXPECT_FALSE(plugin()->locationManager()->isUpdatingLocation());
}

TEST_F(LocationPluginTest, a_high_accuracy_watch_restarts_low_accuracy_updates_without_a_filter) {
    // The hardware is given a position before any watch exists, so the first watch is answered as
    // soon as updates start.
    LocationHardware::shared().moveTo(fixAt(1, 2));
    std::string low = call("addWatch", "['low', false]");
    EXPECT_EQ(answers(), "ok " + low + " 1,2 kept");
    EXPECT_EQ(plugin()->locationManager()->distanceFilter(), TRLLocation::LowAccuracyDistanceFilter);
    EXPECT_FALSE(plugin()->highAccuracyEnabled());

    std::string high = call("addWatch", "['high', true]");
    EXPECT_TRUE(plugin()->highAccuracyEnabled());
    EXPECT_EQ(plugin()->locationManager()->distanceFilter(), platform::LocationManager::DistanceFilterNone);
    EXPECT_EQ(plugin()->locationManager()->desiredAccuracy(), platform::LocationManager::AccuracyBest);
    // The restart delivers the current fix to both watches; a metre now counts.
    EXPECT_EQ(answers(), "ok " + low + " 1,2 kept|ok " + high + " 1,2 kept");
    // With no distance filter, a move of about a metre now reaches both watches.
    moveTo(1.00001, 2);
    EXPECT_EQ(answers(), "ok " + low + " 1.00001,2 kept|ok " + high + " 1.00001,2 kept");
}

// Each refusal, whether services are off, restricted or denied, is answered with code 1 and its
// message; a denial carries an empty message.
TEST_F(LocationPluginTest, requests_the_device_refuses_are_answered_with_code_1_and_start_nothing) {
    struct Row {
        bool servicesEnabled;
        platform::AuthorizationStatus authorization;
        std::string message;
    };
    const Row rows[] = {
        {false, platform::AuthorizationStatus::Authorized, "Location services are disabled."},
        {true, platform::AuthorizationStatus::Restricted, "Application's use of location services is restricted."},
        {true, platform::AuthorizationStatus::Denied, ""},
    };
    for (const auto& row : rows) {
        // Labels any failure with the row's message; the denied row's label is empty.
        SCOPED_TRACE(row.message);
        // Both settings go on shared hardware and persist between rows, so each row sets both.
        LocationHardware::shared().setServicesEnabled(row.servicesEnabled);
        LocationHardware::shared().setAuthorizationStatus(row.authorization);
        std::string request = call("getLocation", "[false]");
        EXPECT_EQ(answers(), "error " + request + " {\"code\":1,\"message\":\"" + row.message + "\"}");
        EXPECT_FALSE(plugin()->locationManager()->isUpdatingLocation());
        EXPECT_FALSE(plugin()->locationStarted());
    }
}

TEST_F(LocationPluginTest, a_failure_reaches_waiting_requests_and_watches_and_stops_updates) {
    std::string watch = call("addWatch", "['w', true]");
    std::string request = call("getLocation", "[false]");
    automation.failLocation(platform::LocationManager::LocationUnknown);
    // The failure's description is expected in both error answers and in the log line.
    std::string description = "The operation couldn\u2019t be completed. (kCLErrorDomain error 0.)";
    EXPECT_EQ(answers(),
        "error " + request + " {\"code\":2,\"message\":\"" + description + "\"}|error " + watch
            + " {\"code\":2,\"message\":\"" + description + "\"} kept");
    EXPECT_TRUE(log.contains("locationManager::didFailWithError " + description));
    EXPECT_FALSE(plugin()->locationStarted());
    EXPECT_FALSE(plugin()->locationManager()->isUpdatingLocation());

    // Switching services off while a watch runs is a denial: code 1.
    std::string again = call("addWatch", "['w', false]");
    // The new watch restarts updates that the failure had stopped.
    EXPECT_TRUE(plugin()->locationStarted());
    automation.setLocationServicesEnabled(false);
    EXPECT_EQ(answers(),
        "error " + again
            + " {\"code\":1,\"message\":\"The operation couldn\u2019t be completed. (kCLErrorDomain error 1.)\"} kept");
}

TEST_F(LocationPluginTest, hostile_arguments_are_taken_as_absent) {
    // These are sends with missing, null or wrong-typed arguments and options. Afterwards updates
    // have started, high accuracy is still off, and no heading state exists.
    evaluate("trellis.send('Geolocation', 'getLocation', [null, 'yes']);"
             "trellis.send('Geolocation', 'addWatch', []);"
             "trellis.send('Geolocation', 'addWatch', [null, {}]);"
             "trellis.send('Geolocation', 'clearWatch', []);"
             "trellis.send('Geolocation', 'clearWatch', [null, [1]]);"
             "trellis.send('Geolocation', 'getHeading', [], {filter: 'x'});"
             "trellis.send('Geolocation', 'watchHeadingFilter', [null], {filter: null});"
             "trellis.send('Geolocation', 'stopHeading', [null]);");
    runDueWork();
    EXPECT_TRUE(plugin()->locationStarted());
    EXPECT_FALSE(plugin()->highAccuracyEnabled());
    moveTo(3, 4);
    // The request without an identifier is the host's own: it answers "INVALID".
    EXPECT_EQ(answers(), "ok INVALID 3,4");
    EXPECT_EQ(plugin()->headingData(), nullptr);
}

// Without location updates the true heading is null; once a watch runs updates, it equals the
// magnetic heading (95/95).
TEST_F(LocationPluginTest, one_shot_headings_are_answered_once_and_true_heading_needs_location_updates) {
    std::string first = call("getHeading", "[]");
    EXPECT_TRUE(plugin()->locationManager()->isUpdatingHeading());
    turnTo(90);
    EXPECT_EQ(answers(), "ok " + first + " h90/null");

    // Answered at once from the last heading, and not kept for the next one.
    std::string second = call("getHeading", "[]");
    EXPECT_EQ(answers(), "ok " + second + " h90/null");
    // A one-shot request answered from the last heading is not queued for the next one.
    EXPECT_TRUE(plugin()->headingData()->headingCallbacks.empty());
    turnTo(95);
    EXPECT_EQ(answers(), "");

    call("addWatch", "['w', false]");
    std::string third = call("getHeading", "[]");
    EXPECT_EQ(answers(), "ok " + third + " h95/95");
}

TEST_F(LocationPluginTest, heading_without_a_compass_answers_20) {
    // With no compass, both the one-shot request and the watch get error 20, and heading updates
    // never start.
    LocationHardware::shared().setHeadingAvailable(false);
    std::string oneShot = call("getHeading", "[]");
    std::string watch = call("watchHeadingFilter", "[]", "{filter: 5}");
    EXPECT_EQ(answers(), "error " + oneShot + " 20|error " + watch + " 20");
    EXPECT_FALSE(plugin()->locationManager()->isUpdatingHeading());
}

// The answer comes at t=0. A heading at t=5 s keeps updates going. The heading at t=10.5 s comes
// more than 10 s after that answer, so updates stop, the heading state is cleared, the stop is
// logged and nothing is answered.
TEST_F(LocationPluginTest, heading_stops_at_a_heading_more_than_10_s_after_the_last_answer_without_a_watch) {
    call("getHeading", "[]");
    turnTo(90);
    answers();
    advance(5);
    turnTo(100);
    EXPECT_TRUE(plugin()->locationManager()->isUpdatingHeading());
    advance(5.5);
    turnTo(110);
    EXPECT_FALSE(plugin()->locationManager()->isUpdatingHeading());
    EXPECT_EQ(plugin()->headingData(), nullptr);
    EXPECT_TRUE(log.contains("heading STOPPED"));
    EXPECT_EQ(answers(), "");
}

TEST_F(LocationPluginTest, a_new_heading_watch_ends_the_old_one_and_a_failure_reaches_the_watch) {
    std::string first = call("getHeading", "[]", "{filter: 10}");
    turnTo(0);
    // A change of 5 degrees is within the 10-degree filter, so it gets no answer; 20 is past it
    // and gets one.
    turnTo(5); // inside the filter
    turnTo(20);
    EXPECT_EQ(answers(), "ok " + first + " h0/null kept|ok " + first + " h20/null kept");

    std::string second = call("watchHeadingFilter", "[]", "{filter: 1}");
    // Starting a new watch ends the old one with a final, unkept answer carrying the last heading,
    // 20.
    EXPECT_EQ(answers(), "ok " + first + " h20/null");
    turnTo(22);
    EXPECT_EQ(answers(), "ok " + second + " h22/null kept");

    automation.failLocation(platform::LocationManager::HeadingFailure);
    // A heading failure reaches the watch as error 0 and keeps it; a later one-shot request gets
    // the same error at once.
    EXPECT_EQ(answers(), "error " + second + " 0 kept");
    std::string late = call("getHeading", "[]");
    EXPECT_EQ(answers(), "error " + late + " 0");

    call("stopHeading", "[]");
    // stopHeading ends the failed watch with a final, unkept error 0 and stops heading updates.
    EXPECT_EQ(answers(), "error " + second + " 0");
    EXPECT_FALSE(plugin()->locationManager()->isUpdatingHeading());
}

} // namespace
