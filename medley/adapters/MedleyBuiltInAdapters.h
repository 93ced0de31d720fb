#pragma once
// The registration of this system's adapter classes, called once at start-up
// before the first configuration is parsed (the app and its tools do this
// first thing). Each class is registered by name with the class registry and
// by network type with the adapter registry; MedleyAdapterIAd only when the
// device has the platform banner class "ADBannerView". Main thread.

#include "medley/internal/MedleyAdNetworkRegistry.h"
#include "platform/core/ClassRegistry.h"

void registerBuiltInAdapters(MedleyAdNetworkRegistry& adapters = *MedleyAdNetworkRegistry::sharedRegistry(),
    platform::ClassRegistry& classes = platform::ClassRegistry::shared());
