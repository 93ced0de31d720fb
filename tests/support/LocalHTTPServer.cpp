#include "tests/support/LocalHTTPServer.h"

#include <gtest/gtest.h>

#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tw::test {

LocalHTTPServer::LocalHTTPServer(const std::function<void(httplib::Server&)>& routes) {
    // One request per connection ("Connection: close"): an idle kept-alive
    // connection would hold a server thread, which stopping waits for, and a
    // server that drops idle connections races the client's reuse of them.
    server_.set_keep_alive_max_count(1);
    server_.set_tcp_nodelay(true);
    // Records the path, then answers Unhandled so the test's routes still handle the request.
    server_.set_pre_routing_handler([this](const httplib::Request& request, httplib::Response&) {
        std::lock_guard lock(mutex_);
        paths_.push_back(request.path);
        return httplib::Server::HandlerResponse::Unhandled;
    });
    routes(server_);
    // Binding before the thread starts makes port_ known and lets connections queue before the
    // constructor returns.
    port_ = server_.bind_to_any_port("127.0.0.1");
    EXPECT_GT(port_, 0) << "the test server could not bind to 127.0.0.1";
    thread_ = std::thread([this] {
        server_.listen_after_bind();
        // Lets the destructor stop waiting when listen returns without the accept loop ever
        // running.
        listenReturned_ = true;
    });
}

LocalHTTPServer::~LocalHTTPServer() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    // Handlers blocked in waitUntil wake, see stopping_ and return false, so server threads can
    // end before join.
    changed_.notify_all();
    // stop() does nothing until the accept loop runs, so wait for it to begin.
    while (!server_.is_running() && !listenReturned_)
        std::this_thread::yield();
    server_.stop();
    thread_.join();
}

std::string LocalHTTPServer::urlText(std::string_view path, std::string_view host) const {
    return "http://" + std::string(host) + ":" + std::to_string(port_) + std::string(path);
}

platform::URL LocalHTTPServer::url(std::string_view path, std::string_view host) const {
    auto url = platform::URL::URLWithString(urlText(path, host));
    EXPECT_TRUE(url.has_value());
    return url.value_or(*platform::URL::URLWithString("http://127.0.0.1/"));
}

std::vector<std::string> LocalHTTPServer::requestedPaths() const {
    std::lock_guard lock(mutex_);
    return paths_;
}

bool LocalHTTPServer::waitUntil(const std::function<bool()>& condition) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return stopping_ || condition(); });
    return !stopping_;
}

void LocalHTTPServer::wake() {
    { std::lock_guard lock(mutex_); }
    changed_.notify_all();
}

int LocalHTTPServer::unusedPort() {
    // Binding port 0 lets the system pick a free port, read back with getsockname. The socket
    // closes without listening, and -1 means none was found.
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = -1;
    if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0
        && ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    if (fd >= 0)
        ::close(fd);
    EXPECT_GT(port, 0);
    return port;
}

} // namespace tw::test
