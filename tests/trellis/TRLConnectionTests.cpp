/*
 * Tests the NetworkStatus bridge plugin in two ways: how reachability flags map to status codes,
 * and what the page hears as the simulated network changes. The fixture resets the shared network
 * conditions to WiFi around each test. start() loads the bridge page with a stub navigator.network
 * and records online/offline events and getConnectionInfo answers. seen() reads those back as one
 * string. Time moves only when a test calls advance(), which runs the main loop for a set
 * duration, so each test decides when queued work fires.
 */
#include "tests/trellis/BridgeFixture.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/net/NetworkConditions.h"
#include "platform/sim/Automation.h"
#include "platform/ui/Application.h"
#include "trellis/TRLConnection.h"

#include <chrono>

using namespace std::chrono_literals;
using platform::sim::DeviceProfile;
using tw::test::BridgeTest;

namespace {

class ConnectionTest : public BridgeTest {
protected:
    // NetworkConditions::shared() is process-wide, so it is reset both here and in the destructor;
    // otherwise a network switched by one test would reach the next.
    ConnectionTest() { platform::NetworkConditions::shared().reset(platform::NetworkConditions::Interface::WiFi); }
    ~ConnectionTest() override {
        platform::NetworkConditions::shared().reset(platform::NetworkConditions::Interface::WiFi);
    }

    // The bridge page, recording the connection events and what the page was
    // told, plus the answer of the getConnectionInfo that creates the plugin.
    void start() {
        loadBridgePage();
        // The first getConnectionInfo exec creates the plugin. The stub type 'unset' shows whether
        // the plugin has yet written its own type into the page.
        evaluate(R"(
            navigator.network = {connection: {type: 'unset'}};
            var events = [];
            ['online', 'offline'].forEach(function (name) {
                document.addEventListener(name, function () { events.push(name); });
            });
            var info = [];
            trellis.exec('NetworkStatus', 'getConnectionInfo', [], {}, function (type) { info.push(type); });
        )");
    }
    // Returns the type, a space, then the events joined by commas, e.g. "wifi offline,online";
    // with no events yet it ends in the space, as in "unset ".
    std::string seen() { return evaluate("navigator.network.connection.type + ' ' + events.join(',')"); }
    // Runs the main loop for the given time; advance(0s) still runs work that is already due.
    void advance(platform::Duration time) { mainLoop.loop->runFor(time); }

    // Switches the simulated device's network and host reachability on the same loop that
    // advance() runs.
    platform::sim::Automation automation {mainLoop.loop};
};

} // namespace

TEST(TRLReachability, turns_flags_into_a_network_status) {
    using platform::ReachabilityFlags;
    constexpr std::uint32_t reachable = platform::ReachabilityReachable;
    constexpr std::uint32_t required = platform::ReachabilityConnectionRequired;
    constexpr std::uint32_t onTraffic = platform::ReachabilityConnectionOnTraffic;
    // No platform constant is used for this flag here, so it is written as a raw bit.
    constexpr std::uint32_t onDemand = 1u << 5;
    constexpr std::uint32_t intervention = platform::ReachabilityInterventionRequired;
    constexpr std::uint32_t wwan = platform::ReachabilityIsWWAN;
    constexpr std::uint32_t direct = platform::ReachabilityIsDirect;
    // Each row holds the input flags, the expected networkStatusForFlags result and the expected
    // localWiFiStatusForFlags result. From the table: reachable alone gives 2 and adding wwan
    // gives 1. Requiring a connection gives 0 unless onTraffic or onDemand is also set, and
    // intervention turns that back to 0. Flags without reachable give 0 even with wwan|direct.
    // Local WiFi is 2 only for reachable|direct.
    struct Row {
        std::uint32_t flags;
        int network;
        int localWiFi;
    };
    for (const Row& row : std::initializer_list<Row> {{0, 0, 0}, {wwan | direct, 0, 0}, {reachable, 2, 0},
             {reachable | direct, 2, 2}, {reachable | required, 0, 0}, {reachable | required | wwan, 1, 0},
             {reachable | required | onTraffic, 2, 0}, {reachable | required | onDemand, 2, 0},
             {reachable | required | onTraffic | intervention, 0, 0}, {reachable | wwan, 1, 0}}) {
        // Streaming the flags names the failing row.
        EXPECT_EQ(TRLReachability::networkStatusForFlags(row.flags), row.network) << row.flags;
        EXPECT_EQ(TRLReachability::localWiFiStatusForFlags(row.flags), row.localWiFi) << row.flags;
    }
    EXPECT_TRUE(TRLConnection::isCellularConnection("3g"));
    EXPECT_FALSE(TRLConnection::isCellularConnection("wifi"));
}

TEST_F(ConnectionTest, answers_the_type_at_once_and_fires_online_one_second_after_start) {
    start();
    // The type is answered before any loop time passes. The online event waits exactly one second:
    // after 999ms nothing has fired, and 1ms more delivers it.
    EXPECT_EQ(evaluate("info.join()"), "wifi");
    advance(999ms);
    EXPECT_EQ(seen(), "unset ");
    advance(1ms);
    EXPECT_EQ(seen(), "unset online");
}

TEST_F(ConnectionTest, follows_the_network_the_automation_switches) {
    // Setting None before start makes the first answer "unknown" and the first event offline.
    automation.setNetwork(DeviceProfile::Network::None);
    start();
    EXPECT_EQ(evaluate("info.join()"), "unknown");
    advance(1s);
    EXPECT_EQ(seen(), "unset offline");

    automation.setNetwork(DeviceProfile::Network::Cellular);
    // Later changes reach the page with no delay, unlike the one second after start; cellular
    // shows as "2g".
    advance(0s);
    EXPECT_EQ(seen(), "2g offline,online");
    automation.setNetwork(DeviceProfile::Network::WiFi);
    advance(0s);
    // Moving from cellular to WiFi fires online again, so a change between two connected types
    // still sends an event.
    EXPECT_EQ(seen(), "wifi offline,online,online");
    automation.setNetwork(DeviceProfile::Network::None);
    advance(0s);
    EXPECT_EQ(seen(), "unknown offline,online,online,offline");
    // A fresh query answers the current type, not the one at start.
    evaluate("trellis.exec('NetworkStatus', 'getConnectionInfo', [], {}, function (type) { info.push(type); })");
    EXPECT_EQ(evaluate("info.join()"), "unknown,unknown");
}

TEST_F(ConnectionTest, writes_nothing_when_a_change_leaves_the_type_as_it_was) {
    start();
    advance(1s);
    auto plugin = std::dynamic_pointer_cast<TRLConnection>(host->getCommandInstance("NetworkStatus"));
    ASSERT_TRUE(plugin);
    // Both the changed notification, posted with the plugin's own internet reachability object,
    // and an unrelated host becoming unresolvable leave the type at WiFi. The page therefore sees
    // neither a new type nor a new event.
    platform::NotificationCenter::defaultCenter().post(
        std::string(TRLReachability::ChangedNotification), plugin->internetReach());
    automation.setHostReachability("example.com", platform::NetworkConditions::HostCondition::Unresolvable);
    advance(1s);
    EXPECT_EQ(seen(), "unset online");
}

TEST_F(ConnectionTest, tells_a_change_made_in_the_background_once_on_resume) {
    start();
    advance(1s);
    auto& center = platform::NotificationCenter::defaultCenter();
    // While in the background, the two switches are held back: one second later the page is
    // unchanged.
    center.post(std::string(platform::Application::DidEnterBackgroundNotification));
    automation.setNetwork(DeviceProfile::Network::Cellular);
    automation.setNetwork(DeviceProfile::Network::None);
    advance(1s);
    EXPECT_EQ(seen(), "unset online");

    center.post(std::string(platform::Application::WillEnterForegroundNotification));
    advance(1s);
    // On resume the page gets only the end state: type unknown and one offline, with no online for
    // the cellular step in between.
    EXPECT_EQ(seen(), "unknown online,offline");
}
