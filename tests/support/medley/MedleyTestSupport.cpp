#include "tests/support/medley/MedleyTestSupport.h"

#include "medley/adapters/MedleyBuiltInAdapters.h"
#include "medley/internal/MedleyConfigStore.h"
#include "medley/internal/MedleyService.h"
#include "platform/core/ClassRegistry.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/PropertyList.h"
#include "platform/graphics/GraphicsContext.h"
#include "tests/support/TemporaryDirectory.h"
#include "json/JSONCoding.h"

#include <gtest/gtest.h>

namespace tw::test {

// Produces {"extra": {...}, "rations": [...]}. For a ration with nid "7", nname is "network 7",
// and "key" appears only when the ration's key is non-empty.
std::string configDocument(const std::vector<TestRation>& rations, int refreshInterval, int transition) {
    platform::Array entries;
    for (auto& ration : rations) {
        platform::Dictionary entry;
        entry.set("type", ration.type);
        entry.set("nid", ration.nid);
        entry.set("nname", "network " + ration.nid);
        entry.set("priority", ration.priority);
        entry.set("weight", ration.weight);
        if (!ration.key.empty())
            entry.set("key", ration.key);
        entries.push_back(platform::Value(std::move(entry)));
    }
    platform::Dictionary extra;
    extra.set("refresh_interval", refreshInterval);
    extra.set("transition", transition);
    platform::Dictionary document;
    document.set("extra", std::move(extra));
    document.set("rations", std::move(entries));
    return json::JSONString(platform::Value(std::move(document)));
}

MedleyServiceStandIn::MedleyServiceStandIn() :
    server([this](httplib::Server& routes) {
        // Copies the answer under the lock and acts on it after releasing it, so that a held
        // response never blocks the other routes or the test's accessors.
        routes.Get("/getInfo.php", [this](const httplib::Request& request, httplib::Response& response) {
            Answer answer;
            {
                std::lock_guard lock(mutex_);
                configRequests_.push_back(request.target);
                answer = answer_;
            }
            switch (answer.behaviour) {
            case Behaviour::Hold:
                server.holdUntilStopped();
                return;
            case Behaviour::ResetMidBody:
                // Promises more than it sends, then drops the connection.
                response.set_content_provider(answer.body.size() * 2 + 100, "application/json",
                    [body = answer.body](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                        if (offset >= body.size())
                            return false;
                        return sink.write(body.data() + offset, body.size() - offset);
                    });
                return;
            case Behaviour::Answer:
                response.status = answer.status;
                response.set_content(answer.body, "application/json");
                return;
            }
        });
        // Four metric paths share one handler, which records each target and answers with an empty
        // body.
        for (const char* script : {"/exmet.php", "/exclick.php", "/metrics/imp", "/metrics/click"})
            routes.Get(script, [this](const httplib::Request& request, httplib::Response& response) {
                std::lock_guard lock(mutex_);
                pings_.push_back(request.target);
                response.set_content("", "text/plain");
            });
        routes.Get("/gad/ad.php", [this](const httplib::Request& request, httplib::Response& response) {
            {
                std::lock_guard lock(mutex_);
                adRequests_.push_back(request.target);
            }
            // Draws a 320 by 50 bitmap at scale 1 in one solid colour and sends it as PNG, with a
            // landing URL header.
            auto context = platform::GraphicsContext::createBitmap({320, 50}, 1);
            context->setFillColor(platform::Color::colorWithRed_green_blue_alpha(0.9, 0.5, 0.1, 1));
            context->fillRect({0, 0, 320, 50});
            auto png = context->makeImage()->PNGRepresentation().value();
            response.set_header("X-Ad-Landing-URL", "http://landing.example/");
            response.set_content(std::string(png.begin(), png.end()), "image/png");
        });
    }) {}

void MedleyServiceStandIn::setAnswer(Answer answer) {
    std::lock_guard lock(mutex_);
    answer_ = std::move(answer);
}

// Returns a copy made under the lock, so the caller can read it while handlers keep appending.
std::vector<std::string> MedleyServiceStandIn::configRequests() const {
    std::lock_guard lock(mutex_);
    return configRequests_;
}

std::vector<std::string> MedleyServiceStandIn::adRequests() const {
    std::lock_guard lock(mutex_);
    return adRequests_;
}

std::vector<std::string> MedleyServiceStandIn::pings() const {
    std::lock_guard lock(mutex_);
    return pings_;
}

// savedRegistry_ copies the shared registry before registerBuiltInAdapters changes it, so the
// destructor can restore the earlier contents.
MedleyEnvironment::MedleyEnvironment(const platform::sim::DeviceProfile& profile) :
    device(profile), savedRegistry_(*MedleyAdNetworkRegistry::sharedRegistry()) {
    device.mainLoop.loop->setSourceWait(std::chrono::seconds(5));
    // Empties the store so that no configuration from an earlier test is handed out.
    MedleyConfigStore::resetStore();
    registerBuiltInAdapters();
    auto& files = platform::FileManager::defaultManager();
    EXPECT_TRUE(files.createDirectoryAtPath(container->bundlePath(), true).hasValue());
}

MedleyEnvironment::~MedleyEnvironment() {
    // Empties the store again so that the next test does not see this test's configuration.
    MedleyConfigStore::resetStore();
    *MedleyAdNetworkRegistry::sharedRegistry() = savedRegistry_;
}

std::string MedleyEnvironment::storedCopyPath() const { return container->documentsDirectory() + "/system.dat"; }

// Any read error gives nullopt, not only a missing file.
std::optional<std::string> MedleyEnvironment::storedCopy() const {
    auto contents = platform::FileManager::defaultManager().contentsAtPath(storedCopyPath());
    if (contents.isError())
        return std::nullopt;
    return std::string(contents.value().begin(), contents.value().end());
}

namespace {

// Writes atomically and records a non-fatal failure naming the path when the write fails.
void writeFile(const std::string& path, std::string_view text) {
    auto written = platform::FileManager::defaultManager().writeFileAtomically(
        path, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    EXPECT_TRUE(written.hasValue()) << path;
}

} // namespace

void MedleyEnvironment::writeStoredCopy(std::string_view text) const { writeFile(storedCopyPath(), text); }

void MedleyEnvironment::writeShippedCopy(std::string_view text) const {
    writeFile(container->bundlePath() + "/system", text);
}

void MedleyEnvironment::setServiceURL(const platform::URL& base) const {
    // Installed afresh, since a bundle's Info.plist is read once per installation.
    TemporaryDirectory source;
    platform::Dictionary info;
    info.set(std::string(MedleyService::InfoDictionaryKey), base.absoluteString());
    EXPECT_TRUE(
        platform::PropertyList::writeToFile(platform::Value(std::move(info)), source / "Info.plist").hasValue());
    auto& files = platform::FileManager::defaultManager();
    // Copies the shipped configuration into the staging folder so that installing the new bundle
    // keeps it.
    if (auto shipped = files.contentsAtPath(container->bundlePath() + "/system"); shipped.hasValue())
        writeFile(source / "system", std::string(shipped.value().begin(), shipped.value().end()));
    EXPECT_TRUE(container->installBundle(source.path()).hasValue());
}

bool MedleyEnvironment::runUntil(const std::function<bool()>& done) {
    // Passes on the loop's own result, with an hour of loop time as the limit.
    return device.mainLoop.loop->runUntil(done, std::chrono::hours(1));
}

} // namespace tw::test
