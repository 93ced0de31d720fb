/*
 * Tests for how HTTPURLResponse reads header fields: the MIME type, text encoding and expected
 * length taken from Content-Type and Content-Length, and how field names are looked up and
 * repeated fields joined.
 */
#include "platform/net/HTTPURLResponse.h"

#include <gtest/gtest.h>

using platform::HTTPHeaderFields;
using platform::HTTPURLResponse;

namespace {

platform::URL someURL() { return *platform::URL::URLWithString("http://example.com/page"); }

} // namespace

TEST(HTTPURLResponse, content_type_and_length_fields_give_type_encoding_and_expected_length) {
    struct Row {
        HTTPHeaderFields fields;
        std::optional<std::string> MIMEType;
        std::optional<std::string> textEncodingName;
        std::int64_t expectedContentLength;
    };
    // The MIME type is lowercased. The charset is taken from any parameter position and its quotes
    // removed. A Content-Length that is not a plain non-negative number gives -1, as does a
    // missing one.
    const Row rows[] = {
        {{{"Content-Type", "text/html; charset=UTF-8"}, {"Content-Length", "12"}}, "text/html", "UTF-8", 12},
        {{{"content-type", "Application/JSON"}}, "application/json", std::nullopt, -1},
        {{{"Content-Type", "text/plain;format=flowed; charset=\"iso-8859-1\""}}, "text/plain", "iso-8859-1", -1},
        {{{"Content-Length", "12abc"}}, std::nullopt, std::nullopt, -1},
        {{{"Content-Length", "-3"}}, std::nullopt, std::nullopt, -1},
        {{}, std::nullopt, std::nullopt, -1},
    };
    for (const auto& row : rows) {
        HTTPURLResponse response(someURL(), 200, row.fields);
        // The first field's value names the row in failure messages.
        SCOPED_TRACE(row.fields.empty() ? "no fields" : row.fields.front().second);
        EXPECT_EQ(response.MIMEType(), row.MIMEType);
        EXPECT_EQ(response.textEncodingName(), row.textEncodingName);
        EXPECT_EQ(response.expectedContentLength(), row.expectedContentLength);
    }
}

TEST(HTTPURLResponse, repeated_fields_are_joined_and_looked_up_in_any_case) {
    // Two Set-Cookie fields in different case are combined under one name.
    HTTPURLResponse response(someURL(), 302, {{"Set-Cookie", "a=1"}, {"Location", "/next"}, {"set-cookie", "b=2"}});
    // Lookup ignores case. Repeated values are joined with ", " in their original order.
    EXPECT_EQ(response.valueForHTTPHeaderField("SET-COOKIE"), "a=1, b=2");
    EXPECT_EQ(response.valueForHTTPHeaderField("location"), "/next");
    EXPECT_EQ(response.valueForHTTPHeaderField("Content-Type"), std::nullopt);
    // The joined field keeps the name and position of its first occurrence.
    EXPECT_EQ(response.allHeaderFields(), (HTTPHeaderFields {{"Set-Cookie", "a=1, b=2"}, {"Location", "/next"}}));
}
