#pragma once
// MedleyAdapterGoogleAdMobAds — the adapter for network type 1: the ad network
// reached through the ad network SDK. Main thread only. Until its network is
// connected, every request fails without an error value on the next turn of
// the run loop, so the rotation view rolls over to the next network.

#include "medley/internal/MedleyAdNetworkAdapter.h"

#include <cstdint>
#include <string_view>

class MedleyAdapterGoogleAdMobAds final : public MedleyAdNetworkAdapter {
public:
    static constexpr std::string_view ClassName = "MedleyAdapterGoogleAdMobAds";
    static std::int32_t networkType() { return 1; }

    ~MedleyAdapterGoogleAdMobAds() override;

    void getAd() override;
    void stopBeingDelegate() override;
};
