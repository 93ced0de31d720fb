#pragma once
// TRLContacts — the page's contacts over the device's address book: search,
// save (create or update), remove, and the platform's screens to create,
// show and choose a person. Every call opens the address book afresh.
// Element 0 of the arguments is the callback identifier (read in place, not
// removed); without one an action still acts but answers nobody. Arguments
// that are missing, null or of the wrong kind count as absent.
//
// Answers: search — the contact dictionaries; save — the saved contact with
// the default fields, or error {code 4}; remove — "OK", or error code 1 (no
// identifier), 0 (no such record) or 4; newContact — the new record's
// identifier or -1; displayContact — only when there is no such record, an
// error callback with status 1 and message 0; chooseContact — the chosen
// record's identifier or -1. Error codes are the integer message of a
// status-9 result. The screens answer from the run loop, when the simulated
// person completes or cancels them; the plugin dismisses them.
//
// Actions "search:withDict:", "save:withDict:", "remove:withDict:",
// "newContact:withDict:", "displayContact:withDict:",
// "chooseContact:withDict:". Main thread only.

#include "platform/core/ClassRegistry.h"
#include "platform/services/NewPersonViewController.h"
#include "platform/services/PeoplePickerNavigationController.h"
#include "platform/services/PersonViewController.h"
#include "trellis/TRLContactPhotos.h"
#include "trellis/TRLPlugin.h"

#include <optional>
#include <string>

class TRLContacts final : public TRLPlugin,
                          public platform::NewPersonViewControllerDelegate,
                          public platform::PeoplePickerNavigationControllerDelegate,
                          public platform::PersonViewControllerDelegate {
public:
    // W3C ContactError codes.
    enum ErrorCode : int { UnknownError = 0, InvalidArgumentError = 1, IOError = 4 };

    // Name "TRLContacts".
    static void registerClass(platform::ClassRegistry& registry);
    static const ActionTable& actionTable();
    const ActionTable& actions() const override { return actionTable(); }

    void search(platform::Array& arguments, platform::Dictionary& options);
    void save(platform::Array& arguments, platform::Dictionary& options);
    void remove(platform::Array& arguments, platform::Dictionary& options);
    void newContact(platform::Array& arguments, platform::Dictionary& options);
    void displayContact(platform::Array& arguments, platform::Dictionary& options);
    void chooseContact(platform::Array& arguments, platform::Dictionary& options);

    void onAppTerminate() override;

    void newPersonViewController_didCompleteWithNewPerson(
        platform::NewPersonViewController& controller, std::optional<std::int64_t> recordID) override;
    bool peoplePickerNavigationController_shouldContinueAfterSelectingPerson(
        platform::PeoplePickerNavigationController& picker, std::int64_t recordID) override;
    void peoplePickerNavigationControllerDidCancel(platform::PeoplePickerNavigationController& picker) override;
    bool personViewController_shouldPerformDefaultActionForPerson_property_identifier(
        platform::PersonViewController& controller, std::int64_t recordID, int property,
        std::int64_t identifier) override;

private:
    void answer(const std::optional<std::string>& callbackId, const TRLPluginResult& result, bool success);
    void answerError(const std::optional<std::string>& callbackId, int code);
    void dismissScreen();

    TRLContactPhotos photos_;
};
