#pragma once
// What the mediation tests share: a stand-in for the mediation service on
// 127.0.0.1 (configuration documents answered as a test says, metric pings
// recorded), a configuration delegate that records what it hears, and the
// environment of one test (a simulated phone on a virtual clock, a fresh app
// container, an empty configuration store, the built-in adapters).

#include "medley/internal/MedleyAdNetworkRegistry.h"
#include "medley/internal/MedleyConfig.h"
#include "platform/foundation/URL.h"
#include "tests/support/CurrentAppContainer.h"
#include "tests/support/LocalHTTPServer.h"
#include "tests/support/SimulatedDevice.h"

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace tw::test {

// A configuration document with one network entry per (type, nid, priority,
// weight), and its "key" when one is given.
struct TestRation {
    int type;
    std::string nid;
    int priority;
    double weight;
    std::string key = {};
};
std::string configDocument(const std::vector<TestRation>& rations, int refreshInterval = 60, int transition = 0);

class MedleyServiceStandIn {
public:
    enum class Behaviour { Answer, ResetMidBody, Hold };
    struct Answer {
        int status = 200;
        std::string body;
        Behaviour behaviour = Behaviour::Answer;
    };

    MedleyServiceStandIn();

    // How "/getInfo.php" answers from now on.
    void setAnswer(Answer answer);
    // The request targets ("/getInfo.php?appid=...") of the configuration and metric scripts.
    std::vector<std::string> configRequests() const;
    std::vector<std::string> pings() const;
    // The request targets of the ad network SDK's ads ("/gad/ad.php?adunit=..."),
    // each answered with a 320 by 50 PNG.
    std::vector<std::string> adRequests() const;

    // "http://127.0.0.1:PORT/": the base of the service's scripts.
    platform::URL base() const { return server.url("/"); }
    platform::URL configAddress() const { return server.url("/getInfo.php"); }

private:
    mutable std::mutex mutex_;
    Answer answer_;
    std::vector<std::string> configRequests_;
    std::vector<std::string> pings_;
    std::vector<std::string> adRequests_;

public:
    // Last, so that it stops before what its handlers use goes.
    LocalHTTPServer server;
};

// Records what a configuration tells: "received" or "failed CODE DESCRIPTION".
class RecordingConfigDelegate : public MedleyConfigDelegate {
public:
    explicit RecordingConfigDelegate(std::optional<platform::URL> configURL = std::nullopt) :
        configURL_(std::move(configURL)) {}
    void medleyConfigDidReceiveConfig(MedleyConfig& config) override {
        events.push_back("received");
        received.push_back(&config);
    }
    void medleyConfigDidFail_error(MedleyConfig&, const platform::Error& error) override {
        events.push_back("failed " + std::to_string(error.code()) + " " + error.localizedDescription());
    }
    std::optional<platform::URL> medleyConfigURL() override { return configURL_; }

    std::vector<std::string> events;
    std::vector<MedleyConfig*> received;

private:
    std::optional<platform::URL> configURL_;
};

// One test's world: the phone on a virtual clock (connections polled for up
// to 5 s of real time before the clock jumps), an app container with a
// bundle folder, an empty configuration store, and the shared adapter
// registry holding the built-in adapters (put back as it was afterwards).
class MedleyEnvironment {
public:
    explicit MedleyEnvironment(const platform::sim::DeviceProfile& profile = platform::sim::DeviceProfile::phone());
    ~MedleyEnvironment();
    MedleyEnvironment(const MedleyEnvironment&) = delete;
    MedleyEnvironment& operator=(const MedleyEnvironment&) = delete;

    std::string storedCopyPath() const;
    // The stored copy's bytes as text; none when there is no file.
    std::optional<std::string> storedCopy() const;
    void writeStoredCopy(std::string_view text) const;
    void writeShippedCopy(std::string_view text) const;
    // Makes MedleyServiceURL of the bundle's Info.plist base.
    void setServiceURL(const platform::URL& base) const;

    // Runs the main loop until done() or an hour of app time.
    bool runUntil(const std::function<bool()>& done);

    SimulatedDevice device;
    CurrentAppContainer container;

private:
    MedleyAdNetworkRegistry savedRegistry_;
};

} // namespace tw::test
