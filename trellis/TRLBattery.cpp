/*
 * Bridges the platform's battery notifications to one page callback. start stores the callback
 * and, on the first call only, enables monitoring and registers two observers that hold the plugin
 * weakly. Each notification rebuilds the status and answers with the callback kept. stop sends a
 * final answer, then undoes the monitoring and observers through stopMonitoring.
 */
#include "trellis/TRLBattery.h"

#include "trellis/TRLPluginResult.h"

TRLBattery::~TRLBattery() {
    // The page may still be there to hear the last answer; the observers go with us.
    if (callbackId_ || observing_)
        platform::Battery::shared().setMonitoringEnabled(false);
}

void TRLBattery::registerClass(platform::ClassRegistry& registry) { registry.registerClass<TRLBattery>("TRLBattery"); }

const TRLPlugin::ActionTable& TRLBattery::actionTable() {
    static const ActionTable table = [] {
        ActionTable actions = TRLPlugin::actionTable();
        actions.add("start:withDict:", &TRLBattery::start);
        actions.add("stop:withDict:", &TRLBattery::stop);
        return actions;
    }();
    return table;
}

void TRLBattery::start(platform::Array& arguments, platform::Dictionary&) {
    // A missing or non-text first argument clears the callback, so notifications still refresh the
    // cached state but answer nobody.
    if (!arguments.empty() && arguments[0].isText())
        callbackId_ = *arguments[0].text();
    else
        callbackId_.reset();
    // Registered once per plugin, whoever else turned monitoring on.
    if (observing_)
        return;
    platform::Battery::shared().setMonitoringEnabled(true);
    std::weak_ptr<TRLBattery> weakSelf = std::dynamic_pointer_cast<TRLBattery>(shared_from_this());
    auto update = [weakSelf](const platform::Notification&) {
        if (auto self = weakSelf.lock())
            self->updateBatteryStatus();
    };
    auto& center = platform::NotificationCenter::defaultCenter();
    center.addObserver(weakSelf, std::string(platform::Battery::StateDidChangeNotification), update);
    center.addObserver(weakSelf, std::string(platform::Battery::LevelDidChangeNotification), update);
    observing_ = true;
}

// The final answer is sent only if a callback is stored; monitoring is torn down either way.
void TRLBattery::stop(platform::Array&, platform::Dictionary&) {
    if (callbackId_) {
        auto result = TRLPluginResult::resultWithStatus_messageAsDictionary(TRLResultStatus::Ok, getBatteryStatus());
        result->setKeepCallbackAsBool(false);
        success_callbackId(*result, *callbackId_);
    }
    stopMonitoring();
}

void TRLBattery::stopMonitoring() {
    // The callback is dropped before teardown, so a notification arriving during teardown answers
    // nobody.
    callbackId_.reset();
    platform::Battery::shared().setMonitoringEnabled(false);
    if (observing_) {
        auto& center = platform::NotificationCenter::defaultCenter();
        center.removeObserver(weak_from_this(), platform::Battery::StateDidChangeNotification);
        center.removeObserver(weak_from_this(), platform::Battery::LevelDidChangeNotification);
        observing_ = false;
    }
}

platform::Dictionary TRLBattery::getBatteryStatus() {
    const auto& battery = platform::Battery::shared();
    platform::BatteryState state = battery.state();
    float level = battery.level();
    // Both Charging and Full count as plugged in; level_ and state_ cache the latest reading.
    isPlugged_ = state == platform::BatteryState::Charging || state == platform::BatteryState::Full;
    if (level != level_ || state != state_) {
        level_ = level;
        state_ = state;
    }
    platform::Value percent;
    // A level of -1 or an Unknown state leaves percent null; otherwise the 0 to 1 level is scaled,
    // so 0.5 gives 50.
    if (state != platform::BatteryState::Unknown && level != -1.0F)
        percent = platform::Value(static_cast<double>(level * 100.0F));
    return platform::Dictionary {{"isPlugged", isPlugged_}, {"level", percent}};
}

void TRLBattery::updateBatteryStatus() {
    platform::Dictionary message = getBatteryStatus();
    if (!callbackId_)
        return;
    auto result = TRLPluginResult::resultWithStatus_messageAsDictionary(TRLResultStatus::Ok, std::move(message));
    result->setKeepCallbackAsBool(true);
    success_callbackId(*result, *callbackId_);
}
