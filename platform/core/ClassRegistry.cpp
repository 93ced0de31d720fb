/*
 * Keeps one process-wide map from class name to type and factory. Registering a name again
 * replaces its entry, and the map's transparent comparator lets string_view lookups skip building
 * a string.
 */
#include "platform/core/ClassRegistry.h"

namespace platform {

ClassRegistry& ClassRegistry::shared() {
    // Built on the first call; the language makes that initialisation happen once.
    static ClassRegistry registry;
    return registry;
}

void ClassRegistry::addClass(std::string name, std::type_index type, Factory factory) {
    classes_.insert_or_assign(std::move(name), ClassEntry {type, std::move(factory)});
}

void ClassRegistry::removeClass(std::string_view name) {
    if (auto found = classes_.find(name); found != classes_.end())
        classes_.erase(found);
}

bool ClassRegistry::hasClass(std::string_view name) const { return classes_.find(name) != classes_.end(); }

std::shared_ptr<Object> ClassRegistry::create(std::string_view name) const {
    auto found = classes_.find(name);
    if (found == classes_.end())
        return nullptr;
    return found->second.factory();
}

std::optional<std::string> ClassRegistry::nameOf(const Object& object) const {
    std::type_index type(typeid(object));
    // A linear scan that compares the exact dynamic type, so an object of an unregistered subclass
    // gets none; when two names share a type, the first in name order is returned.
    for (auto& [name, entry] : classes_)
        if (entry.type == type)
            return name;
    return std::nullopt;
}

} // namespace platform
