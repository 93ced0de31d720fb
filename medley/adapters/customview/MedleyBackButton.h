#pragma once
// MedleyBackButton — the in-app browser's back item, which draws its own
// picture: a white arrow pointing left in a 25 by 25 pixel bitmap. Main thread only.

#include "platform/ui/BarButtonItem.h"

#include <memory>

class MedleyBackButton : public platform::BarButtonItem {
public:
    static constexpr int ArrowSide = 25;

    // The item with the arrow as its image.
    MedleyBackButton();

    // The arrow: a white filled triangle with corners (19, 2), (4, 11) and
    // (19, 20) in a bitmap whose origin is at the lower left.
    static std::shared_ptr<platform::Image> arrowImage();
};
