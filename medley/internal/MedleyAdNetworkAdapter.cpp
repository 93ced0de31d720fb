/*
 * Shared helpers for adapters: colour choice with delegate-then-configuration fallback,
 * full-screen modal notices kept in a fixed order with the view's flag, age from the delegate's
 * birth date, and failure reports to the view now or on a later run-loop turn. The initialiser
 * stores weak links to the delegate and view and owns the configuration and network entry.
 */
#include "medley/internal/MedleyAdNetworkAdapter.h"

#include "platform/core/ClassRegistry.h"
#include "platform/core/LeveledLog.h"
#include "platform/foundation/RunLoop.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <tuple>

namespace {

using ColorOperation = std::optional<platform::Color> (MedleyDelegate::*)();

// Asks the preferred operation first, then the plain one; with no delegate, or when both return
// none, the result is none.
std::optional<platform::Color> firstColor(
    const std::shared_ptr<MedleyDelegate>& delegate, ColorOperation preferred, ColorOperation plain) {
    if (delegate) {
        if (auto color = ((*delegate).*preferred)())
            return color;
        if (auto color = ((*delegate).*plain)())
            return color;
    }
    return std::nullopt;
}

struct CivilTime {
    std::int64_t year;
    unsigned month;
    unsigned day;
    std::int64_t secondOfDay;
};

// Splits a date into its UTC calendar year, month and day and the second within that day.
CivilTime civilTimeOf(platform::Date date) {
    using namespace std::chrono;
    // Keeps the year within what the calendar types can hold (about ±28,000 years).
    double secondsSince1970 = std::clamp(date.secondsSince1970, -9e11, 9e11);
    // Floor rather than truncation keeps negative times in the right day: -0.5 becomes -1, the
    // last second (86399) of the day before 1970.
    auto second = sys_seconds(seconds(static_cast<std::int64_t>(std::floor(secondsSince1970))));
    auto day = floor<days>(second);
    year_month_day civil(day);
    return {int(civil.year()), unsigned(civil.month()), unsigned(civil.day()), (second - day).count()};
}

} // namespace

// The view's flag is raised before the delegate is told, so the view treats a modal as open from
// the first notice.
void MedleyAdNetworkAdapter::helperNotifyDelegateOfFullScreenModal() {
    if (auto view = medleyView())
        view->setShowingModalView(true);
    if (auto delegate = medleyDelegate())
        delegate->medleyWillPresentFullScreenModal();
}

// The reverse order: the delegate hears first, then the flag drops.
void MedleyAdNetworkAdapter::helperNotifyDelegateOfFullScreenModalDismissal() {
    if (auto delegate = medleyDelegate())
        delegate->medleyDidDismissFullScreenModal();
    if (auto view = medleyView())
        view->setShowingModalView(false);
}

std::optional<platform::Color> MedleyAdNetworkAdapter::helperBackgroundColorToUse() const {
    if (auto color
        = firstColor(medleyDelegate(), &MedleyDelegate::medleyAdBackgroundColor, &MedleyDelegate::backgroundColor))
        return color;
    // The configuration's colour is used only when the delegate gives none.
    return medleyConfig_ ? medleyConfig_->backgroundColor() : std::nullopt;
}

std::optional<platform::Color> MedleyAdNetworkAdapter::helperTextColorToUse() const {
    if (auto color = firstColor(medleyDelegate(), &MedleyDelegate::medleyTextColor, &MedleyDelegate::textColor))
        return color;
    return medleyConfig_ ? medleyConfig_->textColor() : std::nullopt;
}

std::optional<platform::Color> MedleyAdNetworkAdapter::helperSecondaryTextColorToUse() const {
    auto delegate = medleyDelegate();
    return delegate ? delegate->medleySecondaryTextColor() : std::nullopt;
}

int MedleyAdNetworkAdapter::helperCalculateAge() const {
    auto delegate = medleyDelegate();
    auto birth = delegate ? delegate->dateOfBirth() : std::nullopt;
    if (!birth)
        return -1;
    // -1 marks a missing birth date; a real age is never negative here because now is after the
    // birth date.
    return wholeGregorianYears(*birth, platform::RunLoop::main()->clock().now());
}

// Swapping the dates and negating keeps the count symmetric.
int MedleyAdNetworkAdapter::wholeGregorianYears(platform::Date from, platform::Date to) {
    if (to < from)
        return -wholeGregorianYears(to, from);
    auto start = civilTimeOf(from);
    auto end = civilTimeOf(to);
    auto years = end.year - start.year;
    // A year is dropped when the end's month, day and second fall before the start's. Born on day
    // 15 of month 3 and checked on day 14 of month 3, 24 calendar years later, gives 23.
    if (std::tie(end.month, end.day, end.secondOfDay) < std::tie(start.month, start.day, start.secondOfDay))
        --years;
    return static_cast<int>(years);
}

void MedleyAdNetworkAdapter::initWithMedleyDelegate_view_config_networkConfig(std::weak_ptr<MedleyDelegate> delegate,
    std::weak_ptr<MedleyView> view, std::shared_ptr<MedleyConfig> config,
    std::shared_ptr<MedleyAdNetworkConfig> networkConfig) {
    medleyDelegate_ = std::move(delegate);
    medleyView_ = std::move(view);
    medleyConfig_ = std::move(config);
    networkConfig_ = std::move(networkConfig);
}

void MedleyAdNetworkAdapter::rotateToOrientation(int orientation) {
    auto& log = platform::LeveledLog::mediation();
    // Only logs, and does nothing at all when debug logging is off.
    if (!log.isEnabled(platform::LogLevel::Debug))
        return;
    // Falls back to the base name when the registry has no name for this class.
    auto className = platform::ClassRegistry::shared().nameOf(*this).value_or("MedleyAdNetworkAdapter");
    log.write(platform::LogLevel::Debug, "rotate to orientation %d called for adapter %@", orientation, className);
}

void MedleyAdNetworkAdapter::notifyViewOfFailure(std::optional<platform::Error> error) {
    if (auto view = medleyView())
        view->adapter_didFailAd(*this, std::move(error));
}

void MedleyAdNetworkAdapter::notifyViewOfFailureLater(std::optional<platform::Error> error) {
    // The weak dispatch skips the report when the adapter is gone by the next turn; the error is
    // moved into the deferred call.
    platform::RunLoop::main()->dispatchWeak(
        weak_from_this(), [error = std::move(error)](platform::Object& self) mutable {
            static_cast<MedleyAdNetworkAdapter&>(self).notifyViewOfFailure(std::move(error));
        });
}
