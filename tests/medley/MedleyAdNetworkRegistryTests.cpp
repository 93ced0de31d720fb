#include "medley/adapters/MedleyBuiltInAdapters.h"
#include "medley/internal/MedleyAdNetworkAdapter.h"
#include "medley/internal/MedleyAdNetworkRegistry.h"
#include "tests/support/VirtualMainLoop.h"
#include "tests/support/Watchdog.h"

#include <gtest/gtest.h>

namespace {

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

class PlatformBannerView final : public platform::Object {};

class RecordingView final : public MedleyView {
public:
    void adapter_didFailAd(MedleyAdNetworkAdapter& adapter, std::optional<platform::Error> error) override {
        failures.emplace_back(&adapter, std::move(error));
    }
    std::vector<std::pair<MedleyAdNetworkAdapter*, std::optional<platform::Error>>> failures;
};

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
    withIAd.emplace_back(19, "MedleyAdapterIAd");

    for (auto& [hasBannerClass, expected] : {Case {false, withoutIAd}, Case {true, withIAd}}) {
        SCOPED_TRACE(hasBannerClass ? "with ADBannerView" : "without ADBannerView");
        MedleyAdNetworkRegistry adapters;
        platform::ClassRegistry classes;
        if (hasBannerClass)
            classes.registerClass<PlatformBannerView>("ADBannerView");
        registerBuiltInAdapters(adapters, classes);

        std::vector<std::pair<std::int32_t, std::string_view>> registered;
        for (std::int32_t type = -1; type <= 20; ++type)
            if (auto wrapper = adapters.adapterClassFor(type))
                registered.emplace_back(type, wrapper->theClass().name());
        EXPECT_EQ(registered, expected);
        for (auto& [type, name] : registered) {
            EXPECT_TRUE(classes.hasClass(name));
            auto adapter = adapters.adapterClassFor(type)->theClass().allocate();
            EXPECT_EQ(classes.nameOf(*adapter), std::string(name));
        }
    }
}

TEST(MedleyAdNetworkRegistry, unconnected_built_in_adapters_fail_each_request_later_without_an_error) {
    tw::test::Watchdog watchdog;
    tw::test::VirtualMainLoop main;
    MedleyAdNetworkRegistry adapters;
    platform::ClassRegistry classes;
    classes.registerClass<PlatformBannerView>("ADBannerView");
    registerBuiltInAdapters(adapters, classes);
    auto view = std::make_shared<RecordingView>();

    // The networks connected so far answer for themselves; these are not yet.
    for (std::int32_t type : {12}) {
        SCOPED_TRACE(type);
        auto adapter = adapters.adapterClassFor(type)->theClass().allocate();
        adapter->initWithMedleyDelegate_view_config_networkConfig({}, view, nullptr, nullptr);
        adapter->getAd();
        EXPECT_TRUE(view->failures.empty()) << "the result arrives later, never inside getAd";
        main.loop->runFor(platform::Duration::zero());
        ASSERT_EQ(view->failures.size(), 1u);
        EXPECT_EQ(view->failures.back().first, adapter.get());
        EXPECT_FALSE(view->failures.back().second);
        view->failures.clear();

        // An adapter released before its turn comes reports nothing.
        adapter->getAd();
        adapter.reset();
        main.loop->runFor(platform::Duration::zero());
        EXPECT_TRUE(view->failures.empty());
    }
}
