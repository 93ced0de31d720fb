/*
 * Keeps preferences in values_, loaded from a property-list file, and each unsaved change in
 * pending_. synchronize() lays pending_ over a fresh read of the file and writes the result.
 * standardUserDefaults() caches one instance and replaces it when the container's path changes.
 */
#include "platform/foundation/UserDefaults.h"

#include "platform/foundation/AppContainer.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/PropertyList.h"

namespace platform {

namespace {

std::string standardPath() {
    auto container = AppContainer::current();
    if (!container)
        return {};
    // The name is the bundle folder name up to its last ".app", or the whole name if there is
    // none. A bundle identifier replaces it only when non-empty and free of "/", so the file stays
    // directly in the preferences folder.
    std::string name(AppContainer::bundleFolderName.substr(0, AppContainer::bundleFolderName.rfind(".app")));
    if (auto bundle = container->bundle()) {
        if (auto identifier = bundle->bundleIdentifier();
            identifier && !identifier->empty() && identifier->find('/') == std::string::npos)
            name = *identifier;
    }
    return container->preferencesDirectory() + "/" + name + ".plist";
}

} // namespace

UserDefaults::UserDefaults(std::string path) : path_(std::move(path)) {
    if (path_.empty())
        return;
    auto list = PropertyList::fromFile(path_);
    // A missing, unreadable or non-dictionary file leaves the values empty.
    if (list.hasValue() && list.value().isDictionary())
        values_ = *list.value().dictionary();
}

std::shared_ptr<UserDefaults> UserDefaults::standardUserDefaults() {
    static std::shared_ptr<UserDefaults> standard;
    std::string path = standardPath();
    if (!standard || standard->path() != path)
        standard = create(std::move(path));
    return standard;
}

std::shared_ptr<UserDefaults> UserDefaults::create(std::string path) {
    return std::shared_ptr<UserDefaults>(new UserDefaults(std::move(path)));
}

std::optional<std::string> UserDefaults::stringForKey(std::string_view key) const {
    const Value& value = objectForKey(key);
    if (value.isText() || value.isNumber())
        return value.description();
    return std::nullopt;
}

bool UserDefaults::setObject(Value value, const std::string& key) {
    // The value must serialise as a property list before either dictionary changes, so a refused
    // value leaves both untouched.
    if (!value.isNull() && PropertyList::toXML(value).isError())
        return false;
    if (value.isNull())
        values_.remove(key);
    else
        values_.set(key, value);
    // Null is recorded too, as the removal marker synchronize() replays.
    pending_.set(key, std::move(value));
    return true;
}

ErrorOr<void> UserDefaults::synchronize() {
    if (path_.empty()) {
        pending_.clear();
        return {};
    }
    Dictionary merged;
    // A missing file starts the merge empty. A non-dictionary file or any other read error starts
    // it from values_.
    auto stored = PropertyList::fromFile(path_);
    if (stored.hasValue() && stored.value().isDictionary())
        merged = *stored.value().dictionary();
    else if (!stored.isError() || stored.error().code() != Error::FileNoSuchFile)
        merged = values_;
    for (const auto& [key, value] : pending_) {
        if (value.isNull())
            merged.remove(key);
        else
            merged.set(key, value);
    }
    if (!pending_.empty()) {
        if (auto written = PropertyList::writeToFile(Value(merged), path_); written.isError())
            return written;
        pending_.clear();
    }
    values_ = std::move(merged);
    return {};
}

} // namespace platform
