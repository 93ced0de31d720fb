// Feeds arbitrary bytes to MedleyConfig::parseConfig_error, once as they are
// and once as the elements of an array, so that every object also reaches the
// legacy reader. Aborts when a parse breaks its contract: a success without a
// configuration or with an invalid entry, a failure without a configuration
// error code, or a second document that is not refused; the sanitizers catch
// everything else.

#include "medley/adapters/MedleyBuiltInAdapters.h"
#include "medley/internal/MedleyConfig.h"
#include "medley/internal/MedleyError.h"
#include "platform/core/Log.h"

#include <cstdlib>
#include <string>

namespace {

class PlatformBannerView final : public platform::Object {};

const std::shared_ptr<MedleyAdNetworkRegistry>& allAdapters() {
    static const auto registry = [] {
        auto adapters = std::make_shared<MedleyAdNetworkRegistry>();
        platform::ClassRegistry classes;
        classes.registerClass<PlatformBannerView>("ADBannerView");
        registerBuiltInAdapters(*adapters, classes);
        platform::SystemLog::shared().setSink(nullptr);
        return adapters;
    }();
    return registry;
}

void check(bool condition) {
    if (!condition)
        std::abort();
}

void parse(std::span<const std::uint8_t> data) {
    auto config = std::make_shared<MedleyConfig>("fuzz", nullptr);
    config->setAdNetworkRegistry(allAdapters());
    platform::Error error("", 0);
    if (!config->parseConfig_error(data, &error)) {
        check(error.domain() == MedleyError::Domain);
        check(error.code() == MedleyError::ConfigParse || error.code() == MedleyError::ConfigInvalid);
        check(!config->hasConfig() && config->adNetworkConfigs().empty());
        return;
    }
    check(config->hasConfig());
    double totalWeight = 0;
    for (auto& entry : config->adNetworkConfigs()) {
        check(entry->networkType() != 0 && entry->priority() != 0);
        check(entry->adapterClass().networkType() == entry->networkType());
        totalWeight += entry->trafficPercentage();
        (void)entry->description();
    }
    if (!config->legacy() && totalWeight == 0)
        check(config->adsAreOff());
    auto bannerAnimationType = config->bannerAnimationType();
    check(bannerAnimationType >= 0 && bannerAnimationType <= 8);
    (void)config->description();
    check(!config->parseConfig_error(data, &error) && error.code() == MedleyError::ConfigInvalid);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    parse({data, size});
    std::string elements = "[" + std::string(reinterpret_cast<const char*>(data), size) + "]";
    parse({reinterpret_cast<const std::uint8_t*>(elements.data()), elements.size()});
    return 0;
}
