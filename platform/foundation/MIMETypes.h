#pragma once
// platform::MIMETypes — the one table from file-name extensions to MIME types
// that the system uses: file URL loads, the page's data URLs and uploads.
// Extensions are compared without ASCII case. Immutable; thread-safe.

#include <optional>
#include <string>
#include <string_view>

namespace platform {

class MIMETypes {
public:
    // The MIME type of an extension (without the dot); none when unknown.
    static std::optional<std::string> typeForExtension(std::string_view extension);
    // The type of a path's extension (after the last "." of its last component).
    static std::optional<std::string> typeForPath(std::string_view path);
};

} // namespace platform
