#include "medley/internal/MedleyConfigStore.h"
#include "platform/foundation/RunLoop.h"
#include "tests/support/medley/MedleyTestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

using tw::test::MedleyEnvironment;
using tw::test::MedleyServiceStandIn;
using tw::test::RecordingConfigDelegate;
using Answer = MedleyServiceStandIn::Answer;
using Behaviour = MedleyServiceStandIn::Behaviour;

namespace {

const std::string AppKey = "0123456789abcdef0123456789abcdef";

// One network with the given nid, so parsedNid tells which document, downloaded, stored or
// shipped, was parsed.
std::string documentWith(std::string_view nid) { return tw::test::configDocument({{16, std::string(nid), 1, 100}}); }

std::shared_ptr<MedleyConfigStore> store() { return MedleyConfigStore::sharedStore(); }

// The nid of the configuration's first network; "" without data.
std::string parsedNid(const MedleyConfig& config) {
    // Both a configuration without data and one without networks give "", so the table rows need
    // only one string.
    if (!config.hasConfig() || config.adNetworkConfigs().empty())
        return "";
    return config.adNetworkConfigs().front()->nid();
}

bool anyLineStartsWith(const tw::test::LogCapture& log, std::string_view prefix) {
    for (auto& line : log.lines())
        if (line.starts_with(prefix))
            return true;
    return false;
}

// Files written by this process may grow to limit bytes while it lives.
class FileSizeLimit {
public:
    // Lowers only the soft limit, keeping the hard one, so the destructor can raise it back.
    // SIGXFSZ is ignored so that a write past the limit fails with an error instead of ending the
    // test process.
    explicit FileSizeLimit(rlim_t limit) {
        getrlimit(RLIMIT_FSIZE, &previous_);
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lowered = previous_;
        lowered.rlim_cur = limit;
        EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &lowered), 0);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &previous_);
        std::signal(SIGXFSZ, previousHandler_);
    }

private:
    rlimit previous_ {};
    void (*previousHandler_)(int) = nullptr;
};

class MedleyConfigStoreTest : public testing::Test {
protected:
    std::shared_ptr<MedleyConfig> fetch() { return store()->fetchConfig_delegate(AppKey, delegate); }
    bool runUntilFetched() {
        return env.runUntil([] { return !store()->isFetching(); });
    }

    MedleyEnvironment env;
    MedleyServiceStandIn service;
    std::shared_ptr<RecordingConfigDelegate> delegate
        = std::make_shared<RecordingConfigDelegate>(service.configAddress());
};

} // namespace

// The object is returned before any data exists and no request goes out until reachability
// decides. Once the fetch finishes, the document is stored and parsed, the query carries the key
// as appid, the received bytes are logged, and both the connection and the reachability check are
// released.
TEST_F(MedleyConfigStoreTest, a_fetch_downloads_the_document_stores_it_and_parses_it) {
    service.setAnswer({200, documentWith("downloaded")});
    auto config = fetch();
    ASSERT_NE(config, nullptr);
    EXPECT_TRUE(store()->isFetching());
    EXPECT_EQ(store()->getConfig_delegate(AppKey, delegate), config) << "handed out while it loads";
    EXPECT_TRUE(service.configRequests().empty()) << "the download waits for the reachability verdict";

    ASSERT_TRUE(runUntilFetched());
    EXPECT_EQ(delegate->events, (std::vector<std::string> {"received"}));
    EXPECT_EQ(parsedNid(*config), "downloaded");
    EXPECT_EQ(env.storedCopy(), documentWith("downloaded"));
    EXPECT_EQ(
        service.configRequests(), (std::vector<std::string> {"/getInfo.php?appid=" + AppKey + "&appver=300&client=1"}));
    EXPECT_TRUE(env.device.log.contains("didReceiveData"));
    EXPECT_TRUE(env.device.log.contains("connectionDidFinishLoading"));
    EXPECT_TRUE(anyLineStartsWith(env.device.log, "receivedData_=<7b22"));
    EXPECT_EQ(store()->connection(), nullptr);
    EXPECT_EQ(store()->reachability(), nullptr);
}

// Only one fetch runs at a time. The second caller gets null and a log line and is never called
// back, and only one request reaches the server.
TEST_F(MedleyConfigStoreTest, a_second_fetch_while_one_runs_gets_nothing_and_the_first_goes_on) {
    service.setAnswer({200, documentWith("first")});
    auto first = fetch();
    ASSERT_NE(first, nullptr);
    auto otherDelegate = std::make_shared<RecordingConfigDelegate>(service.configAddress());
    EXPECT_EQ(store()->fetchConfig_delegate("another-key", otherDelegate), nullptr);
    EXPECT_TRUE(env.device.log.contains("Another fetch is in progress, wait until finished."));

    ASSERT_TRUE(runUntilFetched());
    EXPECT_EQ(parsedNid(*first), "first");
    EXPECT_EQ(service.configRequests().size(), 1u);
    EXPECT_TRUE(otherDelegate->events.empty());
}

// A configuration that already has data is returned again without a new request. Its callback is
// deferred, so it arrives only after a zero-length advance runs the next loop turn.
TEST_F(MedleyConfigStoreTest, a_configuration_with_data_is_handed_out_again_and_answers_on_a_later_turn) {
    service.setAnswer({200, documentWith("kept")});
    auto config = fetch();
    ASSERT_TRUE(runUntilFetched());

    auto later = std::make_shared<RecordingConfigDelegate>();
    EXPECT_EQ(store()->getConfig_delegate(AppKey, later), config);
    EXPECT_TRUE(later->events.empty()) << "never within the call";
    env.device.automation.advance(platform::Duration::zero());
    EXPECT_EQ(later->events, (std::vector<std::string> {"received"}));
    EXPECT_EQ(later->received.front(), config.get());
    EXPECT_EQ(service.configRequests().size(), 1u);
}

// 304, 500, 404 and 301 answers, a refused connection, a reset body, a silent server and an
// oversized body all fall back to the stored copy, or to the shipped copy when none is stored. A
// 200 answer with garbage replaces the stored copy and then parses to nothing, with no fallback
// and no callback.
TEST(MedleyConfigStore, a_failed_download_falls_back_to_the_stored_then_the_shipped_copy) {
    const std::string stored = documentWith("stored");
    const std::string shipped = documentWith("shipped");
    const std::string huge = documentWith("huge") + std::string(MedleyConfigStore::MaximumBodySize, ' ');
    struct Row {
        const char* name;
        Answer answer;
        bool hasStored;
        bool hasShipped;
        // The nid parsed; "" for no data (and no callback).
        std::string parsed;
        std::optional<std::string> storedAfter;
        bool refused = false;
        const char* logLine = nullptr;
    };
    const Row rows[] = {
        {"304", {304, ""}, true, true, "stored", stored, false, "MedleyConfig: HTTP 304, cancelling http://127.0.0.1:"},
        {"500", {500, documentWith("error page")}, true, true, "stored", stored},
        {"404 without a stored copy", {404, ""}, false, true, "shipped", std::nullopt},
        {"301 without a target", {301, ""}, true, false, "stored", stored},
        {"refused", {}, true, true, "stored", stored, true, "didFailWithError"},
        {"reset mid-body", {200, documentWith("cut off"), Behaviour::ResetMidBody}, true, true, "stored", stored, false,
            "didFailWithError"},
        {"timing out", {200, "", Behaviour::Hold}, true, true, "stored", stored, false, "didFailWithError"},
        {"a body over the limit", {200, huge}, true, true, "stored", stored, false,
            "MedleyConfig: download failed: The response body is larger than the limit of 1048576 bytes"},
        {"200 with garbage", {200, "<html>oops"}, true, true, "", "<html>oops"},
        {"500 without any copy", {500, ""}, false, false, "", std::nullopt},
    };
    for (auto& row : rows) {
        SCOPED_TRACE(row.name);
        MedleyEnvironment env;
        MedleyServiceStandIn service;
        service.setAnswer(row.answer);
        // The source wait makes real time pass while the loop idles, so the 300 ms time-out
        // actually expires.
        if (row.answer.behaviour == Behaviour::Hold) {
            // A silent server times out after the time-out has passed in real time too.
            env.device.mainLoop.loop->setSourceWait(std::chrono::milliseconds(10));
            store()->setDownloadTimeout(std::chrono::milliseconds(300));
        }
        if (row.hasStored)
            env.writeStoredCopy(stored);
        if (row.hasShipped)
            env.writeShippedCopy(shipped);
        auto address = row.refused
            ? *platform::URL::URLWithString(
                "http://127.0.0.1:" + std::to_string(tw::test::LocalHTTPServer::unusedPort()) + "/getInfo.php")
            : service.configAddress();
        auto delegate = std::make_shared<RecordingConfigDelegate>(address);

        auto config = store()->fetchConfig_delegate(AppKey, delegate);
        ASSERT_NE(config, nullptr);
        ASSERT_TRUE(env.runUntil([] { return !store()->isFetching(); }));
        // Runs callbacks that were deferred to the next loop turn before the delegate's events are
        // checked.
        env.device.automation.advance(platform::Duration::zero());

        EXPECT_EQ(parsedNid(*config), row.parsed);
        EXPECT_EQ(
            delegate->events, row.parsed.empty() ? std::vector<std::string> {} : std::vector<std::string> {"received"});
        EXPECT_EQ(env.storedCopy(), row.storedAfter);
        if (row.logLine) {
            EXPECT_TRUE(anyLineStartsWith(env.device.log, row.logLine)) << row.logLine;
        }
        // A configuration left without data stays handed out.
        EXPECT_EQ(store()->getConfig_delegate(AppKey, delegate), config);
    }
}

// The second fetch returns a new object. Its failed download falls back to the stored copy the
// first download wrote, so it parses "good" rather than the shipped copy.
TEST_F(MedleyConfigStoreTest, after_a_good_download_a_failed_one_parses_that_download) {
    env.writeShippedCopy(documentWith("shipped"));
    service.setAnswer({200, documentWith("good")});
    auto first = fetch();
    ASSERT_TRUE(runUntilFetched());

    service.setAnswer({500, ""});
    auto second = fetch();
    ASSERT_NE(second, first);
    ASSERT_TRUE(runUntilFetched());
    EXPECT_EQ(parsedNid(*second), "good");
    EXPECT_EQ(store()->getConfig_delegate(AppKey, delegate), second) << "the fresh download replaces the old one";
}

TEST_F(MedleyConfigStoreTest, a_stored_copy_that_cannot_be_replaced_stays_whole_and_the_download_is_still_used) {
    env.writeStoredCopy(documentWith("previous"));
    // 64 KiB of padding against a 16 KiB limit makes writing the stored copy fail.
    std::string large = documentWith("large") + std::string(64 * 1024, ' ');
    service.setAnswer({200, large});
    auto config = fetch();
    {
        // The limit applies only while the fetch runs and is restored before the checks.
        FileSizeLimit limit(16 * 1024);
        ASSERT_TRUE(runUntilFetched());
    }
    // The earlier stored copy stays whole and the download is still parsed from memory.
    EXPECT_EQ(env.storedCopy(), documentWith("previous"));
    EXPECT_EQ(parsedNid(*config), "large");
    EXPECT_TRUE(
        anyLineStartsWith(env.device.log, "MedleyConfig: cannot store the configuration at " + env.storedCopyPath()));
}

// The first verdict comes at time zero and its check is then dropped. In each period a new check
// exists at exactly 10 s and not at 9.999 s, and it is dropped again after one turn.
TEST_F(MedleyConfigStoreTest, while_the_host_is_not_reachable_it_checks_back_every_ten_seconds) {
    service.setAnswer({200, documentWith("late")});
    env.device.automation.setNetwork(platform::sim::DeviceProfile::Network::None);
    auto config = fetch();
    auto& clock = *env.device.mainLoop.clock;
    env.device.automation.advance(platform::Duration::zero());
    EXPECT_EQ(store()->reachability(), nullptr) << "dropped after the verdict";

    // One check per verdict: each period ends with exactly one new check.
    for (int period = 1; period <= 6; ++period) {
        env.device.automation.advance(platform::seconds(9.999));
        EXPECT_EQ(store()->reachability(), nullptr) << period;
        env.device.automation.advance(platform::seconds(0.001));
        EXPECT_NE(store()->reachability(), nullptr) << period;
        env.device.automation.advance(platform::Duration::zero());
        EXPECT_EQ(store()->reachability(), nullptr) << period;
    }
    EXPECT_TRUE(service.configRequests().empty());
    EXPECT_TRUE(delegate->events.empty()) << "no failure either";
    EXPECT_TRUE(store()->isFetching());

    // Six periods bring the clock to 60 s. The network returns at 65 s, no request is made by 69.9
    // s, and the download follows the check at 70 s, finishing before 71 s.
    env.device.automation.advance(platform::seconds(5));
    env.device.automation.setNetwork(platform::sim::DeviceProfile::Network::WiFi);
    env.device.automation.advance(platform::seconds(4.9));
    EXPECT_TRUE(service.configRequests().empty()) << "the next check is at 70 s";
    ASSERT_TRUE(runUntilFetched());
    EXPECT_EQ(parsedNid(*config), "late");
    EXPECT_GE(clock.uptime(), platform::seconds(70));
    EXPECT_LT(clock.uptime(), platform::seconds(71));
}

TEST_F(MedleyConfigStoreTest, a_host_that_needs_the_user_waits_like_an_unreachable_one) {
    service.setAnswer({200, documentWith("after intervention")});
    // Treated like an unreachable host: 25 s pass without a request. Once the host answers on
    // traffic, the download goes ahead.
    env.device.automation.setHostReachability(
        "127.0.0.1", platform::NetworkConditions::HostCondition::InterventionRequired);
    auto config = fetch();
    env.device.automation.advance(platform::seconds(25));
    EXPECT_TRUE(service.configRequests().empty());
    env.device.automation.setHostReachability(
        "127.0.0.1", platform::NetworkConditions::HostCondition::ConnectionOnTraffic);
    ASSERT_TRUE(runUntilFetched());
    EXPECT_EQ(parsedNid(*config), "after intervention");
}

TEST_F(MedleyConfigStoreTest, a_check_that_cannot_be_set_up_fails_with_code_10_and_keeps_nothing) {
    // A file URL has no host, so the reachability check cannot be created.
    auto hostless = std::make_shared<RecordingConfigDelegate>(platform::URL::URLWithString("file:///srv/getInfo.php"));
    EXPECT_EQ(store()->fetchConfig_delegate(AppKey, hostless), nullptr);
    // The failure with code 10 is reported during the call, null is returned and no fetch stays
    // pending.
    EXPECT_EQ(hostless->events,
        (std::vector<std::string> {"failed 10 Error setting up reachability check to config server"}));
    EXPECT_TRUE(env.device.log.contains("Error creating SCNetworkReachability"));
    EXPECT_FALSE(store()->isFetching());

    // Nothing was kept, so the next request starts afresh (and fails again).
    EXPECT_EQ(store()->getConfig_delegate(AppKey, hostless), nullptr);
    EXPECT_EQ(hostless->events.size(), 2u);
}

TEST_F(MedleyConfigStoreTest, callbacks_from_strangers_are_logged_and_ignored) {
    service.setAnswer({200, documentWith("unbothered")});
    auto config = fetch();
    // A check for another host and a connection the store did not open. Each call is logged with
    // the store's source file name and none disturbs the running fetch.
    auto stranger = MDNetworkReachabilityWrapper::reachabilityWithHostname_callbackDelegate("other.example", {});
    store()->reachabilityNotReachable(*stranger);
    store()->reachabilityBecameReachable(*stranger);
    auto otherConnection = platform::URLConnection::create(platform::URLRequest(service.base()), {});
    store()->connection_didReceiveData(*otherConnection, platform::Bytes {'x'});
    store()->connection_didFailWithError(*otherConnection, platform::Error("test", 1));
    store()->connectionDidFinishLoading(*otherConnection);

    for (auto prefix : {"Unrecognized reachability object called not reachable MedleyConfigStore.cpp:",
             "Unrecognized reachability object called reachable MedleyConfigStore.cpp:",
             "Unrecognized connection object MedleyConfigStore.cpp:"})
        EXPECT_TRUE(anyLineStartsWith(env.device.log, prefix)) << prefix;
    ASSERT_TRUE(runUntilFetched());
    EXPECT_EQ(parsedNid(*config), "unbothered");
    EXPECT_EQ(delegate->events, (std::vector<std::string> {"received"}));
}

// resetStore replaces the shared store. After the old one is released and the network returns for
// 30 s, no request is made and the earlier configuration never gets data.
TEST_F(MedleyConfigStoreTest, resetting_drops_the_store_and_its_fetch) {
    env.device.automation.setNetwork(platform::sim::DeviceProfile::Network::None);
    auto config = fetch();
    auto old = store();
    MedleyConfigStore::resetStore();
    EXPECT_NE(store(), old);
    EXPECT_FALSE(store()->isFetching());
    old.reset();
    env.device.automation.setNetwork(platform::sim::DeviceProfile::Network::WiFi);
    env.device.automation.advance(platform::seconds(30));
    EXPECT_TRUE(service.configRequests().empty());
    EXPECT_FALSE(config->hasConfig());
}
