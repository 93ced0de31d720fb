#pragma once
// platform::PersonViewController — the address book's person screen (the
// platform's ABPersonViewController): shows one record, read from the
// device's address book each time the screen appears, editable or not.
// It is shown inside a NavigationController; a person leaves it with the
// navigation bar's button. When the person taps one of the record's values
// (performDefaultActionAsUser) the delegate is asked whether the platform's
// default action (call, mail, open) should run; without a delegate it runs.
// The delegate is weak. Main thread only; made with std::make_shared.

#include "platform/services/AddressBookPerson.h"
#include "platform/ui/ViewController.h"

#include <cstdint>
#include <memory>
#include <optional>

namespace platform {

class PersonViewController;

class PersonViewControllerDelegate {
public:
    virtual ~PersonViewControllerDelegate() = default;
    virtual bool personViewController_shouldPerformDefaultActionForPerson_property_identifier(
        PersonViewController& controller, std::int64_t recordID, int property, std::int64_t identifier)
        = 0;
};

class PersonViewController : public ViewController {
public:
    std::int64_t displayedPerson() const { return displayedPerson_; }
    void setDisplayedPerson(std::int64_t recordID) { displayedPerson_ = recordID; }
    bool allowsEditing() const { return allowsEditing_; }
    void setAllowsEditing(bool allows) { allowsEditing_ = allows; }
    std::shared_ptr<PersonViewControllerDelegate> personViewDelegate() const { return delegate_.lock(); }
    void setPersonViewDelegate(std::weak_ptr<PersonViewControllerDelegate> delegate) {
        delegate_ = std::move(delegate);
    }

    // The record as last shown; none when it is not in the book.
    const std::optional<AddressBookPerson>& shownPerson() const { return shown_; }

    void loadView() override;
    void viewWillAppear(bool animated) override;
    // Whether the default action for that value runs (the delegate's answer).
    bool performDefaultActionAsUser(int property, std::int64_t identifier);

private:
    std::int64_t displayedPerson_ = -1;
    bool allowsEditing_ = false;
    std::weak_ptr<PersonViewControllerDelegate> delegate_;
    std::optional<AddressBookPerson> shown_;
};

} // namespace platform
