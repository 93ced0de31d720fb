#pragma once
// MedleyAdapterGeneric — the adapter for network type 16: no banner; the
// application's delegate fills the request itself
// (medleyReceivedRequestForDeveloperToFufill with the rotation view), and the
// request is finished. A delegate without that operation makes the request
// fail with no error value, after the warning "Delegate does not implement
// medleyReceivedRequestForDeveloperToFufill".
//
// Reports from within getAd; the adapter and the rotation view stay alive
// until getAd returns, whatever the delegate does to them. Main thread only.

#include "medley/internal/MedleyAdNetworkAdapter.h"

#include <cstdint>
#include <string_view>

class MedleyAdapterGeneric final : public MedleyAdNetworkAdapter {
public:
    static constexpr std::string_view ClassName = "MedleyAdapterGeneric";
    static std::int32_t networkType() { return 16; }

    ~MedleyAdapterGeneric() override;

    void getAd() override;
    void stopBeingDelegate() override;
};
