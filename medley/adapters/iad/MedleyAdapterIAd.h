#pragma once
// MedleyAdapterIAd — the adapter for network type 19: the platform's banner
// service, registered only on a device that has ADBannerView. Main thread only.
// Until its network is connected, every request fails without an error value on
// the next turn of the run loop, so the rotation view rolls over to the next
// network.

#include "medley/internal/MedleyAdNetworkAdapter.h"

#include <cstdint>
#include <string_view>

class MedleyAdapterIAd final : public MedleyAdNetworkAdapter {
public:
    static constexpr std::string_view ClassName = "MedleyAdapterIAd";
    static std::int32_t networkType() { return 19; }

    ~MedleyAdapterIAd() override;

    void getAd() override;
    void stopBeingDelegate() override;
};
