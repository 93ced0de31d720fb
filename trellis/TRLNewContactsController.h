#pragma once
// TRLNewContactsController — the new-person screen the contacts plugin
// shows for newContact: the platform's screen plus the callback identifier
// to answer. Main thread only.

#include "platform/services/NewPersonViewController.h"

#include <optional>
#include <string>

class TRLNewContactsController final : public platform::NewPersonViewController {
public:
    const std::optional<std::string>& callbackId() const { return callbackId_; }
    void setCallbackId(std::optional<std::string> callbackId) { callbackId_ = std::move(callbackId); }

private:
    std::optional<std::string> callbackId_;
};
