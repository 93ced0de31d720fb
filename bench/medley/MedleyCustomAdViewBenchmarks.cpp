// A house ad from image bytes to pixels, as the adapter and the screen do it
// for each banner: the image decoded from its PNG bytes, set on a custom ad
// view, and the view rendered at the phone's scale of 2:
//   - a text ad: a 78 × 78 pixel icon, the gradient band, the clipped icon, the bevel, the text;
//   - an image banner: a 640 × 100 pixel banner drawn centred.
// And one whole house-ad request of the adapter against a local service on
// 127.0.0.1 (cpp-httplib, real clock): the description fetched and parsed,
// the 320 × 50 banner fetched and decoded, the view built and handed over.
// items_per_second is ads per second (of CPU for the first two, of real
// time for the request).

#include "medley/adapters/custom/MedleyAdapterCustom.h"
#include "medley/adapters/customview/MedleyCustomAdView.h"
#include "medley/internal/MedleyAdNetworkRegistry.h"
#include "medley/internal/MedleyConfig.h"
#include "platform/core/Log.h"
#include "platform/foundation/AppContainer.h"
#include "platform/foundation/RealClock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/ui/ViewRenderer.h"

#include <benchmark/benchmark.h>
#include <httplib.h>

#include <cstdlib>
#include <thread>

namespace {

// A PNG with some detail in it, so the codec has real work.
platform::Bytes picturePNG(int width, int height) {
    auto context = platform::GraphicsContext::createBitmap({double(width), double(height)}, 1);
    context->drawLinearGradient({{0, {0.9, 0.2, 0.1, 1}}, {1, {0.1, 0.3, 0.9, 1}}}, {0, 0}, {double(width), 0});
    context->setFillColor({1, 1, 1, 0.5});
    context->addEllipseInRect({width * 0.2, height * 0.2, width * 0.6, height * 0.6});
    context->fillPath();
    return context->makeImage()->PNGRepresentation().value();
}

void decodeAndDraw(benchmark::State& state, int adType, int pixelWidth, int pixelHeight) {
    platform::Bytes png = picturePNG(pixelWidth, pixelHeight);
    for (auto _ : state) {
        auto decoded = platform::Image::imageWithData(png);
        auto image = platform::Image::imageWithImage_scale_orientation(
            *decoded.value(), 2, decoded.value()->imageOrientation());
        auto view = std::make_shared<MedleyCustomAdView>();
        view->initWithDelegate_text_redirectURL_clickMetricsURL_adType_launchType_animType_backgroundColor_textColor({},
            "Play the sequel: twelve new levels, free this week", std::nullopt, std::nullopt, adType, 1, 0,
            {0.3, 0.3, 0.3, 1}, platform::Color::whiteColor());
        view->setImage(std::move(image));
        auto pixels = platform::ViewRenderer::renderView(*view, 2);
        benchmark::DoNotOptimize(pixels);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_TextAdDecodeAndDraw(benchmark::State& state) { decodeAndDraw(state, MedleyCustomAdView::TextAd, 78, 78); }
void BM_ImageBannerDecodeAndDraw(benchmark::State& state) {
    decodeAndDraw(state, MedleyCustomAdView::ImageBanner, 640, 100);
}

BENCHMARK(BM_TextAdDecodeAndDraw);
BENCHMARK(BM_ImageBannerDecodeAndDraw);

class CountingView final : public MedleyView {
public:
    void adapter_didReceiveAdView(MedleyAdNetworkAdapter&, const std::shared_ptr<platform::View>&) override {
        ++received;
    }
    void adapter_didFailAd(MedleyAdNetworkAdapter&, std::optional<platform::Error>) override { std::abort(); }
    std::int64_t received = 0;
};

class HouseAdDelegate final : public MedleyDelegate {
public:
    std::string medleyApplicationKey() override { return "0123456789abcdef0123456789abcdef"; }
    std::optional<platform::URL> medleyCustomAdURL() override { return customAdURL; }
    std::optional<platform::URL> customAdURL;
};

void BM_HouseAdRequestCycle(benchmark::State& state) {
    platform::SystemLog::shared().setSink(nullptr);
    auto loop = platform::RunLoop::create(std::make_shared<platform::RealClock>());
    platform::RunLoop::setMain(loop);
    auto container = platform::AppContainer::createTemporary().releaseValue();
    platform::AppContainer::setCurrent(container);
    MedleyAdNetworkRegistry::sharedRegistry()->registerClass<MedleyAdapterCustom>();

    httplib::Server server;
    server.set_tcp_nodelay(true);
    int port = server.bind_to_any_port("127.0.0.1");
    std::string base = "http://127.0.0.1:" + std::to_string(port);
    std::string description = R"({"ad_type": 1, "launch_type": 1, "webview_animation_type": 0, "redirect_url": ")"
        + base + R"(/landing", "metrics_url": ")" + base + R"(/click", "img_url": ")" + base + R"(/banner.png"})";
    platform::Bytes banner = picturePNG(320, 50);
    server.Get("/custom.php", [&](const httplib::Request&, httplib::Response& response) {
        response.set_content(description, "application/json");
    });
    server.Get("/banner.png", [&](const httplib::Request&, httplib::Response& response) {
        response.set_content(std::string(banner.begin(), banner.end()), "image/png");
    });
    std::thread listener([&] { server.listen_after_bind(); });

    auto delegate = std::make_shared<HouseAdDelegate>();
    delegate->customAdURL = platform::URL::URLWithString(base + "/custom.php");
    auto config = std::make_shared<MedleyConfig>(delegate->medleyApplicationKey(), nullptr);
    std::string document
        = R"({"extra": {"location_on": 0}, "rations": [{"type": 9, "nid": "house", "nname": "house", "priority": 1, "weight": 100}]})";
    if (!config->parseConfig_error(
            std::span(reinterpret_cast<const std::uint8_t*>(document.data()), document.size()), nullptr))
        std::abort();
    auto view = std::make_shared<CountingView>();
    for (auto _ : state) {
        auto adapter = std::make_shared<MedleyAdapterCustom>();
        adapter->initWithMedleyDelegate_view_config_networkConfig(
            delegate, view, config, config->adNetworkConfigs().at(0));
        auto before = view->received;
        adapter->getAd();
        if (!loop->runUntil([&] { return view->received > before; }, platform::seconds(30)))
            std::abort();
    }
    state.SetItemsProcessed(state.iterations());

    while (!server.is_running())
        std::this_thread::yield();
    server.stop();
    listener.join();
    platform::AppContainer::setCurrent(nullptr);
}

BENCHMARK(BM_HouseAdRequestCycle)->UseRealTime();

} // namespace
