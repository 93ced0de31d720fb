/*
 * Runs the app's single ad placement. The constructor fills the key table for every device kind
 * and country pair. Each placement makes a fresh MedleyView with this manager as its delegate and
 * removes any earlier one. adjustAdSize recomputes the frame inside one animation block after each
 * placement, rotation and received ad. medleyApplicationKey tries fixed fallbacks of device kind
 * and locale country against the table.
 */
#include "app/AdManager.h"

#include "platform/core/ASCIICase.h"

#include "platform/core/Format.h"
#include "platform/core/Log.h"
#include "platform/foundation/Locale.h"
#include "platform/ui/Device.h"
#include "platform/ui/ViewAnimation.h"

#include <algorithm>

namespace {

constexpr std::string_view DeviceKinds[] = {"iphone", "ipad"};
constexpr std::string_view Countries[] = {"cn", "us", "de", "jp", "gb", "ca", "es", "it", "fr"};

} // namespace

const std::shared_ptr<AdManager>& AdManager::getInstance() {
    // Never destroyed: its banner view would outlive the loop and the
    // notification center during static destruction.
    static auto* instance = new std::shared_ptr<AdManager>(std::make_shared<AdManager>());
    return *instance;
}

// Two kinds times nine countries gives 18 entries, such as "ipad-de", each mapped to the same key.
AdManager::AdManager() {
    for (auto kind : DeviceKinds)
        for (auto country : Countries)
            adKeys_.emplace(platform::format("%@-%@", kind, country), std::string(ApplicationKey));
}

void AdManager::addAdViewWithModalController_inView_relativePoint(
    const std::shared_ptr<platform::ViewController>& controller, const std::shared_ptr<platform::View>& view,
    RelativePoint relativePoint) {
    platform::log("now is add adview");
    if (medleyView_)
        removeAdView();
    // shared_from_this needs the manager to be owned by a shared_ptr, as getInstance makes it.
    medleyView_ = MedleyView::requestMedleyViewWithDelegate(std::static_pointer_cast<AdManager>(shared_from_this()));
    modalController_ = controller;
    relativePoint_ = relativePoint;
    // With a null view the banner is made but not shown, and adjustAdSize keeps its origin because
    // it has no superview.
    if (view)
        view->addSubview(medleyView_);
    adjustAdSize();
}

void AdManager::removeAdView() {
    if (medleyView_ && medleyView_->superview())
        medleyView_->removeFromSuperview();
    medleyView_ = nullptr;
    modalController_.reset();
}

void AdManager::rotateToOrientation(platform::InterfaceOrientation orientation) {
    if (medleyView_)
        medleyView_->rotateToOrientation(static_cast<int>(orientation));
    adjustAdSize();
}

// The animation is begun and committed even without a banner, so the pair always stays balanced.
void AdManager::adjustAdSize() {
    platform::ViewAnimation::beginAnimations_context(std::string(ResizeAnimationID));
    platform::ViewAnimation::setAnimationDuration(ResizeDuration);
    platform::Size size = medleyView_ ? medleyView_->actualAdSize() : platform::Size {};
    platform::Rect frame = medleyView_ ? medleyView_->frame() : platform::Rect {};
    frame.size = size;
    if (auto container = medleyView_ ? medleyView_->superview() : nullptr) {
        auto free = container->bounds().size;
        // In a 320 by 480 container, a 320 by 50 banner at (0.5, 1.0) lands at (0, 430). A
        // container smaller than the banner gives a negative origin.
        frame.origin.x = (free.width - size.width) * relativePoint_.x;
        frame.origin.y = (free.height - size.height) * relativePoint_.y;
    }
    if (medleyView_)
        medleyView_->setFrame(frame);
    platform::ViewAnimation::commitAnimations();
}

bool AdManager::isPad() {
    return platform::Device::currentDevice().userInterfaceIdiom() == platform::UserInterfaceIdiom::Pad;
}

std::string AdManager::medleyApplicationKey() {
    std::string kind = isPad() ? "ipad" : "iphone";
    std::optional<std::string> country = platform::Locale::currentLocale().countryCode();
    // Lowercased because the table's keys are lowercase: "US" looks up "us".
    if (country)
        country = platform::asciiLowercased(*country);
    platform::log("%@", country);
    // Tried in order: kind and country, kind and "cn", iphone and country, iphone and "cn". An
    // iPad in Brazil misses "ipad-br" and takes "ipad-cn".
    const std::pair<std::string, std::optional<std::string>> lookups[] = {
        {kind, country},
        {kind, std::string("cn")},
        {"iphone", country},
        {"iphone", std::string("cn")},
    };
    for (auto& [lookupKind, lookupCountry] : lookups) {
        auto found = adKeys_.find(platform::format("%@-%@", lookupKind, lookupCountry));
        std::optional<std::string> key;
        if (found != adKeys_.end())
            key = found->second;
        platform::log("%@", key);
        if (key)
            return *key;
    }
    return {};
}

void AdManager::medleyDidReceiveAd(MedleyView&) {
    platform::log("now has received AD");
    adjustAdSize();
}

// Only logs; the banner stays placed with its previous frame.
void AdManager::medleyDidFailToReceiveAd_usingBackup(MedleyView&, bool) { platform::log("Fail To ReceiveAd !"); }

platform::Rect AdManager::admobBounds() {
    // These sizes match the AdMob banner frames given in the header.
    return isPad() ? platform::Rect(0, 0, 728, 90) : platform::Rect(0, 0, 320, 50);
}
