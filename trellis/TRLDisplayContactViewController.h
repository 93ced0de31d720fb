#pragma once
// TRLDisplayContactViewController — a person screen the contacts plugin
// shows for displayContact. When it disappears (the person leaves it), it
// dismisses the screen its plugin's view controller presents, so leaving
// the person closes the whole display. The plugin is weak. Main thread only.

#include "platform/services/PersonViewController.h"

#include <memory>

class TRLContacts;

class TRLDisplayContactViewController final : public platform::PersonViewController {
public:
    std::shared_ptr<TRLContacts> contactsPlugin() const { return contactsPlugin_.lock(); }
    void setContactsPlugin(std::weak_ptr<TRLContacts> plugin) { contactsPlugin_ = std::move(plugin); }

    void viewDidDisappear(bool animated) override;

private:
    std::weak_ptr<TRLContacts> contactsPlugin_;
};
