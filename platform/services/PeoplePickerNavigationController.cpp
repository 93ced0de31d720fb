/*
 * Implements the people picker's screen flow. Construction pushes the list screen as the root.
 * Each appearance re-reads the device's record identifiers. A choice is checked against the book
 * and offered to the delegate before a person screen is pushed. Cancel goes to the delegate or,
 * without one, dismisses a presented picker.
 */
#include "platform/services/PeoplePickerNavigationController.h"

#include "platform/core/Log.h"
#include "platform/services/AddressBook.h"
#include "platform/services/PersonViewController.h"

namespace platform {

PeoplePickerNavigationController::PeoplePickerNavigationController() {
    // The root is a plain controller titled "All Contacts", pushed without animation so it is in
    // place before the picker is first shown.
    auto list = std::make_shared<ViewController>();
    list->setTitle("All Contacts");
    pushViewController_animated(std::move(list), false);
}

void PeoplePickerNavigationController::viewWillAppear(bool animated) {
    // Cleared first, so a missing book or a failed listing leaves an empty list rather than the
    // one from the previous appearance.
    listed_.clear();
    if (auto book = AddressBook::deviceAddressBook()) {
        auto people = book->allPeople();
        if (people.isError())
            log("Address book: cannot list the people: %@", people.error().localizedDescription());
        else
            for (const auto& person : people.value())
                listed_.push_back(person.recordID);
    }
    // The base class runs after listed_ is filled, so code reacting to the appearance already sees
    // the new list.
    NavigationController::viewWillAppear(animated);
}

bool PeoplePickerNavigationController::selectPersonAsUser(std::int64_t recordID) {
    auto book = AddressBook::deviceAddressBook();
    // No device book is treated like an absent record: both give a value without a person, and the
    // method returns false.
    auto person = book ? book->personWithRecordID(recordID) : ErrorOr<std::optional<AddressBookPerson>>(std::nullopt);
    if (person.isError() || !person.value())
        return false;
    // Keeps the picker alive through a delegate that dismisses it.
    auto self = std::static_pointer_cast<PeoplePickerNavigationController>(shared_from_this());
    auto delegate = peoplePickerDelegate();
    // A delegate that answers no still counts as a made choice (true); nothing is pushed and what
    // follows is up to the delegate.
    if (delegate && !delegate->peoplePickerNavigationController_shouldContinueAfterSelectingPerson(*this, recordID))
        return true;
    auto screen = std::make_shared<PersonViewController>();
    screen->setDisplayedPerson(recordID);
    screen->setAllowsEditing(allowsEditing_);
    pushViewController_animated(std::move(screen), true);
    return true;
}

void PeoplePickerNavigationController::closeAsUser() {
    // Held so the picker outlives a delegate or dismissal that drops the last other reference
    // during this call.
    auto self = std::static_pointer_cast<PeoplePickerNavigationController>(shared_from_this());
    if (auto delegate = peoplePickerDelegate())
        delegate->peoplePickerNavigationControllerDidCancel(*this);
    else if (parentViewController())
        dismissModalViewControllerAnimated(true);
}

} // namespace platform
