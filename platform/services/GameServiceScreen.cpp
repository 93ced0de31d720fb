/*
 * Builds the layout the game service screens share and refills its rows each time a screen
 * appears. loadView makes the root view, the Done button and a clipping rows container.
 * viewWillAppear asks the subclass's reloadEntries for a count, and showRows redraws that many
 * stripes. Done's action reaches the subclass's doneWasPressed through a weak reference.
 */
#include "platform/services/GameServiceScreen.h"

#include "platform/ui/Screen.h"

#include <algorithm>

namespace platform {

void GameServiceScreen::loadView() {
    Rect frame = Screen::mainScreen().applicationFrame();
    auto view = std::make_shared<View>(frame);
    view->setAutoresizingMask(View::FlexibleWidth | View::FlexibleHeight);
    view->setBackgroundColor(Color::colorWithRed_green_blue_alpha(0.12, 0.14, 0.2, 1));

    // Sits 70 points from the right edge; the flexible left margin keeps it at the right when the
    // width changes.
    auto button = std::make_shared<Button>(Rect {frame.width() - 70, 6, 60, 32});
    button->setTitle("Done");
    button->setAutoresizingMask(View::FlexibleLeftMargin);
    button->setBackgroundColor(Color::colorWithRed_green_blue_alpha(0.3, 0.45, 0.8, 1));
    // shared_from_this needs the controller to be owned by a shared_ptr. The action holds it
    // weakly, so the button owned by the view does not keep the controller alive, and a press
    // after it is gone does nothing.
    std::weak_ptr<ViewController> weakSelf = std::static_pointer_cast<ViewController>(shared_from_this());
    button->addAction([weakSelf](Control&) {
        if (auto self = std::dynamic_pointer_cast<GameServiceScreen>(weakSelf.lock()))
            self->doneWasPressed();
    });
    view->addSubview(button);
    doneButton_ = std::move(button);

    // Starts 44 points down, below the strip that holds Done.
    rows_ = std::make_shared<View>(Rect {0, 44, frame.width(), frame.height() - 44});
    rows_->setAutoresizingMask(View::FlexibleWidth | View::FlexibleHeight);
    rows_->setClipsToBounds(true);
    view->addSubview(rows_);
    setView(std::move(view));
}

void GameServiceScreen::viewWillAppear(bool) { showRows(reloadEntries()); }

void GameServiceScreen::closeAsUser() {
    if (doneButton_)
        doneButton_->sendActionsForControlEvents(Control::TouchUpInside);
}

void GameServiceScreen::showRows(std::size_t count) {
    if (!rows_)
        return;
    // Takes the last subview each pass and re-reads the list, because removeFromSuperview changes
    // it.
    while (!rows_->subviews().empty()) {
        auto last = rows_->subviews().back();
        last->removeFromSuperview();
    }
    double width = rows_->bounds().width();
    // Only rows that can be seen are made: whole rows that fit plus one partly shown. Example: a
    // height of 436 gives 436 / 44 = 9 (truncated) + 1 = 10, so 25 entries show 10 rows and 3
    // entries show 3.
    std::size_t visible
        = std::min<std::size_t>(count, static_cast<std::size_t>(rows_->bounds().height() / rowHeight) + 1);
    for (std::size_t index = 0; index < visible; ++index) {
        // One point shorter than rowHeight, leaving a line between rows, whose shade alternates by
        // index.
        auto row = std::make_shared<View>(Rect {0, index * rowHeight, width, rowHeight - 1});
        row->setAutoresizingMask(View::FlexibleWidth);
        row->setBackgroundColor(index % 2 ? Color::colorWithRed_green_blue_alpha(0.22, 0.25, 0.33, 1)
                                          : Color::colorWithRed_green_blue_alpha(0.27, 0.3, 0.4, 1));
        rows_->addSubview(row);
    }
}

} // namespace platform
