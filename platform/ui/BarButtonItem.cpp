#include "platform/ui/BarButtonItem.h"

namespace platform {

std::shared_ptr<BarButtonItem> BarButtonItem::flexibleSpace() {
    auto item = std::make_shared<BarButtonItem>();
    item->flexibleSpace_ = true;
    return item;
}

void BarButtonItem::sendAction() {
    if (!enabled_ || !action_)
        return;
    // The action may drop the last other reference to this item.
    auto self = shared_from_this();
    auto action = action_;
    action(*this);
}

} // namespace platform
