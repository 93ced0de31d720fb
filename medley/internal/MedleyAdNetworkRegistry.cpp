/*
 * Keeps a map from network type to adapter class wrapper, behind one lazily created shared
 * registry.
 */
#include "medley/internal/MedleyAdNetworkRegistry.h"

const std::shared_ptr<MedleyAdNetworkRegistry>& MedleyAdNetworkRegistry::sharedRegistry() {
    static const auto registry = std::make_shared<MedleyAdNetworkRegistry>();
    return registry;
}

void MedleyAdNetworkRegistry::registerClass(const MedleyAdapterClass& adapterClass) {
    // insert_or_assign makes a later registration for the same type replace the earlier one.
    adapterDict_.insert_or_assign(adapterClass.networkType(), MedleyClassWrapper::initWithClass(adapterClass));
}

std::shared_ptr<const MedleyClassWrapper> MedleyAdNetworkRegistry::adapterClassFor(std::int32_t networkType) const {
    auto found = adapterDict_.find(networkType);
    return found == adapterDict_.end() ? nullptr : found->second;
}
