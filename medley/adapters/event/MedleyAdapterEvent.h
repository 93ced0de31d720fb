#pragma once
// MedleyAdapterEvent — the adapter for network type 17: no banner; the entry's
// pubid "<anything>|;|<name>" names an operation of the application's
// delegate, which fills the request. Only operations that the delegate lists
// in its event operations (MedleyDelegate::medleyEventOperations) are called:
// "<name>" if listed, else "<name>:" with the rotation view. Then the request
// is finished; without a listed operation (or without the separator) it fails
// with no error value after the warning "Delegate does not implement function
// %@ nor %@".
//
// Reports from within getAd; the adapter and the rotation view stay alive
// until getAd returns, whatever the delegate's operation does to them. Main
// thread only.

#include "medley/internal/MedleyAdNetworkAdapter.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class MedleyAdapterEvent final : public MedleyAdNetworkAdapter {
public:
    static constexpr std::string_view ClassName = "MedleyAdapterEvent";
    static std::int32_t networkType() { return 17; }
    static constexpr std::string_view KeySeparator = "|;|";

    ~MedleyAdapterEvent() override;

    // The operation name of a key: its second piece between separators; none
    // without a separator.
    static std::optional<std::string> operationNameOfKey(std::string_view key);

    void getAd() override;
    void stopBeingDelegate() override;
};
