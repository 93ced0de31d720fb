/*
 * Resolves a resource name to an image of the main bundle. It splits off a directory and an
 * extension, then tries file names with scale and device suffixes from most to least specific, and
 * returns the first one that decodes.
 */
#include "platform/ui/ImageNamed.h"

#include "platform/foundation/Bundle.h"
#include "platform/ui/Device.h"
#include "platform/ui/Screen.h"

#include <string>
#include <vector>

namespace platform {

std::shared_ptr<Image> imageNamed(std::string_view name) {
    auto bundle = Bundle::mainBundle();
    if (!bundle || name.empty())
        return nullptr;
    // For "icons/Play.jpg" the directory becomes "icons" and the name "Play.jpg"; a name without a
    // slash keeps an empty directory.
    std::string_view directory;
    if (auto slash = name.rfind('/'); slash != std::string_view::npos) {
        directory = name.substr(0, slash);
        name = name.substr(slash + 1);
    }
    std::string_view base = name;
    std::string_view extension = "png";
    // A leading dot (".hidden") or a trailing one ("Play.") is not taken as an extension, so the
    // whole name stays the base and "png" is used.
    if (auto dot = name.rfind('.'); dot != std::string_view::npos && dot > 0 && dot + 1 < name.size()) {
        base = name.substr(0, dot);
        extension = name.substr(dot + 1);
    }

    std::vector<std::string> scaleSuffixes {""};
    if (Screen::mainScreen().scale() >= 2)
        scaleSuffixes.insert(scaleSuffixes.begin(), "@2x");
    std::string deviceSuffix = Device::currentDevice().isPad() ? "~ipad" : "~iphone";
    for (const std::string& scaleSuffix : scaleSuffixes) {
        for (const std::string& suffix : {deviceSuffix, std::string()}) {
            std::string candidate = std::string(base) + scaleSuffix + suffix;
            if (auto path = bundle->pathForResource(candidate, extension, directory)) {
                // A candidate that exists but does not decode falls through to the next one
                // instead of ending the search.
                auto image = Image::imageWithContentsOfFile(*path);
                if (image.hasValue())
                    return image.value();
            }
        }
    }
    return nullptr;
}

} // namespace platform
