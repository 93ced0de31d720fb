// File transfer throughput and memory: a page uploads a file of N MiB from
// the container to a server on 127.0.0.1 through the FileTransfer plugin, and
// downloads N MiB into the container. The server reads the multipart body
// with cpp-httplib's streaming multipart reader and serves the download from
// a content provider, so neither side holds a file in memory. Besides the
// throughput each run reports the process's peak resident size before and
// after the transfers, warm-up included (getrusage): with streaming both ways the growth does
// not depend on N. Its own executable, so the figures are the transfer's.

#include "platform/core/ClassRegistry.h"
#include "platform/core/Log.h"
#include "platform/foundation/AppContainer.h"
#include "platform/foundation/FileReplacement.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/URL.h"
#include "platform/foundation/VirtualClock.h"
#include "platform/web/HeadlessWebView.h"
#include "trellis/TRLBuiltInPlugins.h"
#include "trellis/TRLCommandHost.h"

#include <benchmark/benchmark.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <vector>

namespace {

constexpr std::size_t MiB = 1024 * 1024;

double peakResidentMiB() {
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

class Host final : public TRLCommandHost, public platform::WebViewDelegate {
public:
    bool webView_shouldStartLoadWithRequest_navigationType(
        platform::WebView&, const platform::URLRequest& request, platform::WebViewNavigationType) override {
        if (request.URL().scheme() != "trellis")
            return true;
        flushCommandQueue();
        return false;
    }
    void webViewDidFinishLoad(platform::WebView&) override { loaded = true; }
    bool loaded = false;
};

// A server on 127.0.0.1: POST /upload counts the bytes of the multipart file
// part; GET /download/<n> serves n MiB.
class Server {
public:
    Server() {
        server_.Post("/upload",
            [this](const httplib::Request&, httplib::Response& response, const httplib::ContentReader& reader) {
                std::size_t received = 0;
                reader([](const httplib::MultipartFormData&) { return true; },
                    [&](const char*, std::size_t length) {
                        received += length;
                        return true;
                    });
                lastUpload = received;
                response.set_content(std::to_string(received), "text/plain");
            });
        server_.Get(R"(/download/(\d+))", [](const httplib::Request& request, httplib::Response& response) {
            const std::size_t total = std::stoul(request.matches[1]) * MiB;
            response.set_content_provider(
                total, "application/octet-stream", [](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                    static const std::string block(64 * 1024, 'd');
                    (void)offset;
                    return sink.write(block.data(), std::min(length, block.size()));
                });
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running())
            std::this_thread::yield();
    }
    ~Server() {
        server_.stop();
        thread_.join();
    }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

    std::atomic<std::size_t> lastUpload {0};

private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
};

// A temporary container with the bridge page and the FileTransfer plugin.
class TransferPage {
public:
    TransferPage() {
        platform::SystemLog::shared().setSink(nullptr);
        auto made = platform::AppContainer::createTemporary();
        if (made.isError())
            throw std::runtime_error("no container");
        container = made.releaseValue();
        platform::AppContainer::setCurrent(container);
        platform::RunLoop::setMain(loop);
        loop->setSourceWait(platform::seconds(5));
        registerBuiltInPlugins(platform::ClassRegistry::shared());
        host->setCommandDelegate(host);
        host->setWebView(webView);
        host->setPluginsMap(
            TRLCommandHost::pluginsMapFromPlugins(platform::Dictionary {{"FileTransfer", "TRLFileTransfer"}}));
        webView->setDelegate(host);
        webView->loadHTMLString("<script src=\"trellis-1.7.0.js\"></script><script>var answer = null;</script>",
            platform::URL::fileURLWithPath(TW_SOURCE_DIR "/www/index.html"));
        if (!loop->runUntil([&] { return host->loaded; }, std::chrono::minutes(1)))
            throw std::runtime_error("page did not load");
    }
    ~TransferPage() {
        host->dropPlugins();
        platform::AppContainer::setCurrent(nullptr);
    }

    // Writes a file of size bytes in the documents folder, 1 MiB at a time.
    std::string makeFile(std::size_t size) {
        const std::string path = container->documentsDirectory() + "/upload.bin";
        auto file = platform::FileReplacement::create(path);
        if (file.isError())
            throw std::runtime_error("cannot write the file to upload");
        std::vector<std::uint8_t> block(MiB, 'u');
        for (std::size_t written = 0; written < size; written += block.size()) {
            if (file.value()->append(block).isError())
                throw std::runtime_error("cannot write the file to upload");
        }
        if (file.value()->commit().isError())
            throw std::runtime_error("cannot write the file to upload");
        return path;
    }

    // Runs one action until the page has its answer; true on success.
    bool run(const std::string& action, const std::string& arguments) {
        webView->stringByEvaluatingJavaScriptFromString("answer = null; trellis.exec('FileTransfer', '" + action + "', "
            + arguments + ", {}, function () { answer = 'ok'; }, function () { answer = 'error'; });");
        loop->runUntil([&] { return webView->stringByEvaluatingJavaScriptFromString("answer === null") == "false"; },
            std::chrono::hours(1));
        return webView->stringByEvaluatingJavaScriptFromString("answer") == "ok";
    }

    std::shared_ptr<platform::AppContainer> container;
    std::shared_ptr<platform::RunLoop> loop = platform::RunLoop::create(std::make_shared<platform::VirtualClock>());
    std::shared_ptr<platform::HeadlessWebView> webView = platform::HeadlessWebView::create();
    std::shared_ptr<Host> host = std::make_shared<Host>();
};

void reportMemory(benchmark::State& state, double before) {
    const double after = peakResidentMiB();
    state.counters["peakRSS_MiB"] = after;
    state.counters["peakGrowth_MiB"] = after - before;
}

void Upload(benchmark::State& state) {
    const std::size_t size = static_cast<std::size_t>(state.range(0)) * MiB;
    Server server;
    TransferPage page;
    const std::string path = page.makeFile(size);
    const std::string arguments = "['" + path + "', '" + server.url("/upload") + "', 'file', 'upload.bin']";
    const double before = peakResidentMiB();
    page.run("upload", arguments);
    for (auto _ : state) {
        if (!page.run("upload", arguments) || server.lastUpload != size)
            state.SkipWithError("the upload failed");
    }
    reportMemory(state, before);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}
BENCHMARK(Upload)->Arg(8)->Arg(64)->Unit(benchmark::kMillisecond)->UseRealTime();

void Download(benchmark::State& state) {
    const std::size_t size = static_cast<std::size_t>(state.range(0)) * MiB;
    Server server;
    TransferPage page;
    const std::string target = page.container->documentsDirectory() + "/download.bin";
    const std::string arguments
        = "['" + server.url("/download/" + std::to_string(state.range(0))) + "', '" + target + "']";
    const double before = peakResidentMiB();
    page.run("download", arguments);
    for (auto _ : state) {
        if (!page.run("download", arguments))
            state.SkipWithError("the download failed");
    }
    reportMemory(state, before);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}
BENCHMARK(Download)->Arg(8)->Arg(64)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
