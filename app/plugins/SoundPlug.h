#pragma once
// SoundPlug — plays a short sound file from the app's resources.
//
// play reads argument 0 (no callback identifier in front; the page sends it
// with trellis.send) as a resource path: the part before the last "/" is the
// folder, the rest the file name, whose first two "."-pieces are the
// resource's name and type ("sounds/a.b.wav" is "a" of type "b" in
// "sounds"). The sound is made from the file found and played without
// waiting; the plugin keeps no handle. Nothing reaches the page: a path that
// is missing or not a text is ignored, and a file name without a type, a
// resource that is not there, or a file that is not audio each write one
// "SoundPlug: ..." line to the system log instead of playing.
// Main thread only.

#include "platform/core/ClassRegistry.h"
#include "trellis/TRLPlugin.h"

#include <optional>
#include <string>
#include <string_view>

class SoundPlug final : public TRLPlugin {
public:
    // How play reads its path.
    struct ResourcePath {
        std::string name;
        std::string type;
        std::string directory;
        friend bool operator==(const ResourcePath&, const ResourcePath&) = default;
    };
    // None when the file name has no type.
    static std::optional<ResourcePath> splitResourcePath(std::string_view path);

    // Name "SoundPlug", action "play:withDict:".
    static void registerClass(platform::ClassRegistry& registry);

    static const ActionTable& actionTable();
    const ActionTable& actions() const override { return actionTable(); }
    void play(platform::Array& arguments, platform::Dictionary& options);
};
