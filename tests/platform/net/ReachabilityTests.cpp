/*
 * Tests for Reachability against the shared NetworkConditions model. The tests check which flags
 * an interface and a per-host condition produce, which names and addresses may be watched, and how
 * scheduled reachabilities report changes through the main loop. The fixture resets the conditions
 * to WiFi before and after each test. Its watched() helper records every callback as a (host,
 * flags) pair, so the order and content of deliveries can be compared directly.
 */
#include "platform/net/Reachability.h"
#include "tests/support/VirtualMainLoop.h"
#include "tests/support/Watchdog.h"

#include <gtest/gtest.h>

#include <vector>

using platform::NetworkConditions;
using platform::Reachability;
using Interface = NetworkConditions::Interface;
using Condition = NetworkConditions::HostCondition;

namespace {

// Short aliases for the flag constants keep the expected values in the table rows readable.
constexpr std::uint32_t R = platform::ReachabilityReachable;
constexpr std::uint32_t t = platform::ReachabilityTransientConnection;
constexpr std::uint32_t c = platform::ReachabilityConnectionRequired;
constexpr std::uint32_t C = platform::ReachabilityConnectionOnTraffic;
constexpr std::uint32_t i = platform::ReachabilityInterventionRequired;
constexpr std::uint32_t W = platform::ReachabilityIsWWAN;

class ReachabilityTest : public testing::Test {
protected:
    // NetworkConditions is shared across tests, so each one starts and ends on WiFi with no host
    // conditions.
    ReachabilityTest() { NetworkConditions::shared().reset(Interface::WiFi); }
    ~ReachabilityTest() override { NetworkConditions::shared().reset(Interface::WiFi); }

    // A reachability for host whose callbacks are recorded.
    std::shared_ptr<Reachability> watched(std::string_view host) {
        auto reachability = Reachability::createWithName(host);
        reachability->setCallback(
            [this](Reachability& target, std::uint32_t flags) { calls.emplace_back(target.host(), flags); });
        return reachability;
    }

    tw::test::Watchdog watchdog;
    tw::test::VirtualMainLoop mainLoop;
    std::vector<std::pair<std::string, std::uint32_t>> calls;
};

} // namespace

TEST_F(ReachabilityTest, flags_follow_the_interface_and_the_host_condition) {
    struct Row {
        Interface interface;
        std::optional<Condition> condition;
        std::uint32_t flags;
    };
    // Cellular adds W and t to R. An unresolvable host or no interface gives 0 whatever else
    // applies. Each stronger host condition adds to the flags of the one before it.
    const Row rows[] = {
        {Interface::WiFi, std::nullopt, R},
        {Interface::Cellular, std::nullopt, R | W | t},
        {Interface::None, std::nullopt, 0},
        {Interface::WiFi, Condition::Unresolvable, 0},
        {Interface::Cellular, Condition::Unresolvable, 0},
        {Interface::WiFi, Condition::ConnectionRequired, R | c},
        {Interface::WiFi, Condition::ConnectionOnTraffic, R | c | C},
        {Interface::WiFi, Condition::InterventionRequired, R | c | C | i},
        {Interface::Cellular, Condition::ConnectionRequired, R | c | W | t},
        {Interface::None, Condition::ConnectionOnTraffic, 0},
    };
    for (auto& row : rows) {
        NetworkConditions::shared().reset(row.interface);
        // The condition is set with different case than the lookup below, so matching host names
        // must ignore case.
        NetworkConditions::shared().setHostCondition("Host.Example", row.condition);
        EXPECT_EQ(Reachability::createWithName("host.EXAMPLE")->flags(), row.flags)
            << static_cast<int>(row.interface) << " " << (row.condition ? static_cast<int>(*row.condition) : -1);
        // A host without a condition gets the interface's default flags.
        EXPECT_EQ(
            Reachability::createWithName("other.example")->flags(), NetworkConditions::flagsFor(row.interface, {}));
    }
}

TEST_F(ReachabilityTest, names_and_addresses_that_can_be_watched) {
    // Empty names, 256-character names and names with an embedded NUL are refused.
    EXPECT_EQ(Reachability::createWithName(""), nullptr);
    EXPECT_EQ(Reachability::createWithName(std::string(256, 'a')), nullptr);
    EXPECT_EQ(Reachability::createWithName(std::string_view("a\0b", 3)), nullptr);
    ASSERT_NE(Reachability::createWithName("www.example.com"), nullptr);
    EXPECT_FALSE(Reachability::createWithName("www.example.com")->isAddress());

    // createWithAddress takes only numeric addresses and refuses out-of-range octets.
    EXPECT_EQ(Reachability::createWithAddress("www.example.com"), nullptr);
    EXPECT_EQ(Reachability::createWithAddress("256.1.1.1"), nullptr);
    auto v4 = Reachability::createWithAddress("127.0.0.1");
    ASSERT_NE(v4, nullptr);
    EXPECT_TRUE(v4->isAddress());
    auto v6 = Reachability::createWithAddress("0:0:0:0:0:0:0:1");
    ASSERT_NE(v6, nullptr);
    // An IPv6 address is kept in its compressed form.
    EXPECT_EQ(v6->host(), "::1");

    // Conditions are keyed by that compressed form, so "::1" matches the longer spelling.
    NetworkConditions::shared().setHostCondition("::1", Condition::Unresolvable);
    EXPECT_EQ(v6->flags(), 0u);
    EXPECT_EQ(v4->flags(), R);
}

TEST_F(ReachabilityTest, a_scheduled_reachability_answers_later_and_again_on_each_change) {
    auto config = watched("config.example");
    auto other = watched("other.example");
    ASSERT_TRUE(config->scheduleWithRunLoop(mainLoop.loop));
    // Scheduling twice on the same loop returns false the second time.
    EXPECT_FALSE(config->scheduleWithRunLoop(mainLoop.loop));
    // The first answer comes from the loop, not from within scheduleWithRunLoop.
    EXPECT_TRUE(calls.empty()) << "nothing within the call";
    mainLoop.loop->runFor(platform::Duration::zero());
    EXPECT_EQ(calls, (decltype(calls) {{"config.example", R}}));

    ASSERT_TRUE(other->scheduleWithRunLoop(mainLoop.loop));
    mainLoop.loop->runFor(platform::Duration::zero());
    calls.clear();

    NetworkConditions::shared().setInterface(Interface::None);
    // Changes are delivered on the loop, and every scheduled reachability whose flags changed is
    // called.
    EXPECT_TRUE(calls.empty());
    mainLoop.loop->runFor(platform::Duration::zero());
    EXPECT_EQ(calls, (decltype(calls) {{"config.example", 0}, {"other.example", 0}}));

    calls.clear();
    NetworkConditions::shared().setInterface(Interface::None);
    NetworkConditions::shared().setHostCondition("config.example", Condition::Unresolvable);
    mainLoop.loop->runFor(platform::Duration::zero());
    // config is already at 0 and its new condition keeps it there, so it gets no call.
    EXPECT_TRUE(calls.empty()) << "no change, no call";

    NetworkConditions::shared().setInterface(Interface::Cellular);
    mainLoop.loop->runFor(platform::Duration::zero());
    // config stays unresolvable and unchanged, so only other is called.
    EXPECT_EQ(calls, (decltype(calls) {{"other.example", R | W | t}}));

    calls.clear();
    NetworkConditions::shared().setHostCondition("config.example", std::nullopt);
    mainLoop.loop->runFor(platform::Duration::zero());
    EXPECT_EQ(calls, (decltype(calls) {{"config.example", R | W | t}}));
}

// Unscheduling drops a change notice that was already pending. Scheduling again delivers the
// current flags.
TEST_F(ReachabilityTest, nothing_arrives_after_unscheduling_not_even_what_was_on_its_way) {
    auto config = watched("config.example");
    // A reachability that was never scheduled cannot be unscheduled.
    EXPECT_FALSE(config->unscheduleFromRunLoop(mainLoop.loop));
    ASSERT_TRUE(config->scheduleWithRunLoop(mainLoop.loop));
    NetworkConditions::shared().setInterface(Interface::None);
    EXPECT_TRUE(config->unscheduleFromRunLoop(mainLoop.loop));
    mainLoop.loop->runFor(std::chrono::seconds(1));
    EXPECT_TRUE(calls.empty());

    // Scheduled again, it answers afresh.
    ASSERT_TRUE(config->scheduleWithRunLoop(mainLoop.loop));
    mainLoop.loop->runFor(platform::Duration::zero());
    EXPECT_EQ(calls, (decltype(calls) {{"config.example", 0}}));
}

// The callback unschedules and releases the only outside reference while it runs. The object must
// stay valid until the callback returns, and be freed afterwards.
TEST_F(ReachabilityTest, a_callback_may_drop_the_last_reference) {
    auto owned = Reachability::createWithName("config.example");
    std::weak_ptr<Reachability> weak = owned;
    int called = 0;
    owned->setCallback([&](Reachability& target, std::uint32_t) {
        ++called;
        target.unscheduleFromRunLoop(mainLoop.loop);
        owned.reset();
        EXPECT_EQ(target.host(), "config.example") << "still alive during its callback";
    });
    ASSERT_TRUE(owned->scheduleWithRunLoop(mainLoop.loop));
    mainLoop.loop->runFor(platform::Duration::zero());
    EXPECT_EQ(called, 1);
    // An expired weak pointer shows nothing else, the loop included, still holds the reachability.
    EXPECT_TRUE(weak.expired());
}
