/*
 * Tests MedleyAdNetworkRegistry, which maps network types to adapter classes. The first test
 * registers two classes with the same type and checks that the later one wins and that
 * unregistered types give null. The second runs registerBuiltInAdapters against a platform
 * ClassRegistry with and without a class registered under the banner view name, collects which
 * types from -1 to 20 get an adapter, and checks that each class name is known to the
 * ClassRegistry and names the object that class allocates.
 */
#include "medley/adapters/MedleyBuiltInAdapters.h"
#include "medley/internal/MedleyAdNetworkAdapter.h"
#include "medley/internal/MedleyAdNetworkRegistry.h"

#include <gtest/gtest.h>

namespace {

// The Tag parameter only makes distinct classes that share a network type and class name.
template <int Type, char Tag>
class FakeAdapter final : public MedleyAdNetworkAdapter {
public:
    static constexpr std::string_view ClassName = "FakeAdapter";
    static std::int32_t networkType() { return Type; }
    void getAd() override {}
    void stopBeingDelegate() override {}
};
using FirstOfType5 = FakeAdapter<5, 'a'>;
using SecondOfType5 = FakeAdapter<5, 'b'>;

// An empty Object subclass; registering it under the banner view name is all that makes that name
// present.
class PlatformBannerView final : public platform::Object {};

} // namespace

TEST(MedleyAdNetworkRegistry, later_registration_for_a_type_replaces_the_earlier_one) {
    MedleyAdNetworkRegistry registry;
    registry.registerClass<FirstOfType5>();
    registry.registerClass<SecondOfType5>();

    auto wrapper = registry.adapterClassFor(5);
    ASSERT_TRUE(wrapper);
    EXPECT_EQ(&wrapper->theClass(), &MedleyAdapterClass::of<SecondOfType5>());
    EXPECT_NE(&wrapper->theClass(), &MedleyAdapterClass::of<FirstOfType5>());
    EXPECT_EQ(registry.adapterClassFor(6), nullptr);
    EXPECT_EQ(registry.adapterClassFor(0), nullptr);
}

TEST(MedleyAdNetworkRegistry, built_in_adapters_cover_their_types_and_iad_needs_the_platform_banner_class) {
    struct Case {
        bool deviceHasBannerClass;
        std::vector<std::pair<std::int32_t, std::string_view>> registered;
    };
    const std::vector<std::pair<std::int32_t, std::string_view>> withoutIAd {{1, "MedleyAdapterGoogleAdMobAds"},
        {9, "MedleyAdapterCustom"}, {12, "MedleyAdapterMdotM"}, {16, "MedleyAdapterGeneric"},
        {17, "MedleyAdapterEvent"}};
    auto withIAd = withoutIAd;
    // Type 19 is expected only when the banner view class is registered.
    withIAd.emplace_back(19, "MedleyAdapterIAd");

    for (auto& [hasBannerClass, expected] : {Case {false, withoutIAd}, Case {true, withIAd}}) {
        SCOPED_TRACE(hasBannerClass ? "with ADBannerView" : "without ADBannerView");
        MedleyAdNetworkRegistry adapters;
        platform::ClassRegistry classes;
        if (hasBannerClass)
            classes.registerClass<PlatformBannerView>("ADBannerView");
        registerBuiltInAdapters(adapters, classes);

        std::vector<std::pair<std::int32_t, std::string_view>> registered;
        // The range runs one below and one past the highest expected type, so stray registrations
        // around them would show.
        for (std::int32_t type = -1; type <= 20; ++type)
            if (auto wrapper = adapters.adapterClassFor(type))
                registered.emplace_back(type, wrapper->theClass().name());
        EXPECT_EQ(registered, expected);
        for (auto& [type, name] : registered) {
            EXPECT_TRUE(classes.hasClass(name));
            // Each registered class must allocate an object whose runtime name matches the name it
            // was registered under.
            auto adapter = adapters.adapterClassFor(type)->theClass().allocate();
            EXPECT_EQ(classes.nameOf(*adapter), std::string(name));
        }
    }
}
