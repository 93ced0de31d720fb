#pragma once
// platform::SelectorTable — a class's operations that are called by selector
// text ("getLocation:withDict:"). The bridge looks plugin actions up here;
// nothing else dispatches on strings.

#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace platform {

template <typename Class, typename... Arguments>
class SelectorTable {
public:
    using Operation = std::function<void(Class&, Arguments...)>;

    // Adds or replaces the operation for selector; a subclass adds its own on
    // top of a copy of its superclass's table.
    SelectorTable& add(std::string selector, Operation operation) {
        operations_.insert_or_assign(std::move(selector), std::move(operation));
        return *this;
    }

    // Adds a member function of a derived class.
    template <typename Derived>
    SelectorTable& add(std::string selector, void (Derived::*member)(Arguments...)) {
        return add(std::move(selector), [member](Class& object, Arguments... arguments) {
            (static_cast<Derived&>(object).*member)(std::forward<Arguments>(arguments)...);
        });
    }

    bool respondsTo(std::string_view selector) const { return operations_.find(selector) != operations_.end(); }

    // Calls the operation; false when the class has none for selector.
    bool perform(std::string_view selector, Class& object, Arguments... arguments) const {
        auto found = operations_.find(selector);
        if (found == operations_.end())
            return false;
        found->second(object, std::forward<Arguments>(arguments)...);
        return true;
    }

private:
    std::map<std::string, Operation, std::less<>> operations_;
};

} // namespace platform
