/*
 * Reads the app's declared leaderboard and achievement identifiers from a property list and
 * answers whether a given identifier may be used. fromBundle reads only when the file is present,
 * so a bundle without it keeps the default value. fromFile marks the value declared before
 * parsing, so a failure leaves empty sets. The two accept methods then test membership.
 */
#include "platform/services/GameServiceDeclarations.h"

#include "platform/foundation/Bundle.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/PropertyList.h"

namespace platform {

namespace {

// Keeps only the text entries of an array value. A value that is not an array gives an empty set,
// and repeated texts collapse into one. The std::less<> comparator lets contains() look up a
// string_view without building a string.
std::set<std::string, std::less<>> textsOf(const Value& value) {
    std::set<std::string, std::less<>> texts;
    if (const Array* items = value.array()) {
        for (const Value& item : *items) {
            if (const std::string* text = item.text())
                texts.insert(*text);
        }
    }
    return texts;
}

} // namespace

GameServiceDeclarations GameServiceDeclarations::fromBundle(const Bundle& bundle) {
    std::string path = bundle.resourcePath() + "/" + std::string(FileName);
    if (!FileManager::defaultManager().fileExistsAtPath(path))
        return {};
    return fromFile(path);
}

GameServiceDeclarations GameServiceDeclarations::fromFile(const std::string& path) {
    GameServiceDeclarations declarations;
    // Set first, so every early return below still gives a declared value whose empty sets accept
    // nothing.
    declarations.declared_ = true;
    auto list = PropertyList::fromFile(path);
    if (list.isError()) {
        declarations.readError_ = list.releaseError();
        return declarations;
    }
    const Dictionary* top = list.value().dictionary();
    if (!top) {
        declarations.readError_ = Error::withDescription(std::string(Error::CocoaErrorDomain),
            Error::PropertyListReadCorrupt, "The game service declarations at \"" + path + "\" are not a dictionary.");
        return declarations;
    }
    declarations.leaderboards_ = textsOf(top->get("Leaderboards"));
    declarations.achievements_ = textsOf(top->get("Achievements"));
    return declarations;
}

bool GameServiceDeclarations::acceptsLeaderboard(std::string_view category) const {
    // Example: a declared value holding {"demo.highscores"} gives true for "demo.highscores" and
    // false for "demo.other"; an undeclared value gives true for both.
    return !declared_ || leaderboards_.contains(category);
}

bool GameServiceDeclarations::acceptsAchievement(std::string_view identifier) const {
    return !declared_ || achievements_.contains(identifier);
}

} // namespace platform
