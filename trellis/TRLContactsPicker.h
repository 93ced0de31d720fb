#pragma once
// TRLContactsPicker — the people picker the contacts plugin shows for
// chooseContact: the platform's picker plus the callback identifier to
// answer and the record chosen so far (-1 until one is). Main thread only.

#include "platform/services/PeoplePickerNavigationController.h"

#include <cstdint>
#include <optional>
#include <string>

class TRLContactsPicker final : public platform::PeoplePickerNavigationController {
public:
    const std::optional<std::string>& callbackId() const { return callbackId_; }
    void setCallbackId(std::optional<std::string> callbackId) { callbackId_ = std::move(callbackId); }
    std::int64_t selectedId() const { return selectedId_; }
    void setSelectedId(std::int64_t selectedId) { selectedId_ = selectedId; }

private:
    std::optional<std::string> callbackId_;
    std::int64_t selectedId_ = -1;
};
