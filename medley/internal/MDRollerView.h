#pragma once
// MDRollerView — the rotation view under the operation names of older
// applications. Unlike MedleyView::requestMedleyViewWithDelegate, its
// requestRollerViewWithDelegate neither checks the delegate nor starts
// fetching the configuration. Main thread only.

#include "medley/internal/MedleyView.h"

#include <memory>

class MDRollerView : public MedleyView {
public:
    static std::shared_ptr<MDRollerView> requestRollerViewWithDelegate(std::weak_ptr<MedleyDelegate> delegate);

    void getNextAd() { requestFreshAd(); }
    void setDelegateToNil() { setDelegate({}); }
};
