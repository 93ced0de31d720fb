/*
 * Constructs and initialises a roller view with the given delegate, and nothing else.
 */
#include "medley/internal/MDRollerView.h"

std::shared_ptr<MDRollerView> MDRollerView::requestRollerViewWithDelegate(std::weak_ptr<MedleyDelegate> delegate) {
    auto view = std::make_shared<MDRollerView>();
    view->initWithDelegate(std::move(delegate));
    return view;
}
