/*
 * Tests URL downloads against a local HTTP server, on a run loop driven by a virtual clock. A
 * successful body is saved at the path the delegate picks. A failure leaves any existing file as
 * it was and leaves no temporary file behind. Cancelling or releasing a running download removes
 * the partial file and ends its load. Each test starts a download through `start`, which makes a
 * DownloadRecorder the delegate, then turns the loop until the recorder sees "finish" or "fail".
 * The recorder holds the test's reference to the download, so clearing that member decides when
 * the download goes away.
 */
#include "platform/net/URLDownload.h"

#include "platform/foundation/FileManager.h"
#include "platform/foundation/VirtualClock.h"
#include "platform/net/URLError.h"
#include "tests/support/LocalHTTPServer.h"
#include "tests/support/TemporaryDirectory.h"
#include "tests/support/Watchdog.h"

#include <gmock/gmock.h>

#include <optional>
#include <string>
#include <vector>

using platform::RunLoop;
using platform::seconds;
using platform::URLDownload;
using platform::URLError;
using platform::URLRequest;

namespace {

// Records what a download tells it; `destination` is what it answers when asked.
class DownloadRecorder final : public platform::URLDownloadDelegate {
public:
    // Returned from download_decideDestination; nullopt leaves the download nowhere to save, which
    // the failures test expects to end as CannotCreateFile.
    std::optional<std::string> destination;
    // Callback names in arrival order, so one comparison checks both which callbacks came and
    // their order; responses also carry the status code.
    std::vector<std::string> events;
    std::optional<platform::Error> error;
    // When set, the finish callback releases the download from inside its own callback.
    bool dropsDownload = false;
    // The only reference the tests keep; clearing it in the cancel test is what stops the running
    // download.
    std::shared_ptr<URLDownload> download;

    // runUntil polls this; an empty list counts as still running, and only the two terminal events
    // end the wait.
    bool ended() const { return !events.empty() && (events.back() == "finish" || events.back() == "fail"); }

    void download_didReceiveResponse(
        URLDownload& download, const std::shared_ptr<const platform::URLResponse>&) override {
        // The status code is read from the download rather than from the response argument, so
        // this also checks that the download exposes it.
        events.push_back("response " + std::to_string(download.statusCode()));
    }
    std::optional<std::string> download_decideDestination(URLDownload&) override {
        events.push_back("destination");
        return destination;
    }
    void downloadDidFinish(URLDownload&) override {
        events.push_back("finish");
        // This may drop the last reference to the download while its callback is still on the
        // stack.
        if (dropsDownload)
            download = nullptr;
    }
    void download_didFailWithError(URLDownload&, const platform::Error& failure) override {
        events.push_back("fail");
        error = failure;
    }
};

class URLDownloadTest : public ::testing::Test {
protected:
    URLDownloadTest() { loop->setSourceWait(seconds(5)); }

    // The destination is stored before start because the download asks for it once the response
    // has arrived; the download is kept in the recorder so the caller owns both through one
    // pointer.
    std::shared_ptr<DownloadRecorder> start(const URLRequest& request, std::optional<std::string> destination) {
        auto recorder = std::make_shared<DownloadRecorder>();
        recorder->destination = std::move(destination);
        recorder->download = URLDownload::create(request, recorder, loop);
        recorder->download->start();
        return recorder;
    }
    std::vector<std::string> folderContents() {
        // Entry names in the temporary folder; the tests compare this against an exact list to
        // prove that no temporary or partial file is left.
        return platform::FileManager::defaultManager().contentsOfDirectoryAtPath(folder.path()).value();
    }

    tw::test::Watchdog watchdog;
    std::shared_ptr<platform::VirtualClock> clock = std::make_shared<platform::VirtualClock>();
    // The loop is built on the virtual clock above, and the durations given to runUntil and runFor
    // are passed to this loop.
    std::shared_ptr<RunLoop> loop = RunLoop::create(clock);
    tw::test::TemporaryDirectory folder;
    // 300003 bytes: far above the 1000-byte limit used in the failures test, and the trailing
    // "end" makes a truncated file fail the comparison.
    const std::string body = std::string(300000, 'a') + "end";

    tw::test::LocalHTTPServer server {[this](httplib::Server& routes) {
        routes.Get("/body", [this](const httplib::Request&, httplib::Response& response) {
            response.set_content(body, "application/octet-stream");
        });
        // A 404 with an HTML body; the failures test expects BadServerResponse, so a non-success
        // status must never be saved at the destination.
        routes.Get("/missing", [](const httplib::Request&, httplib::Response& response) {
            response.status = 404;
            response.set_content("<html>not here</html>", "text/html");
        });
        routes.Get("/partial", [this](const httplib::Request&, httplib::Response& response) {
            response.set_chunked_content_provider(
                "application/octet-stream", [this](std::size_t offset, httplib::DataSink& sink) {
                    // The provider is called again with the offset already sent. At offset 0 it
                    // writes the 11 bytes of "first piece". On any later call it blocks until the
                    // server stops, so the body never completes and the download stays mid-body
                    // for the cancel test.
                    if (offset > 0) {
                        server.holdUntilStopped();
                        return false;
                    }
                    return sink.write("first piece", 11);
                });
        });
    }};
};

TEST_F(URLDownloadTest, a_successful_answer_is_saved_in_place_and_nothing_else_is_left) {
    auto recorder = start(URLRequest(server.url("/body")), folder / "saved.bin");
    // Setting this after start is early enough, because the download can only finish while
    // runUntil turns the loop.
    recorder->dropsDownload = true;
    ASSERT_TRUE(loop->runUntil([&] { return recorder->ended(); }, seconds(60)));
    // The destination is asked for only after the response, and finish comes last.
    EXPECT_EQ(recorder->events, (std::vector<std::string> {"response 200", "destination", "finish"}));
    EXPECT_EQ(recorder->download, nullptr);
    EXPECT_EQ(folder.read("saved.bin"), body);
    // Only the saved file remains, so whatever was written while the body arrived was moved into
    // place or removed.
    EXPECT_EQ(folderContents(), std::vector<std::string> {"saved.bin"});
}

TEST_F(URLDownloadTest, failures_leave_the_destination_as_it_was_and_no_temporary_file) {
    struct Row {
        std::string path;
        std::optional<std::uint64_t> limit;
        std::optional<std::string> destination;
        std::int64_t code;
    };
    // Each failing row must leave this "old" content untouched.
    folder.write("saved.bin", "old");
    // 404 gives BadServerResponse; a 1000-byte limit against the 300003-byte body gives
    // DataLengthExceedsMaximum; no destination, or one inside a folder that does not exist, gives
    // CannotCreateFile.
    const Row rows[] = {
        {"/missing", std::nullopt, folder / "saved.bin", URLError::BadServerResponse},
        {"/body", 1000, folder / "saved.bin", URLError::DataLengthExceedsMaximum},
        {"/body", std::nullopt, std::nullopt, URLError::CannotCreateFile},
        {"/body", std::nullopt, folder / "no/such/folder.bin", URLError::CannotCreateFile},
    };
    for (const Row& row : rows) {
        URLRequest request(server.url(row.path));
        // A nullopt limit leaves the body length unbounded.
        request.setMaximumResponseBodyLength(row.limit);
        auto recorder = start(request, row.destination);
        ASSERT_TRUE(loop->runUntil([&] { return recorder->ended(); }, seconds(60))) << row.path;
        ASSERT_TRUE(recorder->error) << row.path;
        EXPECT_EQ(recorder->error->code(), row.code) << row.path;
        // After a failure the download reports an empty destination rather than the path it was
        // offered.
        EXPECT_EQ(recorder->download->destination(), "") << row.path;
        EXPECT_EQ(folder.read("saved.bin"), "old") << row.path;
        EXPECT_EQ(folderContents(), std::vector<std::string> {"saved.bin"}) << row.path;
    }
}

TEST_F(URLDownloadTest, cancelling_mid_body_stops_the_load_removes_the_partial_file_and_tells_nothing) {
    // The count of loads in flight is shared across the process, so the test compares it against
    // its value here instead of against zero.
    const int loadsBefore = platform::URLConnection::loadsInFlight();
    auto recorder = start(URLRequest(server.url("/partial")), folder / "saved.bin");
    // Waits until the first piece has been written; from then on the server stalls.
    ASSERT_TRUE(loop->runUntil([&] { return recorder->download->bytesWritten() > 0; }, seconds(60)));
    // The folder starts empty in this test, so the one entry is the partial file being written.
    EXPECT_EQ(folderContents().size(), 1u);
    EXPECT_EQ(platform::URLConnection::loadsInFlight(), loadsBefore + 1);
    // The checks that follow do not turn the loop, so cancel must remove the file and end the load
    // before it returns.
    recorder->download->cancel();
    EXPECT_TRUE(folderContents().empty());
    EXPECT_EQ(platform::URLConnection::loadsInFlight(), loadsBefore);
    // A second of loop time after cancelling shows that no late finish or fail callback arrives.
    loop->runFor(seconds(1));
    EXPECT_EQ(recorder->events, (std::vector<std::string> {"response 200", "destination"}));
    // Dropping a running download cancels it as well.
    recorder = start(URLRequest(server.url("/partial")), folder / "saved.bin");
    ASSERT_TRUE(loop->runUntil([&] { return recorder->download->bytesWritten() > 0; }, seconds(60)));
    // Clearing the only reference destroys the running download, and that must have the same
    // effects as cancel.
    recorder->download = nullptr;
    EXPECT_TRUE(folderContents().empty());
    EXPECT_EQ(platform::URLConnection::loadsInFlight(), loadsBefore);
}

} // namespace
