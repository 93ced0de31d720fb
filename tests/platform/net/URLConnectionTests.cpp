#include "platform/net/URLConnection.h"

#include "platform/foundation/RealClock.h"
#include "platform/foundation/VirtualClock.h"
#include "platform/net/HTTPURLResponse.h"
#include "platform/net/NetworkConditions.h"
#include "platform/net/URLError.h"
#include "tests/support/LocalHTTPServer.h"
#include "tests/support/TemporaryDirectory.h"
#include "tests/support/URLLoadRecorder.h"
#include "tests/support/Watchdog.h"

#include <fstream>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <thread>

using platform::Bytes;
using platform::HTTPURLResponse;
using platform::RunLoop;
using platform::seconds;
using platform::URLConnection;
using platform::URLError;
using platform::URLRequest;
using tw::test::LocalHTTPServer;
using tw::test::URLLoadRecorder;

namespace {

Bytes patternBytes(std::size_t size) {
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<std::uint8_t>((i * 2654435761u) >> 13);
    return bytes;
}

std::string text(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

URLRequest requestFor(std::string_view text) { return URLRequest(*platform::URL::URLWithString(text)); }

// A protocol that answers every request for the path "/intercepted" itself.
class InterceptingProtocol final : public platform::URLProtocol {
public:
    using URLProtocol::URLProtocol;
    static bool canInitWithRequest(const URLRequest& request) { return request.URL().path() == "/intercepted"; }
    static URLRequest canonicalRequestForRequest(const URLRequest& request) { return request; }
    void startLoading() override {
        client()->URLProtocol_didReceiveResponse_cacheStoragePolicy(*this,
            std::make_shared<HTTPURLResponse>(request().URL(), 203, platform::HTTPHeaderFields {}),
            platform::URLCacheStoragePolicy::NotAllowed);
        std::string answer = "from protocol";
        client()->URLProtocol_didLoadData(*this, Bytes(answer.begin(), answer.end()));
        client()->URLProtocolDidFinishLoading(*this);
    }
    void stopLoading() override {}
};

class URLConnectionTest : public ::testing::Test {
protected:
    URLConnectionTest() {
        // An idle virtual loop waits this long for a local server before it
        // jumps its clock to the next time-out, so a slow machine is not
        // mistaken for a silent server.
        loop->setSourceWait(seconds(5));
    }

    std::shared_ptr<URLLoadRecorder> load(
        const URLRequest& request, const std::function<void(URLLoadRecorder&)>& setUp = {}) {
        return URLLoadRecorder::load(request, loop, setUp);
    }
    std::shared_ptr<URLLoadRecorder> load(std::string_view path) { return load(URLRequest(server.url(path))); }

    tw::test::Watchdog watchdog;
    std::shared_ptr<platform::VirtualClock> clock = std::make_shared<platform::VirtualClock>();
    std::shared_ptr<RunLoop> loop = RunLoop::create(clock);

    const Bytes largeBody = patternBytes(8 * 1024 * 1024);
    static constexpr int slowChunks = 20;
    std::atomic<int> chunksSent {0};
    std::atomic<int> chunksReleased {0};
    std::mutex uploadMutex;
    std::string uploaded;

    LocalHTTPServer server {[this](httplib::Server& routes) {
        routes.Get("/ok", [](const httplib::Request&, httplib::Response& response) {
            response.set_header("X-Thing", "1");
            response.set_header("X-Thing", "2");
            response.set_content("hello", "text/plain; charset=utf-8");
        });
        routes.Get("/missing", [](const httplib::Request&, httplib::Response& response) {
            response.status = 404;
            response.set_content("nope", "text/plain");
        });
        routes.Get("/broken", [](const httplib::Request&, httplib::Response& response) {
            response.status = 500;
            response.set_content("boom", "text/plain");
        });
        routes.Get("/silent", [this](const httplib::Request&, httplib::Response&) { server.holdUntilStopped(); });
        routes.Get("/large", [this](const httplib::Request&, httplib::Response& response) {
            response.set_content(text(largeBody), "application/octet-stream");
        });
        routes.Get("/reset", [](const httplib::Request&, httplib::Response& response) {
            response.set_content_provider(100000, "application/octet-stream",
                [](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                    if (offset >= 30000)
                        return false;
                    std::string piece(std::min<std::size_t>(length, 30000 - offset), 'x');
                    return sink.write(piece.data(), piece.size());
                });
        });
        routes.Get("/slow", [this](const httplib::Request&, httplib::Response& response) {
            // Not a text type, so that the server sends each chunk as it comes
            // instead of compressing them together.
            response.set_chunked_content_provider(
                "application/octet-stream", [this](std::size_t, httplib::DataSink& sink) {
                    int chunk = chunksSent++;
                    if (chunk == slowChunks) {
                        sink.done();
                        return true;
                    }
                    if (!server.waitUntil([&] { return chunksReleased.load() >= chunk; }))
                        return false;
                    std::string piece = "chunk" + std::to_string(chunk) + ";";
                    return sink.write(piece.data(), piece.size());
                });
        });
        routes.Post("/upload", [this](const httplib::Request& request, httplib::Response& response) {
            std::lock_guard lock(uploadMutex);
            uploaded = request.body;
            response.set_content(std::to_string(request.body.size()), "text/plain");
        });
        routes.Post("/upload-framing", [this](const httplib::Request& request, httplib::Response& response) {
            std::lock_guard lock(uploadMutex);
            uploaded = request.body;
            response.set_content("length " + request.get_header_value("Content-Length") + " encoding "
                    + request.get_header_value("Transfer-Encoding"),
                "text/plain");
        });
        routes.Post("/upload-elsewhere",
            [](const httplib::Request&, httplib::Response& response) { response.set_redirect("/upload", 307); });
        routes.Post("/post-then-see-other",
            [](const httplib::Request&, httplib::Response& response) { response.set_redirect("/final", 303); });
        routes.Get("/final", [](const httplib::Request& request, httplib::Response& response) {
            response.set_content("final via " + request.method, "text/plain");
        });
        routes.Get("/to-intercepted",
            [](const httplib::Request&, httplib::Response& response) { response.set_redirect("/intercepted", 302); });
        routes.Get(
            "/loop", [](const httplib::Request&, httplib::Response& response) { response.set_redirect("/loop", 302); });
        routes.Get("/large-chunked", [this](const httplib::Request&, httplib::Response& response) {
            response.set_chunked_content_provider(
                "application/octet-stream", [this](std::size_t offset, httplib::DataSink& sink) {
                    if (offset >= largeBody.size()) {
                        sink.done();
                        return true;
                    }
                    std::size_t length = std::min<std::size_t>(64 * 1024, largeBody.size() - offset);
                    return sink.write(reinterpret_cast<const char*>(largeBody.data()) + offset, length);
                });
        });
        // Answers with the Host field the client sent: the host the network library read.
        routes.Get(R"(/host/(\d+))", [](const httplib::Request& request, httplib::Response& response) {
            response.set_content(request.get_header_value("Host"), "text/plain");
        });
        // Answers after a pause in real time, as a remote server would, longer
        // than any time-out of curl's own (200 ms while connecting).
        routes.Get("/late", [](const httplib::Request&, httplib::Response& response) {
            std::this_thread::sleep_for(std::chrono::milliseconds(400));
            response.set_content("late answer", "text/plain");
        });
    }};
};

} // namespace

TEST_F(URLConnectionTest, http_answers_of_any_status_arrive_whole_and_finish) {
    struct Row {
        std::string path;
        int status;
        std::string body;
    };
    const Row rows[] = {{"/ok", 200, "hello"}, {"/missing", 404, "nope"}, {"/broken", 500, "boom"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.path);
        auto recorder = load(row.path);
        EXPECT_EQ(
            recorder->events, (std::vector<std::string> {"response " + std::to_string(row.status), "data", "finish"}));
        EXPECT_EQ(recorder->bodyText(), row.body);
        ASSERT_TRUE(recorder->response);
        EXPECT_EQ(recorder->response->URL(), server.url(row.path));
    }
    auto ok = std::dynamic_pointer_cast<const HTTPURLResponse>(load("/ok")->response);
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->valueForHTTPHeaderField("x-thing"), "1, 2");
    EXPECT_EQ(ok->MIMEType(), "text/plain");
    EXPECT_EQ(ok->textEncodingName(), "utf-8");
}

TEST_F(URLConnectionTest, loads_that_reach_nothing_fail_with_the_platform_code) {
    tw::test::TemporaryDirectory directory;
    struct Row {
        std::string url;
        URLError::Code code;
        bool curlIsUnderlying;
    };
    const Row rows[] = {
        {"http://127.0.0.1:" + std::to_string(LocalHTTPServer::unusedPort()) + "/", URLError::CannotConnectToHost,
            true},
        {"gopher://127.0.0.1/", URLError::UnsupportedURL, false},
        {platform::URL::fileURLWithPath(directory / "missing.html").absoluteString(), URLError::FileDoesNotExist,
            false},
        {platform::URL::fileURLWithPath(directory.path(), true).absoluteString(), URLError::FileIsDirectory, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.url);
        auto recorder = load(requestFor(row.url));
        EXPECT_EQ(recorder->events, (std::vector<std::string> {"fail " + std::to_string(row.code)}));
        ASSERT_TRUE(recorder->error);
        EXPECT_EQ(recorder->error->domain(), URLError::Domain);
        EXPECT_EQ(recorder->error->userInfo().get(URLError::FailingURLStringKey), platform::Value(row.url));
        EXPECT_EQ(recorder->error->underlyingError() && recorder->error->underlyingError()->domain() == "libcurl",
            row.curlIsUnderlying);
    }
}

TEST_F(URLConnectionTest, file_urls_are_read_from_disk) {
    tw::test::TemporaryDirectory directory;
    auto url = platform::URL::fileURLWithPath(directory.write("www/page.html", "<p>hi</p>"));
    auto recorder = load(URLRequest(url));
    EXPECT_EQ(recorder->events, (std::vector<std::string> {"response 0", "data", "finish"}));
    EXPECT_EQ(recorder->bodyText(), "<p>hi</p>");
    EXPECT_EQ(recorder->response->MIMEType(), "text/html");
    EXPECT_EQ(recorder->response->expectedContentLength(), 9);
}

TEST_F(URLConnectionTest, silent_server_times_out_on_the_loop_clock_once_as_much_real_time_has_passed) {
    loop->setSourceWait(std::chrono::milliseconds(10));
    platform::RealClock realClock;
    auto started = realClock.uptime();
    auto request = URLRequest(server.url("/silent"));
    request.setTimeoutInterval(seconds(0.3));
    auto recorder = load(request);
    EXPECT_EQ(recorder->events, (std::vector<std::string> {"fail " + std::to_string(URLError::TimedOut)}));
    EXPECT_GE(clock->uptime(), seconds(0.3));
    EXPECT_LT(clock->uptime(), seconds(1.3));
    EXPECT_GE(realClock.uptime() - started, seconds(0.3));
}

TEST_F(URLConnectionTest, idle_virtual_clock_does_not_jump_past_a_time_out_the_server_can_still_meet) {
    // As `tamberwhisk run --virtual-time` runs: the clock jumps after 10 ms of
    // quiet, and the app has a timer due long after the request's time-out.
    loop->setSourceWait(std::chrono::milliseconds(10));
    bool laterTimerFired = false;
    loop->startOneShot(seconds(120), [&] { laterTimerFired = true; });
    auto request = URLRequest(server.url("/late"));
    request.setTimeoutInterval(seconds(60));
    auto recorder = load(request);
    EXPECT_EQ(recorder->events, (std::vector<std::string> {"response 200", "data", "finish"}));
    EXPECT_EQ(recorder->bodyText(), "late answer");
    EXPECT_FALSE(laterTimerFired);
    EXPECT_LT(clock->uptime(), seconds(60));
}

TEST_F(URLConnectionTest, body_slower_in_total_than_the_timeout_arrives_chunk_by_chunk_while_never_idle_that_long) {
    auto request = URLRequest(server.url("/slow"));
    request.setTimeoutInterval(seconds(1));
    auto recorder = load(request, [&](URLLoadRecorder& recorder) {
        recorder.onData = [&](URLConnection&) {
            clock->advance(seconds(0.6));
            ++chunksReleased;
            server.wake();
        };
    });
    std::string expected;
    for (int chunk = 0; chunk < slowChunks; ++chunk)
        expected += "chunk" + std::to_string(chunk) + ";";
    EXPECT_EQ(recorder->events, (std::vector<std::string> {"response 200", "data", "finish"}));
    EXPECT_EQ(recorder->bodyText(), expected);
    EXPECT_EQ(recorder->dataCalls, slowChunks);
    EXPECT_GE(clock->uptime(), seconds(0.6 * slowChunks));
}

TEST_F(URLConnectionTest, connection_reset_mid_body_fails_after_the_bytes_that_came) {
    auto recorder = load("/reset");
    EXPECT_EQ(recorder->events,
        (std::vector<std::string> {"response 200", "data", "fail " + std::to_string(URLError::NetworkConnectionLost)}));
    EXPECT_EQ(recorder->body.size(), 30000u);
    EXPECT_EQ(recorder->response->expectedContentLength(), 100000);
}

TEST_F(URLConnectionTest, large_body_arrives_intact_in_pieces) {
    auto recorder = load("/large");
    EXPECT_EQ(recorder->events, (std::vector<std::string> {"response 200", "data", "finish"}));
    EXPECT_TRUE(recorder->body == largeBody);
    EXPECT_GT(recorder->dataCalls, 1);
}

TEST_F(URLConnectionTest, upload_reports_progress_up_to_the_body_size) {
    const Bytes body = patternBytes(3 * 1024 * 1024 + 7);
    auto request = URLRequest(server.url("/upload"));
    request.setHTTPMethod("POST");
    request.setHTTPBody(body);
    request.setValue_forHTTPHeaderField("application/octet-stream", "Content-Type");
    auto recorder = load(request);

    EXPECT_EQ(recorder->events, (std::vector<std::string> {"response 200", "data", "finish"}));
    EXPECT_EQ(recorder->bodyText(), std::to_string(body.size()));
    {
        std::lock_guard lock(uploadMutex);
        EXPECT_TRUE(uploaded == text(body));
    }
    ASSERT_FALSE(recorder->uploads.empty());
    std::int64_t sum = 0, previous = 0;
    for (const auto& [written, total, expected] : recorder->uploads) {
        sum += written;
        EXPECT_EQ(total, sum);
        EXPECT_GT(total, previous);
        EXPECT_EQ(expected, static_cast<std::int64_t>(body.size()));
        previous = total;
    }
    EXPECT_EQ(sum, static_cast<std::int64_t>(body.size()));
}

TEST_F(URLConnectionTest, body_stream_is_read_from_its_pieces_as_it_is_sent) {
    tw::test::TemporaryDirectory directory;
    const std::string path = directory.path() + "/body.bin";
    const Bytes fileBytes = patternBytes(5 * 1024 * 1024 + 3);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(fileBytes.data()), fileBytes.size());
    auto piece = platform::HTTPBodyStream::filePiece(path);
    ASSERT_TRUE(piece.hasValue());
    auto stream = std::make_shared<platform::HTTPBodyStream>();
    stream->appendBytes(std::string_view("head;"))
        .appendFile(piece.releaseValue())
        .appendBytes(std::string_view(";tail"));
    const std::string expected = "head;" + text(fileBytes) + ";tail";
    ASSERT_EQ(stream->length(), expected.size());

    auto request = URLRequest(server.url("/upload-framing"));
    request.setHTTPMethod("POST");
    request.setHTTPBodyStream(stream);
    request.setValue_forHTTPHeaderField("application/octet-stream", "Content-Type");
    auto recorder = load(request);
    EXPECT_EQ(recorder->events, (std::vector<std::string> {"response 200", "data", "finish"}));
    EXPECT_EQ(recorder->bodyText(), "length " + std::to_string(expected.size()) + " encoding ");
    {
        std::lock_guard lock(uploadMutex);
        EXPECT_TRUE(uploaded == expected);
    }
    ASSERT_FALSE(recorder->uploads.empty());
    EXPECT_EQ(std::get<1>(recorder->uploads.back()), static_cast<std::int64_t>(expected.size()));
    EXPECT_EQ(std::get<2>(recorder->uploads.back()), static_cast<std::int64_t>(expected.size()));

    // A 307 sends the body again from its first byte, to the new place.
    auto again = URLRequest(server.url("/upload-elsewhere"));
    again.setHTTPMethod("POST");
    again.setHTTPBodyStream(stream);
    again.setValue_forHTTPHeaderField("application/octet-stream", "Content-Type");
    auto redirected = load(again);
    EXPECT_EQ(redirected->bodyText(), std::to_string(expected.size()));
    std::lock_guard lock(uploadMutex);
    EXPECT_TRUE(uploaded == expected);
}

TEST_F(URLConnectionTest, body_stream_whose_file_shrank_fails_the_load) {
    tw::test::TemporaryDirectory directory;
    const std::string path = directory.path() + "/body.bin";
    std::ofstream(path) << std::string(100000, 'x');
    auto piece = platform::HTTPBodyStream::filePiece(path);
    ASSERT_TRUE(piece.hasValue());
    ASSERT_EQ(::truncate(path.c_str(), 10), 0);
    auto stream = std::make_shared<platform::HTTPBodyStream>();
    stream->appendFile(piece.releaseValue());
    auto request = URLRequest(server.url("/upload"));
    request.setHTTPMethod("POST");
    request.setHTTPBodyStream(stream);
    auto recorder = load(request);
    ASSERT_TRUE(recorder->error.has_value());
    EXPECT_EQ(recorder->error->code(), URLError::RequestBodyStreamExhausted);

    EXPECT_TRUE(platform::HTTPBodyStream::filePiece(directory.path()).isError());
    EXPECT_TRUE(platform::HTTPBodyStream::filePiece(directory.path() + "/absent").isError());
}

TEST_F(URLConnectionTest, without_a_network_nothing_is_sent) {
    auto& conditions = platform::NetworkConditions::shared();
    conditions.setInterface(platform::NetworkConditions::Interface::None);
    auto offline = load("/ok");
    conditions.setInterface(platform::NetworkConditions::Interface::WiFi);
    ASSERT_TRUE(offline->error.has_value());
    EXPECT_EQ(offline->error->code(), URLError::NotConnectedToInternet);
    EXPECT_EQ(offline->events, std::vector<std::string> {"fail -1009"});
    EXPECT_TRUE(server.requestedPaths().empty());
    EXPECT_EQ(load("/ok")->bodyText(), "hello");
}

TEST_F(URLConnectionTest, cancel_from_a_callback_ends_every_later_callback) {
    auto recorder = load(URLRequest(server.url("/large")), [](URLLoadRecorder& recorder) {
        recorder.onResponse = [&recorder](URLConnection& connection) {
            connection.cancel();
            recorder.finished = true; // ends the wait; nothing else may arrive
        };
    });
    loop->runFor(seconds(1));
    EXPECT_EQ(recorder->events, (std::vector<std::string> {"response 200"}));
    EXPECT_TRUE(recorder->body.empty());
}

TEST_F(URLConnectionTest, cancel_before_loading_begins_sends_nothing) {
    auto recorder = std::make_shared<URLLoadRecorder>();
    auto connection = URLConnection::create(URLRequest(server.url("/ok")), recorder, loop);
    connection->start();
    connection->cancel();
    loop->runFor(seconds(1));
    EXPECT_TRUE(recorder->events.empty());
    EXPECT_TRUE(server.requestedPaths().empty());
}

TEST_F(URLConnectionTest, redirects_are_followed_and_every_hop_passes_the_protocols) {
    auto interceptor = platform::URLProtocol::registerClass<InterceptingProtocol>();

    auto request = URLRequest(server.url("/post-then-see-other"));
    request.setHTTPMethod("POST");
    request.setHTTPBody(Bytes {'a', 'b'});
    auto seeOther = load(request);
    EXPECT_EQ(seeOther->events, (std::vector<std::string> {"response 200", "data", "finish"}));
    EXPECT_EQ(seeOther->bodyText(), "final via GET");
    EXPECT_EQ(seeOther->response->URL(), server.url("/final"));
    EXPECT_EQ(seeOther->connection->currentRequest().HTTPMethod(), "GET");

    auto intercepted = load("/to-intercepted");
    EXPECT_EQ(intercepted->events, (std::vector<std::string> {"response 203", "data", "finish"}));
    EXPECT_EQ(intercepted->bodyText(), "from protocol");
    EXPECT_EQ(
        server.requestedPaths(), (std::vector<std::string> {"/post-then-see-other", "/final", "/to-intercepted"}));

    platform::URLProtocol::unregisterClass(interceptor);
}

TEST_F(URLConnectionTest, redirect_loop_ends_with_too_many_redirects) {
    auto recorder = load("/loop");
    EXPECT_EQ(recorder->events, (std::vector<std::string> {"fail " + std::to_string(URLError::HTTPTooManyRedirects)}));
    EXPECT_EQ(server.requestedPaths().size(), std::size_t(URLConnection::maximumRedirects + 1));
}

TEST_F(URLConnectionTest, synchronous_request_blocks_the_calling_loop_until_the_answer) {
    bool callerRan = false;
    loop->dispatch([&] { callerRan = true; });

    auto answer = URLConnection::sendSynchronousRequest(URLRequest(server.url("/missing")), loop);
    ASSERT_TRUE(answer.hasValue());
    EXPECT_FALSE(callerRan);
    auto response = std::dynamic_pointer_cast<const HTTPURLResponse>(answer.value().response);
    ASSERT_TRUE(response);
    EXPECT_EQ(response->statusCode(), 404);
    EXPECT_EQ(text(answer.value().data), "nope");

    auto refused = URLConnection::sendSynchronousRequest(
        requestFor("http://127.0.0.1:" + std::to_string(LocalHTTPServer::unusedPort()) + "/"), loop);
    ASSERT_TRUE(refused.isError());
    EXPECT_EQ(refused.error().code(), URLError::CannotConnectToHost);

    loop->runFor(seconds(0));
    EXPECT_TRUE(callerRan);
}

TEST_F(URLConnectionTest, synchronous_request_times_out_on_the_callers_clock) {
    loop->setSourceWait(std::chrono::milliseconds(10));
    auto request = URLRequest(server.url("/silent"));
    request.setTimeoutInterval(seconds(0.3));
    auto answer = URLConnection::sendSynchronousRequest(request, loop);
    ASSERT_TRUE(answer.isError());
    EXPECT_EQ(answer.error().code(), URLError::TimedOut);
    EXPECT_GE(clock->uptime(), seconds(0.3));
}

TEST_F(URLConnectionTest, body_beyond_the_requests_limit_fails_without_a_byte_past_the_limit) {
    tw::test::TemporaryDirectory directory;
    auto file = platform::URL::fileURLWithPath(directory.write("big.bin", std::string(100, 'x')));
    const std::uint64_t size = largeBody.size();
    struct Row {
        platform::URL url;
        std::optional<std::uint64_t> limit;
        bool fits;
    };
    const Row rows[] = {
        {server.url("/large"), std::nullopt, true},
        {server.url("/large"), size, true},
        {server.url("/large"), size - 1, false},
        {server.url("/large"), 64 * 1024, false},
        {server.url("/large-chunked"), size, true},
        {server.url("/large-chunked"), 100 * 1000, false},
        {server.url("/ok"), 0, false},
        {file, 100, true},
        {file, 99, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.url.absoluteString() + " limit " + (row.limit ? std::to_string(*row.limit) : "none"));
        URLRequest request(row.url);
        request.setMaximumResponseBodyLength(row.limit);
        auto recorder = load(request);
        if (row.fits) {
            EXPECT_TRUE(recorder->finished);
            continue;
        }
        ASSERT_TRUE(recorder->error);
        EXPECT_EQ(recorder->error->code(), URLError::DataLengthExceedsMaximum);
        EXPECT_EQ(recorder->error->localizedDescription(),
            "The response body is larger than the limit of " + std::to_string(*row.limit)
                + " bytes set for this request.");
        EXPECT_LE(recorder->body.size(), *row.limit);
        EXPECT_EQ(recorder->events.back(), "fail " + std::to_string(URLError::DataLengthExceedsMaximum));
    }
}

TEST_F(URLConnectionTest, whole_answer_requests_keep_to_the_limit_too) {
    URLRequest request(server.url("/large-chunked"));
    request.setMaximumResponseBodyLength(1024 * 1024);
    auto answer = URLConnection::sendSynchronousRequest(request, loop);
    ASSERT_TRUE(answer.isError());
    EXPECT_EQ(answer.error().code(), URLError::DataLengthExceedsMaximum);

    std::optional<platform::ErrorOr<platform::URLConnectionResult>> outcome;
    URLConnection::sendAsynchronousRequest_queue_completionHandler(
        request, loop, [&](platform::ErrorOr<platform::URLConnectionResult> result) { outcome = std::move(result); });
    ASSERT_TRUE(loop->runUntil([&] { return outcome.has_value(); }, std::chrono::hours(1)));
    ASSERT_TRUE(outcome->isError());
    EXPECT_EQ(outcome->error().code(), URLError::DataLengthExceedsMaximum);
}

TEST_F(URLConnectionTest, the_network_library_connects_only_to_the_host_the_url_parser_read) {
    const std::string port = std::to_string(server.port());
    struct Row {
        std::string text;
        // The Host field the server gets; empty when the load fails with BadURL.
        std::string hostField;
    };
    const Row rows[] = {
        {"http://127.0.0.1:" + port + "/host/1", "127.0.0.1:" + port},
        {"http://LocalHost:" + port + "/host/2", "LocalHost:" + port},
        {"http://user:pass%40word@127.0.0.1:" + port + "/host/3", "127.0.0.1:" + port},
        // Read by curl as 127.0.0.1, by uriparser as other text: the request
        // filter would have judged a host other than the one reached.
        {"http://127%2E0%2E0%2E1:" + port + "/host/4", ""},
        {"http://2130706433:" + port + "/host/5", ""},
        {"http://127.1:" + port + "/host/6", ""},
        {"http://allowed.example%40127.0.0.1:" + port + "/host/7", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        auto url = platform::URL::URLWithString(row.text);
        ASSERT_TRUE(url);
        auto recorder = load(URLRequest(*url));
        if (row.hostField.empty()) {
            EXPECT_EQ(recorder->events, (std::vector<std::string> {"fail " + std::to_string(URLError::BadURL)}));
            continue;
        }
        EXPECT_EQ(recorder->status(), 200);
        EXPECT_EQ(recorder->bodyText(), row.hostField);
        EXPECT_EQ(recorder->bodyText(), url->host() + ":" + port);
    }
    auto reached = server.requestedPaths();
    EXPECT_EQ(reached, (std::vector<std::string> {"/host/1", "/host/2", "/host/3"}));

    // Texts that curl would read with another host than the one they seem to
    // name are not URLs at all here, so no request is ever made for them.
    for (std::string text : {"http://127.0.0.1:" + port + "\\@evil.example/", "http://127.0.0.1 :" + port + "/",
             "http://evil.example\t.127.0.0.1:" + port + "/", "http://a@b@127.0.0.1:" + port + "/"})
        EXPECT_FALSE(platform::URL::URLWithString(text)) << text;
}
