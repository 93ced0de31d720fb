#pragma once
// MedleyAdapterEvent — the adapter for network type 17: an application
// operation named by the configuration. Main thread only. Until its network is
// connected, every request fails without an error value on the next turn of
// the run loop, so the rotation view rolls over to the next network.

#include "medley/internal/MedleyAdNetworkAdapter.h"

#include <cstdint>
#include <string_view>

class MedleyAdapterEvent final : public MedleyAdNetworkAdapter {
public:
    static constexpr std::string_view ClassName = "MedleyAdapterEvent";
    static std::int32_t networkType() { return 17; }

    ~MedleyAdapterEvent() override;

    void getAd() override;
    void stopBeingDelegate() override;
};
