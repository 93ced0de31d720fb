/*
 * Tests MDNetworkReachabilityWrapper: its static flag text and verdict for each flag word, the
 * delivery of verdicts to a delegate, and the logging of bad input. A SimulatedDevice supplies the
 * host and network conditions and a run loop whose turns are stepped by advancing zero time.
 * Verdicts arrive only after scheduleInCurrentRunLoop, never inside that call, one per condition
 * change on a later turn, and none after unscheduling. VerdictRecorder writes each verdict as host
 * name plus outcome and can release the test's only owning pointer from inside the callback.
 */
#include "medley/internal/MDNetworkReachabilityWrapper.h"
#include "tests/support/SimulatedDevice.h"

#include <gtest/gtest.h>

using platform::NetworkConditions;

namespace {

// Records verdicts in arrival order; when dropOnVerdict is set, each callback resets the test's
// owning pointer while the wrapper is still delivering.
class VerdictRecorder final : public MDNetworkReachabilityDelegate {
public:
    void reachabilityBecameReachable(MDNetworkReachabilityWrapper& wrapper) override {
        verdicts.push_back(wrapper.hostname() + " reachable");
        if (dropOnVerdict)
            dropOnVerdict->reset();
    }
    void reachabilityNotReachable(MDNetworkReachabilityWrapper& wrapper) override {
        verdicts.push_back(wrapper.hostname() + " not reachable");
        if (dropOnVerdict)
            dropOnVerdict->reset();
    }
    std::vector<std::string> verdicts;
    // Null unless a test wants the wrapper released from within a callback.
    std::shared_ptr<MDNetworkReachabilityWrapper>* dropOnVerdict = nullptr;
};

} // namespace

TEST(MDNetworkReachabilityWrapper, the_verdict_and_the_flag_text_of_each_flag_word) {
    // Each one-letter constant is the platform flag it is set from, so a row's flags line up with
    // its text: positions run t R c C i - l d W, and the sixth stays '-' even for an all-ones
    // word.
    constexpr std::uint32_t t = platform::ReachabilityTransientConnection, R = platform::ReachabilityReachable,
                            c = platform::ReachabilityConnectionRequired, C = platform::ReachabilityConnectionOnTraffic,
                            i = platform::ReachabilityInterventionRequired, l = platform::ReachabilityIsLocalAddress,
                            d = platform::ReachabilityIsDirect, W = platform::ReachabilityIsWWAN;
    struct Row {
        std::uint32_t flags;
        const char* text;
        bool reachable;
    };
    // The rows fix the verdict: R is required; with c set the host counts as reachable only with C
    // and without i, or with W, so R|c|C|i is false but R|c|C|i|W is true, and W|c|C without R is
    // false.
    const Row rows[] = {
        {0, "---------", false},
        {R, "-R-------", true},
        {R | c, "-Rc------", false},
        {R | c | C, "-RcC-----", true},
        {R | c | C | i, "-RcCi----", false},
        {R | c | i, "-Rc-i----", false},
        {R | c | W, "-Rc-----W", true},
        {R | c | C | i | W, "-RcCi---W", true},
        {t | R | l | d, "tR----ld-", true},
        {W | c | C, "--cC----W", false},
        {0xffffffffu, "tRcCi-ldW", true},
    };
    for (auto& row : rows) {
        EXPECT_EQ(MDNetworkReachabilityWrapper::flagText(row.flags), row.text);
        EXPECT_EQ(MDNetworkReachabilityWrapper::isReachable(row.flags), row.reachable) << row.text;
    }
}

TEST(MDNetworkReachabilityWrapper, verdicts_arrive_once_scheduled_on_later_turns_and_follow_the_device) {
    tw::test::SimulatedDevice device;
    auto recorder = std::make_shared<VerdictRecorder>();
    auto wrapper = MDNetworkReachabilityWrapper::reachabilityWithHostname_callbackDelegate("ads.example", recorder);
    ASSERT_NE(wrapper, nullptr);
    // Advancing before scheduling shows that creating the wrapper alone delivers nothing.
    device.automation.advance(platform::Duration::zero());
    EXPECT_TRUE(recorder->verdicts.empty()) << "nothing before scheduling";

    ASSERT_TRUE(wrapper->scheduleInCurrentRunLoop());
    EXPECT_TRUE(recorder->verdicts.empty()) << "nothing within the call";
    // The first turn after scheduling gives the initial reachable verdict; each later condition
    // change gives one more verdict on the following turn, three in all here.
    device.automation.advance(platform::Duration::zero());
    device.automation.setHostReachability("ads.example", NetworkConditions::HostCondition::InterventionRequired);
    device.automation.advance(platform::Duration::zero());
    device.automation.setNetwork(platform::sim::DeviceProfile::Network::Cellular);
    device.automation.advance(platform::Duration::zero());
    EXPECT_EQ(recorder->verdicts,
        (std::vector<std::string> {"ads.example reachable", "ads.example not reachable", "ads.example reachable"}));

    EXPECT_TRUE(wrapper->unscheduleFromCurrentRunLoop());
    // A second unschedule reports false because the wrapper is no longer scheduled.
    EXPECT_FALSE(wrapper->unscheduleFromCurrentRunLoop());
    device.automation.setNetwork(platform::sim::DeviceProfile::Network::None);
    device.automation.advance(platform::Duration::zero());
    // Losing the network after unscheduling adds no fourth verdict.
    EXPECT_EQ(recorder->verdicts.size(), 3u);
}

TEST(MDNetworkReachabilityWrapper, a_delegate_may_drop_the_wrapper_while_it_hears_the_verdict) {
    tw::test::SimulatedDevice device;
    auto recorder = std::make_shared<VerdictRecorder>();
    auto wrapper = MDNetworkReachabilityWrapper::reachabilityWithHostname_callbackDelegate("ads.example", recorder);
    // The weak pointer observes without owning, so its expiry proves the reset inside the callback
    // released the last owner.
    std::weak_ptr<MDNetworkReachabilityWrapper> watched = wrapper;
    recorder->dropOnVerdict = &wrapper;
    ASSERT_TRUE(wrapper->scheduleInCurrentRunLoop());
    device.automation.advance(platform::Duration::zero());
    EXPECT_EQ(recorder->verdicts, (std::vector<std::string> {"ads.example reachable"}));
    EXPECT_TRUE(watched.expired());
}

TEST(MDNetworkReachabilityWrapper, a_host_it_cannot_watch_and_a_stranger_calling_back_are_logged) {
    tw::test::SimulatedDevice device;
    auto recorder = std::make_shared<VerdictRecorder>();
    // An empty host name makes the factory return null and log the failure.
    EXPECT_EQ(MDNetworkReachabilityWrapper::reachabilityWithHostname_callbackDelegate("", recorder), nullptr);
    EXPECT_TRUE(device.log.contains("Error creating SCNetworkReachability"));

    auto wrapper = MDNetworkReachabilityWrapper::reachabilityWithHostname_callbackDelegate("ads.example", recorder);
    // A reachability object the wrapper did not create; its callback is logged and never forwarded
    // to the delegate.
    auto stranger = platform::Reachability::createWithName("ads.example");
    wrapper->reachabilityDidChange(*stranger, platform::ReachabilityReachable);
    EXPECT_TRUE(device.log.contains("Unrelated reachability calling back to this object"));
    EXPECT_TRUE(recorder->verdicts.empty());
}
