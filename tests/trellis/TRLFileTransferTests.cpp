/*
 * Tests the FileTransfer bridge plugin end to end. Each test runs an "upload" or "download" action
 * from page JavaScript through the bridge fixture, then runs the main loop until a page callback
 * fires. The answer is compared with an ok or error array built by TRLFileTransfer's own error
 * constructor. A temporary app container stays current for the fixture's lifetime, so the plugin
 * judges paths against it. A local HTTP server records what its upload route received under a
 * mutex, because the route handler and the test can run on different threads. The tests cover the
 * exact multipart body, escaping of page-supplied names, path confinement, the request filter on
 * redirects, the request time-out and cancellation.
 */
#include "tests/trellis/BridgeFixture.h"

#include "platform/foundation/AppContainer.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/JSONWriter.h"
#include "platform/net/NetworkConditions.h"
#include "platform/net/URLProtocol.h"
#include "tests/support/LocalHTTPServer.h"
#include "trellis/TRLFile.h"
#include "trellis/TRLFileTransfer.h"
#include "trellis/TRLURLProtocol.h"

#include <gmock/gmock.h>
#include <sys/stat.h>
#include <unistd.h>

#include <mutex>

using platform::Value;
using testing::HasSubstr;
using tw::test::BridgeTest;
using tw::test::LocalHTTPServer;

namespace {

// What the upload route saw: the headers, and the parts in arrival order as
// the server's multipart parser read them.
struct ReceivedUpload {
    // Copied from the request's header multimap into a map, so a repeated header keeps only its
    // first value; tests read it with at() and count().
    std::map<std::string, std::string> headers;
    // Left empty when the multipart parser reports failure, so a malformed body shows as no parts
    // rather than as partial ones.
    std::vector<httplib::MultipartFormData> parts;
};

// A temporary app container, the bridge page with "FileTransfer" and "File"
// mapped, and a server on 127.0.0.1: "/upload" parses the multipart body and
// answers 200 "got it", "/fail" answers 500, "/huge" more than an upload's
// answer may hold, "/file" serves `served`,
// "/missing" answers 404, "/hop" redirects to "/file" and "/away" to the same
// file on "localhost".
class FileTransferTest : public BridgeTest {
protected:
    FileTransferTest() {
        auto made = platform::AppContainer::createTemporary();
        EXPECT_TRUE(made.hasValue());
        container = made.releaseValue();
        // The container is made current before the plugins are mapped and the page loads, so the
        // plugins resolve paths in it. The previous one is kept for the destructor to restore.
        previous = platform::AppContainer::setCurrent(container);
        docs = container->documentsDirectory();
        outside = container->libraryDirectory() + "/outside.txt";
        // A file inside the container but outside Documents. The path tests expect it to be
        // refused both as an upload source and as a download target, and to keep its text.
        write(outside, "keep me");
        host->setPluginsMap(TRLCommandHost::pluginsMapFromPlugins(
            platform::Dictionary {{"FileTransfer", "TRLFileTransfer"}, {"File", "TRLFile"}}));
        // The server answers in real time: the idle loop waits for it before
        // the virtual clock jumps ahead.
        mainLoop.loop->setSourceWait(platform::seconds(5));
        loadBridgePage();
    }
    ~FileTransferTest() override { platform::AppContainer::setCurrent(previous); }

    // Runs one FileTransfer action from page JavaScript until it answers;
    // ["ok" or "error", message].
    Value call(std::string_view action, const platform::Array& arguments, const platform::Dictionary& options = {}) {
        // Resetting answer first lets the wait below tell this call's answer from one left by an
        // earlier call.
        evaluate("var answer = null;");
        // The arguments and options go in as JSON text, which JavaScript reads as array and object
        // literals. Each callback stores a two-element array, so "ok" and "error" answers can be
        // compared in one step.
        evaluate(platform::format("trellis.exec('FileTransfer', '%@', %@, %@,"
                                  " function (m) { answer = ['ok', m]; }, function (m) { answer = ['error', m]; });",
            std::string(action), json(Value(arguments)), json(Value(options))));
        // If neither callback fires within the limit, the expectation fails with the action's name
        // instead of the loop running on.
        EXPECT_TRUE(
            mainLoop.loop->runUntil([&] { return evaluate("answer === null") == "false"; }, std::chrono::hours(1)))
            << action << " never answered";
        return pageValue("answer");
    }
    static std::string json(const Value& value) { return platform::writeJSON(value); }
    static Value ok(Value message) { return Value(platform::Array {"ok", std::move(message)}); }
    // Uses the plugin's own constructor, so the expected error carries exactly the fields the
    // plugin fills for this code, source and target.
    static Value transferError(int code, Value source, Value target) {
        return Value(platform::Array {
            "error", Value(TRLFileTransfer::createFileTransferError_AndSource_AndTarget(code, source, target))});
    }
    static void write(const std::string& path, std::string_view text) {
        // An ASSERT inside a void helper returns only from the helper; the failure is still
        // recorded and the calling test goes on.
        ASSERT_TRUE(
            platform::FileManager::defaultManager()
                .createFileAtPath(path, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()))
                .hasValue())
            << path;
    }
    static std::string read(const std::string& path) {
        auto contents = platform::FileManager::defaultManager().contentsAtPath(path);
        // "<missing>" lets a test tell an absent file from an empty one.
        return contents.isError() ? "<missing>" : std::string(contents.value().begin(), contents.value().end());
    }
    static void makeDirectory(const std::string& path) { ASSERT_EQ(::mkdir(path.c_str(), 0755), 0) << path; }
    static std::vector<std::string> namesIn(const std::string& directory) {
        auto names = platform::FileManager::defaultManager().contentsOfDirectoryAtPath(directory);
        // "<unreadable>" keeps a missing directory from matching an expected empty list such as
        // IsEmpty().
        return names.isError() ? std::vector<std::string> {"<unreadable>"} : names.value();
    }
    ReceivedUpload received() {
        // Returns a copy taken under the lock, so the test never reads upload while the route
        // handler writes it.
        std::lock_guard lock(mutex);
        return upload;
    }

    std::shared_ptr<platform::AppContainer> container;
    std::shared_ptr<platform::AppContainer> previous;
    std::string docs;
    std::string outside;
    // Guards upload, which the upload route writes and received() reads.
    std::mutex mutex;
    ReceivedUpload upload;
    // Read by the "/file" route on every request, so a test can change it between downloads.
    std::string served = "downloaded bytes\n";
    // Declared after the members its routes capture, so mutex, upload and served are constructed
    // before the server.
    LocalHTTPServer server {[this](httplib::Server& routes) {
        routes.Post("/upload",
            [this](const httplib::Request& request, httplib::Response& response, const httplib::ContentReader& reader) {
                std::vector<httplib::MultipartFormData> parts;
                // The first callback starts a new part at each part header; the second appends
                // body bytes to the most recent part, since content always follows its header.
                bool parsed = reader(
                    [&](const httplib::MultipartFormData& header) {
                        parts.push_back(header);
                        return true;
                    },
                    [&](const char* data, std::size_t length) {
                        parts.back().content.append(data, length);
                        return true;
                    });
                std::lock_guard lock(mutex);
                upload.headers = {request.headers.begin(), request.headers.end()};
                // A failed parse stores no parts, so a test expecting parts fails visibly.
                upload.parts = parsed ? parts : std::vector<httplib::MultipartFormData> {};
                response.set_content("got it", "text/plain");
            });
        routes.Post("/fail", [](const httplib::Request&, httplib::Response& response) {
            response.status = 500;
            response.set_content("broken & sorry", "text/plain");
        });
        routes.Post("/huge", [](const httplib::Request&, httplib::Response& response) {
            // One byte over the plugin's limit on a held response, enough to trigger the size
            // error.
            response.set_content(std::string(TRLFileTransfer::MaximumResponseSize + 1, 'r'), "text/plain");
        });
        routes.Get("/file", [this](const httplib::Request&, httplib::Response& response) {
            response.set_content(served, "text/plain");
        });
        routes.Get("/missing", [](const httplib::Request&, httplib::Response& response) {
            response.status = 404;
            response.set_content("no such file", "text/plain");
        });
        routes.Get("/hop", [this](const httplib::Request&, httplib::Response& response) {
            response.set_redirect(server.urlText("/file"), 302);
        });
        routes.Get("/away", [this](const httplib::Request&, httplib::Response& response) {
            // Redirects to the same server under the host name "localhost", which the
            // request-filter test refuses even though it reaches the same server.
            response.set_redirect(server.urlText("/file", "localhost"), 302);
        });
    }};
};

// Flattens a part into one string, so ElementsAre checks name, file name, type and content
// together; an absent field prints as nothing after its "=".
std::string partText(const httplib::MultipartFormData& part) {
    return "name=" + part.name + " filename=" + part.filename + " type=" + part.content_type
        + " content=" + part.content;
}

std::vector<std::string> partTexts(const ReceivedUpload& upload) {
    std::vector<std::string> texts;
    for (const auto& part : upload.parts)
        texts.push_back(partText(part));
    return texts;
}

} // namespace

TEST_F(FileTransferTest, uploads_a_file_as_a_well_formed_multipart_body) {
    const std::string path = docs + "/notes.txt";
    // The explicit length 29 keeps the embedded NUL: 8 + 2 + 8 + 1 + 10 = 29 bytes. The two high
    // bytes make 31, the Content-Length the file part must carry.
    const std::string bytes = std::string("line one\r\nline two\0with a NUL", 29) + "\xff\xfe";
    write(path, bytes);

    // The options mix types. The expected body shows 42 as "42", 0.5 as "0.5" and true as "1". The
    // array and null options are left out of the body, and __cookie becomes the Cookie header
    // instead of a field.
    Value answer = call("upload", {path, server.urlText("/upload"), "upfile", "notes.txt", "text/plain"},
        {{"title", "Hello world"}, {"count", 42}, {"ratio", 0.5}, {"flag", true}, {"list", platform::Array {1, 2}},
            {"nothing", Value()}, {"__cookie", "session=abc"}});

    // Parameters in the page's order, then the file part with its length.
    const std::string boundary = "*****org.trellis.formBoundary";
    auto field = [&](const std::string& name, const std::string& value) {
        return "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" + value + "\r\n";
    };
    // The exact bytes the plugin must send: fields in the page's order, then the file part with
    // its type and length, then the closing boundary.
    const std::string body = field("title", "Hello world") + field("count", "42") + field("ratio", "0.5")
        + field("flag", "1") + "--" + boundary
        + "\r\nContent-Disposition: form-data; name=\"upfile\"; filename=\"notes.txt\"\r\nContent-Type: "
          "text/plain\r\nContent-Length: 31\r\n\r\n"
        + bytes + "\r\n--" + boundary + "--\r\n";
    // The response text comes back percent-encoded ("got it" as "got%20it"), and bytesSent equals
    // the full body length.
    EXPECT_EQ(answer,
        ok(Value(platform::Dictionary {
            {"response", "got%20it"}, {"bytesSent", static_cast<std::int64_t>(body.size())}, {"responseCode", 200}})));

    const ReceivedUpload seen = received();
    EXPECT_THAT(partTexts(seen),
        testing::ElementsAre("name=title filename= type= content=Hello world", "name=count filename= type= content=42",
            "name=ratio filename= type= content=0.5", "name=flag filename= type= content=1",
            "name=upfile filename=notes.txt type=text/plain content=" + bytes));
    EXPECT_EQ(seen.headers.at("Content-Type"), "multipart/form-data; boundary=" + boundary);
    EXPECT_EQ(seen.headers.at("Content-Length"), std::to_string(body.size()));
    EXPECT_EQ(seen.headers.at("X-Requested-With"), "XMLHttpRequest");
    EXPECT_EQ(seen.headers.at("Cookie"), "session=abc");
}

TEST_F(FileTransferTest, reports_the_bytes_sent_and_the_status_whatever_it_is) {
    const std::string path = docs + "/data.bin";
    write(path, std::string(100000, 'x'));
    Value answer = call("upload", {path, server.urlText("/fail")});
    // A 500 status still answers through the success callback, with the status carried in
    // responseCode.
    ASSERT_EQ(answer.array()->at(0), Value("ok"));
    const platform::Dictionary& message = *answer.array()->at(1).dictionary();
    EXPECT_EQ(message.get("responseCode"), Value(500));
    EXPECT_EQ(message.get("response"), Value("broken%20&%20sorry"));
    // The whole body: the file and the part's framing.
    EXPECT_GT(message.get("bytesSent").integerValue(), 100000);
    EXPECT_LT(message.get("bytesSent").integerValue(), 100300);

    // The answer is held whole, so its size is capped.
    EXPECT_EQ(call("upload", {path, server.urlText("/huge")}), transferError(3, path, server.urlText("/huge")));
    EXPECT_THAT(log.lines(), testing::Contains(HasSubstr("File Transfer Error: The response body is larger than")));
}

TEST_F(FileTransferTest, upload_defaults_the_file_name_and_leaves_out_a_missing_type) {
    const std::string path = docs + "/a.txt";
    write(path, "abc");
    ASSERT_EQ(call("upload", {path, server.urlText("/upload")}).array()->at(0), Value("ok"));
    // Without a field name, file name or type, the part is named "file" with file name
    // "no-filename" and has no Content-Type.
    EXPECT_THAT(partTexts(received()), testing::ElementsAre("name=file filename=no-filename type= content=abc"));

    // A file URL names a local file as well as a path does.
    ASSERT_EQ(call("upload", {"file://" + path, server.urlText("/upload"), "f", "a.txt"}).array()->at(0), Value("ok"));
    EXPECT_THAT(partTexts(received()), testing::ElementsAre("name=f filename=a.txt type= content=abc"));
}

// Names and types from the page cannot add headers or parts; the boundary
// changes only for content that holds it.
TEST_F(FileTransferTest, hostile_names_cannot_add_headers_or_parts) {
    const std::string path = docs + "/a.txt";
    write(path, "abc");
    ASSERT_EQ(call("upload",
                  {path, server.urlText("/upload"), "field\"; filename=\"evil",
                      "x.txt\"\r\nContent-Type: text/html\r\n\r\ninjected", "text/plain\r\nX-Evil: 1"},
                  {{"a\"b\r\nX-Injected: 1", "v"}, {"__cookie", "k=v\r\nX-Evil: 2"}})
                  .array()
                  ->at(0),
        Value("ok"));
    const ReceivedUpload seen = received();
    // Quotes and CR LF in the field and file names arrive percent-encoded. CR LF in the content
    // type is dropped and the rest is kept, so each value stays on one header line and no new part
    // appears.
    EXPECT_THAT(partTexts(seen),
        testing::ElementsAre("name=a%22b%0D%0AX-Injected: 1 filename= type= content=v",
            "name=field%22; filename=%22evil filename=x.txt%22%0D%0AContent-Type: text/html%0D%0A%0D%0Ainjected "
            "type=text/plainX-Evil: 1 content=abc"));
    EXPECT_EQ(seen.headers.count("X-Evil"), 0u);
    // The cookie's CR LF is removed as well, so "X-Evil: 2" stays inside the Cookie value instead
    // of becoming a header.
    EXPECT_EQ(seen.headers.at("Cookie"), "k=vX-Evil: 2");
    // Nothing sent here contains the boundary, so the default one is used.
    EXPECT_EQ(seen.headers.at("Content-Type"), "multipart/form-data; boundary=*****org.trellis.formBoundary");

    // A file that holds the boundary gets a body with another one.
    const std::string tricky = "before\r\n--*****org.trellis.formBoundary--\r\nafter";
    write(path, tricky);
    // Both the field value and the file content hold the default boundary. The test expects a
    // longer boundary that starts with the default plus "-", and expects both parts to survive
    // intact.
    ASSERT_EQ(call("upload", {path, server.urlText("/upload"), "f", "t.txt"}, {{"p", "*****org.trellis.formBoundary"}})
                  .array()
                  ->at(0),
        Value("ok"));
    const ReceivedUpload second = received();
    EXPECT_THAT(second.headers.at("Content-Type"),
        testing::StartsWith("multipart/form-data; boundary=*****org.trellis.formBoundary-"));
    EXPECT_THAT(partTexts(second),
        testing::ElementsAre("name=p filename= type= content=*****org.trellis.formBoundary",
            "name=f filename=t.txt type= content=" + tricky));
}

TEST_F(FileTransferTest, downloads_into_the_container_and_replaces_the_target_whole) {
    const std::string target = docs + "/new/deeper/file.txt";
    // Missing folders on the target path are created, and success answers with the File plugin's
    // entry for the target.
    EXPECT_EQ(call("download", {server.urlText("/file"), target}),
        ok(Value(TRLFile::getDirectoryEntry_isDirectory(target, false))));
    EXPECT_EQ(read(target), served);
    EXPECT_THAT(log.lines(), testing::Contains("File Transfer Finished with response code 200"));

    // Through a redirect, over an existing file, named by a file URL.
    served = "second version";
    // The target is given as a file URL, but the expected entry uses the plain path.
    EXPECT_EQ(call("download", {server.urlText("/hop"), "file://" + target}),
        ok(Value(TRLFile::getDirectoryEntry_isDirectory(target, false))));
    EXPECT_EQ(read(target), "second version");
    // Only the target remains in its folder after an overwrite.
    EXPECT_THAT(namesIn(docs + "/new/deeper"), testing::ElementsAre("file.txt"));
}

TEST_F(FileTransferTest, a_failed_download_leaves_the_previous_file_and_no_litter) {
    const std::string target = docs + "/keep.txt";
    write(target, "previous");
    // An HTTP 404 fails with code 3, and the log still records the response code.
    EXPECT_EQ(
        call("download", {server.urlText("/missing"), target}), transferError(3, server.urlText("/missing"), target));
    EXPECT_THAT(log.lines(), testing::Contains("File Transfer Finished with response code 404"));
    // Documents itself as a target gives code 1, while an existing folder inside it (the next
    // call) gives code 2.
    EXPECT_EQ(call("download", {server.urlText("/file"), docs}), transferError(1, server.urlText("/file"), docs));
    makeDirectory(docs + "/folder");
    EXPECT_EQ(call("download", {server.urlText("/file"), docs + "/folder"}),
        transferError(2, server.urlText("/file"), docs + "/folder"));
    // A port with nothing listening makes the connection fail.
    const std::string refused = "http://127.0.0.1:" + std::to_string(LocalHTTPServer::unusedPort()) + "/x";
    EXPECT_EQ(call("download", {refused, target}), transferError(3, refused, target));
    EXPECT_THAT(log.lines(), testing::Contains(HasSubstr("File Transfer Error: ")));
    auto& network = platform::NetworkConditions::shared();
    network.setInterface(platform::NetworkConditions::Interface::None);
    EXPECT_EQ(call("download", {server.urlText("/file"), target}), transferError(3, server.urlText("/file"), target));
    // Restored right after the call, so the rest of the test and later tests see a connected
    // network.
    network.setInterface(platform::NetworkConditions::Interface::WiFi);
    EXPECT_THAT(log.lines(), testing::Contains("File Transfer Error: The Internet connection appears to be offline."));
    // A failed download into a missing folder must not create that folder, as the listing at the
    // end shows.
    EXPECT_EQ(call("download", {server.urlText("/missing"), docs + "/absent/x.txt"}),
        transferError(3, server.urlText("/missing"), docs + "/absent/x.txt"));

    EXPECT_EQ(read(target), "previous");
    // None of the failures above left a file behind, and none created "absent" in Documents.
    EXPECT_THAT(namesIn(docs), testing::ElementsAre("folder", "keep.txt"));
    EXPECT_THAT(namesIn(docs + "/folder"), testing::IsEmpty());
}

TEST_F(FileTransferTest, loads_only_http_and_https_and_only_files_in_the_container) {
    const std::string path = docs + "/a.txt";
    write(path, "abc");
    makeDirectory(docs + "/sub");
    const std::string url = server.urlText("/upload");
    struct Row {
        platform::Array uploadArguments;
        platform::Array downloadArguments;
        int code;
    };
    // In every row whose server URL is bad (a path, ftp, unparsable, a non-http scheme, null or a
    // number), code 2 is expected for both actions. A valid server URL with a bad file path or URL
    // gives code 1.
    const std::vector<Row> rows {
        {{"file://" + outside, path}, {"file://" + outside, path}, 2},
        {{path, "ftp://127.0.0.1/x"}, {"ftp://127.0.0.1/x", path}, 2},
        {{path, "not a url"}, {"::", path}, 2},
        {{path, "javascript:alert(1)"}, {"data:text/plain,hi", path}, 2},
        {{path, Value()}, {Value(), path}, 2},
        {{path, 7}, {7, path}, 2},
        {{"relative/a.txt", url}, {server.urlText("/file"), "relative/a.txt"}, 1},
        {{"http://127.0.0.1/a.txt", url}, {server.urlText("/file"), "http://127.0.0.1/a.txt"}, 1},
        {{Value(), url}, {server.urlText("/file"), Value()}, 1},
        {{platform::Dictionary {}, url}, {server.urlText("/file"), platform::Array {}}, 1},
        {{docs + "/sub", url}, {server.urlText("/file"), "~/x.txt"}, 1},
        {{docs + "/absent.txt", url}, {server.urlText("/file"), "file://"}, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(json(Value(row.uploadArguments)) + " " + json(Value(row.downloadArguments)));
        auto expected = [&](const platform::Array& arguments) {
            // A non-text argument is reported as null in the error's source or target.
            return transferError(row.code, arguments[0].isText() ? arguments[0] : Value(),
                arguments[1].isText() ? arguments[1] : Value());
        };
        EXPECT_EQ(call("upload", row.uploadArguments), expected(row.uploadArguments));
        EXPECT_EQ(call("download", row.downloadArguments), expected(row.downloadArguments));
    }
    EXPECT_THAT(log.lines(), testing::Contains("File Transfer Error: Invalid server URL"));
    EXPECT_THAT(log.lines(), testing::Contains("File Transfer Error: Invalid file path or URL"));
    // No row reached the server, so each check ran before any request was made.
    EXPECT_EQ(server.requestedPaths(), std::vector<std::string> {});

    // Without any argument, or without a callback identifier: no crash, no load.
    evaluate("trellis.exec('FileTransfer', 'upload', [], {});"
             "trellis.exec('FileTransfer', 'download', [], {});");
    runDueWork();
    // With no arguments at all, the server-URL check fails first, with code 2.
    EXPECT_EQ(call("upload", {}), transferError(2, Value(), Value()));
    EXPECT_EQ(server.requestedPaths(), std::vector<std::string> {});
}

// Whatever path the page sends, nothing outside the container is uploaded or written.
TEST_F(FileTransferTest, refuses_every_path_outside_the_container) {
    makeDirectory(docs + "/sub");
    ASSERT_EQ(::symlink(container->libraryDirectory().c_str(), (docs + "/link-out").c_str()), 0);
    ASSERT_EQ(::symlink(outside.c_str(), (docs + "/file-link-out").c_str()), 0);
    // Escapes via "..", a symlinked folder, a symlinked file, absolute system paths, a
    // percent-encoded "..", "%00" and a raw NUL, a sibling path that only shares the Documents
    // prefix, and the root.
    const std::vector<std::string> hostile {
        outside,
        docs + "/../Library/outside.txt",
        docs + "/sub/../../Library/outside.txt",
        docs + "/link-out/outside.txt",
        docs + "/file-link-out",
        "/etc/passwd",
        "file://" + docs + "/%2e%2e/Library/outside.txt",
        "file://" + docs + "/sub%00/../../Library/outside.txt",
        docs + "/sub" + std::string(1, '\0') + "/../../Library/outside.txt",
        docs + "2/outside.txt",
        "/",
    };
    for (const std::string& path : hostile) {
        SCOPED_TRACE(testing::PrintToString(path));
        // Every hostile path is refused with code 1 in both directions, before any request.
        EXPECT_EQ(call("upload", {path, server.urlText("/upload")}), transferError(1, path, server.urlText("/upload")));
        EXPECT_EQ(call("download", {server.urlText("/file"), path}), transferError(1, server.urlText("/file"), path));
    }
    EXPECT_EQ(server.requestedPaths(), std::vector<std::string> {});
    EXPECT_EQ(read(outside), "keep me");
    EXPECT_THAT(namesIn(container->libraryDirectory()), testing::Not(testing::Contains("outside.txt.tw")));
}

// Every hop of a transfer passes the request filter.
TEST_F(FileTransferTest, the_request_filter_judges_every_request_and_redirect) {
    TRLURLProtocol::registerURLProtocol();
    platform::Array allowed {"127.0.0.1"};
    TRLURLProtocol::setWhitelist(TRLWhitelist::initWithArray(allowed));
    struct Restore {
        // The destructor clears the whitelist even when an assertion ends the test early, so later
        // tests are not filtered.
        ~Restore() { TRLURLProtocol::setWhitelist(nullptr); }
    } restore;
    const std::string target = docs + "/x.txt";

    const std::string away = server.urlText("/file", "localhost");
    EXPECT_EQ(call("download", {away, target}), transferError(3, away, target));
    // A refused request never reaches the server. The download fails with code 3 and a logged 401.
    EXPECT_THAT(log.lines(), testing::Contains("File Transfer Finished with response code 401"));
    write(docs + "/a.txt", "abc");
    Value refused = call("upload", {docs + "/a.txt", away});
    // The refused upload's answer carries responseCode 401.
    EXPECT_EQ(refused.array()->at(1).dictionary()->get("responseCode"), Value(401));
    EXPECT_EQ(server.requestedPaths(), std::vector<std::string> {});

    // "/away" itself is allowed and requested, but its redirect to "localhost" is refused, so the
    // target is never written.
    EXPECT_EQ(call("download", {server.urlText("/away"), target}), transferError(3, server.urlText("/away"), target));
    EXPECT_EQ(server.requestedPaths(), std::vector<std::string> {"/away"});
    EXPECT_EQ(read(target), "<missing>");
    EXPECT_EQ(call("download", {server.urlText("/hop"), target}).array()->at(0), Value("ok"));
    // requestedPaths accumulates over the whole test; "/hop" and its redirect to "/file" both stay
    // on 127.0.0.1.
    EXPECT_EQ(server.requestedPaths(), (std::vector<std::string> {"/away", "/hop", "/file"}));
    EXPECT_EQ(read(target), served);
}

// A transfer's request has the 60 s idle time-out (its expiry on a virtual
// clock is the URL loading system's, tested there).
TEST_F(FileTransferTest, every_transfer_request_times_out_after_60_idle_seconds) {
    // Records the time-out of every request the loading system offers it. It returns false, so the
    // real loading still handles each request.
    struct Seen final : platform::URLProtocolClass {
        mutable std::mutex mutex;
        mutable std::vector<platform::Duration> timeouts;
        bool canInitWithRequest(const platform::URLRequest& request) const override {
            std::lock_guard lock(mutex);
            timeouts.push_back(request.timeoutInterval());
            return false;
        }
        std::shared_ptr<platform::URLProtocol> makeProtocol(const platform::URLRequest&,
            std::shared_ptr<platform::URLProtocolClient>, std::shared_ptr<platform::RunLoop>) const override {
            return nullptr;
        }
    };
    auto seen = std::make_shared<Seen>();
    platform::URLProtocol::registerClass(seen);
    write(docs + "/a.txt", "abc");
    call("upload", {docs + "/a.txt", server.urlText("/upload")});
    call("download", {server.urlText("/file"), docs + "/b.txt"});
    // Unregistered before its data is read, so no further request can append while the lock is
    // held.
    platform::URLProtocol::unregisterClass(seen);
    std::lock_guard lock(seen->mutex);
    EXPECT_THAT(seen->timeouts, testing::Each(platform::Duration(std::chrono::seconds(60))));
    // Exactly one request per transfer, each with a 60-second idle time-out.
    EXPECT_THAT(seen->timeouts, testing::SizeIs(2));
}

TEST_F(FileTransferTest, a_gone_plugin_cancels_its_transfers_and_answers_nothing) {
    evaluate("var answer = null; trellis.exec('FileTransfer', 'download', ['" + server.urlText("/file") + "', '" + docs
        + "/late.txt'], {}, function (m) { answer = m; }, function (m) { answer = m; });");
    // Lets the download start before the plugins are dropped.
    runDueWork();
    host->dropPlugins();
    mainLoop.loop->runFor(std::chrono::seconds(1));
    // After a second of loop time, neither callback has run and no file was written.
    EXPECT_EQ(evaluate("answer === null"), "true");
    EXPECT_EQ(read(docs + "/late.txt"), "<missing>");
}
