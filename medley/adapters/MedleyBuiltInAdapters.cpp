/*
 * Registers the built-in ad network adapters at start-up. Each adapter class goes through one
 * template helper, which enters it into the class registry under its ClassName and into the
 * adapter registry by its type. The iAd adapter is added only when the class registry already
 * knows "ADBannerView".
 */
#include "medley/adapters/MedleyBuiltInAdapters.h"

#include "medley/adapters/admob/MedleyAdapterGoogleAdMobAds.h"
#include "medley/adapters/custom/MedleyAdapterCustom.h"
#include "medley/adapters/event/MedleyAdapterEvent.h"
#include "medley/adapters/generic/MedleyAdapterGeneric.h"
#include "medley/adapters/iad/MedleyAdapterIAd.h"
#include "medley/adapters/mdotm/MedleyAdapterMdotM.h"

namespace {

template <MedleyAdapterType Adapter>
void registerAdapter(MedleyAdNetworkRegistry& adapters, platform::ClassRegistry& classes) {
    classes.registerClass<Adapter>(std::string(Adapter::ClassName));
    adapters.registerClass<Adapter>();
}

} // namespace

void registerBuiltInAdapters(MedleyAdNetworkRegistry& adapters, platform::ClassRegistry& classes) {
    registerAdapter<MedleyAdapterGoogleAdMobAds>(adapters, classes);
    registerAdapter<MedleyAdapterCustom>(adapters, classes);
    registerAdapter<MedleyAdapterMdotM>(adapters, classes);
    registerAdapter<MedleyAdapterGeneric>(adapters, classes);
    registerAdapter<MedleyAdapterEvent>(adapters, classes);
    // The check asks the class registry passed in, so "ADBannerView" must already be registered
    // there for the iAd adapter to be added.
    if (classes.hasClass("ADBannerView"))
        registerAdapter<MedleyAdapterIAd>(adapters, classes);
}
