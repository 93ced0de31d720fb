/*
 * Computes item frames on demand from the current bounds instead of storing them, so drawing,
 * hit-testing and frameForItem agree after any resize or item change.
 */
#include "platform/ui/Toolbar.h"

#include "platform/graphics/GraphicsContext.h"

#include <algorithm>

namespace platform {

void Toolbar::setItems_animated(std::vector<std::shared_ptr<BarButtonItem>> items, bool) {
    // Null entries are dropped here, so later code calls the items without checking them.
    std::erase(items, nullptr);
    items_ = std::move(items);
}

std::vector<Rect> Toolbar::itemFrames() const {
    const Rect& box = bounds();
    auto spaces = static_cast<std::size_t>(
        std::ranges::count_if(items_, [](const auto& item) { return item->isFlexibleSpace(); }));
    // Example: width 320 with three buttons and one flexible space leaves 320 − 132 = 188 for the
    // space; three buttons alone get gaps of 188 / 4 = 47.
    std::size_t buttons = items_.size() - spaces;
    // Free width does not go below zero, so buttons wider than the bar run past the right edge
    // instead of giving negative spaces.
    double free = std::max(0.0, box.size.width - double(buttons) * itemWidth);
    double spaceWidth = spaces ? free / double(spaces) : 0;
    // Without flexible spaces the free width goes equally around the buttons.
    double gap = spaces || !buttons ? 0 : free / double(buttons + 1);
    std::vector<Rect> frames;
    double x = box.origin.x + gap;
    for (const auto& item : items_) {
        double width = item->isFlexibleSpace() ? spaceWidth : itemWidth;
        frames.push_back({x, box.origin.y, width, box.size.height});
        x += width + gap;
    }
    return frames;
}

std::optional<Rect> Toolbar::frameForItem(const BarButtonItem& item) const {
    auto frames = itemFrames();
    for (std::size_t index = 0; index < items_.size(); ++index) {
        if (items_[index].get() == &item)
            return frames[index];
    }
    return std::nullopt;
}

void Toolbar::drawRect(GraphicsContext& context, const Rect& rect) {
    context.setFillColor({0.18, 0.2, 0.24, 1});
    context.fillRect(rect);
    auto frames = itemFrames();
    for (std::size_t index = 0; index < items_.size(); ++index) {
        const auto& item = items_[index];
        if (item->isFlexibleSpace())
            continue;
        // Saving and restoring the state keeps one item's dimming alpha and fill colour from
        // reaching later items.
        context.saveGState();
        context.setAlpha(item->isEnabled() ? 1 : 0.4);
        const Rect& frame = frames[index];
        if (const auto& image = item->image()) {
            Size size = image->size();
            context.drawImage(
                *image, {frame.midX() - size.width / 2, frame.midY() - size.height / 2, size.width, size.height});
        } else {
            context.setFillColor(Color::whiteColor());
            context.drawTextInRect(item->title(), frame.insetBy(2, 0), {"Helvetica", 12, true}, 1);
        }
        context.restoreGState();
    }
}

void Toolbar::touchesEnded_withEvent(const Touch& touch, const Event&) {
    Point point = touch.locationInView(*this);
    auto frames = itemFrames();
    // The items may change while the action runs.
    auto items = items_;
    // Only the first item whose frame holds the point fires, and flexible spaces are skipped.
    for (std::size_t index = 0; index < items.size(); ++index) {
        if (!items[index]->isFlexibleSpace() && frames[index].containsPoint(point)) {
            items[index]->sendAction();
            return;
        }
    }
}

} // namespace platform
