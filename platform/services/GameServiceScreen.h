#pragma once
// platform::GameServiceScreen — what the game service's leaderboard and
// achievement screens share: a full-screen view with a "Done" button at the
// top and one row per entry listed, the entries read again from the
// GameService each time the screen appears. The person closes the screen
// with Done (closeAsUser presses it), which tells the screen's delegate; the
// delegate dismisses it. Main thread only.

#include "platform/ui/Control.h"
#include "platform/ui/ViewController.h"

#include <cstddef>
#include <memory>

namespace platform {

class GameServiceScreen : public ViewController {
public:
    static constexpr double rowHeight = 44;

    // The Done button; none before the view is loaded.
    std::shared_ptr<Button> doneButton() const { return doneButton_; }

    void loadView() override;
    void viewWillAppear(bool animated) override;
    // Presses Done.
    void closeAsUser() override;

protected:
    // Reads the entries again; the number of rows to show.
    virtual std::size_t reloadEntries() = 0;
    // Done was pressed: tell the delegate.
    virtual void doneWasPressed() = 0;

private:
    void showRows(std::size_t count);

    std::shared_ptr<Button> doneButton_;
    std::shared_ptr<View> rows_;
};

} // namespace platform
