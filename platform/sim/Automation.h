#pragma once
// platform::sim::Automation — what a person (or the system) does to the
// simulated phone, for tests and the command line: start the device with a
// profile, let app time pass, tap, press alert buttons, close the screen
// shown modally, send application state changes and memory warnings, turn
// the device, open a URL in the app, change the network, the acceleration,
// the battery and the position, heading and location services, sign the
// game-service account in or out, and take a screenshot. Main thread; the
// loop is the one that runs the app.

#include "platform/core/ErrorOr.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/URL.h"
#include "platform/graphics/Geometry.h"
#include "platform/services/ImagePickerController.h"
#include "platform/sim/DeviceProfile.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace platform {
class View;
}

namespace platform::sim {

class Automation {
public:
    explicit Automation(std::shared_ptr<RunLoop> loop = RunLoop::main()) : loop_(std::move(loop)) {}

    // A freshly started device: the application as before launch, the device
    // upright with no orientation notifications, no animations under way, no
    // system sounds made or played, the accelerometer off and the battery not
    // monitored, then the profile applied.
    static void startDevice(const DeviceProfile& profile);

    // Runs the loop for appTime (on a virtual clock, without waiting).
    void advance(Duration appTime);

    // A tap at a point of the screen: the key window's view under it gets the
    // touch. False when nothing is there.
    bool tap(Point screenPoint);
    // A person's click or touch at a point of the screen, as the phone takes
    // it: while alerts are up the newest one takes it, pressing the button
    // under it (elsewhere nothing happens); otherwise tap(screenPoint). True
    // when a button was pressed or a view took the tap.
    bool click(Point screenPoint);
    // A tap at the centre of view, where it is on screen now. False when it
    // is not in the key window or something hides it.
    bool tap(const std::shared_ptr<View>& view);

    // Presses button index of the alert shown last. False without such an alert or button.
    bool pressAlertButton(int index);
    // Presses button index of the alert titled title that was shown last. False
    // without such an alert or button.
    bool pressAlertButton(std::string_view title, int index);
    // The person closes the screen presented modally on top of the key
    // window's controller (its Done or Cancel button; closeAsUser). True when
    // that screen is gone afterwards; false when none is shown or it stays.
    bool dismissModal();
    // The person closes the in-app browser (or full-screen ad) presented
    // nearest the top of the key window's controllers, with its close item
    // (closeAsUser). True when it is gone afterwards; false when none is shown.
    bool closeBrowser();
    // The person chooses the address-book record recordID in the people
    // picker on top. False without a picker on top or such a record.
    bool pickPerson(std::int64_t recordID);
    // The person saves the new-person screen on top (alone or in a
    // navigation controller). False without one or when it is not stored.
    bool savePerson();

    void resignActive();
    void enterBackground();
    void enterForeground();
    void becomeActive();
    void terminate();
    void sendMemoryWarning();
    void rotate(DeviceOrientation orientation);
    // Switches the device's network; scheduled reachabilities whose flags
    // change call back on a later turn of the loop.
    void setNetwork(DeviceProfile::Network network);
    // Makes host (a name or an address, without case) answer with condition
    // while the device is connected; none lets it follow the network again.
    void setHostReachability(std::string_view host, std::optional<NetworkConditions::HostCondition> condition);

    // The accelerometer's next samples read this, in g.
    void setAcceleration(const Accelerometer::Reading& reading);
    // The battery changes; notifications only while the app monitors it.
    void setBattery(const Battery::Reading& reading);

    // Location services are switched on or off (off fails running updates).
    void setLocationServicesEnabled(bool enabled);
    // The device reaches fix; managers running location updates hear of it.
    void deliverLocation(const Location& fix);
    // The compass reads degrees (magnetic and true alike).
    void deliverHeading(double degrees);
    // The location hardware fails with a LocationManager::ErrorCode.
    void failLocation(std::int64_t code);

    // The system asks the app to open url; the app delegate's answer.
    bool openURL(const std::optional<URL>& url);
    // How the platform's banner ads load from their next load on.
    void setBannerAds(const BannerAdView::Simulation& simulation);
    // Whether the platform banner class "ADBannerView" exists; code that
    // looks for it afterwards (the mediation layer at start-up) sees the change.
    void setBannerAdsAvailable(bool available);
    // The device's game-service account signs in or out (GameService::setAccountSignedIn).
    void setGameServiceSignedIn(bool signedIn);

    // In the image picker on screen, the person picks the photo in the file
    // at path (PNG or JPEG), turned by orientation; or the movie at path; or
    // cancels (closing the popover it is shown in, if any). An error (or
    // false) when no picker is up, it does not offer that kind of media, or
    // the file cannot be used.
    ErrorOr<void> pickPhoto(const std::string& path, ImageOrientation orientation);
    ErrorOr<void> pickMovie(const std::string& path);
    bool cancelPicker();

    // The screen as a PNG file.
    ErrorOr<void> screenshot(const std::string& path) const;

private:
    std::shared_ptr<RunLoop> loop_;
};

} // namespace platform::sim
