/*
 * Drives scripted ad network adapters from one process-wide AdScript, which holds each network
 * type's outcome and banner size. Free helpers either deliver a coloured banner view to the
 * adapter's medley view or report a failure, at once or through the main loop.
 * registerScriptedAdapters adds the adapters for types 2 to 8 to the shared registry and clears
 * the script. The recording delegate turns failures into event strings.
 */
#include "tests/support/medley/ScriptedAdapter.h"

#include "medley/internal/MedleyAdNetworkRegistry.h"
#include "platform/foundation/RunLoop.h"

#include <algorithm>

namespace tw::test {

AdScript& AdScript::shared() {
    // A function-local static, created on first use and shared by every test in the process, which
    // is why registerScriptedAdapters resets it.
    static AdScript script;
    return script;
}

AdOutcome AdScript::outcomeFor(int type) const {
    auto found = outcomes.find(type);
    // An unscripted type fails at once.
    return found == outcomes.end() ? AdOutcome::FailAtOnce : found->second;
}

platform::Size AdScript::bannerSizeFor(int type) const {
    auto found = bannerSizes.find(type);
    return found == bannerSizes.end() ? platform::Size {320, 50} : found->second;
}

platform::Color AdScript::colorFor(int type) {
    // Primary colours, so that a screenshot tells the banners apart.
    switch (type % 3) {
    case 0:
        return {1, 0, 0, 1};
    case 1:
        return {0, 1, 0, 1};
    default:
        return {0, 0, 1, 1};
    }
}

void deliverBanner(MedleyAdNetworkAdapter& adapter, int type) {
    auto banner = std::make_shared<platform::View>(
        platform::Rect(platform::Point {0, 0}, AdScript::shared().bannerSizeFor(type)));
    banner->setBackgroundColor(AdScript::colorFor(type));
    // Sets the adapter's view before notifying, so the medley view can already find it on the
    // adapter; the notice is skipped when the adapter has no medley view.
    adapter.setAdNetworkView(banner);
    if (auto view = adapter.medleyView())
        view->adapter_didReceiveAdView(adapter, banner);
}

void reportFailure(MedleyAdNetworkAdapter& adapter) {
    // Reports with no error value, so the view has none to pass on for this failure.
    if (auto view = adapter.medleyView())
        view->adapter_didFailAd(adapter, std::nullopt);
}

void reportFailureLater(MedleyAdNetworkAdapter& adapter) {
    // Posts the failure to the main loop, reaching the adapter only through weak_from_this(),
    // instead of reporting from within the caller.
    platform::RunLoop::main()->dispatchWeak(adapter.weak_from_this(),
        [](platform::Object& self) { reportFailure(static_cast<MedleyAdNetworkAdapter&>(self)); });
}

void registerScriptedAdapters() {
    auto& registry = *MedleyAdNetworkRegistry::sharedRegistry();
    registry.registerClass<ScriptedAdapter<2>>();
    registry.registerClass<ScriptedAdapter<3>>();
    registry.registerClass<ScriptedAdapter<4>>();
    registry.registerClass<ScriptedAdapter<5>>();
    registry.registerClass<ScriptedAdapter<6>>();
    registry.registerClass<ScriptedAdapter<7>>();
    registry.registerClass<ScriptedAdapter<8>>();
    // Clears outcomes and sizes that an earlier test may have scripted.
    AdScript::shared().reset();
}

void RecordingMedleyDelegate::medleyDidFailToReceiveAd_usingBackup(MedleyView& view, bool usingBackup) {
    if (usingBackup) {
        events.push_back("backup");
        return;
    }
    // Without a backup, records "fail CODE DESCRIPTION" from the view's last error, or just "fail"
    // when there is none.
    auto& error = view.lastError();
    events.push_back(error ? "fail " + std::to_string(error->code()) + " " + error->localizedDescription() : "fail");
}

std::vector<std::string> RecordingMedleyDelegate::outcomes() const {
    std::vector<std::string> outcomes;
    // Leaves out "config" entries, so only ad outcomes remain.
    std::copy_if(events.begin(), events.end(), std::back_inserter(outcomes),
        [](const std::string& event) { return event != "config"; });
    return outcomes;
}

} // namespace tw::test
