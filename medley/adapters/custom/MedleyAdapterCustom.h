#pragma once
// MedleyAdapterCustom — the adapter for network type 9: house ads, served by
// the mediation service itself. Main thread only. Until its network is
// connected, every request fails without an error value on the next turn of
// the run loop, so the rotation view rolls over to the next network.

#include "medley/internal/MedleyAdNetworkAdapter.h"

#include <cstdint>
#include <string_view>

class MedleyAdapterCustom final : public MedleyAdNetworkAdapter {
public:
    static constexpr std::string_view ClassName = "MedleyAdapterCustom";
    static std::int32_t networkType() { return 9; }

    ~MedleyAdapterCustom() override;

    void getAd() override;
    void stopBeingDelegate() override;
};
