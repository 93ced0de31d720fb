#pragma once
// TRLAlertView — a platform alert that remembers which page callback its
// answer goes to, so that several dialogs can be open at once and each
// answers its own caller. No identifier means nobody is answered. Main
// thread only; made with std::make_shared.

#include "platform/ui/AlertView.h"

#include <optional>
#include <string>

class TRLAlertView final : public platform::AlertView {
public:
    using platform::AlertView::AlertView;

    const std::optional<std::string>& callbackId() const { return callbackId_; }
    void setCallbackId(std::optional<std::string> callbackId) { callbackId_ = std::move(callbackId); }

private:
    std::optional<std::string> callbackId_;
};
