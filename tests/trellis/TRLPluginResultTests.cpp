/*
 * Checks how a plugin result becomes the JSON and the script text sent back to the page, and how
 * text is escaped for a quoted script literal. Results are built through the static factories,
 * serialized with toJSONString and compared by parsed value. The status texts are also checked to
 * stay available after releaseStatus.
 */
#include "trellis/TRLPluginResult.h"

#include "trellis/JavaScriptString.h"
#include "json/JSONCoding.h"

#include <gtest/gtest.h>

using platform::Array;
using platform::Dictionary;
using platform::Value;

namespace {

// Parses JSON into a Value. Text that does not parse becomes the string not JSON, so a failed
// parse still yields a value to compare.
Value parsed(std::string_view text) { return json::objectFromJSONString(text).value_or(Value("not JSON")); }

} // namespace

TEST(TRLPluginResult, json_holds_status_message_and_keep_callback) {
    struct Row {
        std::shared_ptr<TRLPluginResult> result;
        const char* expected;
    };
    // kept needs setKeepCallbackAsBool called on it, so it is built before the table.
    auto kept = TRLPluginResult::resultWithStatus_messageAsInt(TRLResultStatus::Ok, -7);
    kept->setKeepCallbackAsBool(true);
    // A default result has status 0 and a null message, and a bare status takes its status text as
    // message. A status with no text, such as 10, gets null. The error-object factory wraps the
    // number as code.
    const Row rows[] = {
        {std::make_shared<TRLPluginResult>(), R"({"status":0,"message":null,"keepCallback":false})"},
        {TRLPluginResult::resultWithStatus(TRLResultStatus::Ok), R"({"status":1,"message":"OK","keepCallback":false})"},
        {TRLPluginResult::resultWithStatus(TRLResultStatus::IoError),
            R"({"status":6,"message":"IO error","keepCallback":false})"},
        {TRLPluginResult::resultWithStatus(static_cast<TRLResultStatus>(10)),
            R"({"status":10,"message":null,"keepCallback":false})"},
        {TRLPluginResult::resultWithStatus_messageToErrorObject(TRLResultStatus::Error, 3),
            R"({"status":9,"message":{"code":3},"keepCallback":false})"},
        {kept, R"({"status":1,"message":-7,"keepCallback":true})"},
        {TRLPluginResult::resultWithStatus_messageAsDouble(TRLResultStatus::Ok, 2.5),
            R"({"status":1,"message":2.5,"keepCallback":false})"},
        {TRLPluginResult::resultWithStatus_messageAsString(TRLResultStatus::JsonError, "a\"b"),
            R"({"status":8,"message":"a\"b","keepCallback":false})"},
        {TRLPluginResult::resultWithStatus_messageAsArray(TRLResultStatus::Ok, Array {true, nullptr, "x"}),
            R"({"status":1,"message":[true,null,"x"],"keepCallback":false})"},
        {TRLPluginResult::resultWithStatus_messageAsDictionary(TRLResultStatus::Ok, Dictionary {{"on", false}}),
            R"({"status":1,"message":{"on":false},"keepCallback":false})"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.expected);
        // Parsing both sides compares values, not text, so the serializer may order or space keys
        // differently.
        EXPECT_EQ(parsed(row.result->toJSONString()), parsed(row.expected));
    }
}

TEST(TRLPluginResult, status_texts_survive_release) {
    EXPECT_EQ(TRLPluginResult::statusText(TRLResultStatus::NoResult), "No result");
    // Texts must still come back after the release, whatever status is asked. A status outside the
    // known ones answers nullopt.
    TRLPluginResult::releaseStatus();
    EXPECT_EQ(TRLPluginResult::statusText(TRLResultStatus::MalformedUrl), "Malformed url");
    EXPECT_EQ(TRLPluginResult::statusText(TRLResultStatus::Error), "Error");
    EXPECT_EQ(TRLPluginResult::statusText(static_cast<TRLResultStatus>(-1)), std::nullopt);
}

TEST(TRLPluginResult, callback_scripts_name_the_identifier_and_carry_the_json) {
    auto result = TRLPluginResult::resultWithStatus_messageAsInt(TRLResultStatus::Ok, 5);
    const std::string json = result->toJSONString();
    // The identifier is put in single quotes and the JSON appended unchanged, followed by a
    // closing parenthesis and semicolon.
    EXPECT_EQ(result->toSuccessCallbackString("Abc1"), "trellis.callbackSuccess('Abc1'," + json + ");");
    EXPECT_EQ(result->toErrorCallbackString("Abc1"), "trellis.callbackError('Abc1'," + json + ");");
    // A quote in the identifier gets a backslash, so it cannot end the literal.
    EXPECT_EQ(result->toSuccessCallbackString("a'b"), "trellis.callbackSuccess('a\\'b'," + json + ");");
}

TEST(JavaScriptString, escapes_only_what_could_end_the_literal) {
    struct Row {
        std::string text;
        std::string expected;
    };
    const Row rows[] = {
        {"Geolocation12", "Geolocation12"},
        {"file:///var/www/index.html?a=1&b=é", "file:///var/www/index.html?a=1&b=é"},
        {"it's", "it\\'s"},
        {"say \"hi\"", "say \\\"hi\\\""},
        {"back\\slash", "back\\\\slash"},
        {"two\nlines\r", "two\\nlines\\r"},
        {"tab\there", "tab\\there"},
        {std::string("nul\0x", 5), "nul\\u0000x"},
        {"line\xE2\x80\xA8para\xE2\x80\xA9", "line\\u2028para\\u2029"},
        {"</script>", "<\\/script>"},
        {"a/b", "a/b"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(escapedForJavaScriptString(row.text), row.expected) << row.text;
}
