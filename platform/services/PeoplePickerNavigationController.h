#pragma once
// platform::PeoplePickerNavigationController — the address book's people
// picker (the platform's ABPeoplePickerNavigationController): a navigation
// controller whose root lists the device's people, read each time the
// picker appears. When the person chooses someone (selectPersonAsUser) the
// delegate is asked whether to go on; yes pushes a person screen for that
// record (editable as the picker says), no leaves the picker to the
// delegate. Cancel (closeAsUser, whatever is pushed) tells the delegate,
// which dismisses the picker. The delegate is weak. Main thread only; made
// with std::make_shared.

#include "platform/services/AddressBookPerson.h"
#include "platform/ui/NavigationController.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace platform {

class PeoplePickerNavigationController;

class PeoplePickerNavigationControllerDelegate {
public:
    virtual ~PeoplePickerNavigationControllerDelegate() = default;
    virtual bool peoplePickerNavigationController_shouldContinueAfterSelectingPerson(
        PeoplePickerNavigationController& picker, std::int64_t recordID)
        = 0;
    virtual void peoplePickerNavigationControllerDidCancel(PeoplePickerNavigationController& picker) = 0;
};

class PeoplePickerNavigationController : public NavigationController {
public:
    PeoplePickerNavigationController();

    std::shared_ptr<PeoplePickerNavigationControllerDelegate> peoplePickerDelegate() const { return delegate_.lock(); }
    void setPeoplePickerDelegate(std::weak_ptr<PeoplePickerNavigationControllerDelegate> delegate) {
        delegate_ = std::move(delegate);
    }
    // Whether the person screens pushed after a choice are editable.
    bool allowsEditing() const { return allowsEditing_; }
    void setAllowsEditing(bool allows) { allowsEditing_ = allows; }

    // The record identifiers listed when the picker last appeared.
    const std::vector<std::int64_t>& listedPeople() const { return listed_; }

    void viewWillAppear(bool animated) override;
    // The person chooses recordID; false when the device's book has no such record.
    bool selectPersonAsUser(std::int64_t recordID);
    // Cancel.
    void closeAsUser() override;

private:
    std::weak_ptr<PeoplePickerNavigationControllerDelegate> delegate_;
    bool allowsEditing_ = false;
    std::vector<std::int64_t> listed_;
};

} // namespace platform
