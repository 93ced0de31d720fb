#pragma once
// platform::Toolbar — a bar of items (BarButtonItem) laid out from left to
// right: every button item is itemWidth points wide, and the flexible spaces
// share what is left equally (without any, the buttons are spread evenly). A
// tap inside an item's frame sends its action. Drawn as a dark bar with
// each button's picture or title, dimmed when disabled. Main thread only.

#include "platform/ui/BarButtonItem.h"
#include "platform/ui/View.h"

#include <memory>
#include <optional>
#include <vector>

namespace platform {

class Toolbar : public View {
public:
    static constexpr double height = 44;
    static constexpr double itemWidth = 44;

    using View::View;

    const std::vector<std::shared_ptr<BarButtonItem>>& items() const { return items_; }
    void setItems_animated(std::vector<std::shared_ptr<BarButtonItem>> items, bool animated);
    void setItems(std::vector<std::shared_ptr<BarButtonItem>> items) { setItems_animated(std::move(items), false); }

    // Where item is shown, in the toolbar's coordinates; none when it is not one of the items.
    std::optional<Rect> frameForItem(const BarButtonItem& item) const;

    void drawRect(GraphicsContext& context, const Rect& rect) override;
    void touchesEnded_withEvent(const Touch& touch, const Event& event) override;

private:
    std::vector<Rect> itemFrames() const;

    std::vector<std::shared_ptr<BarButtonItem>> items_;
};

} // namespace platform
