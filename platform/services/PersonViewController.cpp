/*
 * Builds the person screen's view, reloads the displayed record from the device's book on every
 * appearance, and turns a tap on one of the record's values into the delegate's yes or no.
 */
#include "platform/services/PersonViewController.h"

#include "platform/core/Log.h"
#include "platform/services/AddressBook.h"
#include "platform/ui/Screen.h"

namespace platform {

void PersonViewController::loadView() {
    auto view = std::make_shared<View>(Screen::mainScreen().applicationFrame());
    view->setAutoresizingMask(View::FlexibleWidth | View::FlexibleHeight);
    // Editable screens get a slightly warm background; read-only ones get white.
    view->setBackgroundColor(allowsEditing_ ? Color::colorWithRed_green_blue_alpha(0.98, 0.97, 0.9, 1)
                                            : Color::colorWithRed_green_blue_alpha(1, 1, 1, 1));
    setView(std::move(view));
}

void PersonViewController::viewWillAppear(bool) {
    // Reset first, so a missing book, a failed read or an identifier the book lacks (such as the
    // default -1) all leave shownPerson empty.
    shown_.reset();
    auto book = AddressBook::deviceAddressBook();
    if (!book)
        return;
    auto person = book->personWithRecordID(displayedPerson_);
    if (person.isError())
        log("Address book: cannot read record %lld: %@", static_cast<long long>(displayedPerson_),
            person.error().localizedDescription());
    else
        shown_ = person.releaseValue();
}

bool PersonViewController::performDefaultActionAsUser(int property, std::int64_t identifier) {
    auto delegate = personViewDelegate();
    // Without a delegate the default action runs (true); with one, its answer decides.
    return !delegate
        || delegate->personViewController_shouldPerformDefaultActionForPerson_property_identifier(
            *this, displayedPerson_, property, identifier);
}

} // namespace platform
