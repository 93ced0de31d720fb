/*
 * Shows a blank screen for a new address book entry and, when the simulated person saves, adds the
 * displayed person to the device's book. Save, failure and close all end in complete, which tells
 * the delegate the new record id or none.
 */
#include "platform/services/NewPersonViewController.h"

#include "platform/core/Log.h"
#include "platform/services/AddressBook.h"
#include "platform/ui/Screen.h"

namespace platform {

void NewPersonViewController::loadView() {
    auto view = std::make_shared<View>(Screen::mainScreen().applicationFrame());
    view->setAutoresizingMask(View::FlexibleWidth | View::FlexibleHeight);
    view->setBackgroundColor(Color::colorWithRed_green_blue_alpha(0.98, 0.97, 0.9, 1));
    setView(std::move(view));
}

bool NewPersonViewController::saveAsUser() {
    auto book = AddressBook::deviceAddressBook();
    if (!book) {
        log("Address book: the device has no address book to add the new person to");
        complete(std::nullopt);
        return false;
    }
    AddressBookPerson person = displayedPerson_;
    // -1 marks the copy as not yet stored. complete reports person.recordID as it stands after
    // addPerson returns.
    person.recordID = -1;
    if (auto added = book->addPerson(person); added.isError()) {
        log("Address book: cannot add the new person: %@", added.error().localizedDescription());
        complete(std::nullopt);
        return false;
    }
    complete(person.recordID);
    return true;
}

// Closing without saving reports no record.
void NewPersonViewController::closeAsUser() { complete(std::nullopt); }

void NewPersonViewController::complete(std::optional<std::int64_t> recordID) {
    // Keeps the screen alive through the delegate's dismissal.
    auto self = std::static_pointer_cast<NewPersonViewController>(shared_from_this());
    if (auto delegate = newPersonViewDelegate())
        delegate->newPersonViewController_didCompleteWithNewPerson(*this, recordID);
}

} // namespace platform
