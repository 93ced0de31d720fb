/*
 * Plays a short sound named by the page as a bundle-relative path. splitResourcePath turns the
 * path into name, type and directory. play looks the file up in the main bundle, makes a system
 * sound from it and plays it. Each failure logs a line and plays nothing.
 */
#include "app/plugins/SoundPlug.h"

#include "platform/core/Log.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/URL.h"
#include "platform/media/SystemSounds.h"

#include <vector>

namespace {

// Keeps empty pieces and always returns at least one: "a..b" gives "a", "", "b", and "" gives one
// empty piece.
std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    while (true) {
        std::size_t end = text.find(separator, start);
        pieces.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos)
            return pieces;
        start = end + 1;
    }
}

} // namespace

// Only the first two dot-separated pieces of the file name count. "sounds/hit.wav" gives "hit",
// "wav", "sounds"; "hit.ogg.bak" gives "hit", "ogg", ""; "hit" and "a.b/c" give nullopt.
std::optional<SoundPlug::ResourcePath> SoundPlug::splitResourcePath(std::string_view path) {
    std::size_t slash = path.rfind('/');
    std::string_view fileName = slash == std::string_view::npos ? path : path.substr(slash + 1);
    std::string_view directory = slash == std::string_view::npos ? std::string_view() : path.substr(0, slash);
    auto pieces = split(fileName, '.');
    if (pieces.size() < 2)
        return std::nullopt;
    return ResourcePath {std::string(pieces[0]), std::string(pieces[1]), std::string(directory)};
}

void SoundPlug::registerClass(platform::ClassRegistry& registry) { registry.registerClass<SoundPlug>("SoundPlug"); }

const TRLPlugin::ActionTable& SoundPlug::actionTable() {
    static const ActionTable table = [] {
        ActionTable actions = TRLPlugin::actionTable();
        actions.add("play:withDict:", &SoundPlug::play);
        return actions;
    }();
    return table;
}

void SoundPlug::play(platform::Array& arguments, platform::Dictionary&) {
    const std::string* path = arguments.empty() ? nullptr : arguments[0].text();
    if (!path)
        return;
    auto resource = splitResourcePath(*path);
    if (!resource) {
        platform::log("SoundPlug: no sound type in %@", *path);
        return;
    }
    auto bundle = platform::Bundle::mainBundle();
    // A missing main bundle is treated like a missing resource.
    auto file = bundle ? bundle->pathForResource(resource->name, resource->type, resource->directory) : std::nullopt;
    if (!file) {
        platform::log("SoundPlug: no sound resource %@", *path);
        return;
    }
    auto& sounds = platform::SystemSounds::shared();
    // Each play creates a system sound from the file before playing it.
    auto sound = sounds.createSystemSoundID(platform::URL::fileURLWithPath(*file));
    if (sound.isError()) {
        platform::log("SoundPlug: %@ is not a sound: %@", *path, sound.error().localizedDescription());
        return;
    }
    sounds.playSystemSound(sound.value());
}
