/*
 * Checks that the plain log call writes its text untouched and formats only when arguments follow.
 * It also checks that line breaks are escaped so each message stays on one line, and that the
 * mediation log writes critical, error and warning messages but drops debug ones.
 */
#include "platform/core/LeveledLog.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

TEST(SystemLog, formats_only_when_given_arguments) {
    tw::test::LogCapture capture;
    // The lone percent sign comes out as written, which shows the text is not formatted when no
    // arguments are given.
    platform::log("100% raw");
    platform::log("[%@] %@", "WARN", "hello");
    EXPECT_EQ(capture.lines(), (std::vector<std::string> {"100% raw", "[WARN] hello"}));
}

TEST(SystemLog, a_message_is_one_line_with_its_line_breaks_written_visibly) {
    struct Row {
        std::string_view message;
        std::string_view line;
    };
    // An unescaped newline would let message text start a line that looks like its own entry. The
    // last row shows that a backslash already in the text is not doubled.
    const Row rows[] = {
        {"console.log: a\n=> forged", "console.log: a\\n=> forged"},
        {"one\r\ntwo\rthree\n", "one\\r\\ntwo\\rthree\\n"},
        {"\n", "\\n"},
        {"a backslash and n \\n stay as they are", "a backslash and n \\n stay as they are"},
    };
    tw::test::LogCapture capture;
    for (const auto& row : rows) {
        capture.clear();
        platform::log(row.message);
        // Each message goes through both the plain path and the %@ path, and both must give the
        // same escaped line.
        platform::log("%@", row.message);
        EXPECT_EQ(capture.lines(), (std::vector<std::string> {std::string(row.line), std::string(row.line)}))
            << row.message;
    }
}

TEST(LeveledLog, mediation_log_writes_up_to_warning_and_drops_debug) {
    tw::test::LogCapture capture;
    auto& log = platform::LeveledLog::mediation();
    log.write(platform::LogLevel::Critical, "critical");
    log.write(platform::LogLevel::Error, "error %d", 20);
    log.write(platform::LogLevel::Warning, "warning");
    log.write(platform::LogLevel::Debug, "debug %d", 50);
    EXPECT_EQ(capture.lines(), (std::vector<std::string> {"critical", "error 20", "warning"}));
}
