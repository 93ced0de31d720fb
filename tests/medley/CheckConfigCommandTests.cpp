/*
 * Drives CheckConfigCommand::run on config files written to disk and compares its exit status and
 * both output streams with expected text. The fixture gives each process its own temporary
 * directory, writes each document there, clears both streams before every run and deletes the
 * directory afterwards. Cases cover the dictionary form with a rations list, the legacy array
 * form, malformed data with status 1 and an unreadable path with status 2. A log capture checks
 * that the command's log lines stay out of the process log and that logging works normally once
 * the command returns.
 */
#include "app/CheckConfigCommand.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace {

class CheckConfigCommandTest : public testing::Test {
protected:
    void SetUp() override {
        // The process id in the name keeps test processes running in parallel from sharing one
        // directory.
        directory_ = std::filesystem::temp_directory_path() / ("check-config-" + std::to_string(::getpid()));
        std::filesystem::create_directories(directory_);
    }
    void TearDown() override { std::filesystem::remove_all(directory_); }

    std::string write(std::string_view name, std::string_view content) {
        auto path = directory_ / name;
        // The temporary stream is flushed and closed at the end of this statement, so the file is
        // complete before the command opens it.
        std::ofstream(path, std::ios::binary) << content;
        return path.string();
    }

    int run(const std::string& path) {
        // Both streams are emptied first, so each comparison sees only this run's text.
        out.str("");
        err.str("");
        return CheckConfigCommand::run(path, out, err);
    }

    std::ostringstream out;
    std::ostringstream err;

private:
    std::filesystem::path directory_;
};

} // namespace

TEST_F(CheckConfigCommandTest, prints_log_lines_entries_settings_and_verdicts) {
    struct Case {
        std::string_view document;
        int status;
        std::string_view output;
    };
    // In the legacy case the empty element at index 4 and the unknown network prefix are reported
    // and skipped; a document whose only ration is the empty one gives no network line and "ads:
    // off"; an array of numbers gives error 30 and truncated JSON error 20, both with status 1 and
    // nothing on the error stream.
    const Case cases[] = {
        {R"({"rations":[{"type":9,"nid":"c1","nname":"custom","priority":1,"weight":100}]})", 0,
            "No extra info dict in ad network config\n"
            "name:custom type:9 nid:c1 weight:100.000000 priority:1 creds:{}\n"
            "location_access:1 fg_color:UIDeviceRGBColorSpace 1 1 1 1 bg_color:UIDeviceRGBColorSpace 0.3 0.3 0.3 1 "
            "cycle_time:60.000000 transition:8\n"
            "ads: on\n"
            "form: current\n"},
        {R"([{"admob_ration":"60","admob_key":"a1","admob_priority":1,"foo_ration":1},{},{},
             {"refresh_interval":30000,"transition":5,"text_color_rgb":{"red":0,"green":0,"blue":0}},{}])",
            0,
            "Ignoring element at index 4 in legacy config\n"
            "Unrecognized ad network 'foo' in legacy config, ignored\n"
            "name:admob type:1 nid:1 weight:60.000000 priority:1 creds:a1\n"
            "location_access:1 fg_color:UIDeviceRGBColorSpace 0 0 0 1 bg_color:UIDeviceRGBColorSpace 0.3 0.3 0.3 1 "
            "cycle_time:0.000000 transition:5\n"
            "ads: on\n"
            "form: legacy\n"},
        {R"([{"empty_ration":100}])", 0,
            "location_access:1 fg_color:UIDeviceRGBColorSpace 1 1 1 1 bg_color:UIDeviceRGBColorSpace 0.3 0.3 0.3 1 "
            "cycle_time:60.000000 transition:8\n"
            "ads: off\n"
            "form: legacy\n"},
        {"[1, 2]", 1, "error 30: Expected dictionary in config data\n"},
        {"{\"rations\": [", 1, "error 20: Error parsing config JSON from server\n"},
    };
    // Created before any run, so anything the command logs outside its own output would show up
    // here.
    tw::test::LogCapture elsewhere;
    for (auto& [document, status, output] : cases) {
        SCOPED_TRACE(document);
        EXPECT_EQ(run(write("config.json", document)), status);
        EXPECT_EQ(out.str(), output);
        EXPECT_EQ(err.str(), "");
    }
    // The command's log lines go to its output only, and the log is handed back afterwards.
    EXPECT_TRUE(elsewhere.lines().empty());
    platform::log("after");
    EXPECT_EQ(elsewhere.lines(), std::vector<std::string> {"after"});
}

TEST_F(CheckConfigCommandTest, unreadable_file_is_reported_with_status_2) {
    // Appending a suffix to a real file's path names a file that does not exist inside a directory
    // that does, so only the file itself is unreadable.
    auto missing = write("present.json", "{}") + ".missing";
    EXPECT_EQ(run(missing), 2);
    EXPECT_EQ(out.str(), "");
    EXPECT_NE(err.str().find("cannot read '" + missing + "'"), std::string::npos) << err.str();
}
