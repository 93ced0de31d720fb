// One house-ad banner cycle against the local mediation service, as the app
// runs it: the ad description from "/custom.php", then its picture (the
// 2.0-scale one when the ad names it), both over the platform's URL loading
// on a real clock, from `tamberwhisk serve-ads`'s service on the demo's ads.

#include "app/serveads/AdService.h"
#include "app/serveads/HouseAdLibrary.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/JSONReader.h"
#include "platform/foundation/RealClock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/URLConnection.h"

#include <benchmark/benchmark.h>

#include <sstream>
#include <thread>

namespace {

// Loads url on loop; the body, or none when the load failed.
std::optional<platform::Bytes> load(const std::shared_ptr<platform::RunLoop>& loop, const platform::URL& url) {
    // The body is kept only on success; a failed load, or one unfinished after 30 seconds, leaves
    // none.
    std::optional<platform::Bytes> body;
    bool ended = false;
    auto connection = platform::URLConnection::sendAsynchronousRequest_queue_completionHandler(
        platform::URLRequest(url), loop, [&](platform::ErrorOr<platform::URLConnectionResult> result) {
            if (result.hasValue())
                body = result.value().data;
            // runUntil watches ended, so the loop stops once the handler has run, whether the load
            // succeeded or not.
            ended = true;
        });
    loop->runUntil([&] { return ended; }, platform::seconds(30));
    return body;
}

void bannerRequestCycle(benchmark::State& state) {
    auto config = platform::FileManager::defaultManager().contentsAtPath(TW_SOURCE_DIR "/demo/service/config.json");
    auto ads = HouseAdLibrary::load(TW_SOURCE_DIR "/demo/service/ads");
    // Missing demo files skip the benchmark instead of failing it.
    if (config.isError() || ads.isError()) {
        state.SkipWithError("the demo service files cannot be read");
        return;
    }
    // Request lines collect in memory, keeping the service's log out of the benchmark output.
    std::ostringstream lines;
    AdService service(config.releaseValue(), ads.releaseValue(), lines);
    // Port 0 lets the service pick a free port, which the request URL then carries.
    auto port = service.bind("127.0.0.1", 0);
    if (port.isError()) {
        state.SkipWithError("cannot listen on 127.0.0.1");
        return;
    }
    std::thread server([&] { service.serve(); });
    // Requests and the closing stop() wait until the server runs, so neither is lost.
    service.waitUntilServing();
    auto loop = platform::RunLoop::create(std::make_shared<platform::RealClock>());
    auto adURL = *platform::URL::URLWithString("http://127.0.0.1:" + std::to_string(port.value())
        + "/custom.php?appver=300&country_code=en_US&appid=bench&nid=house&client=1");
    std::int64_t bytes = 0;
    for (auto _ : state) {
        auto description = load(loop, adURL);
        auto json = description ? platform::readJSON(
                        std::string_view(reinterpret_cast<const char*>(description->data()), description->size()))
                                : platform::JSONReadResult {};
        auto* fields = json.value ? json.value->dictionary() : nullptr;
        const std::string* image = nullptr;
        if (fields) {
            auto* doubled = fields->get("img_url_640x100").text();
            // The 640x100 picture is preferred when it is a non-empty text, else img_url is used.
            image = doubled && !doubled->empty() ? doubled : fields->get("img_url").text();
        }
        // The service resolved the image field against its own address, so the text is already
        // absolute.
        auto imageURL = image ? platform::URL::URLWithString(*image) : std::nullopt;
        auto picture = imageURL ? load(loop, *imageURL) : std::nullopt;
        if (!picture) {
            state.SkipWithError("the banner cycle failed");
            break;
        }
        // description is set here: without one there is no image, hence no picture and no pass
        // through.
        bytes += static_cast<std::int64_t>(description->size() + picture->size());
    }
    state.SetBytesProcessed(bytes);
    // stop makes serve return, so the server thread can be joined.
    service.stop();
    server.join();
}
// Real time is measured, since the work runs on the server's threads and the run loop.
BENCHMARK(bannerRequestCycle)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace
