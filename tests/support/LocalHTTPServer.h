#pragma once
// A real HTTP server on 127.0.0.1 for one test: cpp-httplib on a free port,
// serving the routes the test sets up, on its own threads. Connections are
// accepted from construction on (the socket listens before the constructor
// returns); the destructor releases held handlers and stops the server.
//
// Handlers run on the server's threads: state they share with the test must
// be synchronised (atomics, or the server's waitUntil/wake).

#include "platform/foundation/URL.h"

#include <httplib.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace tw::test {

class LocalHTTPServer {
public:
    explicit LocalHTTPServer(const std::function<void(httplib::Server&)>& routes);
    ~LocalHTTPServer();
    LocalHTTPServer(const LocalHTTPServer&) = delete;
    LocalHTTPServer& operator=(const LocalHTTPServer&) = delete;

    int port() const { return port_; }
    // "http://127.0.0.1:<port><path>" (host may name another spelling of this machine).
    std::string urlText(std::string_view path, std::string_view host = "127.0.0.1") const;
    platform::URL url(std::string_view path, std::string_view host = "127.0.0.1") const;

    // The paths of the requests that reached the server, in arrival order.
    std::vector<std::string> requestedPaths() const;

    // For handlers: blocks until condition() holds (checked whenever wake()
    // is called) or the server is stopping; false when stopping.
    bool waitUntil(const std::function<bool()>& condition);
    // For handlers: a server that never answers.
    void holdUntilStopped() {
        waitUntil([] { return false; });
    }
    // Makes waiting handlers check their conditions again.
    void wake();

    // A port on 127.0.0.1 where nothing listens.
    static int unusedPort();

private:
    httplib::Server server_;
    int port_ = -1;
    std::atomic<bool> listenReturned_ {false};
    std::thread thread_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool stopping_ = false;
    std::vector<std::string> paths_;
};

} // namespace tw::test
