/*
 * Holds the table of scenario actions, with a reader and a performer for each. A reader turns a
 * step's JSON value into a typed argument, or none when the value has the wrong shape.
 * ScenarioAction::entry pairs a reader with a performer, so that prepare yields a Perform closure
 * that keeps the argument. Performers act on the simulated phone through the context's Automation,
 * and where the call reports that nothing happened they write a note. Here only a screenshot that
 * cannot be written fails the run, and named finds an action by its key in the table, which is
 * built on first use.
 */
#include "app/ScenarioAction.h"

#include "platform/foundation/URL.h"
#include "platform/graphics/Geometry.h"
#include "platform/sim/DeviceProfile.h"
#include "platform/ui/Orientation.h"
#include "platform/web/WebView.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

namespace {

using platform::Value;
using platform::sim::Automation;
using platform::sim::DeviceProfile;

// Readers: the action's argument from the step's value, none for the wrong shape.

std::optional<double> readFiniteNumber(const Value& value) {
    // Booleans count as numbers on the platform, but not in a scenario.
    if (!value.isInteger() && !value.isDouble())
        return std::nullopt;
    // Integers are read through number() as well, so [1, 2] and [1.5, 2] are both accepted as
    // points.
    double number = *value.number();
    // Infinity and NaN are refused just like values that are not numbers.
    return std::isfinite(number) ? std::optional(number) : std::nullopt;
}

std::optional<platform::Point> readPoint(const Value& value) {
    const platform::Array* pair = value.array();
    // Exactly two elements are required, so [1] and [1, 2, 3] are both refused.
    if (!pair || pair->size() != 2)
        return std::nullopt;
    auto x = readFiniteNumber((*pair)[0]);
    auto y = readFiniteNumber((*pair)[1]);
    if (!x || !y)
        return std::nullopt;
    return platform::Point {*x, *y};
}

std::optional<platform::Accelerometer::Reading> readAcceleration(const Value& value) {
    const platform::Array* axes = value.array();
    // Exactly three elements, each a finite number; a fourth element is refused, not ignored.
    if (!axes || axes->size() != 3)
        return std::nullopt;
    auto x = readFiniteNumber((*axes)[0]);
    auto y = readFiniteNumber((*axes)[1]);
    auto z = readFiniteNumber((*axes)[2]);
    if (!x || !y || !z)
        return std::nullopt;
    return platform::Accelerometer::Reading {*x, *y, *z};
}

std::optional<platform::Battery::Reading> readBattery(const Value& value) {
    const platform::Dictionary* battery = value.dictionary();
    // Exactly two keys, so {"state": 1, "level": 0.5, "x": 0} is refused even though both required
    // keys are present.
    if (!battery || battery->size() != 2)
        return std::nullopt;
    const Value* stateValue = battery->find("state");
    const Value* levelValue = battery->find("level");
    // state must be a JSON integer; a double or boolean fails isInteger and gives none.
    auto state = stateValue && stateValue->isInteger() ? stateValue->integer() : std::nullopt;
    auto level = levelValue ? readFiniteNumber(*levelValue) : std::nullopt;
    // Only states 0 to 3 reach the cast to BatteryState, and which levels are allowed is decided
    // by DeviceProfile::isBatteryLevel.
    if (!state || *state < 0 || *state > 3 || !level || !DeviceProfile::isBatteryLevel(*level))
        return std::nullopt;
    return platform::Battery::Reading {static_cast<platform::BatteryState>(*state), *level};
}

std::optional<platform::DeviceOrientation> readOrientation(const Value& value) {
    // Only the integers 1 to 4 reach the cast to DeviceOrientation, so 0 and 5 are refused as the
    // wrong shape.
    auto number = value.isInteger() ? value.integer() : std::nullopt;
    if (!number || *number < 1 || *number > 4)
        return std::nullopt;
    return static_cast<platform::DeviceOrientation>(*number);
}

std::optional<int> readButtonIndex(const Value& value) {
    auto number = value.isInteger() ? value.integer() : std::nullopt;
    // The upper bound keeps the cast to int from narrowing, and 0 is the lowest index accepted.
    if (!number || *number < 0 || *number > INT_MAX)
        return std::nullopt;
    return static_cast<int>(*number);
}

// The button to press, and the title of the alert it belongs to (none: the alert on top).
struct AlertButton {
    std::optional<std::string> title;
    // The button's position in the alert, already checked by readButtonIndex to be 0 or more.
    int index = 0;
};

std::optional<AlertButton> readAlertButton(const Value& value) {
    // A bare integer is tried first, so 1 means button 1 of the alert on top; anything else must
    // be a two-key object with "title" and "button".
    if (auto index = readButtonIndex(value))
        return AlertButton {std::nullopt, *index};
    const platform::Dictionary* named = value.dictionary();
    if (!named || named->size() != 2)
        return std::nullopt;
    const Value* title = named->find("title");
    const Value* button = named->find("button");
    // A missing or invalid "button" leaves index empty, which refuses the whole value below.
    auto index = button ? readButtonIndex(*button) : std::nullopt;
    if (!title || !title->isText() || !index)
        return std::nullopt;
    return AlertButton {*title->text(), *index};
}

std::optional<platform::Location> readLocation(const Value& value) {
    // DeviceProfile::locationFromValue does the checking; its error text is dropped, and readStep
    // reports the action's expectation instead.
    auto fix = DeviceProfile::locationFromValue(value, "location");
    return fix.isError() ? std::nullopt : std::optional(fix.value());
}

std::optional<std::int64_t> readLocationError(const Value& value) {
    auto code = value.isInteger() ? value.integer() : std::nullopt;
    // Only the codes 0 to 3 are accepted, the four codes listed in the "locationError" entry's
    // expectation.
    return code && *code >= 0 && *code <= 3 ? code : std::nullopt;
}

std::optional<bool> readFlag(const Value& value) { return value.isBoolean() ? value.boolean() : std::nullopt; }

std::optional<bool> readTrue(const Value& value) {
    auto flag = readFlag(value);
    // Used by actions that take no argument: only true is accepted, so false is refused instead of
    // meaning the step is skipped.
    return flag && *flag ? flag : std::nullopt;
}

std::optional<std::string> readText(const Value& value) {
    return value.isText() ? std::optional(*value.text()) : std::nullopt;
}

std::optional<std::string> readPath(const Value& value) {
    auto text = readText(value);
    // An empty text is refused, so a performer never receives an empty path.
    return text && !text->empty() ? text : std::nullopt;
}

std::optional<platform::URL> readURL(const Value& value) {
    auto text = readText(value);
    // Text that URLWithString does not turn into a URL gives none, so it is refused as the wrong
    // shape.
    return text ? platform::URL::URLWithString(*text) : std::nullopt;
}

// A text that names one of a few choices.
template <typename T, std::size_t N>
std::optional<T> readChoice(const Value& value, const std::array<std::pair<std::string_view, T>, N>& choices) {
    // text() is null for a value that is not text, which ends the lookup with none.
    const std::string* text = value.text();
    if (!text)
        return std::nullopt;
    // The comparison is exact and case-sensitive on the pair's first element: "wifi" in networks
    // gives Network::WiFi, while "WiFi" gives none.
    auto found = std::ranges::find(choices, std::string_view(*text), &std::pair<std::string_view, T>::first);
    return found == choices.end() ? std::nullopt : std::optional(found->second);
}

using LifeCycleEvent = void (Automation::*)();

// Maps each "event" text to an Automation member function that takes no arguments; performEvent
// calls the chosen one, so "background" calls enterBackground.
constexpr std::array<std::pair<std::string_view, LifeCycleEvent>, 6> lifeCycleEvents {{
    {"resignActive", &Automation::resignActive},
    {"becomeActive", &Automation::becomeActive},
    {"background", &Automation::enterBackground},
    {"foreground", &Automation::enterForeground},
    {"memoryWarning", &Automation::sendMemoryWarning},
    {"terminate", &Automation::terminate},
}};

std::optional<LifeCycleEvent> readEvent(const Value& value) { return readChoice(value, lifeCycleEvents); }

constexpr std::array<std::pair<std::string_view, DeviceProfile::Network>, 3> networks {{
    {"wifi", DeviceProfile::Network::WiFi},
    {"cellular", DeviceProfile::Network::Cellular},
    {"none", DeviceProfile::Network::None},
}};

std::optional<DeviceProfile::Network> readNetwork(const Value& value) { return readChoice(value, networks); }

// Performers: what each action does at its step's time.

std::string pointText(platform::Point point) {
    // Uses the stream's default formatting, so the point (10, 20.5) is printed as "10, 20.5".
    std::ostringstream text;
    text << point.x << ", " << point.y;
    return text.str();
}

void performTap(ScenarioContext& context, const platform::Point& point) {
    // A false result from tap only writes a note with the point; the run goes on.
    if (!context.automation().tap(point))
        context.note("nothing on screen at " + pointText(point));
}

void performRotate(ScenarioContext& context, const platform::DeviceOrientation& orientation) {
    context.automation().rotate(orientation);
}

// Calls the member function chosen by readEvent on the context's Automation.
void performEvent(ScenarioContext& context, const LifeCycleEvent& event) { (context.automation().*event)(); }

void performAlertButton(ScenarioContext& context, const AlertButton& button) {
    // Without a title, the index-only pressAlertButton is used; with a title, the title and the
    // index are passed together.
    if (!button.title) {
        if (!context.automation().pressAlertButton(button.index))
            context.note("no alert with a button " + std::to_string(button.index) + " on screen");
        return;
    }
    if (!context.automation().pressAlertButton(*button.title, button.index))
        context.note(
            "no alert titled \"" + *button.title + "\" with a button " + std::to_string(button.index) + " on screen");
}

void performOpenURL(ScenarioContext& context, const platform::URL& url) {
    if (!context.automation().openURL(url))
        context.note("the app did not open " + url.absoluteString());
}

void performEval(ScenarioContext& context, const std::string& script) {
    auto webView = context.webView();
    // When there is no web view at that moment, an empty result is still printed, so each eval
    // step prints one "=> " line.
    context.printResult(webView ? webView->stringByEvaluatingJavaScriptFromString(script) : std::string());
}

void performScreenshot(ScenarioContext& context, const std::string& path) {
    // The only performer in this table that calls fail: an unwritten screenshot marks the run
    // failed, while every other miss here only notes.
    if (auto written = context.automation().screenshot(path); written.isError())
        context.fail("cannot write the screenshot " + path + ": " + written.error().localizedDescription());
}

void performSignedIn(ScenarioContext& context, const bool& signedIn) {
    context.automation().setGameServiceSignedIn(signedIn);
}

// The bool is always true because readTrue accepts nothing else; it is unused and only gives entry
// a type.
void performDismissModal(ScenarioContext& context, const bool&) {
    if (!context.automation().dismissModal())
        context.note("no modal screen to close");
}

void performCloseBrowser(ScenarioContext& context, const bool&) {
    if (!context.automation().closeBrowser())
        context.note("no in-app browser to close");
}

std::optional<std::int64_t> readRecordID(const Value& value) {
    // Any integer is accepted, negatives included; whether such a person exists is found out only
    // when the step runs.
    return value.isInteger() ? value.integer() : std::nullopt;
}

void performPickPerson(ScenarioContext& context, const std::int64_t& recordID) {
    if (!context.automation().pickPerson(recordID))
        context.note("no people picker on screen with a person " + std::to_string(recordID));
}

void performSavePerson(ScenarioContext& context, const bool&) {
    if (!context.automation().savePerson())
        context.note("no new-person screen saved");
}

struct PhotoPick {
    std::string path;
    platform::ImageOrientation orientation = platform::ImageOrientation::Up;
};

std::optional<PhotoPick> readPhotoPick(const Value& value) {
    const platform::Dictionary* pick = value.dictionary();
    if (!pick || pick->size() != 2)
        return std::nullopt;
    const Value* path = pick->find("path");
    const Value* orientation = pick->find("orientation");
    // orientation must be an integer from 0 to 3 before the cast to ImageOrientation; the path is
    // checked afterwards by readPath.
    if (!path || !orientation || !orientation->isInteger() || *orientation->integer() < 0
        || *orientation->integer() > 3)
        return std::nullopt;
    auto text = readPath(*path);
    if (!text)
        return std::nullopt;
    return PhotoPick {*text, static_cast<platform::ImageOrientation>(*orientation->integer())};
}

std::optional<std::string> readMoviePick(const Value& value) {
    const platform::Dictionary* pick = value.dictionary();
    // Exactly one key, so an object with "path" plus any other key is refused.
    if (!pick || pick->size() != 1)
        return std::nullopt;
    const Value* path = pick->find("path");
    return path ? readPath(*path) : std::nullopt;
}

void performPickPhoto(ScenarioContext& context, const PhotoPick& pick) {
    // A failed pick only writes a note that includes Automation's error description; the run goes
    // on.
    if (auto picked = context.automation().pickPhoto(pick.path, pick.orientation); picked.isError())
        context.note("no photo picked from " + pick.path + ": " + picked.error().localizedDescription());
}

void performPickMovie(ScenarioContext& context, const std::string& path) {
    if (auto picked = context.automation().pickMovie(path); picked.isError())
        context.note("no movie picked from " + path + ": " + picked.error().localizedDescription());
}

void performCancelPicker(ScenarioContext& context, const bool&) {
    if (!context.automation().cancelPicker())
        context.note("no image picker to cancel");
}

void performNetwork(ScenarioContext& context, const DeviceProfile::Network& network) {
    context.automation().setNetwork(network);
}

void performAcceleration(ScenarioContext& context, const platform::Accelerometer::Reading& reading) {
    context.automation().setAcceleration(reading);
}

void performBattery(ScenarioContext& context, const platform::Battery::Reading& reading) {
    context.automation().setBattery(reading);
}

void performLocation(ScenarioContext& context, const platform::Location& fix) {
    context.automation().deliverLocation(fix);
}

void performLocationError(ScenarioContext& context, const std::int64_t& code) {
    context.automation().failLocation(code);
}

void performLocationServices(ScenarioContext& context, const bool& enabled) {
    context.automation().setLocationServicesEnabled(enabled);
}

void performHeading(ScenarioContext& context, const double& degrees) { context.automation().deliverHeading(degrees); }

const std::vector<ScenarioAction>& table() {
    // A function-local static built on the first call, so every lookup shares one vector and the
    // pointers returned by named stay valid afterwards.
    static const std::vector<ScenarioAction> actions {
        ScenarioAction::entry<platform::Point>("tap", "[x, y]: two numbers, screen points", readPoint, performTap),
        ScenarioAction::entry<DeviceProfile::Network>(
            "network", R"("wifi", "cellular" or "none")", readNetwork, performNetwork),
        ScenarioAction::entry<platform::DeviceOrientation>(
            "rotate", "a device orientation, an integer 1 to 4", readOrientation, performRotate),
        ScenarioAction::entry<PhotoPick>("pickPhoto", R"({"path": a file path text, "orientation": an integer 0 to 3})",
            readPhotoPick, performPickPhoto),
        ScenarioAction::entry<std::string>(
            "pickMovie", R"({"path": a file path text})", readMoviePick, performPickMovie),
        ScenarioAction::entry<bool>("cancelPicker", "true", readTrue, performCancelPicker),
        ScenarioAction::entry<LifeCycleEvent>("event",
            R"("resignActive", "becomeActive", "background", "foreground", "memoryWarning" or "terminate")", readEvent,
            performEvent),
        ScenarioAction::entry<AlertButton>("alertButton",
            R"(a button index, an integer 0 or more, or {"title": the alert's title, "button": a button index})",
            readAlertButton, performAlertButton),
        ScenarioAction::entry<platform::URL>("openURL", "a URL text", readURL, performOpenURL),
        ScenarioAction::entry<std::string>("eval", "a script text", readText, performEval),
        ScenarioAction::entry<std::string>("screenshot", "a file path text", readPath, performScreenshot),
        ScenarioAction::entry<bool>("signedIn", "true or false", readFlag, performSignedIn),
        ScenarioAction::entry<bool>("dismissModal", "true", readTrue, performDismissModal),
        ScenarioAction::entry<bool>("closeBrowser", "true", readTrue, performCloseBrowser),
        ScenarioAction::entry<platform::Accelerometer::Reading>(
            "acceleration", "[x, y, z]: three numbers, in g", readAcceleration, performAcceleration),
        ScenarioAction::entry<platform::Battery::Reading>(
            "battery", R"({"state": an integer 0 to 3, "level": a number 0 to 1 or -1})", readBattery, performBattery),
        ScenarioAction::entry<std::int64_t>(
            "pickPerson", "an address-book record id, an integer", readRecordID, performPickPerson),
        ScenarioAction::entry<bool>("savePerson", "true", readTrue, performSavePerson),
        ScenarioAction::entry<platform::Location>("location",
            R"({"latitude": -90 to 90, "longitude": -180 to 180} with optional "altitude", "accuracy", )"
            R"("altitudeAccuracy", "speed", "course": numbers)",
            readLocation, performLocation),
        ScenarioAction::entry<std::int64_t>("locationError",
            "an error code: 0 location unknown, 1 denied, 2 network, 3 heading failure", readLocationError,
            performLocationError),
        ScenarioAction::entry<bool>("locationServices", "true or false", readFlag, performLocationServices),
        ScenarioAction::entry<double>("heading", "a heading in degrees, a number", readFiniteNumber, performHeading),
    };
    return actions;
}

} // namespace

// Searches the table in order by key; the match is exact, so "Tap" finds nothing and readStep
// reports an unknown action.
const ScenarioAction* ScenarioAction::named(std::string_view name) {
    const auto& actions = table();
    auto found = std::ranges::find(actions, name, &ScenarioAction::name);
    // Returns the address of the entry inside the static table, or null when there is no match.
    return found == actions.end() ? nullptr : &*found;
}
