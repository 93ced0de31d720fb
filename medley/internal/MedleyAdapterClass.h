#pragma once
// MedleyAdapterClass — the class object of an ad network adapter: its class
// name, the network type it serves, and how to allocate an instance (the caller
// then runs initWithMedleyDelegate_view_config_networkConfig).
//
// There is one class object per adapter class, made on first use and alive for
// the whole process, so references to it never dangle and two references name
// the same class exactly when they are the same object.

#include <concepts>
#include <cstdint>
#include <memory>
#include <string_view>

class MedleyAdNetworkAdapter;

template <typename T>
concept MedleyAdapterType = std::derived_from<T, MedleyAdNetworkAdapter> && requires {
    { T::ClassName } -> std::convertible_to<std::string_view>;
    { T::networkType() } -> std::same_as<std::int32_t>;
};

class MedleyAdapterClass {
public:
    template <MedleyAdapterType T>
    static const MedleyAdapterClass& of() {
        static const MedleyAdapterClass adapterClass(T::ClassName, T::networkType(),
            [] { return std::shared_ptr<MedleyAdNetworkAdapter>(std::make_shared<T>()); });
        return adapterClass;
    }

    MedleyAdapterClass(const MedleyAdapterClass&) = delete;
    MedleyAdapterClass& operator=(const MedleyAdapterClass&) = delete;

    std::string_view name() const { return name_; }
    std::int32_t networkType() const { return networkType_; }
    // A new, uninitialised instance.
    std::shared_ptr<MedleyAdNetworkAdapter> allocate() const { return allocate_(); }

    // "%@" prints the class name.
    std::string_view description() const { return name_; }

private:
    using Allocator = std::shared_ptr<MedleyAdNetworkAdapter> (*)();
    MedleyAdapterClass(std::string_view name, std::int32_t networkType, Allocator allocate) :
        name_(name), networkType_(networkType), allocate_(allocate) {}

    std::string_view name_;
    std::int32_t networkType_;
    Allocator allocate_;
};
