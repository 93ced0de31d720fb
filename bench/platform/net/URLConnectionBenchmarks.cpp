#include "platform/foundation/RealClock.h"
#include "platform/net/URLConnection.h"

#include <benchmark/benchmark.h>
#include <httplib.h>

#include <string>
#include <thread>

namespace {

// A cpp-httplib server on 127.0.0.1 answering "/small" and "/large" (1 MiB).
class Server {
public:
    Server() {
        server_.set_tcp_nodelay(true);
        server_.Get("/small", [](const httplib::Request&, httplib::Response& response) {
            response.set_content("ok", "application/octet-stream");
        });
        server_.Get("/large", [](const httplib::Request&, httplib::Response& response) {
            response.set_content(std::string(1 << 20, 'x'), "application/octet-stream");
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
    }
    ~Server() {
        while (!server_.is_running())
            std::this_thread::yield();
        server_.stop();
        thread_.join();
    }
    platform::URLRequest request(const std::string& path) const {
        return platform::URLRequest(*platform::URL::URLWithString("http://127.0.0.1:" + std::to_string(port_) + path));
    }

private:
    httplib::Server server_;
    int port_ = -1;
    std::thread thread_;
};

// Loads count requests at once on loop and returns when all have ended.
void loadAll(const std::shared_ptr<platform::RunLoop>& loop, const platform::URLRequest& request, int count) {
    int ended = 0;
    std::vector<std::shared_ptr<platform::URLConnection>> connections;
    for (int i = 0; i < count; ++i) {
        connections.push_back(platform::URLConnection::sendAsynchronousRequest_queue_completionHandler(
            request, loop, [&](platform::ErrorOr<platform::URLConnectionResult>) { ++ended; }));
    }
    loop->runUntil([&] { return ended == count; }, platform::seconds(30));
}

// Requests per second, count at a time, over kept-alive connections. The
// server's listen backlog is 5, so more at once would measure its SYN retries.
void BM_SmallRequests(benchmark::State& state) {
    Server server;
    auto loop = platform::RunLoop::create(std::make_shared<platform::RealClock>());
    auto request = server.request("/small");
    int count = static_cast<int>(state.range(0));
    for (auto _ : state)
        loadAll(loop, request, count);
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_SmallRequests)->Arg(1)->Arg(4)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Body throughput of one 1 MiB download.
void BM_LargeBody(benchmark::State& state) {
    Server server;
    auto loop = platform::RunLoop::create(std::make_shared<platform::RealClock>());
    auto request = server.request("/large");
    for (auto _ : state)
        loadAll(loop, request, 1);
    state.SetBytesProcessed(state.iterations() * (1 << 20));
}
BENCHMARK(BM_LargeBody)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace
