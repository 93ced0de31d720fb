/*
 * Checks that header names on a URLRequest match regardless of case, that setting a header
 * replaces its value while adding one joins values with commas, and what defaults a fresh request
 * has.
 */
#include "platform/net/URLRequest.h"

#include <gtest/gtest.h>

using platform::URLRequest;

TEST(URLRequest, header_fields_are_named_without_regard_to_case) {
    URLRequest request(*platform::URL::URLWithString("http://example.com/"));
    request.setValue_forHTTPHeaderField("text/plain", "Content-Type");
    // The same name in different case replaces the earlier value instead of making a second field.
    request.setValue_forHTTPHeaderField("application/json", "content-type");
    request.addValue_forHTTPHeaderField("a", "Accept");
    request.addValue_forHTTPHeaderField("b", "ACCEPT");
    EXPECT_EQ(request.valueForHTTPHeaderField("CONTENT-TYPE"), "application/json");
    // Added values are joined with a comma and no space; the two names stay two fields, so the map
    // has two entries.
    EXPECT_EQ(request.valueForHTTPHeaderField("accept"), "a,b");
    EXPECT_EQ(request.allHTTPHeaderFields().size(), 2u);

    // Setting an empty value removes the field instead of storing an empty string.
    request.setValue_forHTTPHeaderField("", "Accept");
    EXPECT_EQ(request.valueForHTTPHeaderField("Accept"), std::nullopt);
}

TEST(URLRequest, defaults_to_a_get_with_a_sixty_second_time_out) {
    URLRequest request(*platform::URL::URLWithString("file:///index.html"));
    EXPECT_EQ(request.HTTPMethod(), "GET");
    EXPECT_EQ(request.timeoutInterval(), std::chrono::seconds(60));
    EXPECT_EQ(request.cachePolicy(), platform::URLRequestCachePolicy::UseProtocolCachePolicy);
    EXPECT_FALSE(request.mainDocumentURL());
}
