#pragma once
// A URL connection delegate that records what it is told, and a helper that
// loads a request on a loop until the load has ended. Header-only, so only
// test programs that load URLs link the URL loading system.

#include "platform/net/HTTPURLResponse.h"
#include "platform/net/URLConnection.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tw::test {

class URLLoadRecorder : public platform::URLConnectionDelegate {
public:
    // Loads request on loop with a new recorder as the delegate and runs the
    // loop until the load has ended (or up to an hour of loop time).
    static std::shared_ptr<URLLoadRecorder> load(const platform::URLRequest& request,
        const std::shared_ptr<platform::RunLoop>& loop, const std::function<void(URLLoadRecorder&)>& setUp = {}) {
        auto recorder = std::make_shared<URLLoadRecorder>();
        if (setUp)
            setUp(*recorder);
        recorder->connection = platform::URLConnection::create(request, recorder, loop);
        recorder->connection->start();
        EXPECT_TRUE(loop->runUntil([&] { return recorder->ended(); }, std::chrono::hours(1)))
            << "the load of " << request.URL().absoluteString() << " did not end";
        return recorder;
    }

    bool ended() const { return finished || error.has_value(); }
    // The HTTP status, or 0 without an HTTP response.
    int status() const {
        auto http = std::dynamic_pointer_cast<const platform::HTTPURLResponse>(response);
        return http ? http->statusCode() : 0;
    }
    std::string bodyText() const { return std::string(body.begin(), body.end()); }

    void connection_didReceiveResponse(
        platform::URLConnection& connection, const std::shared_ptr<const platform::URLResponse>& received) override {
        response = received;
        events.push_back("response " + std::to_string(status()));
        if (onResponse)
            onResponse(connection);
    }
    void connection_didReceiveData(platform::URLConnection& connection, const platform::Bytes& data) override {
        body.insert(body.end(), data.begin(), data.end());
        ++dataCalls;
        if (events.empty() || events.back() != "data")
            events.push_back("data");
        if (onData)
            onData(connection);
    }
    void connection_didSendBodyData_totalBytesWritten_totalBytesExpectedToWrite(
        platform::URLConnection&, std::int64_t written, std::int64_t total, std::int64_t expected) override {
        uploads.push_back({written, total, expected});
    }
    void connectionDidFinishLoading(platform::URLConnection&) override {
        finished = true;
        events.push_back("finish");
    }
    void connection_didFailWithError(platform::URLConnection&, const platform::Error& failure) override {
        error = failure;
        events.push_back("fail " + std::to_string(failure.code()));
    }

    // "response <status>", "data" (once per run of data), "finish", "fail <code>".
    std::vector<std::string> events;
    std::shared_ptr<const platform::URLResponse> response;
    platform::Bytes body;
    int dataCalls = 0;
    std::optional<platform::Error> error;
    bool finished = false;
    // bytesWritten, totalBytesWritten, totalBytesExpectedToWrite of each report.
    std::vector<std::array<std::int64_t, 3>> uploads;
    std::function<void(platform::URLConnection&)> onResponse;
    std::function<void(platform::URLConnection&)> onData;
    std::shared_ptr<platform::URLConnection> connection;
};

} // namespace tw::test
