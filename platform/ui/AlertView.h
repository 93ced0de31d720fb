#pragma once
// platform::AlertView — a modal message with a title, a text and buttons.
// Showing it puts it on screen (the application keeps it there); the
// simulated user presses one of its buttons, which tells the delegate the
// button's index (clicked, then dismissed) and takes the alert away.
// Dismissing it from code tells the delegate only that it was dismissed.
//
// Buttons are numbered from 0 in the order they were added; the cancel
// button, when given, is button 0. Main thread only; made with std::make_shared.

#include "platform/core/Object.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

class AlertView;

class AlertViewDelegate {
public:
    virtual ~AlertViewDelegate() = default;
    virtual void alertView_clickedButtonAtIndex(AlertView&, int) {}
    virtual void alertView_didDismissWithButtonIndex(AlertView&, int) {}
};

class AlertView : public Object {
public:
    AlertView() = default;
    // Without a cancel title there is no cancel button.
    AlertView(std::string title, std::string message, std::weak_ptr<AlertViewDelegate> delegate,
        std::optional<std::string> cancelButtonTitle, std::vector<std::string> otherButtonTitles);
    ~AlertView() override;

    const std::string& title() const { return title_; }
    void setTitle(std::string title) { title_ = std::move(title); }
    const std::string& message() const { return message_; }
    void setMessage(std::string message) { message_ = std::move(message); }
    std::shared_ptr<AlertViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<AlertViewDelegate> delegate) { delegate_ = std::move(delegate); }

    // The new button's index.
    int addButtonWithTitle(std::string title);
    int numberOfButtons() const { return static_cast<int>(buttonTitles_.size()); }
    // Empty for an index without a button.
    std::string buttonTitleAtIndex(int index) const;
    // -1 when there is no cancel button.
    int cancelButtonIndex() const { return cancelButtonIndex_; }

    void show();
    bool isVisible() const { return visible_; }
    void dismissWithClickedButtonIndex_animated(int index, bool animated);

    // The simulated user presses button index. False (and nothing happens)
    // when the alert is not shown or has no such button.
    bool pressButtonAtIndex(int index);

private:
    void dismiss(int index);

    std::string title_;
    std::string message_;
    std::weak_ptr<AlertViewDelegate> delegate_;
    std::vector<std::string> buttonTitles_;
    int cancelButtonIndex_ = -1;
    bool visible_ = false;
};

} // namespace platform
