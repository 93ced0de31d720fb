// `tamberwhisk serve-ads` as a developer uses it: the executable on a
// configuration and an ads folder made here, asked over real HTTP.

#include "platform/foundation/JSONReader.h"
#include "tests/support/TemporaryDirectory.h"
#include "tests/support/ValuePrinter.h"
#include "tests/support/Watchdog.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

// The process's environment, which the ServeAds constructor walks so the child inherits it with
// the sanitizer settings added.
extern char** environ;

namespace {

using namespace std::string_literals;

// The configuration the service is given and must answer unchanged; its size in bytes goes into
// the expected log line of the first test.
const std::string Config
    = R"({"extra":{},"rations":[{"type":9,"nid":"house","nname":"House","priority":1,"weight":100}]})";
// Bytes of every value, NUL included: the service must not care what an image holds.
const std::string ImageBytes("\x89PNG\r\n\x1a\n\0\xff\x01 image"s);

// A sanitizer build of the executable needs the test programs' settings (tests/support/sanitizer).
const std::string SanitizerSettings[] = {"ASAN_OPTIONS=detect_stack_use_after_return=0",
    "UBSAN_OPTIONS=print_stacktrace=1:suppressions=" TW_SOURCE_DIR "/tests/support/sanitizer/suppressions.txt"};

// The executable, running, with its standard output read line by line as
// the service writes it and its standard error in a file.
class ServeAds {
public:
    // Every argv and environment pointer is built before fork, so the child only opens,
    // duplicates, executes and exits. The pipe ends are close-on-exec so the service inherits
    // neither as such; dup2 onto standard output makes a copy without that flag, so the write end
    // survives execve. When pipe2 fails the object is left with no process and no output
    // descriptor, and nextLine finds no line.
    ServeAds(const std::vector<std::string>& arguments, const std::string& errPath) {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0)
            return;
        std::vector<std::string> all {TW_TAMBERWHISK, "serve-ads"};
        all.insert(all.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        // The pointers point into all, which must stay alive until execve; data() of a non-const
        // string gives the char* that execve takes.
        for (auto& argument : all)
            argv.push_back(argument.data());
        // execve needs the list ended by a null pointer, and the environment below needs the same.
        argv.push_back(nullptr);
        std::vector<char*> environment;
        for (char** variable = environ; *variable; ++variable)
            environment.push_back(*variable);
        // The settings live for the whole program, so these pointers stay valid in the child;
        // const_cast only fits execve's signature, which does not write through them.
        for (auto& setting : SanitizerSettings)
            environment.push_back(const_cast<char*>(setting.c_str()));
        environment.push_back(nullptr);
        // fork returns 0 in the child, the child's pid in the parent, or -1 on failure; after a
        // failure the parent still closes the write end and keeps the read end.
        pid_ = fork();
        if (pid_ == 0) {
            // A test program that dies (a watchdog) takes the service with it.
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            // Standard error goes to a file that is truncated at each start, so a test can show it
            // after a failure; the file gets mode 0600 when it is created.
            int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (err < 0 || dup2(fds[1], STDOUT_FILENO) < 0 || dup2(err, STDERR_FILENO) < 0)
                _exit(127);
            execve(TW_TAMBERWHISK, argv.data(), environment.data());
            _exit(127);
        }
        // The parent must drop its copy of the write end, or the pipe would never report the end
        // of output after the service exits.
        close(fds[1]);
        out_ = fds[0];
    }
    // Kills and reaps a service that stop has not already waited for, so no process or zombie
    // outlives the test.
    ~ServeAds() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (out_ >= 0)
            close(out_);
    }

    // The next line written, without its line feed; none at the end of the
    // output or after 10 s without one.
    std::optional<std::string> nextLine() {
        // buffer_ keeps whatever a read brought in past the last line; a complete line is returned
        // before any further reading.
        for (;;) {
            if (auto end = buffer_.find('\n'); end != std::string::npos) {
                auto line = buffer_.substr(0, end);
                buffer_.erase(0, end + 1);
                return line;
            }
            pollfd readable {out_, POLLIN, 0};
            // poll returns 0 after the 10000 ms timeout and -1 on error; either ends the wait with
            // no line.
            if (poll(&readable, 1, 10000) != 1)
                return std::nullopt;
            char chunk[4096];
            auto count = read(out_, chunk, sizeof chunk);
            // A read of 0 means the service closed its output; bytes left in buffer_ without a
            // line feed are then never returned.
            if (count <= 0)
                return std::nullopt;
            buffer_.append(chunk, static_cast<std::size_t>(count));
        }
    }

    // Sends signal and waits: the exit status, or -1 when it did not exit.
    int stop(int signal = SIGTERM) {
        // The pipe still holds what the service wrote while stopping, so nextLine can read its
        // last line after waitpid. Resetting pid_ keeps the destructor from signalling a process
        // that has already been reaped.
        kill(pid_, signal);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        // A service ended by a signal instead of exiting gives -1, so a test that expects 0 also
        // checks that the service handled the signal.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t pid_ = -1;
    int out_ = -1;
    std::string buffer_;
};

// Each test gets its own temporary directory for the configuration, the ads folders and the error
// files.
class ServeAdsCommandTest : public ::testing::Test {
protected:
    // Runs the command to its end; its exit status, with err filled.
    int runToEnd(const std::string& arguments) {
        // std::system runs a shell, so the sanitizer settings go in as prefix assignments.
        // substr(14) drops the 14 characters of "UBSAN_OPTIONS=" so the value can be quoted. The
        // paths are quoted so they each stay one shell word.
        auto command = SanitizerSettings[0] + " UBSAN_OPTIONS='" + SanitizerSettings[1].substr(14) + "' "
            + TW_TAMBERWHISK + " serve-ads " + arguments + " >'" + (directory / "out.txt") + "' 2>'"
            + (directory / "err.txt") + "'";
        // std::system gives a wait status like waitpid's, and it is decoded the same way as in
        // stop.
        int status = std::system(command.c_str());
        err = directory.read("err.txt");
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // Starts the service on a free port; its port, read from its first line.
    int start(ServeAds& service) {
        auto line = service.nextLine();
        // With --port 0 the system chooses the port, so this first line is the only way to learn
        // it; if there is no line, the error file is shown.
        EXPECT_TRUE(line) << directory.read("err.txt");
        auto found = line ? line->find("listening on http://127.0.0.1:") : std::string::npos;
        EXPECT_NE(found, std::string::npos) << line.value_or("");
        return found == std::string::npos ? -1 : std::atoi(line->c_str() + found + 30);
    }

    // Two ads, "banner" and "text", named after their .json files. notes.txt is no ad but lies in
    // the folder. The picture path with a space is written percent-encoded in the ad, and the file
    // on disk keeps the space.
    void writeAds() {
        directory.write("config.json", Config);
        directory.write("ads/banner.json",
            R"({"ad_type":1,"launch_type":1,"webview_animation_type":0,"img_url":"banner.png",)"
            R"("img_url_640x100":"hi/banner%202x.png","redirect_url":"https://example.org/landing"})");
        directory.write("ads/text.json",
            R"({"ad_text":"Play","ad_type":"2","launch_type":2,"webview_animation_type":7,"img_url":"icon.png",)"
            R"("redirect_url":"landing.html","metrics_url":"https://metrics.example.org/c?x=1"})");
        directory.write("ads/banner.png", ImageBytes);
        directory.write("ads/hi/banner 2x.png", ImageBytes + "2x");
        directory.write("ads/icon.png", ImageBytes + "icon");
        directory.write("ads/landing.html", "<p>landing</p>");
        directory.write("ads/notes.txt", "not an ad");
    }

    tw::test::TemporaryDirectory directory;
    std::string err;
};

// One service answers every request in turn, and each request is followed by exactly one log line,
// read right after it, so the lines and the requests stay in step.
TEST_F(ServeAdsCommandTest, answers_the_configuration_rotates_the_ads_serves_their_files_and_prints_each_request) {
    tw::test::Watchdog watchdog;
    writeAds();
    ServeAds service(
        {"--port", "0", "--config", directory / "config.json", "--ads", directory / "ads"}, directory / "err.txt");
    int port = start(service);
    ASSERT_GT(port, 0);
    auto base = "http://127.0.0.1:" + std::to_string(port) + "/";
    httplib::Client client("127.0.0.1", port);

    auto config = client.Get("/getInfo.php?appid=k&appver=300&client=1");
    ASSERT_TRUE(config);
    EXPECT_EQ(config->body, Config);
    EXPECT_EQ(service.nextLine(),
        "serve-ads: GET /getInfo.php?appid=k&appver=300&client=1 -> configuration, " + std::to_string(Config.size())
            + " bytes");

    // In name order, then from the first again; addresses of the folder's
    // files and the click counter point back here, the rest stays as written.
    struct Expected {
        std::string name, imageURL, redirectURL, metricsURL;
    };
    // banner has no metrics_url of its own, so it gets the click counter; text keeps its own
    // metrics URL, while its relative picture and landing page become addresses on this service.
    const Expected rotation[] = {
        {"banner", base + "ads/banner.png", "https://example.org/landing", base + "adclick.php?ad=banner"},
        {"text", base + "ads/icon.png", base + "ads/landing.html", "https://metrics.example.org/c?x=1"},
        {"banner", base + "ads/banner.png", "https://example.org/landing", base + "adclick.php?ad=banner"},
    };
    const char* query = "/custom.php?appver=300&country_code=en_US&appid=k&nid=house&client=1";
    // Three requests cover the wrap at positions 1, 2 and 1 again, which the log line shows as "(1
    // of 2)", "(2 of 2)" and "(1 of 2)".
    for (std::size_t i = 0; i < std::size(rotation); ++i) {
        SCOPED_TRACE(i);
        auto answer = client.Get(query);
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->get_header_value("Content-Type"), "application/json");
        auto ad = platform::readJSON(answer->body).value;
        ASSERT_TRUE(ad && ad->isDictionary()) << answer->body;
        auto& fields = *ad->dictionary();
        EXPECT_EQ(fields.get("img_url"), platform::Value(rotation[i].imageURL));
        EXPECT_EQ(fields.get("redirect_url"), platform::Value(rotation[i].redirectURL));
        EXPECT_EQ(fields.get("metrics_url"), platform::Value(rotation[i].metricsURL));
        // ad_type keeps its JSON kind: banner wrote the number 1 and text the string "2", and
        // Value equality tells the two kinds apart.
        EXPECT_EQ(fields.get("ad_type"), rotation[i].name == "banner" ? platform::Value(1) : platform::Value("2"));
        EXPECT_EQ(service.nextLine(),
            "serve-ads: GET "s + query + " -> ad \"" + rotation[i].name + "\" (" + (i == 1 ? "2" : "1") + " of 2)");
        if (i == 0) {
            // The second picture field is rewritten the same way, and its relative path keeps its
            // percent-encoding after the base.
            EXPECT_EQ(fields.get("img_url_640x100"), platform::Value(base + "ads/hi/banner%202x.png"));
        }
    }

    struct Fetch {
        std::string target;
        int status;
        std::string body, line;
    };
    // Byte counts in the log are body sizes: ImageBytes is 17 bytes, plus 2 for "2x", and the page
    // is 14. notes.txt is in the folder yet gets 404, as does a path that climbs out of the
    // folder.
    const Fetch fetches[] = {
        {"/ads/banner.png", 200, ImageBytes, "image/png, 17 bytes"},
        {"/ads/hi/banner%202x.png", 200, ImageBytes + "2x", "image/png, 19 bytes"},
        {"/ads/landing.html", 200, "<p>landing</p>", "text/html, 14 bytes"},
        {"/ads/notes.txt", 404, "", "404, no such file among the ads"},
        {"/ads/../config.json", 404, "", "404, no such file among the ads"},
        {"/exmet.php?appid=k&nid=n1&type=1&country_code=en_US&appver=300&client=1", 200, "", "impression ping"},
        {"/exclick.php?appid=k&nid=n1&type=1&country_code=en_US&appver=300&client=1", 200, "", "click ping"},
        {"/adclick.php?ad=banner", 200, "", "house-ad click ping on \"banner\""},
        {"/robots.txt", 404, "", "404"},
    };
    // Bodies are compared only on success; the body of a 404 is not checked.
    for (const auto& fetch : fetches) {
        SCOPED_TRACE(fetch.target);
        auto answer = client.Get(fetch.target);
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, fetch.status);
        if (fetch.status == 200) {
            EXPECT_EQ(answer->body, fetch.body);
        }
        EXPECT_EQ(service.nextLine(), "serve-ads: GET " + fetch.target + " -> " + fetch.line);
    }

    // SIGTERM must make the service exit 0 and print a summary that matches the requests above,
    // with three files found and three not found (notes.txt, ../config.json and robots.txt).
    EXPECT_EQ(service.stop(), 0);
    EXPECT_EQ(service.nextLine(),
        "serve-ads: stopped; answered 1 configuration, 3 ad, 3 file requests; recorded 1 impression, 1 click, 1 "
        "house-ad click pings; 3 not found");
}

// A fresh service, so the feed's turn starts from the first ad; the feed gives the landing page as
// landing_url and leaves out metrics_url.
TEST_F(ServeAdsCommandTest, the_mdotm_feed_answers_the_next_ad_as_an_array_of_one) {
    tw::test::Watchdog watchdog;
    writeAds();
    ServeAds service(
        {"--port", "0", "--config", directory / "config.json", "--ads", directory / "ads"}, directory / "err.txt");
    int port = start(service);
    ASSERT_GT(port, 0);
    auto base = "http://127.0.0.1:" + std::to_string(port) + "/";
    httplib::Client client("127.0.0.1", port);

    const char* query = "/ads/feed.php?appver=300&v=5.1&apikey=twhsk&appkey=k&deviceid=d&width=320&height=50&fmt=json"
                        "&ua=A%20B&test=0";
    const std::string names[] = {"banner", "text"};
    for (std::size_t i = 0; i < std::size(names); ++i) {
        SCOPED_TRACE(i);
        auto answer = client.Get(query);
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->get_header_value("Content-Type"), "application/json");
        auto feed = platform::readJSON(answer->body).value;
        // The ad comes wrapped in an array of exactly one object.
        ASSERT_TRUE(feed && feed->array() && feed->array()->size() == 1) << answer->body;
        auto& fields = *feed->array()->front().dictionary();
        EXPECT_FALSE(fields.contains("metrics_url"));
        EXPECT_FALSE(fields.contains("redirect_url"));
        if (i == 0) {
            EXPECT_EQ(fields.get("img_url"), platform::Value(base + "ads/banner.png"));
            EXPECT_EQ(fields.get("landing_url"), platform::Value("https://example.org/landing"));
            EXPECT_EQ(fields.get("ad_type"), platform::Value(1));
        } else {
            EXPECT_EQ(fields.get("landing_url"), platform::Value(base + "ads/landing.html"));
        }
        EXPECT_EQ(service.nextLine(),
            "serve-ads: GET "s + query + " -> MdotM ad \"" + names[i] + "\" (" + std::to_string(i + 1) + " of 2)");
    }
    EXPECT_EQ(service.stop(), 0);
}

// Here a banner is an ad whose ad_type is 1, as a number or as text, with a picture in the folder.
// The body is the picture itself, and the ad's landing page, when it has one, goes in the
// X-Ad-Landing-URL header.
TEST_F(ServeAdsCommandTest, the_ad_network_path_answers_the_image_banners_in_turn_or_no_fill) {
    tw::test::Watchdog watchdog;
    directory.write("config.json", Config);
    // Banners: "a" and "b"; a text ad's icon and a picture the service does
    // not hold are no banners it can answer.
    directory.write("banners/a.json",
        R"({"ad_type":1,"launch_type":1,"webview_animation_type":0,"img_url":"a.png","redirect_url":"landing.html"})");
    directory.write(
        "banners/b.json", R"({"ad_type":"1","launch_type":2,"webview_animation_type":0,"img_url":"b.jpg"})");
    directory.write("banners/icon.json",
        R"({"ad_text":"Play","ad_type":2,"launch_type":1,"webview_animation_type":0,"img_url":"icon.png"})");
    directory.write("banners/remote.json", R"({"ad_type":1,"img_url":"https://cdn.example.org/r.png"})");
    directory.write("banners/a.png", ImageBytes + "a");
    directory.write("banners/b.jpg", ImageBytes + "b");
    directory.write("banners/icon.png", ImageBytes);
    directory.write("banners/landing.html", "<p>landing</p>");
    directory.write("plain/icon.json",
        R"({"ad_text":"Play","ad_type":2,"launch_type":1,"webview_animation_type":0,"img_url":"icon.png"})");
    directory.write("plain/remote.json", R"({"ad_type":1,"img_url":"https://cdn.example.org/r.png"})");
    directory.write("plain/icon.png", ImageBytes);

    struct Row {
        std::string target;
        int status;
        std::string type, body, landing, line;
    };
    // Starts a service on folder, sends the rows that rowsFor makes from its base address, then
    // stops it; an ASSERT failure ends only this call, so the other folder is still tried.
    auto answers = [&](const std::string& folder, auto rowsFor) {
        SCOPED_TRACE(folder);
        ServeAds service(
            {"--port", "0", "--config", directory / "config.json", "--ads", directory / folder}, directory / "err.txt");
        int port = start(service);
        ASSERT_GT(port, 0);
        httplib::Client client("127.0.0.1", port);
        // rowsFor takes the base because landing addresses hold the port, which is known only
        // after start.
        for (const Row& row : rowsFor("http://127.0.0.1:" + std::to_string(port) + "/")) {
            SCOPED_TRACE(row.target);
            auto answer = client.Get(row.target);
            ASSERT_TRUE(answer);
            EXPECT_EQ(answer->status, row.status);
            EXPECT_EQ(answer->body, row.body);
            if (row.status == 200) {
                EXPECT_EQ(answer->get_header_value("Content-Type"), row.type);
            }
            // An empty landing means the header must be absent, not merely empty.
            EXPECT_EQ(answer->has_header("X-Ad-Landing-URL"), !row.landing.empty());
            EXPECT_EQ(answer->get_header_value("X-Ad-Landing-URL"), row.landing);
            EXPECT_EQ(service.nextLine(), "serve-ads: GET " + row.target + " -> " + row.line);
        }
        EXPECT_EQ(service.stop(), 0);
    };
    // The query says what the app wants; the service answers the same turn whatever it holds.
    answers("banners", [](const std::string& base) {
        // Each body of 18 bytes is ImageBytes plus one letter. b has no redirect_url, so its
        // answer has no landing header. The third request wraps back to a even though it asks for
        // another size.
        return std::vector<Row> {
            {"/gad/ad.php?adunit=ca-app-pub-1%2F2&size=320x50&gender=0&kw=a&param.adtest=on", 200, "image/png",
                ImageBytes + "a", base + "ads/landing.html", "AdMob ad \"a\" (1 of 2), image/png, 18 bytes"},
            {"/gad/ad.php", 200, "image/jpeg", ImageBytes + "b", "", "AdMob ad \"b\" (2 of 2), image/jpeg, 18 bytes"},
            {"/gad/ad.php?size=728x90", 200, "image/png", ImageBytes + "a", base + "ads/landing.html",
                "AdMob ad \"a\" (1 of 2), image/png, 18 bytes"},
        };
    });
    answers("plain", [](const std::string&) {
        return std::vector<Row> {
            {"/gad/ad.php?adunit=ca-app-pub-1%2F2&size=320x50&gender=0", 204, "", "", "",
                "204, no image banner among the ads"},
        };
    });
}

// A plain host in the Host header, with or without a port, becomes the base of the addresses in
// the answer; a value with path, query or user characters falls back to the address the service
// listens on.
TEST_F(ServeAdsCommandTest, addresses_follow_the_host_the_app_asked_for_unless_it_is_not_a_plain_host) {
    tw::test::Watchdog watchdog;
    writeAds();
    ServeAds service(
        {"--port", "0", "--config", directory / "config.json", "--ads", directory / "ads"}, directory / "err.txt");
    int port = start(service);
    ASSERT_GT(port, 0);
    auto self = "http://127.0.0.1:" + std::to_string(port) + "/";
    const std::pair<std::string, std::string> rows[] = {
        {"localhost:" + std::to_string(port), "http://localhost:" + std::to_string(port) + "/"},
        {"ads.example.org", "http://ads.example.org/"},
        {"evil.example/x?", self},
        {"a@b", self},
    };
    httplib::Client client("127.0.0.1", port);
    for (const auto& [host, expectedBase] : rows) {
        SCOPED_TRACE(host);
        // custom.php with no query still answers the next ad.
        auto answer = client.Get("/custom.php", {{"Host", host}});
        ASSERT_TRUE(answer);
        auto ad = platform::readJSON(answer->body).value;
        ASSERT_TRUE(ad && ad->isDictionary());
        auto* image = ad->dictionary()->get("img_url").text();
        ASSERT_TRUE(image);
        EXPECT_TRUE(image->starts_with(expectedBase + "ads/")) << *image;
        // Each request's log line is read without being checked, to keep the output in step with
        // the requests.
        ASSERT_TRUE(service.nextLine());
    }
    // SIGINT must end the service with status 0, just as SIGTERM does.
    EXPECT_EQ(service.stop(SIGINT), 0);
}

// The first service holds the port while a second run on the same port must fail with status 1 and
// exactly this message; the first writes its own error file because runToEnd overwrites err.txt.
TEST_F(ServeAdsCommandTest, a_port_another_service_listens_on_is_refused) {
    tw::test::Watchdog watchdog;
    writeAds();
    ServeAds first({"--port", "0", "--config", directory / "config.json", "--ads", directory / "ads"},
        directory / "first-err.txt");
    int port = start(first);
    ASSERT_GT(port, 0);
    EXPECT_EQ(runToEnd("--port " + std::to_string(port) + " --config '" + (directory / "config.json") + "' --ads '"
                  + (directory / "ads") + "'"),
        1);
    EXPECT_EQ(err,
        "tamberwhisk serve-ads: cannot listen on 127.0.0.1 port " + std::to_string(port) + ": the port is in use\n");
    EXPECT_EQ(first.stop(), 0);
}

TEST_F(ServeAdsCommandTest, refuses_what_it_cannot_serve_before_listening) {
    tw::test::Watchdog watchdog;
    directory.write("config.json", Config);
    // One folder per refusal: no .json at all, truncated JSON, a top-level array, a picture that
    // is missing or outside the folder, and a file name with a space.
    directory.write("empty/notes.txt", "no ads here");
    directory.write("notjson/a.json", "{\"ad_type\": 1,");
    directory.write("array/a.json", "[1, 2]");
    directory.write("missing/a.json", R"({"img_url": "a.png"})");
    directory.write("outside/a.json", R"({"img_url": "../config.json"})");
    directory.write("badname/a b.json", R"({"img_url": "a.png"})");
    auto config = " --config '" + (directory / "config.json") + "'";
    auto ads = [&](const std::string& folder) { return " --ads '" + (directory / folder) + "'"; };
    struct Row {
        std::string arguments, problem;
    };
    // 65536 is one past the largest port and "80x" has trailing letters; both are refused with the
    // text quoted as given. Only a fragment of most messages is matched.
    const Row rows[] = {
        {"", "--config FILE is required"},
        {config, "--ads DIR is required"},
        {config + ads("empty") + " --port 65536", "--port needs a port number from 0 to 65535, not '65536'"},
        {config + ads("empty") + " --port 80x", "--port needs a port number from 0 to 65535, not '80x'"},
        {config + " --ads", "--ads needs a value"},
        {config + ads("empty") + " --verbose", "unknown option --verbose"},
        {config + ads("empty") + " extra", "unexpected argument 'extra'"},
        {" --config '" + (directory / "none.json") + "'" + ads("empty"), "cannot read the configuration"},
        {config + ads("none"), "does not exist or is not a folder"},
        {config + ads("empty"), "no ads in"},
        {config + ads("notjson"), "'a.json' in '" + (directory / "notjson") + "' is not JSON"},
        {config + ads("array"), "is not a JSON object"},
        {config + ads("missing"), "\"img_url\" names 'a.png', which is not a file of the ads folder"},
        {config + ads("outside"), "\"img_url\" names '../config.json', which is not a file of the ads folder"},
        {config + ads("badname"), "needs a name of letters, digits"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.arguments);
        // Every refusal exits with status 2, and standard error must both name the command and
        // hold the row's problem.
        EXPECT_EQ(runToEnd(row.arguments), 2);
        EXPECT_NE(err.find("tamberwhisk serve-ads: "), std::string::npos) << err;
        EXPECT_NE(err.find(row.problem), std::string::npos) << err;
    }
    // --help is the only run in this test that exits 0.
    EXPECT_EQ(runToEnd("--help"), 0);
}

} // namespace
