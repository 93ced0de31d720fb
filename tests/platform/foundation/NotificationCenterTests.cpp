/*
 * Tests NotificationCenter delivery: matching by notification name and sender, the order of calls,
 * and how observer lifetime and changes made during a post affect which callbacks run. Observers
 * add "name:notification" entries to a shared log, and each test compares the whole log. Callbacks
 * capture observers only by raw pointer or by reference. Dropping the test's shared pointer is
 * therefore what makes an observer vanish.
 */
#include "platform/foundation/NotificationCenter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using platform::Notification;
using platform::NotificationCenter;

namespace {

// The log is held by reference and must outlive the observer.
struct Observer {
    explicit Observer(std::string name, std::vector<std::string>& log) : name(std::move(name)), log(log) {}
    void record(const Notification& notification) { log.push_back(name + ":" + notification.name()); }

    std::string name;
    std::vector<std::string>& log;
};

// Sender derives from platform::Object, so it can be passed as the sender of a post. SpecialSender
// adds a subclass level, and Address is a plain value type.
class Sender : public platform::Object {};
class SpecialSender : public Sender {};
struct Address {
    std::string text;
};

class NotificationCenterTest : public ::testing::Test {
protected:
    std::shared_ptr<Observer> observe(std::string observerName, std::string notificationName) {
        // The callback keeps only a raw pointer, so the returned shared pointer is what keeps the
        // observer alive.
        auto observer = std::make_shared<Observer>(std::move(observerName), log);
        center.addObserver(observer, std::move(notificationName),
            [raw = observer.get()](const Notification& notification) { raw->record(notification); });
        return observer;
    }

    NotificationCenter center;
    std::vector<std::string> log;
};

} // namespace

TEST_F(NotificationCenterTest, delivers_by_name_and_sender_in_order_of_registration) {
    auto first = std::make_shared<Sender>();
    auto second = std::make_shared<Sender>();
    auto named = observe("named", "Changed");
    // An empty name registers for every notification.
    auto everything = observe("everything", "");
    auto fromFirst = std::make_shared<Observer>("fromFirst", log);
    // This registration also filters on the sender, so only posts from first reach it.
    center.addObserver(fromFirst, "Changed", first, [&](const Notification& n) { fromFirst->record(n); });

    // Each post calls matching observers in registration order. The first post reaches all three,
    // posts from second skip fromFirst, and "Other" only matches the empty-name observer.
    center.post("Changed", first);
    center.post("Changed", second);
    center.post("Other");
    first.reset();
    center.post("Changed", second);
    EXPECT_EQ(log,
        (std::vector<std::string> {"named:Changed", "everything:Changed", "fromFirst:Changed", "named:Changed",
            "everything:Changed", "everything:Other", "named:Changed", "everything:Changed"}));
}

TEST(NotificationObject, receivers_can_tell_what_the_object_is) {
    struct Case {
        std::string name;
        platform::NotificationObject object;
        bool isAddress, isSender, isSpecialSender, isText;
    };
    // The text literal is stored as a std::string. shared<T> matches when the held object is a T
    // or derives from T, so a plain Sender does not match SpecialSender.
    const Case cases[] {
        {"value", Address {"http://example.com/"}, true, false, false, false},
        {"subclass object", std::make_shared<SpecialSender>(), false, true, true, false},
        {"base class object", std::make_shared<Sender>(), false, true, false, false},
        {"text", "http://example.com/", false, false, false, true},
        {"nothing", nullptr, false, false, false, false},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.object.value<Address>() != nullptr, row.isAddress);
        EXPECT_EQ(row.object.shared<Sender>() != nullptr, row.isSender);
        EXPECT_EQ(row.object.shared<SpecialSender>() != nullptr, row.isSpecialSender);
        EXPECT_EQ(row.object.value<std::string>() != nullptr, row.isText);
    }
}

TEST_F(NotificationCenterTest, vanished_observer_is_skipped_even_when_it_vanishes_during_delivery) {
    std::shared_ptr<Observer> droppedDuringDelivery;
    auto dropper = std::make_shared<Observer>("dropper", log);
    // dropper is registered first, so its callback runs before the other two and releases
    // "dropped" in the middle of the post.
    center.addObserver(dropper, "Ping", [&](const Notification& n) {
        dropper->record(n);
        droppedDuringDelivery.reset();
    });
    auto gone = observe("gone", "Ping");
    droppedDuringDelivery = observe("dropped", "Ping");
    // gone is released before the post. Both it and dropped must be skipped, leaving only dropper
    // in the log.
    gone.reset();
    center.post("Ping");
    EXPECT_EQ(log, (std::vector<std::string> {"dropper:Ping"}));
}

TEST_F(NotificationCenterTest, observer_is_kept_alive_while_its_callback_runs) {
    auto owner = std::make_shared<Observer>("self", log);
    // The callback drops the test's only pointer and then uses the raw one, so the center must
    // keep the observer alive until the callback returns.
    center.addObserver(owner, "Ping", [&, raw = owner.get()](const Notification& n) {
        owner.reset(); // the last outside reference
        raw->record(n);
    });
    center.post("Ping");
    EXPECT_EQ(log, (std::vector<std::string> {"self:Ping"}));
}

TEST_F(NotificationCenterTest, observers_removed_or_added_during_delivery) {
    auto remover = std::make_shared<Observer>("remover", log);
    auto removed = std::make_shared<Observer>("removed", log);
    std::shared_ptr<Observer> added;
    // On the first Ping, the remover takes itself off every name, takes "removed" off Ping only,
    // and registers "added".
    center.addObserver(remover, "Ping", [&](const Notification& n) {
        remover->record(n);
        center.removeObserver(remover);
        center.removeObserver(removed, "Ping");
        if (!added)
            added = observe("added", "Ping");
    });
    center.addObserver(removed, "Ping", [&](const Notification& n) { removed->record(n); });
    center.addObserver(removed, "Pong", [&](const Notification& n) { removed->record(n); });

    // removed is skipped in the first post although it was registered when the post began, and
    // added is not called until the second post. Pong still reaches removed, whose Pong
    // registration was kept.
    center.post("Ping");
    center.post("Ping");
    center.post("Pong");
    EXPECT_EQ(log, (std::vector<std::string> {"remover:Ping", "added:Ping", "removed:Pong"}));
}

TEST_F(NotificationCenterTest, token_removes_one_registration) {
    auto observer = std::make_shared<Observer>("observer", log);
    // The token stands for this one registration, so removing by it leaves the same observer's
    // Pong registration in place.
    auto token = center.addObserver(observer, "Ping", [&](const Notification& n) { observer->record(n); });
    center.addObserver(observer, "Pong", [&](const Notification& n) { observer->record(n); });
    center.removeObserver(token);
    center.post("Ping");
    center.post("Pong");
    EXPECT_EQ(log, (std::vector<std::string> {"observer:Pong"}));
}
