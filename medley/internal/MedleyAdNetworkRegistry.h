#pragma once
// MedleyAdNetworkRegistry — maps an ad network type to the adapter class that
// serves it. One process-wide registry (sharedRegistry) is filled by the
// start-up registration of the built-in adapters, before the first
// configuration is parsed, and only read afterwards. Main thread only.
//
// MedleyClassWrapper holds one adapter class so that it can be stored as a
// registry value; it does not own the class, which lives for the process.

#include "medley/internal/MedleyAdapterClass.h"

#include <cstdint>
#include <map>
#include <memory>

class MedleyClassWrapper {
public:
    explicit MedleyClassWrapper(const MedleyAdapterClass& theClass) : theClass_(&theClass) {}
    static std::shared_ptr<const MedleyClassWrapper> initWithClass(const MedleyAdapterClass& theClass) {
        return std::make_shared<const MedleyClassWrapper>(theClass);
    }

    const MedleyAdapterClass& theClass() const { return *theClass_; }

private:
    const MedleyAdapterClass* theClass_;
};

class MedleyAdNetworkRegistry {
public:
    static const std::shared_ptr<MedleyAdNetworkRegistry>& sharedRegistry();

    // Stores the class under the network type it answers; a later registration
    // for the same type replaces the earlier one.
    void registerClass(const MedleyAdapterClass& adapterClass);
    template <MedleyAdapterType T>
    void registerClass() {
        registerClass(MedleyAdapterClass::of<T>());
    }

    // The wrapper stored for the type, or none.
    std::shared_ptr<const MedleyClassWrapper> adapterClassFor(std::int32_t networkType) const;

private:
    std::map<std::int32_t, std::shared_ptr<const MedleyClassWrapper>> adapterDict_;
};
