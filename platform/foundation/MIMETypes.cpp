/*
 * Maps file-name extensions to MIME types through one fixed table built on first use. typeForPath
 * cuts the text after the last dot of the last path component and looks it up through
 * typeForExtension.
 */
#include "platform/foundation/MIMETypes.h"

#include "platform/core/ASCIICase.h"

#include <map>

namespace platform {

std::optional<std::string> MIMETypes::typeForExtension(std::string_view extension) {
    // All keys are lower case, so lowercasing the extension makes the lookup ignore ASCII case:
    // "PNG" finds "image/png".
    static const std::map<std::string, std::string, std::less<>> types {
        {"caf", "audio/x-caf"},
        {"css", "text/css"},
        {"gif", "image/gif"},
        {"htm", "text/html"},
        {"html", "text/html"},
        {"jpeg", "image/jpeg"},
        {"jpg", "image/jpeg"},
        {"js", "application/x-javascript"},
        {"json", "application/json"},
        {"m4a", "audio/mp4"},
        {"mov", "video/quicktime"},
        {"mp3", "audio/mpeg"},
        {"mp4", "video/mp4"},
        {"pdf", "application/pdf"},
        {"plist", "application/x-plist"},
        {"png", "image/png"},
        {"svg", "image/svg+xml"},
        {"txt", "text/plain"},
        {"wav", "audio/wav"},
        {"xml", "text/xml"},
    };
    auto found = types.find(asciiLowercased(extension));
    if (found == types.end())
        return std::nullopt;
    return found->second;
}

std::optional<std::string> MIMETypes::typeForPath(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.rfind('.');
    // A leading dot is not an extension: ".json" gives none. A trailing dot gives an empty
    // extension, which is not in the table. "a.tar.gz" looks up "gz", and "/a.b/file" looks up
    // nothing.
    if (dot == std::string_view::npos || dot == 0)
        return std::nullopt;
    return typeForExtension(name.substr(dot + 1));
}

} // namespace platform
