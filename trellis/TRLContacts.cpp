/*
 * Carries out the contacts plugin's actions against the device address book and the platform's
 * person screens. Each action reads the callback identifier from element 0, opens the address
 * book, acts, and replies through answer, which writes the callback script only when an identifier
 * exists. search and save go through TRLContact for conversion and share photos_, so photo files
 * are reused across calls. The screen actions present modal controllers with this plugin as their
 * delegate; the delegate methods later answer with the callback identifier kept on the screen and
 * dismiss it. onAppTerminate drops TRLContact's class tables and photos_'s record of written
 * files.
 */
#include "trellis/TRLContacts.h"

#include "platform/core/Log.h"
#include "platform/services/AddressBook.h"
#include "platform/ui/NavigationController.h"
#include "trellis/TRLArguments.h"
#include "trellis/TRLContact.h"
#include "trellis/TRLContactsPicker.h"
#include "trellis/TRLDisplayContactViewController.h"
#include "trellis/TRLNewContactsController.h"
#include "trellis/TRLPluginResult.h"

#include <algorithm>

namespace {

using platform::AddressBook;
using platform::Array;
using platform::Dictionary;
using platform::Value;

// A missing or non-text element 0 gives no identifier, so the action still runs but answers
// nobody.
std::optional<std::string> callbackIdOf(const Array& arguments) {
    if (arguments.empty() || !arguments[0].isText())
        return std::nullopt;
    return *arguments[0].text();
}

// A record identifier given as a number; none for anything else.
std::optional<std::int64_t> recordIDOf(const Value& value) {
    if (!value.isInteger() && !value.isDouble())
        return std::nullopt;
    return value.integerValue();
}

const Value& argumentAt(const Array& arguments, std::size_t index) {
    // A static default value is returned for an index past the end, so the reference stays valid
    // and reads as absent.
    static const Value absent;
    return index < arguments.size() ? arguments[index] : absent;
}

} // namespace

void TRLContacts::registerClass(platform::ClassRegistry& registry) {
    registry.registerClass<TRLContacts>("TRLContacts");
}

const TRLPlugin::ActionTable& TRLContacts::actionTable() {
    // The table is built once, on first call, starting from the base table so inherited actions
    // stay available.
    static const ActionTable table = [] {
        ActionTable actions = TRLPlugin::actionTable();
        actions.add("search:withDict:", &TRLContacts::search);
        actions.add("save:withDict:", &TRLContacts::save);
        actions.add("remove:withDict:", &TRLContacts::remove);
        actions.add("newContact:withDict:", &TRLContacts::newContact);
        actions.add("displayContact:withDict:", &TRLContacts::displayContact);
        actions.add("chooseContact:withDict:", &TRLContacts::chooseContact);
        return actions;
    }();
    return table;
}

void TRLContacts::answer(const std::optional<std::string>& callbackId, const TRLPluginResult& result, bool success) {
    if (!callbackId)
        return;
    writeJavascript(success ? result.toSuccessCallbackString(*callbackId) : result.toErrorCallbackString(*callbackId));
}

void TRLContacts::answerError(const std::optional<std::string>& callbackId, int code) {
    // The code becomes the integer message of an Error result, sent through the error callback.
    answer(callbackId, TRLPluginResult(TRLResultStatus::Error, Value(code)), false);
}

void TRLContacts::search(Array& arguments, Dictionary& options) {
    auto callbackId = callbackIdOf(arguments);
    TRLContact::ReturnFields fields = TRLContact::calcReturnFields(argumentAt(arguments, 1));
    const std::string* filter = options.get("filter").text();
    const Value& multipleValue = options.get("multiple");
    // Only a number counts, so a text such as "true" leaves multiple false.
    bool multiple = multipleValue.isNumber() && multipleValue.boolValue();
    // When multiple is off, the limit is 1 and at most one person is returned.
    std::optional<std::size_t> limit = multiple ? std::nullopt : std::optional<std::size_t>(1);

    Array found;
    auto book = AddressBook::deviceAddressBook();
    if (book) {
        std::vector<platform::AddressBookPerson> people;
        // An absent or empty filter lists everyone, up to the limit.
        if (!filter || filter->empty()) {
            auto all = book->allPeople(limit);
            if (all.isError())
                platform::log("Contacts.find -- cannot read the address book: %@", all.error().localizedDescription());
            else
                people = all.releaseValue();
        } else {
            // The fields asked for decide which address-book fields the filter is matched against.
            auto matching = book->recordIDsContaining(*filter, TRLContact::searchFieldsFor(fields));
            std::vector<std::int64_t> recordIDs
                = matching.hasValue() ? matching.releaseValue() : std::vector<std::int64_t>();
            // A failed search is logged and treated as no matches, so the identifier lookup below
            // still runs.
            if (matching.isError())
                platform::log(
                    "Contacts.find -- cannot search the address book: %@", matching.error().localizedDescription());
            // A filter that is a record's identifier finds that record whatever the fields.
            if (std::int64_t number = Value(*filter).integerValue();
                number != 0 && std::ranges::find(recordIDs, number) == recordIDs.end()) {
                // The identifier is added only if that record exists. Inserting at lower_bound
                // keeps an ascending list ascending. A filter read as number 0 is never looked up.
                if (auto person = book->personWithRecordID(number); person.hasValue() && person.value()) {
                    recordIDs.insert(std::ranges::lower_bound(recordIDs, number), number);
                }
            }
            // The limit is applied after the identifier is added. With IDs {7, 42} and filter
            // "42", a limit of 1 keeps only 7.
            if (limit && recordIDs.size() > *limit)
                recordIDs.resize(*limit);
            auto loaded = book->peopleWithRecordIDs(recordIDs);
            if (loaded.isError())
                platform::log(
                    "Contacts.find -- cannot read the address book: %@", loaded.error().localizedDescription());
            else
                people = loaded.releaseValue();
        }
        // Each person is moved into a temporary TRLContact just long enough to build its
        // dictionary.
        for (auto& person : people)
            found.emplace_back(TRLContact(std::move(person)).toDictionary(fields, photos_));
    }
    // search always answers success, with an empty array when the book is missing or could not be
    // read.
    answer(callbackId, TRLPluginResult(TRLResultStatus::Ok, Value(std::move(found))), true);
}

void TRLContacts::save(Array& arguments, Dictionary& options) {
    auto callbackId = callbackIdOf(arguments);
    auto book = AddressBook::deviceAddressBook();
    if (!book) {
        answerError(callbackId, IOError);
        return;
    }
    TRLContact contact;
    bool update = false;
    // An id that is not a number, or names no existing record, makes a new person rather than an
    // update.
    if (auto recordID = recordIDOf(options.get("id"))) {
        auto existing = book->personWithRecordID(*recordID);
        if (existing.hasValue() && existing.value()) {
            contact = TRLContact(std::move(*existing.value()));
            update = true;
        }
    }
    // The answer is ignored, so the record is stored with whatever could be taken.
    contact.setFromContactDict_asUpdate(options, update);
    auto stored = update ? book->updatePerson(contact.record()) : book->addPerson(contact.record());
    if (stored.isError()) {
        platform::log(
            "Contacts.save -- the address book refused the contact: %@", stored.error().localizedDescription());
        answerError(callbackId, IOError);
        return;
    }
    // The reply is built from the stored record with every default field, whatever fields the page
    // sent.
    Dictionary saved = contact.toDictionary(TRLContact::defaultFields(), photos_);
    answer(callbackId, TRLPluginResult(TRLResultStatus::Ok, Value(std::move(saved))), true);
}

void TRLContacts::remove(Array& arguments, Dictionary&) {
    auto callbackId = callbackIdOf(arguments);
    auto recordID = recordIDOf(argumentAt(arguments, 1));
    // -1 is the value the screens answer when there is no record, so it is refused as an invalid
    // argument.
    if (!recordID || *recordID == -1) {
        answerError(callbackId, InvalidArgumentError);
        return;
    }
    auto book = AddressBook::deviceAddressBook();
    if (!book) {
        answerError(callbackId, IOError);
        return;
    }
    auto removed = book->removePerson(*recordID);
    if (removed.isError()) {
        answerError(callbackId, IOError);
        return;
    }
    // The book answered but removed nothing, which is reported as UnknownError (0).
    if (!removed.value()) {
        answerError(callbackId, UnknownError);
        return;
    }
    answer(callbackId, *TRLPluginResult::resultWithStatus(TRLResultStatus::Ok), true);
}

void TRLContacts::newContact(Array& arguments, Dictionary&) {
    // Without a presenting view controller, nothing is shown and nobody is answered.
    auto presenter = viewController();
    if (!presenter)
        return;
    auto screen = std::make_shared<TRLNewContactsController>();
    screen->setCallbackId(callbackIdOf(arguments));
    // The plugin becomes the delegate, so completion reaches
    // newPersonViewController_didCompleteWithNewPerson, which answers with this screen's callback
    // identifier.
    screen->setNewPersonViewDelegate(std::dynamic_pointer_cast<TRLContacts>(shared_from_this()));
    auto navigation = std::make_shared<platform::NavigationController>();
    navigation->pushViewController_animated(screen, false);
    presenter->presentModalViewController_animated(navigation, true);
    // Another screen is up: nobody will complete this one.
    if (!navigation->parentViewController())
        answer(screen->callbackId(), TRLPluginResult(TRLResultStatus::Ok, Value(-1)), true);
}

void TRLContacts::displayContact(Array& arguments, Dictionary& options) {
    auto callbackId = callbackIdOf(arguments);
    auto recordID = recordIDOf(argumentAt(arguments, 1));
    auto book = AddressBook::deviceAddressBook();
    // A missing book or identifier gives an empty result and joins the no-such-record path.
    auto person = book && recordID ? book->personWithRecordID(*recordID)
                                   : platform::ErrorOr<std::optional<platform::AddressBookPerson>>(std::nullopt);
    if (person.isError() || !person.value()) {
        // Status Ok with message 0 is sent through the error callback.
        answer(callbackId, TRLPluginResult(TRLResultStatus::Ok, Value(0)), false);
        return;
    }
    auto presenter = viewController();
    if (!presenter)
        return;
    auto self = std::dynamic_pointer_cast<TRLContacts>(shared_from_this());
    // Both screens show the same record and report to this plugin.
    auto makeScreen = [&](bool editable) {
        auto screen = std::make_shared<TRLDisplayContactViewController>();
        screen->setDisplayedPerson(*recordID);
        screen->setAllowsEditing(editable);
        screen->setContactsPlugin(self);
        screen->setPersonViewDelegate(self);
        return screen;
    };
    auto navigation = std::make_shared<platform::NavigationController>();
    // The stack holds a blank controller at the bottom, then the read-only screen, then the
    // editable one on top when allowsEditing is "true", so the top screen is what appears first.
    navigation->pushViewController_animated(std::make_shared<platform::ViewController>(), false);
    navigation->pushViewController_animated(makeScreen(false), false);
    if (TRLArguments::existsValue_forKey(options, "true", "allowsEditing"))
        navigation->pushViewController_animated(makeScreen(true), false);
    presenter->presentModalViewController_animated(std::move(navigation), true);
}

void TRLContacts::chooseContact(Array& arguments, Dictionary& options) {
    auto presenter = viewController();
    if (!presenter)
        return;
    auto picker = std::make_shared<TRLContactsPicker>();
    picker->setAllowsEditing(TRLArguments::existsValue_forKey(options, "true", "allowsEditing"));
    picker->setCallbackId(callbackIdOf(arguments));
    // Starting at -1 makes a cancel before any choice answer -1.
    picker->setSelectedId(-1);
    picker->setPeoplePickerDelegate(std::dynamic_pointer_cast<TRLContacts>(shared_from_this()));
    presenter->presentModalViewController_animated(picker, true);
    // Another screen is up: nobody will choose in this one.
    if (!picker->parentViewController())
        answer(picker->callbackId(), TRLPluginResult(TRLResultStatus::Ok, Value(-1)), true);
}

void TRLContacts::onAppTerminate() {
    TRLContact::releaseDefaults();
    photos_.forget();
}

void TRLContacts::dismissScreen() {
    if (auto presenter = viewController())
        presenter->dismissModalViewControllerAnimated(true);
}

void TRLContacts::newPersonViewController_didCompleteWithNewPerson(
    platform::NewPersonViewController& controller, std::optional<std::int64_t> recordID) {
    // A controller that is not a TRLNewContactsController has no callback identifier; it is
    // dismissed and nobody is answered.
    auto* screen = dynamic_cast<TRLNewContactsController*>(&controller);
    std::optional<std::string> callbackId = screen ? screen->callbackId() : std::nullopt;
    dismissScreen();
    // Completion without a record, as on cancel, is answered as -1.
    answer(callbackId, TRLPluginResult(TRLResultStatus::Ok, Value(recordID.value_or(-1))), true);
}

bool TRLContacts::peoplePickerNavigationController_shouldContinueAfterSelectingPerson(
    platform::PeoplePickerNavigationController& picker, std::int64_t recordID) {
    auto* contactsPicker = dynamic_cast<TRLContactsPicker*>(&picker);
    if (!contactsPicker)
        return false;
    // The choice is stored first, so a later cancel after editing answers this record.
    contactsPicker->setSelectedId(recordID);
    // Returning true lets the picker go on to the person's details; the answer then comes from
    // peoplePickerNavigationControllerDidCancel with selectedId.
    if (contactsPicker->allowsEditing())
        return true;
    std::optional<std::string> callbackId = contactsPicker->callbackId();
    answer(callbackId, TRLPluginResult(TRLResultStatus::Ok, Value(recordID)), true);
    // The plugin answers before dismissing, and returning false stops the picker's own handling of
    // the selection.
    dismissScreen();
    return false;
}

void TRLContacts::peoplePickerNavigationControllerDidCancel(platform::PeoplePickerNavigationController& picker) {
    auto* contactsPicker = dynamic_cast<TRLContactsPicker*>(&picker);
    // The cancel answer is the record chosen so far, or -1, sent as success.
    if (contactsPicker)
        answer(contactsPicker->callbackId(), TRLPluginResult(TRLResultStatus::Ok, Value(contactsPicker->selectedId())),
            true);
    dismissScreen();
}

bool TRLContacts::personViewController_shouldPerformDefaultActionForPerson_property_identifier(
    platform::PersonViewController&, std::int64_t, int, std::int64_t) {
    // The screen's default action is allowed for every person, property and identifier.
    return true;
}
