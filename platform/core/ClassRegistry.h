#pragma once
// platform::ClassRegistry — classes by name. The system creates plugins from
// class names found in its settings, tests whether optional platform classes
// exist, and names an object's class in its log lines; this registry answers
// all three. It is filled by one explicit registration call at start-up and
// is read on the main thread afterwards.
//
// Creation mirrors allocate-then-initialise: the registry makes an instance
// with its default constructor and the caller runs the initialiser it needs.

#include "platform/core/Object.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>

namespace platform {

class ClassRegistry {
public:
    static ClassRegistry& shared();

    template <typename T>
        requires std::derived_from<T, Object>
    void registerClass(std::string name) {
        addClass(std::move(name), std::type_index(typeid(T)),
            [] { return std::static_pointer_cast<Object>(std::make_shared<T>()); });
    }

    // Removes a class, as a device without that platform class would lack it.
    void removeClass(std::string_view name);
    bool hasClass(std::string_view name) const;

    // A new instance of the named class, or none when no such class exists.
    std::shared_ptr<Object> create(std::string_view name) const;
    // A new instance when the named class exists and is a kind of Base.
    template <typename Base>
    std::shared_ptr<Base> createAs(std::string_view name) const {
        return std::dynamic_pointer_cast<Base>(create(name));
    }

    // The registered name of the object's class; none for unregistered classes.
    std::optional<std::string> nameOf(const Object& object) const;

private:
    using Factory = std::function<std::shared_ptr<Object>()>;
    void addClass(std::string name, std::type_index type, Factory factory);

    struct ClassEntry {
        std::type_index type;
        Factory factory;
    };
    std::map<std::string, ClassEntry, std::less<>> classes_;
};

} // namespace platform
