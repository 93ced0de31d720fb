/*
 * Keeps registrations as shared records in the order they were added. post snapshots the records
 * that match, then calls each one whose record is not marked removed and whose observer can still
 * be locked. Every removal goes through removeWhere, which erases the record and also sets its
 * removed flag, so a snapshot held by a running post sees the removal. Registrations of expired
 * observers are pruned on each add and after any post that met one.
 */
#include "platform/foundation/NotificationCenter.h"

namespace platform {

namespace {

// Owner equivalence: true when both share one control block, whatever pointer type they name and
// even after expiry. It needs no lock, so it works from the observer's destructor.
bool sameOwner(const std::weak_ptr<const void>& a, const std::weak_ptr<const void>& b) {
    return !a.owner_before(b) && !b.owner_before(a);
}

// Only a pointer with no control block is empty. An expired pointer is not.
bool isEmpty(const std::weak_ptr<const void>& pointer) { return sameOwner(pointer, {}); }

} // namespace

bool NotificationObject::isSameObject(const std::weak_ptr<const void>& sender) const {
    // An object posted as a value or as nothing has no identity and matches no sender. An expired
    // sender matches nothing.
    return !isEmpty(identity_) && !sender.expired() && sameOwner(identity_, sender);
}

NotificationCenter& NotificationCenter::defaultCenter() {
    static NotificationCenter center;
    return center;
}

NotificationCenter::ObserverToken NotificationCenter::addObserver(
    std::weak_ptr<const void> observer, std::string name, Callback callback) {
    // Ids start at 1, so a default token with id 0 removes nothing.
    return add(std::make_shared<Registration>(
        Registration {nextId_++, std::move(observer), std::move(name), false, {}, std::move(callback)}));
}

NotificationCenter::ObserverToken NotificationCenter::addObserver(
    std::weak_ptr<const void> observer, std::string name, std::weak_ptr<const void> sender, Callback callback) {
    // A sender that was set but has since expired still filters, and then matches no notification.
    bool filtersSender = !isEmpty(sender);
    return add(std::make_shared<Registration>(Registration {
        nextId_++, std::move(observer), std::move(name), filtersSender, std::move(sender), std::move(callback)}));
}

NotificationCenter::ObserverToken NotificationCenter::add(std::shared_ptr<Registration> registration) {
    ObserverToken token {registration->id};
    // Registrations of observers that are gone are forgotten here too, so
    // that names nobody posts do not collect them.
    removeWhere([](const Registration& existing) { return existing.observer.expired(); });
    // Without a callback, or with an observer already gone, nothing is stored. The token still
    // carries a fresh id, which removes nothing.
    if (registration->callback && !registration->observer.expired())
        registrations_.push_back(std::move(registration));
    return token;
}

template <typename Predicate>
void NotificationCenter::removeWhere(Predicate predicate) {
    std::erase_if(registrations_, [&](const std::shared_ptr<Registration>& registration) {
        if (!predicate(*registration))
            return false;
        // The flag matters because post's snapshot holds its own shared copies, which outlive the
        // erasure.
        registration->removed = true;
        return true;
    });
}

void NotificationCenter::removeObserver(ObserverToken token) {
    removeWhere([&](const Registration& registration) { return registration.id == token.id; });
}

void NotificationCenter::removeObserver(const std::weak_ptr<const void>& observer) {
    removeWhere([&](const Registration& registration) { return sameOwner(registration.observer, observer); });
}

void NotificationCenter::removeObserver(const std::weak_ptr<const void>& observer, std::string_view name) {
    removeWhere([&](const Registration& registration) {
        return registration.name == name && sameOwner(registration.observer, observer);
    });
}

void NotificationCenter::post(std::string name, NotificationObject object, Dictionary userInfo) {
    post(Notification(std::move(name), std::move(object), std::move(userInfo)));
}

void NotificationCenter::post(const Notification& notification) {
    // Observers added during the delivery are not in this list; observers
    // removed during it are marked and skipped.
    std::vector<std::shared_ptr<Registration>> receivers;
    for (const auto& registration : registrations_) {
        // A registration with an empty name matches every notification.
        if (!registration->name.empty() && registration->name != notification.name())
            continue;
        if (registration->filtersSender && !notification.object().isSameObject(registration->sender))
            continue;
        receivers.push_back(registration);
    }
    bool pruneGone = false;
    for (const auto& registration : receivers) {
        if (registration->removed)
            continue;
        // The locked pointer keeps the observer alive until its callback returns.
        auto observer = registration->observer.lock();
        if (!observer) {
            pruneGone = true;
            continue;
        }
        // A callback may add or remove registrations. That changes registrations_ but not this
        // snapshot, so only the removed flag tells the loop to skip.
        registration->callback(notification);
    }
    if (pruneGone)
        removeWhere([](const Registration& registration) { return registration.observer.expired(); });
}

} // namespace platform
