#pragma once
// platform::NewPersonViewController — the address book's new-person screen
// (the platform's ABNewPersonViewController): a form prefilled with
// displayedPerson (empty unless set). Saving (saveAsUser, the person's Done)
// adds the record to the device's address book and tells the delegate its
// identifier; cancelling (closeAsUser) tells the delegate there is none. The
// delegate dismisses the screen. A record the book refuses is logged and
// reported as none. The delegate is weak. Main thread only; made with
// std::make_shared.

#include "platform/services/AddressBookPerson.h"
#include "platform/ui/ViewController.h"

#include <cstdint>
#include <memory>
#include <optional>

namespace platform {

class NewPersonViewController;

class NewPersonViewControllerDelegate {
public:
    virtual ~NewPersonViewControllerDelegate() = default;
    // recordID is the new record's, or none when the person cancelled.
    virtual void newPersonViewController_didCompleteWithNewPerson(
        NewPersonViewController& controller, std::optional<std::int64_t> recordID)
        = 0;
};

class NewPersonViewController : public ViewController {
public:
    std::shared_ptr<NewPersonViewControllerDelegate> newPersonViewDelegate() const { return delegate_.lock(); }
    void setNewPersonViewDelegate(std::weak_ptr<NewPersonViewControllerDelegate> delegate) {
        delegate_ = std::move(delegate);
    }
    const AddressBookPerson& displayedPerson() const { return displayedPerson_; }
    void setDisplayedPerson(AddressBookPerson person) { displayedPerson_ = std::move(person); }

    void loadView() override;
    // Done: stores the record; false when it could not be stored.
    bool saveAsUser();
    // Cancel.
    void closeAsUser() override;

private:
    void complete(std::optional<std::int64_t> recordID);

    std::weak_ptr<NewPersonViewControllerDelegate> delegate_;
    AddressBookPerson displayedPerson_;
};

} // namespace platform
