#pragma once
// MedleyAdapterMdotM — the adapter for network type 12: the MdotM ad feed. Main
// thread only. Until its network is connected, every request fails without an
// error value on the next turn of the run loop, so the rotation view rolls over
// to the next network.

#include "medley/internal/MedleyAdNetworkAdapter.h"

#include <cstdint>
#include <string_view>

class MedleyAdapterMdotM final : public MedleyAdNetworkAdapter {
public:
    static constexpr std::string_view ClassName = "MedleyAdapterMdotM";
    static std::int32_t networkType() { return 12; }

    ~MedleyAdapterMdotM() override;

    void getAd() override;
    void stopBeingDelegate() override;
};
