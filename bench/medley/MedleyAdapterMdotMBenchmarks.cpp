// One whole MdotM request of the adapter against a local feed on 127.0.0.1
// (cpp-httplib, real clock): the feed fetched and parsed, the 320 × 50 banner
// fetched and decoded, the view built, handed over and drawn at scale 2.
// items_per_second is ads per second of real time.

#include "medley/adapters/mdotm/MedleyAdapterMdotM.h"
#include "medley/internal/MedleyAdNetworkRegistry.h"
#include "medley/internal/MedleyConfig.h"
#include "platform/core/Log.h"
#include "platform/foundation/AppContainer.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/RealClock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/ui/ViewRenderer.h"

#include <benchmark/benchmark.h>
#include <httplib.h>

#include <cstdlib>
#include <filesystem>
#include <thread>

namespace {

// Renders each received view at scale 2 inside the callback, so drawing counts toward each timed
// cycle. The received count is what the loop waits on, and any failed ad aborts the process.
class DrawingView final : public MedleyView {
public:
    void adapter_didReceiveAdView(MedleyAdNetworkAdapter&, const std::shared_ptr<platform::View>& view) override {
        auto pixels = platform::ViewRenderer::renderView(*view, 2);
        benchmark::DoNotOptimize(pixels);
        ++received;
    }
    void adapter_didFailAd(MedleyAdNetworkAdapter&, std::optional<platform::Error>) override { std::abort(); }
    std::int64_t received = 0;
};

class MdotMDelegate final : public MedleyDelegate {
public:
    std::string medleyApplicationKey() override { return "0123456789abcdef0123456789abcdef"; }
};

// Setup order: logging is silenced, a real-clock loop is set as main, a temporary container is
// made current, and the adapter class is registered, all before any adapter is created.
void BM_MdotMRequestCycle(benchmark::State& state) {
    platform::SystemLog::shared().setSink(nullptr);
    auto loop = platform::RunLoop::create(std::make_shared<platform::RealClock>());
    platform::RunLoop::setMain(loop);
    auto container = platform::AppContainer::createTemporary().releaseValue();
    platform::AppContainer::setCurrent(container);
    MedleyAdNetworkRegistry::sharedRegistry()->registerClass<MedleyAdapterMdotM>();

    httplib::Server server;
    server.set_tcp_nodelay(true);
    // Binds to a free port on loopback. The base URL built from it lets both the feed and its
    // image address point back at this same server.
    int port = server.bind_to_any_port("127.0.0.1");
    std::string base = "http://127.0.0.1:" + std::to_string(port);
    // The feed is a one-element array whose img_url points at this server's /banner.png.
    std::string feed = R"([{"ad_type": 1, "launch_type": 1, "landing_url": ")" + base + R"(/landing", "img_url": ")"
        + base + R"(/banner.png"}])";
    auto context = platform::GraphicsContext::createBitmap({320, 50}, 1);
    context->drawLinearGradient({{0, {0.9, 0.2, 0.1, 1}}, {1, {0.1, 0.3, 0.9, 1}}}, {0, 0}, {320, 0});
    // The 320 × 50 gradient is PNG-encoded once; every banner request serves the same bytes.
    platform::Bytes banner = context->makeImage()->PNGRepresentation().value();
    server.Get("/ads/feed.php",
        [&](const httplib::Request&, httplib::Response& response) { response.set_content(feed, "application/json"); });
    server.Get("/banner.png", [&](const httplib::Request&, httplib::Response& response) {
        response.set_content(std::string(banner.begin(), banner.end()), "image/png");
    });
    // Both handlers capture feed and banner by reference, and both variables outlive server.stop()
    // and the join.
    std::thread listener([&] { server.listen_after_bind(); });

    // The bundle names the feed's host.
    auto source = std::filesystem::temp_directory_path() / ("mdotm-bench-" + std::to_string(port));
    std::filesystem::create_directories(source);
    platform::Dictionary info;
    info.set(std::string(MedleyAdapterMdotM::InfoDictionaryKey), base + "/");
    // The bundle's Info.plist carries the adapter's key with base plus a trailing slash. A failed
    // write or a failed install aborts.
    if (!platform::PropertyList::writeToFile(platform::Value(std::move(info)), (source / "Info.plist").string())
             .hasValue()
        || !container->installBundle(source.string()).hasValue())
        std::abort();

    auto delegate = std::make_shared<MdotMDelegate>();
    // Parsed from a single type-12 ration, so adNetworkConfigs().at(0) below is that ration.
    auto config = std::make_shared<MedleyConfig>("0123456789abcdef0123456789abcdef", nullptr);
    std::string document
        = R"({"rations": [{"type": 12, "nid": "m", "nname": "mdotm", "priority": 1, "weight": 100, "key": "k"}]})";
    if (!config->parseConfig_error(
            std::span(reinterpret_cast<const std::uint8_t*>(document.data()), document.size()), nullptr))
        std::abort();
    auto view = std::make_shared<DrawingView>();
    // Each iteration uses a new adapter and runs the loop until the received count rises. A 30 s
    // timeout aborts rather than recording a partial cycle.
    for (auto _ : state) {
        auto adapter = std::make_shared<MedleyAdapterMdotM>();
        adapter->initWithMedleyDelegate_view_config_networkConfig(
            delegate, view, config, config->adNetworkConfigs().at(0));
        auto before = view->received;
        adapter->getAd();
        if (!loop->runUntil([&] { return view->received > before; }, platform::seconds(30)))
            std::abort();
    }
    state.SetItemsProcessed(state.iterations());

    // stop() is called only once the listener thread has the server running; the thread is then
    // joined.
    while (!server.is_running())
        std::this_thread::yield();
    server.stop();
    listener.join();
    std::filesystem::remove_all(source);
    platform::AppContainer::setCurrent(nullptr);
}

// Real time is measured because each cycle waits on the server thread and loopback I/O.
BENCHMARK(BM_MdotMRequestCycle)->UseRealTime();

} // namespace
