#pragma once
// platform::NotificationCenter — named notifications delivered synchronously
// to the observers registered for them.
//
// Threads: main thread only. post() delivers on the calling thread before it
// returns; work on other threads posts through RunLoop::main()->dispatch.
//
// Observers are weak: an observer that is gone is skipped and forgotten, and a
// live observer is kept alive while its callback runs, so the callback may use
// a plain `this`. During a delivery an observer may remove itself or others
// (removed ones are not called afterwards) and may add observers; those added
// do not receive the notification being delivered. Observers receive a
// notification in the order they were added.

#include "platform/core/Object.h"
#include "platform/core/Value.h"

#include <any>
#include <concepts>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace platform {

namespace detail {
// A value that a notification may carry. Property values are refused so that
// user info is not posted as the object by mistake.
template <typename T, typename... Types>
inline constexpr bool isOneOf = (std::is_same_v<T, Types> || ...);
template <typename T, typename Self>
inline constexpr bool isNotificationValue = !isOneOf<T, Self, std::nullptr_t, char*, Dictionary, Value>;
} // namespace detail

// The object a notification carries: nothing, a shared object
// (std::shared_ptr<T>, also the notification's sender), or a value such as a
// platform::URL. Receivers ask for the type they expect and get nothing when
// the object is something else.
class NotificationObject {
public:
    NotificationObject() = default;
    NotificationObject(std::nullptr_t) {}

    template <typename T>
    NotificationObject(std::shared_ptr<T> object) : identity_(object) {
        if (!object)
            return;
        if constexpr (std::derived_from<T, Object>)
            stored_ = std::static_pointer_cast<std::conditional_t<std::is_const_v<T>, const Object, Object>>(
                std::move(object));
        else
            stored_ = std::move(object);
    }

    template <typename T>
        requires(detail::isNotificationValue<T, NotificationObject>)
    NotificationObject(T value) : stored_(std::move(value)) {}
    // Text is kept as std::string, whatever form it was posted in.
    NotificationObject(const char* text) {
        if (text)
            stored_ = std::string(text);
    }

    bool empty() const { return !stored_.has_value(); }

    // The object when it is a std::shared_ptr<T>. For classes derived from
    // platform::Object any kind of T matches (a subclass's object is a T);
    // other classes must match exactly.
    template <typename T>
    std::shared_ptr<T> shared() const {
        if constexpr (std::derived_from<T, Object>) {
            if (auto object = std::any_cast<std::shared_ptr<Object>>(&stored_))
                return std::dynamic_pointer_cast<T>(*object);
            if constexpr (std::is_const_v<T>) {
                if (auto object = std::any_cast<std::shared_ptr<const Object>>(&stored_))
                    return std::dynamic_pointer_cast<T>(*object);
            }
        } else if (auto object = std::any_cast<std::shared_ptr<T>>(&stored_)) {
            return *object;
        }
        return nullptr;
    }

    // The object when it was posted as a value of exactly type T.
    template <typename T>
    const T* value() const {
        return std::any_cast<T>(&stored_);
    }

    // True when the object is the one sender points to (the same shared
    // object, whichever of its bases the pointers name).
    bool isSameObject(const std::weak_ptr<const void>& sender) const;

private:
    std::any stored_;
    std::weak_ptr<const void> identity_;
};

class Notification {
public:
    Notification(std::string name, NotificationObject object = {}, Dictionary userInfo = {}) :
        name_(std::move(name)), object_(std::move(object)), userInfo_(std::move(userInfo)) {}

    const std::string& name() const { return name_; }
    const NotificationObject& object() const { return object_; }
    const Dictionary& userInfo() const { return userInfo_; }

private:
    std::string name_;
    NotificationObject object_;
    Dictionary userInfo_;
};

class NotificationCenter {
public:
    using Callback = std::function<void(const Notification&)>;

    // Identifies one registration, for removeObserver(token).
    struct ObserverToken {
        std::uint64_t id = 0;
        bool operator==(const ObserverToken&) const = default;
    };

    static NotificationCenter& defaultCenter();

    NotificationCenter() = default;
    NotificationCenter(const NotificationCenter&) = delete;
    NotificationCenter& operator=(const NotificationCenter&) = delete;

    // Calls callback for every notification named name (every notification
    // when name is empty) while observer lives. The sender form delivers only
    // notifications whose object is sender, and nothing once sender is gone;
    // an empty sender filters nothing.
    ObserverToken addObserver(std::weak_ptr<const void> observer, std::string name, Callback callback);
    ObserverToken addObserver(
        std::weak_ptr<const void> observer, std::string name, std::weak_ptr<const void> sender, Callback callback);

    void removeObserver(ObserverToken token);
    // Every registration of observer; or only those for name. Works from the
    // observer's destructor with weak_from_this().
    void removeObserver(const std::weak_ptr<const void>& observer);
    void removeObserver(const std::weak_ptr<const void>& observer, std::string_view name);

    void post(const Notification& notification);
    void post(std::string name, NotificationObject object = {}, Dictionary userInfo = {});

private:
    struct Registration {
        std::uint64_t id;
        std::weak_ptr<const void> observer;
        std::string name;
        bool filtersSender;
        std::weak_ptr<const void> sender;
        Callback callback;
        bool removed = false;
    };

    ObserverToken add(std::shared_ptr<Registration> registration);
    template <typename Predicate>
    void removeWhere(Predicate predicate);

    std::vector<std::shared_ptr<Registration>> registrations_;
    std::uint64_t nextId_ = 1;
};

} // namespace platform
