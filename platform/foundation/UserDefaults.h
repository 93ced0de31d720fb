#pragma once
// platform::UserDefaults — the app's preferences: property values by key, kept
// in a property-list file and read back when opened.
//
// standardUserDefaults() is bound to Library/Preferences/<bundle identifier>.plist
// of the current AppContainer; the identifier is the main bundle's
// "CFBundleIdentifier", else the bundle folder's name without ".app". Without a
// current container it keeps values in memory only.
//
// Changes stay in memory until synchronize(), which reads the file again, lays
// the unsaved changes over what it holds and writes the result atomically. So a
// value another writer put into the file is kept, and synchronize() without
// changes picks it up. Main thread only.

#include "platform/core/ErrorOr.h"
#include "platform/core/Value.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

class UserDefaults {
public:
    // The same instance for as long as the current container's file stays the same.
    static std::shared_ptr<UserDefaults> standardUserDefaults();
    // Defaults kept in the property list at path; an empty path keeps them in memory.
    static std::shared_ptr<UserDefaults> create(std::string path);

    const std::string& path() const { return path_; }

    // The value for key; null when absent.
    const Value& objectForKey(std::string_view key) const { return values_.get(key); }
    // Texts as they are, numbers as their text; none for anything else.
    std::optional<std::string> stringForKey(std::string_view key) const;
    // Numbers, and texts by their leading number, as Value converts them; 0 or
    // false for anything else.
    std::int64_t integerForKey(std::string_view key) const { return objectForKey(key).integerValue(); }
    bool boolForKey(std::string_view key) const { return objectForKey(key).boolValue(); }
    double doubleForKey(std::string_view key) const { return objectForKey(key).doubleValue(); }

    // Sets the value for key; null removes the key. A value a property list
    // cannot hold (a null inside an array) is refused: false, nothing changes.
    bool setObject(Value value, const std::string& key);
    void setInteger(std::int64_t value, const std::string& key) { (void)setObject(Value(value), key); }
    void setBool(bool value, const std::string& key) { (void)setObject(Value(value), key); }
    void setDouble(double value, const std::string& key) { (void)setObject(Value(value), key); }
    void removeObjectForKey(const std::string& key) { (void)setObject(Value(), key); }

    const Dictionary& dictionaryRepresentation() const { return values_; }

    // Merges unsaved changes into the file and reloads it (see above). On a
    // failed write the changes stay unsaved, to be written by the next call.
    ErrorOr<void> synchronize();

private:
    explicit UserDefaults(std::string path);

    std::string path_;
    Dictionary values_;
    // Unsaved changes; null marks a removed key.
    Dictionary pending_;
};

} // namespace platform
