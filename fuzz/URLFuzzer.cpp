// Feeds arbitrary bytes to URL parsing, resolution, file URLs and percent
// escaping. The input is split at its first newline into a text and a
// reference. Aborts when a URL does not read back from its own absolute
// string, when escaping does not round-trip, or when a file URL loses its
// path; the sanitizers catch everything else.

#include "platform/foundation/PercentEscapes.h"
#include "platform/foundation/URL.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

using platform::URL;

namespace {

void check(const URL& url) {
    auto reread = URL::URLWithString(url.absoluteString());
    if (!reread || *reread != url || reread->path() != url.path() || reread->host() != url.host())
        std::abort();
    (void)url.port();
    (void)url.query();
    (void)url.fragment();
    (void)url.resourceSpecifier();
    (void)url.pathExtension();
    (void)url.isFileURL();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t newline = input.find('\n');
    const std::string_view text = input.substr(0, newline);
    const std::string_view reference
        = newline == std::string_view::npos ? std::string_view() : input.substr(newline + 1);

    if (auto url = URL::URLWithString(text)) {
        check(*url);
        if (auto resolved = URL::URLWithString_relativeToURL(reference, *url))
            check(*resolved);
        if (auto appended = url->URLByAppendingPathComponent(reference))
            check(*appended);
    }

    // Replacing the added escapes succeeds exactly for UTF-8 text, and then gives it back.
    auto escaped = platform::stringByAddingPercentEscapesUsingEncoding(input);
    auto replaced = platform::stringByReplacingPercentEscapesUsingEncoding(escaped);
    if (replaced && *replaced != input)
        std::abort();
    (void)platform::stringByReplacingPercentEscapesUsingEncoding(input);

    std::string path = "/" + std::string(text);
    auto fileURL = URL::fileURLWithPath(path, size % 2 == 1);
    check(fileURL);
    if (!fileURL.isFileURL())
        std::abort();
    bool pathComesBack = replaced && input.find('\0') == std::string_view::npos && !path.ends_with('/');
    if (pathComesBack && fileURL.path() != path)
        std::abort();
    return 0;
}
