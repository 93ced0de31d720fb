/*
 * Tests helper methods of the MedleyAdNetworkAdapter base: full-screen modal notification, colour
 * choice and age calculation. PlainAdapter is a minimal concrete subclass, and ScriptedDelegate
 * answers colour and birth-date queries from optional fields each case sets, recording modal
 * events together with the view's modal flag at the moment of the call. AdapterFixture wires a
 * delegate, view, config and adapter with no network config, and the delegate holds the view only
 * weakly. The age test installs a main run loop on a virtual clock so the current time is fixed,
 * and removes it afterwards.
 */
#include "medley/internal/MedleyAdNetworkAdapter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/VirtualClock.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

using platform::Color;

// Empty overrides make the base instantiable; network type 99 matches no case here.
class PlainAdapter final : public MedleyAdNetworkAdapter {
public:
    static constexpr std::string_view ClassName = "PlainAdapter";
    static std::int32_t networkType() { return 99; }
    void getAd() override {}
    void stopBeingDelegate() override {}
};

// A delegate that implements only the operations a case gives it.
class ScriptedDelegate final : public MedleyDelegate {
public:
    std::string medleyApplicationKey() override { return "key"; }
    void medleyWillPresentFullScreenModal() override { events.push_back(flagText("will present")); }
    void medleyDidDismissFullScreenModal() override { events.push_back(flagText("did dismiss")); }
    std::optional<Color> medleyAdBackgroundColor() override { return adBackground; }
    std::optional<Color> backgroundColor() override { return background; }
    std::optional<Color> medleyTextColor() override { return adText; }
    std::optional<Color> textColor() override { return text; }
    std::optional<Color> medleySecondaryTextColor() override { return secondaryText; }
    std::optional<platform::Date> dateOfBirth() override { return birth; }

    // Reads the modal flag through the weak view pointer and reports "modal down" once the view is
    // gone.
    std::string flagText(std::string_view event) const {
        auto shown = view.lock();
        return std::string(event) + (shown && shown->showingModalView() ? " (modal up)" : " (modal down)");
    }

    // Weak, so the delegate does not keep the view alive when a test resets the fixture's view.
    std::weak_ptr<MedleyView> view;
    std::vector<std::string> events;
    std::optional<Color> adBackground, background, adText, text, secondaryText;
    std::optional<platform::Date> birth;
};

struct AdapterFixture {
    AdapterFixture() {
        delegate->view = view;
        // No network config is passed, so the helpers can depend only on delegate, view and
        // config.
        adapter->initWithMedleyDelegate_view_config_networkConfig(delegate, view, config, nullptr);
    }
    std::shared_ptr<ScriptedDelegate> delegate = std::make_shared<ScriptedDelegate>();
    std::shared_ptr<MedleyView> view = std::make_shared<MedleyView>();
    std::shared_ptr<MedleyConfig> config = std::make_shared<MedleyConfig>("key", nullptr);
    std::shared_ptr<PlainAdapter> adapter = std::make_shared<PlainAdapter>();
};

// Builds a UTC date from calendar fields with chrono; utc(2027, 1, 15, 8) is 08:00 on that day,
// counted in seconds since 1970.
platform::Date utc(int y, unsigned m, unsigned d, int hour = 0, int second = 0) {
    using namespace std::chrono;
    auto time = sys_days(year(y) / month(m) / day(d)) + hours(hour) + seconds(second);
    return {static_cast<double>(time.time_since_epoch().count())};
}

} // namespace

TEST(MedleyAdNetworkAdapter, modal_flag_is_up_before_the_delegate_hears_and_down_only_after) {
    AdapterFixture fixture;
    fixture.adapter->helperNotifyDelegateOfFullScreenModal();
    EXPECT_TRUE(fixture.view->showingModalView());
    fixture.adapter->helperNotifyDelegateOfFullScreenModalDismissal();
    EXPECT_FALSE(fixture.view->showingModalView());
    // Both events see the flag up: it is raised before the delegate hears of the presentation and
    // lowered only after it hears of the dismissal.
    EXPECT_EQ(
        fixture.delegate->events, (std::vector<std::string> {"will present (modal up)", "did dismiss (modal up)"}));
}

TEST(MedleyAdNetworkAdapter, helpers_do_nothing_once_view_and_delegate_are_gone) {
    AdapterFixture fixture;
    fixture.delegate.reset();
    fixture.view.reset();
    fixture.adapter->helperNotifyDelegateOfFullScreenModal();
    fixture.adapter->helperNotifyDelegateOfFullScreenModalDismissal();
    // With delegate and view gone, the background falls back to the config's colour and age to -1.
    EXPECT_EQ(fixture.adapter->helperBackgroundColorToUse(), fixture.config->backgroundColor());
    EXPECT_EQ(fixture.adapter->helperCalculateAge(), -1);
}

TEST(MedleyAdNetworkAdapter, colour_choice_falls_through_delegate_operations_to_the_configuration) {
    const Color red {1, 0, 0, 1}, green {0, 1, 0, 1}, blue {0, 0, 1, 1};
    const Color configBackground {0.3, 0.3, 0.3, 1}, configText = Color::whiteColor();
    struct Case {
        std::optional<Color> preferred, plain;
        Color expected;
    };
    // Lookup order is the delegate's ad-specific colour, then its plain colour, then the config
    // default: 0.3 grey for background and white for text.
    for (auto& [preferred, plain, expected] : {Case {red, green, red}, Case {std::nullopt, green, green},
             Case {std::nullopt, std::nullopt, configBackground}}) {
        AdapterFixture fixture;
        fixture.delegate->adBackground = preferred;
        fixture.delegate->background = plain;
        EXPECT_EQ(fixture.adapter->helperBackgroundColorToUse(), expected);
    }
    for (auto& [preferred, plain, expected] :
        {Case {blue, green, blue}, Case {std::nullopt, green, green}, Case {std::nullopt, std::nullopt, configText}}) {
        AdapterFixture fixture;
        fixture.delegate->adText = preferred;
        fixture.delegate->text = plain;
        EXPECT_EQ(fixture.adapter->helperTextColorToUse(), expected);
    }

    AdapterFixture fixture;
    // Secondary text has no fallback: without a delegate answer it is empty, and the plain text
    // colour set below is not used.
    EXPECT_EQ(fixture.adapter->helperSecondaryTextColorToUse(), std::nullopt);
    fixture.delegate->secondaryText = blue;
    fixture.delegate->text = green;
    EXPECT_EQ(fixture.adapter->helperSecondaryTextColorToUse(), blue);
}

TEST(MedleyAdNetworkAdapter, age_counts_whole_gregorian_years_to_the_clock_and_is_minus_one_without_a_date) {
    auto clock = std::make_shared<platform::VirtualClock>(utc(2027, 1, 15, 8));
    platform::RunLoop::setMain(platform::RunLoop::create(clock));
    struct Case {
        std::optional<platform::Date> birth;
        int age;
    };
    // The clock reads 2027-01-15 08:00: a birth at that exact moment in 2000 gives 27, one second
    // later 26, 29 Feb 2000 gives 26 because the February anniversary is still ahead, 1900-12-31
    // gives 126, midnight the same day gives 0, and a future date gives -1.
    for (auto& [birth, age] : {
             Case {std::nullopt, -1},
             Case {utc(2000, 1, 15, 8), 27},
             Case {utc(2000, 1, 15, 8, 1), 26},
             Case {utc(2000, 2, 29), 26},
             Case {utc(1900, 12, 31), 126},
             Case {utc(2027, 1, 15), 0},
             Case {utc(2028, 6, 1), -1},
         }) {
        AdapterFixture fixture;
        fixture.delegate->birth = birth;
        // The birth time is printed on failure so the failing case can be found.
        EXPECT_EQ(fixture.adapter->helperCalculateAge(), age) << (birth ? birth->secondsSince1970 : 0);
    }
    // Clearing the main run loop keeps the virtual clock out of later tests.
    platform::RunLoop::setMain(nullptr);
}
