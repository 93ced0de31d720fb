/*
 * Shows alert and confirm dialogs and vibrates for the page. Both dialog actions build a
 * TRLAlertView with this plugin as its delegate and the callback identifier attached; confirm only
 * reshapes its arguments and calls alert. A click is answered by alertView_clickedButtonAtIndex
 * with the button's one-based index.
 */
#include "trellis/TRLNotification.h"

#include "platform/ui/Vibration.h"
#include "trellis/TRLAlertView.h"
#include "trellis/TRLPluginResult.h"

#include <optional>
#include <string>

namespace {

std::optional<std::string> textAt(const platform::Array& arguments, std::size_t index) {
    if (index >= arguments.size() || !arguments[index].isText())
        return std::nullopt;
    return *arguments[index].text();
}

// The app bundle ships no string tables, so a key is its own translation.
std::string localizedString(std::string_view key) { return std::string(key); }

} // namespace

void TRLNotification::registerClass(platform::ClassRegistry& registry) {
    registry.registerClass<TRLNotification>("TRLNotification");
}

const TRLPlugin::ActionTable& TRLNotification::actionTable() {
    static const ActionTable table = [] {
        ActionTable actions = TRLPlugin::actionTable();
        actions.add("alert:withDict:", &TRLNotification::alert);
        actions.add("confirm:withDict:", &TRLNotification::confirm);
        actions.add("vibrate:withDict:", &TRLNotification::vibrate);
        return actions;
    }();
    return table;
}

void TRLNotification::alert(platform::Array& arguments, platform::Dictionary&) {
    auto callbackId = textAt(arguments, 0);
    std::string message = textAt(arguments, 1).value_or("");
    std::string title = textAt(arguments, 2).value_or(localizedString("Alert"));
    std::string labels = textAt(arguments, 3).value_or(localizedString("OK"));

    auto alertView = std::make_shared<TRLAlertView>(title, message,
        std::dynamic_pointer_cast<TRLNotification>(shared_from_this()), std::nullopt, std::vector<std::string> {});
    alertView->setCallbackId(std::move(callbackId));
    // Labels split at every comma with blanks kept: "OK,Cancel" gives buttons "OK" and "Cancel",
    // "A,,B" gives three with an empty middle one, and text with no comma gives one button.
    std::size_t start = 0;
    while (true) {
        std::size_t comma = labels.find(',', start);
        alertView->addButtonWithTitle(
            labels.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    alertView->show();
}

void TRLNotification::confirm(platform::Array& arguments, platform::Dictionary& options) {
    auto callbackId = textAt(arguments, 0);
    auto message = textAt(arguments, 1);
    std::string title = textAt(arguments, 2).value_or(localizedString("Confirm"));
    std::string labels = textAt(arguments, 3).value_or(localizedString("OK,Cancel"));

    // Without a message only the callback identifier is forwarded, so alert falls back to "Alert"
    // and "OK" instead of confirm's defaults; without a callback identifier nothing is forwarded.
    platform::Array forwarded;
    if (callbackId) {
        forwarded.emplace_back(*callbackId);
        if (message) {
            forwarded.emplace_back(*message);
            forwarded.emplace_back(title);
            forwarded.emplace_back(labels);
        }
    }
    alert(forwarded, options);
}

void TRLNotification::vibrate(platform::Array&, platform::Dictionary&) { platform::Vibration::shared().vibrate(); }

void TRLNotification::alertView_clickedButtonAtIndex(platform::AlertView& alertView, int buttonIndex) {
    auto* dialog = dynamic_cast<TRLAlertView*>(&alertView);
    // Dialogs with no callback identifier close without any answer.
    if (!dialog || !dialog->callbackId())
        return;
    // Button indexes start at 0 and answers at 1, so the first button answers 1.
    auto result = TRLPluginResult::resultWithStatus_messageAsInt(TRLResultStatus::Ok, buttonIndex + 1);
    writeJavascript(result->toSuccessCallbackString(*dialog->callbackId()));
}
