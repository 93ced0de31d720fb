/*
 * Keeps the buttons and visibility of one alert and routes presses and dismissals to its weakly
 * held delegate and to the application, which holds the alert while it is shown.
 */
#include "platform/ui/AlertView.h"

#include "platform/ui/Application.h"

namespace platform {

AlertView::AlertView(std::string title, std::string message, std::weak_ptr<AlertViewDelegate> delegate,
    std::optional<std::string> cancelButtonTitle, std::vector<std::string> otherButtonTitles) :
    title_(std::move(title)), message_(std::move(message)), delegate_(std::move(delegate)) {
    // Added before the other titles, so the cancel button gets index 0.
    if (cancelButtonTitle)
        cancelButtonIndex_ = addButtonWithTitle(std::move(*cancelButtonTitle));
    for (auto& buttonTitle : otherButtonTitles)
        addButtonWithTitle(std::move(buttonTitle));
}

AlertView::~AlertView() = default;

int AlertView::addButtonWithTitle(std::string title) {
    buttonTitles_.push_back(std::move(title));
    return numberOfButtons() - 1;
}

std::string AlertView::buttonTitleAtIndex(int index) const {
    if (index < 0 || index >= numberOfButtons())
        return {};
    return buttonTitles_[static_cast<std::size_t>(index)];
}

void AlertView::show() {
    // Showing an alert that is already on screen does nothing, so the application is told only
    // once.
    if (visible_)
        return;
    visible_ = true;
    Application::sharedApplication().alertViewShown(std::static_pointer_cast<AlertView>(shared_from_this()));
}

void AlertView::dismissWithClickedButtonIndex_animated(int index, bool) {
    // Dismissing a hidden alert does nothing; the index is passed on to the delegate unchecked.
    if (visible_)
        dismiss(index);
}

bool AlertView::pressButtonAtIndex(int index) {
    if (!visible_ || index < 0 || index >= numberOfButtons())
        return false;
    // The delegate may drop its last reference to this alert while it is told.
    auto self = shared_from_this();
    if (auto delegate = delegate_.lock())
        delegate->alertView_clickedButtonAtIndex(*this, index);
    // The delegate may already have dismissed the alert during the click callback; this check
    // keeps the dismissal from being reported twice.
    if (visible_)
        dismiss(index);
    return true;
}

void AlertView::dismiss(int index) {
    // The application drops its shared reference in alertViewDismissed; this local one keeps the
    // alert alive until the delegate has been told.
    auto self = shared_from_this();
    visible_ = false;
    Application::sharedApplication().alertViewDismissed(*this);
    if (auto delegate = delegate_.lock())
        delegate->alertView_didDismissWithButtonIndex(*this, index);
}

} // namespace platform
