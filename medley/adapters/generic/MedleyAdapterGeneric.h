#pragma once
// MedleyAdapterGeneric — the adapter for network type 16: the application's own
// generic ad request. Main thread only. Until its network is connected, every
// request fails without an error value on the next turn of the run loop, so the
// rotation view rolls over to the next network.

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
