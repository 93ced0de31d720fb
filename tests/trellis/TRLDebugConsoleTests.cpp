/*
 * Tests the Debug Console plugin: a page line is logged with its level in brackets, INFO when no
 * logLevel is given. This holds both through trellis.exec and for a page speaking the raw wire
 * format, where the class name matches whatever its case.
 */
#include "tests/trellis/BridgeFixture.h"

#include <gmock/gmock.h>

using tw::test::BridgeTest;

TEST_F(BridgeTest, debug_console_logs_page_lines_with_their_level) {
    loadBridgePage();
    log.clear();
    evaluate(R"(
        trellis.exec('Debug Console', 'log', ['hello'], {logLevel: 'WARN'});
        trellis.exec('Debug Console', 'log', ['plain']);
    )");
    EXPECT_THAT(log.lines(), testing::ElementsAre("[WARN] hello", "[INFO] plain"));
}

TEST_F(BridgeTest, debug_console_answers_a_page_that_speaks_the_wire_format) {
    loadWirePage();
    log.clear();
    signalWithAnswers({R"(["{\"className\":\"debug console\",\"methodName\":\"log\",)"
                       R"(\"arguments\":[\"id\",\"from the wire\"],\"options\":{\"logLevel\":\"ERROR\"}}"])"});
    EXPECT_THAT(log.lines(), testing::ElementsAre("[ERROR] from the wire"));
    // Logging sends nothing back to the page.
    EXPECT_EQ(evaluate("JSON.stringify(delivered)"), "[]");
}
