/*
 * Reads and writes a simulated device's profile as JSON and pushes it into the platform's
 * singletons. A table of Field entries pairs each JSON key with a reader, which checks a Value and
 * stores it into a DeviceProfile, and a writer, which produces the Value back. readObject walks an
 * object's keys against such a table; nested objects pass a dotted prefix, so errors name paths
 * like "screen.width". fromJSON starts from a default profile and stops at the first bad key.
 * apply hands each part to its singleton, schedules the timed tracks and records the profile as
 * current().
 */
#include "platform/sim/DeviceProfile.h"

#include "platform/core/ASCIICase.h"
#include "platform/core/ClassRegistry.h"
#include "platform/core/Format.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/JSONReader.h"
#include "platform/foundation/JSONWriter.h"
#include "platform/foundation/Locale.h"
#include "platform/services/AddressBook.h"
#include "platform/sensors/LocationHardware.h"
#include "platform/sim/ScriptedTrack.h"
#include "platform/ui/Application.h"
#include "platform/ui/PopoverController.h"
#include "platform/ui/Screen.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <span>
#include <utility>

namespace platform::sim {

namespace {

// Every profile error lives in DeviceProfile::ErrorDomain, and its description starts with "device
// profile: ".
Error profileError(DeviceProfile::ErrorCode code, std::string description) {
    return Error::withDescription(std::string(DeviceProfile::ErrorDomain), code, "device profile: " + description);
}

// For a value of the wrong JSON type: wrongKind("screen.width", "a number") describes itself as
// field "screen.width" must be a number.
Error wrongKind(const std::string& path, std::string_view kind) {
    return profileError(DeviceProfile::WrongKind, format("field \"%@\" must be %@", path, kind));
}

// For a value of the right type but outside what the field takes.
Error badValue(const std::string& path, std::string_view expectation) {
    return profileError(DeviceProfile::BadValue, format("field \"%@\" must be %@", path, expectation));
}

// One field of the JSON form: how to read it into a profile and how to write it out.
struct Field {
    // The JSON key, matched exactly by readObject.
    std::string_view name;
    // Validates value and stores it into the profile; path is the dotted key used in error
    // messages.
    std::function<ErrorOr<void>(const Value&, DeviceProfile&, const std::string& path)> read;
    // Produces the JSON value for the same member, so JSONText and fromJSON round-trip.
    std::function<Value(const DeviceProfile&)> write;
};

// A pointer to a DeviceProfile data member, so one helper serves every member of a type.
template <typename T>
using Member = T DeviceProfile::*;

// Any text, the empty one included.
Field textField(std::string_view name, Member<std::string> member) {
    return {name,
        [member](const Value& value, DeviceProfile& profile, const std::string& path) -> ErrorOr<void> {
            if (!value.isText())
                return wrongKind(path, "a text");
            profile.*member = *value.text();
            return {};
        },
        [member](const DeviceProfile& profile) { return Value(profile.*member); }};
}

// Like textField, but an empty text is BadValue.
Field nonEmptyTextField(std::string_view name, Member<std::string> member) {
    return {name,
        [member](const Value& value, DeviceProfile& profile, const std::string& path) -> ErrorOr<void> {
            if (!value.isText())
                return wrongKind(path, "a text");
            if (value.text()->empty())
                return badValue(path, "a non-empty text");
            profile.*member = *value.text();
            return {};
        },
        [member](const DeviceProfile& profile) { return Value(profile.*member); }};
}

Field booleanField(std::string_view name, Member<bool> member) {
    return {name,
        [member](const Value& value, DeviceProfile& profile, const std::string& path) -> ErrorOr<void> {
            if (!value.isBoolean())
                return wrongKind(path, "true or false");
            profile.*member = *value.boolean();
            return {};
        },
        [member](const DeviceProfile& profile) { return Value(profile.*member); }};
}

// Every item must be text or the whole field is WrongKind; the member is replaced, never appended
// to.
Field textListField(std::string_view name, Member<std::vector<std::string>> member) {
    return {name,
        [member](const Value& value, DeviceProfile& profile, const std::string& path) -> ErrorOr<void> {
            const Array* items = value.array();
            if (!items || !std::all_of(items->begin(), items->end(), [](const Value& item) { return item.isText(); }))
                return wrongKind(path, "an array of texts");
            std::vector<std::string> texts;
            for (const Value& item : *items)
                texts.push_back(*item.text());
            profile.*member = std::move(texts);
            return {};
        },
        [member](const DeviceProfile& profile) {
            Array items;
            for (const std::string& text : profile.*member)
                items.emplace_back(text);
            return Value(std::move(items));
        }};
}

// A text field that takes one of a few names.
template <typename T>
Field choiceField(std::string_view name, Member<T> member, std::vector<std::pair<std::string, T>> choices) {
    // Built once per field from the choices: three names give "\"a\", \"b\" or \"c\"", two give
    // "\"phone\" or \"pad\"".
    std::string expectation;
    for (std::size_t index = 0; index < choices.size(); ++index)
        expectation += (index == 0                           ? ""
                               : index + 1 == choices.size() ? " or "
                                                             : ", ")
            + format("\"%@\"", choices[index].first);
    return {name,
        [member, choices, expectation](
            const Value& value, DeviceProfile& profile, const std::string& path) -> ErrorOr<void> {
            if (!value.isText())
                return wrongKind(path, "a text");
            // Names match exactly and case-sensitively; the first match wins.
            for (auto& [choiceName, choice] : choices) {
                if (*value.text() == choiceName) {
                    profile.*member = choice;
                    return {};
                }
            }
            return badValue(path, expectation);
        },
        [member, choices](const DeviceProfile& profile) {
            // A member value with no name in choices is written as null.
            for (auto& [choiceName, choice] : choices) {
                if (profile.*member == choice)
                    return Value(choiceName);
            }
            return Value();
        }};
}

// Integers and doubles both read as a double, so 2 and 2.0 are the same; any other kind gives
// none.
std::optional<double> numberOf(const Value& value) {
    if (value.isInteger() || value.isDouble())
        return value.number();
    return std::nullopt;
}

// Declared ahead because the nested-object fields below read through it.
ErrorOr<void> readObject(
    const Value& value, std::span<const Field> fields, DeviceProfile& profile, const std::string& prefix);

Field screenField() {
    // Width and height sit inside screenSize, which a Member pointer cannot reach, so each field
    // gets a setter and getter lambda instead.
    auto positive = [](std::string_view name, auto setter, auto getter) {
        return Field {name,
            [setter](const Value& value, DeviceProfile& profile, const std::string& path) -> ErrorOr<void> {
                auto number = numberOf(value);
                if (!number)
                    return wrongKind(path, "a number");
                // Written as !(x > 0) so NaN fails along with 0 and negatives; infinity fails
                // isfinite.
                if (!(*number > 0) || !std::isfinite(*number))
                    return badValue(path, "greater than 0");
                setter(profile, *number);
                return {};
            },
            [getter](const DeviceProfile& profile) { return Value(getter(profile)); }};
    };
    // Static, so it is built on first call and outlives every reader and writer; the lambdas name
    // it without capturing it.
    static const std::vector<Field> screen {
        positive(
            "width", [](DeviceProfile& p, double v) { p.screenSize.width = v; },
            [](const DeviceProfile& p) { return p.screenSize.width; }),
        positive(
            "height", [](DeviceProfile& p, double v) { p.screenSize.height = v; },
            [](const DeviceProfile& p) { return p.screenSize.height; }),
        positive(
            "scale", [](DeviceProfile& p, double v) { p.screenScale = v; },
            [](const DeviceProfile& p) { return p.screenScale; }),
    };
    return {"screen",
        [](const Value& value, DeviceProfile& profile, const std::string& path) {
            // Nested read: the prefix "screen" makes errors read "screen.height"; keys absent from
            // the object keep their earlier values.
            return readObject(value, screen, profile, path);
        },
        [](const DeviceProfile& profile) {
            // The writer always emits all three keys, whatever the input had.
            Dictionary written;
            for (const Field& field : screen)
                written.set(std::string(field.name), field.write(profile));
            return Value(std::move(written));
        }};
}

Field gameServiceField() {
    // The game-service account object, read key by key through readObject like the other nested
    // objects.
    static const std::vector<Field> account {
        {"signedIn",
            [](const Value& value, DeviceProfile& profile, const std::string& path) -> ErrorOr<void> {
                if (!value.isBoolean())
                    return wrongKind(path, "true or false");
                profile.gameService.signedIn = *value.boolean();
                return {};
            },
            [](const DeviceProfile& profile) { return Value(profile.gameService.signedIn); }},
        {"player",
            [](const Value& value, DeviceProfile& profile, const std::string& path) -> ErrorOr<void> {
                if (!value.isText())
                    return wrongKind(path, "a text");
                // An empty player name is BadValue, the same rule as nonEmptyTextField.
                if (value.text()->empty())
                    return badValue(path, "a non-empty text");
                profile.gameService.player = *value.text();
                return {};
            },
            [](const DeviceProfile& profile) { return Value(profile.gameService.player); }},
    };
    return {"gameService",
        [](const Value& value, DeviceProfile& profile, const std::string& path) {
            return readObject(value, account, profile, path);
        },
        [](const DeviceProfile& profile) {
            Dictionary written;
            for (const Field& field : account)
                written.set(std::string(field.name), field.write(profile));
            return Value(std::move(written));
        }};
}

// The accelerometer's reading in g: [x, y, z], three finite numbers.
ErrorOr<Accelerometer::Reading> readAxes(const Value& value, const std::string& path) {
    const Array* items = value.array();
    // Exactly three items; [0, 1] or [0, 1, 0, 0] are WrongKind.
    if (!items || items->size() != 3)
        return wrongKind(path, "an array of three numbers");
    double axes[3];
    for (std::size_t index = 0; index < 3; ++index) {
        auto number = numberOf((*items)[index]);
        if (!number)
            return wrongKind(path, "an array of three numbers");
        // A non-number is WrongKind; an infinite number is BadValue.
        if (!std::isfinite(*number))
            return badValue(path, "finite numbers");
        axes[index] = *number;
    }
    // Items are x, y and z in that order.
    return Accelerometer::Reading {axes[0], axes[1], axes[2]};
}

Field accelerationField() {
    return {"acceleration",
        [](const Value& value, DeviceProfile& profile, const std::string& path) -> ErrorOr<void> {
            auto reading = readAxes(value, path);
            if (reading.isError())
                return reading.releaseError();
            profile.acceleration = reading.value();
            return {};
        },
        [](const DeviceProfile& profile) {
            return Value(
                Array {Value(profile.acceleration.x), Value(profile.acceleration.y), Value(profile.acceleration.z)});
        }};
}

Field batteryField() {
    static const std::vector<Field> battery {
        {"state",
            [](const Value& value, DeviceProfile& profile, const std::string& path) -> ErrorOr<void> {
                if (!value.isInteger())
                    return wrongKind(path, "an integer");
                // Only the integers 0 to 3 are cast to BatteryState; a non-integer such as 1.5 is
                // WrongKind.
                if (*value.integer() < 0 || *value.integer() > 3)
                    return badValue(path, "0, 1, 2 or 3");
                profile.battery.state = static_cast<BatteryState>(*value.integer());
                return {};
            },
            [](const DeviceProfile& profile) { return Value(static_cast<std::int64_t>(profile.battery.state)); }},
        {"level",
            [](const Value& value, DeviceProfile& profile, const std::string& path) -> ErrorOr<void> {
                auto number = numberOf(value);
                if (!number)
                    return wrongKind(path, "a number");
                // isBatteryLevel takes -1 or 0 to 1: 0.5 reads, 1.2 is BadValue.
                if (!DeviceProfile::isBatteryLevel(*number))
                    return badValue(path, "from 0 to 1, or -1");
                profile.battery.level = *number;
                return {};
            },
            [](const DeviceProfile& profile) { return Value(profile.battery.level); }},
    };
    return {"battery",
        [](const Value& value, DeviceProfile& profile, const std::string& path) {
            return readObject(value, battery, profile, path);
        },
        [](const DeviceProfile& profile) {
            Dictionary written;
            for (const Field& field : battery)
                written.set(std::string(field.name), field.write(profile));
            return Value(std::move(written));
        }};
}

Field bannerAdsField() {
    // Shared by the reader and writer of "result", so both use the same three names.
    static const std::vector<std::pair<std::string, BannerAdView::Simulation::Result>> results {
        {"fill", BannerAdView::Simulation::Result::Fill},
        {"noFill", BannerAdView::Simulation::Result::NoFill},
        {"error", BannerAdView::Simulation::Result::Error},
    };
    static const std::vector<Field> bannerAds {
        {"result",
            [](const Value& value, DeviceProfile& profile, const std::string& path) -> ErrorOr<void> {
                if (!value.isText())
                    return wrongKind(path, "a text");
                for (auto& [name, result] : results) {
                    if (*value.text() == name) {
                        profile.bannerAds.result = result;
                        return {};
                    }
                }
                return badValue(path, "\"fill\", \"noFill\" or \"error\"");
            },
            [](const DeviceProfile& profile) {
                for (auto& [name, result] : results)
                    if (profile.bannerAds.result == result)
                        return Value(name);
                return Value();
            }},
        {"refreshInterval",
            [](const Value& value, DeviceProfile& profile, const std::string& path) -> ErrorOr<void> {
                auto number = numberOf(value);
                if (!number)
                    return wrongKind(path, "a number");
                // Must be positive and finite; the !(x > 0) form also rejects NaN.
                if (!(*number > 0) || !std::isfinite(*number))
                    return badValue(path, "greater than 0");
                profile.bannerAds.refreshInterval = *number;
                return {};
            },
            [](const DeviceProfile& profile) { return Value(profile.bannerAds.refreshInterval); }},
    };
    return {"bannerAds",
        [](const Value& value, DeviceProfile& profile, const std::string& path) {
            return readObject(value, bannerAds, profile, path);
        },
        [](const DeviceProfile& profile) {
            Dictionary written;
            for (const Field& field : bannerAds)
                written.set(std::string(field.name), field.write(profile));
            return Value(std::move(written));
        }};
}

// One table for reading and writing the location authorization names.
const std::vector<std::pair<std::string, AuthorizationStatus>>& authorizationNames() {
    static const std::vector<std::pair<std::string, AuthorizationStatus>> names {
        {"notDetermined", AuthorizationStatus::NotDetermined},
        {"restricted", AuthorizationStatus::Restricted},
        {"denied", AuthorizationStatus::Denied},
        {"authorized", AuthorizationStatus::Authorized},
    };
    return names;
}

// Two JSON keys differ from the member names: "accuracy" is horizontalAccuracy and
// "altitudeAccuracy" is verticalAccuracy, matching locationFromValue so a fix round-trips.
Value locationValue(const Location& fix) {
    return Value(Dictionary {
        {"latitude", fix.latitude},
        {"longitude", fix.longitude},
        {"altitude", fix.altitude},
        {"accuracy", fix.horizontalAccuracy},
        {"altitudeAccuracy", fix.verticalAccuracy},
        {"speed", fix.speed},
        {"course", fix.course},
    });
}

ErrorOr<double> finiteNumber(const Value& value, const std::string& path) {
    auto number = numberOf(value);
    if (!number)
        return wrongKind(path, "a number");
    if (!std::isfinite(*number))
        return badValue(path, "a finite number");
    return *number;
}

ErrorOr<void> readFlag(const Value& value, bool& flag, const std::string& path) {
    if (!value.isBoolean())
        return wrongKind(path, "true or false");
    flag = *value.boolean();
    return {};
}

Field locationField() {
    return {"location",
        [](const Value& value, DeviceProfile& profile, const std::string& path) -> ErrorOr<void> {
            // Handled inline rather than through readObject because "fix" and "heading" also take
            // null, meaning none.
            const Dictionary* settings = value.dictionary();
            if (!settings)
                return wrongKind(path, "an object");
            auto& location = profile.location;
            // Each key changes only its own member of profile.location; keys absent from the
            // object keep what the profile had.
            for (const auto& [key, member] : *settings) {
                std::string memberPath = path + "." + key;
                if (key == "servicesEnabled" || key == "headingAvailable") {
                    // The ternary picks which flag the reference binds to, so one readFlag call
                    // serves both keys.
                    auto read = readFlag(member,
                        key == "servicesEnabled" ? location.servicesEnabled : location.headingAvailable, memberPath);
                    if (read.isError())
                        return read;
                } else if (key == "authorization") {
                    auto& names = authorizationNames();
                    // A member that is not text goes straight to the not-found case.
                    auto found = member.isText() ? std::find_if(names.begin(), names.end(),
                                     [&](auto& entry) { return entry.first == *member.text(); })
                                                 : names.end();
                    // Anything but one of the four names fails with BadValue.
                    if (found == names.end())
                        return badValue(memberPath, "\"notDetermined\", \"restricted\", \"denied\" or \"authorized\"");
                    location.authorization = found->second;
                } else if (key == "fix") {
                    // null clears a fix set earlier.
                    if (member.isNull()) {
                        location.fix.reset();
                        continue;
                    }
                    // No extra key here, so every key of the object must be a Location field.
                    auto fix = DeviceProfile::locationFromValue(member, memberPath);
                    if (fix.isError())
                        return fix.releaseError();
                    location.fix = fix.value();
                } else if (key == "heading") {
                    if (member.isNull()) {
                        location.heading.reset();
                        continue;
                    }
                    auto degrees = finiteNumber(member, memberPath);
                    if (degrees.isError())
                        return degrees.releaseError();
                    // Any finite number of degrees is kept as given, without wrapping into 0 to
                    // 360.
                    location.heading = degrees.value();
                } else {
                    return profileError(DeviceProfile::UnknownField, format("unknown field \"%@\"", memberPath));
                }
            }
            return {};
        },
        [](const DeviceProfile& profile) {
            const auto& location = profile.location;
            // Stays empty, and is written as an empty text, if the status has no name in the
            // table.
            std::string authorization;
            for (auto& [name, status] : authorizationNames())
                if (status == location.authorization)
                    authorization = name;
            // Absent fix and heading are written as null, which the reader takes back as none.
            return Value(Dictionary {
                {"servicesEnabled", location.servicesEnabled},
                {"authorization", authorization},
                {"headingAvailable", location.headingAvailable},
                {"fix", location.fix ? locationValue(*location.fix) : Value()},
                {"heading", location.heading ? Value(*location.heading) : Value()},
            });
        }};
}

// A track: an array of objects, each with "at" (seconds, ≥ 0) and the change;
// readChange reads the change from the whole object.
template <typename T>
Field trackField(std::string_view name, Member<std::vector<DeviceProfile::Timed<T>>> member,
    std::function<ErrorOr<T>(const Dictionary&, const std::string& path)> readChange,
    std::function<void(Dictionary&, const T&)> writeChange) {
    // Builds a field for a timed list; readChange and writeChange handle what each entry changes
    // besides "at".
    return {name,
        [member, readChange](const Value& value, DeviceProfile& profile, const std::string& path) -> ErrorOr<void> {
            const Array* items = value.array();
            if (!items)
                return wrongKind(path, "an array of objects");
            std::vector<DeviceProfile::Timed<T>> track;
            // Each entry's path carries its index, e.g. "locationTrack[2]", and suffixes ".at" for
            // errors in the time.
            for (std::size_t index = 0; index < items->size(); ++index) {
                std::string itemPath = format("%@[%lu]", path, static_cast<unsigned long>(index));
                const Dictionary* item = (*items)[index].dictionary();
                if (!item)
                    return wrongKind(itemPath, "an object");
                const Value* at = item->find("at");
                auto seconds = at ? numberOf(*at) : std::nullopt;
                if (!seconds)
                    return wrongKind(itemPath + ".at", "a number");
                // Written as !(x >= 0) so NaN fails along with negatives; 0 is allowed.
                if (!(*seconds >= 0) || !std::isfinite(*seconds))
                    return badValue(itemPath + ".at", "a number of seconds, 0 or more");
                // readChange gets the whole entry, "at" included, and decides which other keys are
                // allowed.
                auto change = readChange(*item, itemPath);
                if (change.isError())
                    return change.releaseError();
                // Entries keep their written order; they are not sorted by time.
                track.push_back({*seconds, change.value()});
            }
            // The whole track is replaced only after every entry has read.
            profile.*member = std::move(track);
            return {};
        },
        [member, writeChange](const DeviceProfile& profile) {
            Array items;
            for (const auto& timed : profile.*member) {
                // The writer puts "at" first, then lets writeChange add the change's keys to the
                // same object.
                Dictionary item {{"at", timed.at}};
                writeChange(item, timed.value);
                items.emplace_back(std::move(item));
            }
            return Value(std::move(items));
        }};
}

// Reads the one key of a track entry besides "at".
ErrorOr<const Value*> onlyKey(const Dictionary& item, std::string_view key, const std::string& path) {
    // Any key other than "at" and key is UnknownField, checked before key itself is looked for.
    for (const auto& [name, member] : item) {
        if (name != "at" && name != key)
            return profileError(DeviceProfile::UnknownField, format("unknown field \"%@.%@\"", path, name));
    }
    const Value* value = item.find(key);
    // A missing key is reported as WrongKind with the expectation "present".
    if (!value)
        return wrongKind(format("%@.%@", path, key), "present");
    return value;
}

Field locationTrackField() {
    return trackField<Location>(
        "locationTrack", &DeviceProfile::locationTrack,
        [](const Dictionary& item, const std::string& path) {
            // A location entry is itself the location object; passing "at" as the extra key makes
            // locationFromValue skip it.
            return DeviceProfile::locationFromValue(Value(item), path, "at");
        },
        [](Dictionary& item, const Location& fix) {
            // The fix's keys are merged into the entry beside "at", mirroring how the reader takes
            // them.
            Value written = locationValue(fix);
            for (const auto& [key, member] : *written.dictionary())
                item.set(key, member);
        });
}

Field headingTrackField() {
    return trackField<double>(
        "headingTrack", &DeviceProfile::headingTrack,
        [](const Dictionary& item, const std::string& path) -> ErrorOr<double> {
            // A heading entry has exactly "at" and "heading".
            auto value = onlyKey(item, "heading", path);
            if (value.isError())
                return value.releaseError();
            return finiteNumber(*value.value(), path + ".heading");
        },
        [](Dictionary& item, const double& degrees) { item.set("heading", degrees); });
}

ErrorOr<Accelerometer::Reading> readAxes(const Value& value, const std::string& path);

Field accelerationTrackField() {
    return trackField<Accelerometer::Reading>(
        "accelerationTrack", &DeviceProfile::accelerationTrack,
        [](const Dictionary& item, const std::string& path) -> ErrorOr<Accelerometer::Reading> {
            // An acceleration entry has exactly "at" and "acceleration", the latter in readAxes's
            // three-number form.
            auto value = onlyKey(item, "acceleration", path);
            if (value.isError())
                return value.releaseError();
            return readAxes(*value.value(), path + ".acceleration");
        },
        [](Dictionary& item, const Accelerometer::Reading& reading) {
            item.set("acceleration", Array {Value(reading.x), Value(reading.y), Value(reading.z)});
        });
}

Field audioField() {
    static const std::vector<Field> audio {
        {"microphone",
            [](const Value& value, DeviceProfile& profile, const std::string& path) -> ErrorOr<void> {
                if (!value.isBoolean())
                    return wrongKind(path, "true or false");
                profile.audio.microphone = *value.boolean();
                return {};
            },
            [](const DeviceProfile& profile) { return Value(profile.audio.microphone); }},
        {"microphoneInput",
            [](const Value& value, DeviceProfile& profile, const std::string& path) -> ErrorOr<void> {
                // null clears a microphone input set earlier; the writer writes none the same way.
                if (value.isNull()) {
                    profile.audio.microphoneInput.reset();
                    return {};
                }
                if (!value.isText())
                    return wrongKind(path, "a text or null");
                // A given input must be a non-empty text.
                if (value.text()->empty())
                    return badValue(path, "a non-empty path");
                profile.audio.microphoneInput = *value.text();
                return {};
            },
            [](const DeviceProfile& profile) {
                return profile.audio.microphoneInput ? Value(*profile.audio.microphoneInput) : Value();
            }},
        {"refusesActivation",
            [](const Value& value, DeviceProfile& profile, const std::string& path) -> ErrorOr<void> {
                if (!value.isBoolean())
                    return wrongKind(path, "true or false");
                profile.audio.refusesActivation = *value.boolean();
                return {};
            },
            [](const DeviceProfile& profile) { return Value(profile.audio.refusesActivation); }},
    };
    return {"audio",
        [](const Value& value, DeviceProfile& profile, const std::string& path) {
            return readObject(value, audio, profile, path);
        },
        [](const DeviceProfile& profile) {
            Dictionary written;
            for (const Field& field : audio)
                written.set(std::string(field.name), field.write(profile));
            return Value(std::move(written));
        }};
}

Field imagePickerField() {
    using Hardware = ImagePickerController::Hardware;
    // Makes one boolean field per Hardware member, since these members belong to imagePicker, not
    // to DeviceProfile itself.
    static const auto flag = [](const char* name, bool Hardware::*member) {
        return Field {name,
            [member](const Value& value, DeviceProfile& profile, const std::string& path) -> ErrorOr<void> {
                if (!value.isBoolean())
                    return wrongKind(path, "true or false");
                profile.imagePicker.*member = *value.boolean();
                return {};
            },
            [member](const DeviceProfile& profile) { return Value(profile.imagePicker.*member); }};
    };
    // The four picker sources; each key read alone, others keep their values.
    static const std::vector<Field> sources {
        flag("camera", &Hardware::camera),
        flag("cameraMovies", &Hardware::cameraMovies),
        flag("photoLibrary", &Hardware::photoLibrary),
        flag("savedPhotosAlbum", &Hardware::savedPhotosAlbum),
    };
    return {"imagePicker",
        [](const Value& value, DeviceProfile& profile, const std::string& path) {
            return readObject(value, sources, profile, path);
        },
        [](const DeviceProfile& profile) {
            Dictionary written;
            for (const Field& field : sources)
                written.set(std::string(field.name), field.write(profile));
            return Value(std::move(written));
        }};
}

Field orientationField() {
    return {"orientation",
        [](const Value& value, DeviceProfile& profile, const std::string& path) -> ErrorOr<void> {
            if (!value.isInteger())
                return wrongKind(path, "an integer");
            // Only the integers 0 to 6 are cast to DeviceOrientation.
            if (*value.integer() < 0 || *value.integer() > 6)
                return badValue(path, "0 to 6");
            profile.orientation = static_cast<DeviceOrientation>(*value.integer());
            return {};
        },
        [](const DeviceProfile& profile) { return Value(static_cast<int>(profile.orientation)); }};
}

// The address book's first people: an array of seed records.
Field contactsField() {
    return {"contacts",
        [](const Value& value, DeviceProfile& profile, const std::string& path) -> ErrorOr<void> {
            const Array* items = value.array();
            if (!items)
                return wrongKind(path, "an array of contact objects");
            std::vector<AddressBookPerson> people;
            for (std::size_t index = 0; index < items->size(); ++index) {
                // Each record is read by AddressBookPerson::fromSeed with its own path, e.g.
                // "contacts[0]"; the first bad record stops the read.
                auto person = AddressBookPerson::fromSeed((*items)[index], format("%@[%lu]", path, index));
                if (person.isError())
                    return person.releaseError();
                people.push_back(person.releaseValue());
            }
            // The list is replaced only after every record has read.
            profile.contacts = std::move(people);
            return {};
        },
        [](const DeviceProfile& profile) {
            Array items;
            for (const AddressBookPerson& person : profile.contacts)
                items.push_back(person.seedValue());
            return Value(std::move(items));
        }};
}

// One table for reading and writing the host condition names.
const std::vector<std::pair<std::string, NetworkConditions::HostCondition>>& hostConditionNames() {
    static const std::vector<std::pair<std::string, NetworkConditions::HostCondition>> names {
        {"unresolvable", NetworkConditions::HostCondition::Unresolvable},
        {"connectionRequired", NetworkConditions::HostCondition::ConnectionRequired},
        {"connectionOnTraffic", NetworkConditions::HostCondition::ConnectionOnTraffic},
        {"interventionRequired", NetworkConditions::HostCondition::InterventionRequired},
    };
    return names;
}

// An object from host name to the name of its condition.
Field hostReachabilityField() {
    return {"hostReachability",
        [](const Value& value, DeviceProfile& profile, const std::string& path) -> ErrorOr<void> {
            const Dictionary* hosts = value.dictionary();
            if (!hosts)
                return wrongKind(path, "an object");
            std::map<std::string, NetworkConditions::HostCondition> conditions;
            for (const auto& [host, condition] : *hosts) {
                std::string hostPath = path + "." + host;
                // An empty host name fails, and the error names the whole object's path.
                if (host.empty())
                    return badValue(path, "an object whose keys are host names");
                if (!condition.isText())
                    return wrongKind(hostPath, "a text");
                auto& names = hostConditionNames();
                auto found = std::find_if(
                    names.begin(), names.end(), [&](auto& entry) { return entry.first == *condition.text(); });
                if (found == names.end())
                    return badValue(hostPath,
                        "\"unresolvable\", \"connectionRequired\", \"connectionOnTraffic\" or "
                        "\"interventionRequired\"");
                // Keys are ASCII-lowercased, so "Server.LAN" and "server.lan" are one entry;
                // whichever the object yields later overwrites the other.
                conditions.insert_or_assign(asciiLowercased(host), found->second);
            }
            // The whole map is replaced, so hosts from an earlier read do not linger.
            profile.hostReachability = std::move(conditions);
            return {};
        },
        [](const DeviceProfile& profile) {
            Dictionary written;
            for (auto& [host, condition] : profile.hostReachability) {
                // A condition with no name in the table is left out of the written object.
                for (auto& [name, named] : hostConditionNames())
                    if (named == condition)
                        written.set(host, name);
            }
            return Value(std::move(written));
        }};
}

// Every field of the JSON form, in the order it is written.
const std::vector<Field>& profileFields() {
    // The writing order; reading takes the keys in any order. Each key's reader runs once per
    // occurrence the Dictionary yields.
    static const std::vector<Field> fields {
        choiceField<UserInterfaceIdiom>(
            "idiom", &DeviceProfile::idiom, {{"phone", UserInterfaceIdiom::Phone}, {"pad", UserInterfaceIdiom::Pad}}),
        textField("model", &DeviceProfile::model),
        textField("systemName", &DeviceProfile::systemName),
        textField("systemVersion", &DeviceProfile::systemVersion),
        textField("name", &DeviceProfile::name),
        nonEmptyTextField("uniqueIdentifier", &DeviceProfile::uniqueIdentifier),
        textField("locale", &DeviceProfile::locale),
        screenField(),
        orientationField(),
        booleanField("multitasking", &DeviceProfile::multitasking),
        choiceField<DeviceProfile::Network>("network", &DeviceProfile::network,
            {{"wifi", DeviceProfile::Network::WiFi}, {"cellular", DeviceProfile::Network::Cellular},
                {"none", DeviceProfile::Network::None}}),
        hostReachabilityField(),
        textListField("urlSchemes", &DeviceProfile::urlSchemes),
        textListField("platformClasses", &DeviceProfile::platformClasses),
        gameServiceField(),
        accelerationField(),
        batteryField(),
        bannerAdsField(),
        choiceField<DeviceProfile::AdNetworkSDKResult>("adNetworkSDK", &DeviceProfile::adNetworkSDK,
            {{"server", DeviceProfile::AdNetworkSDKResult::Server}, {"fill", DeviceProfile::AdNetworkSDKResult::Fill},
                {"noFill", DeviceProfile::AdNetworkSDKResult::NoFill},
                {"error", DeviceProfile::AdNetworkSDKResult::Error}}),
        contactsField(),
        locationField(),
        locationTrackField(),
        headingTrackField(),
        accelerationTrackField(),
        audioField(),
        imagePickerField(),
    };
    return fields;
}

// Dispatches each key of an object to the field of that name, building the dotted path as it goes.
ErrorOr<void> readObject(
    const Value& value, std::span<const Field> fields, DeviceProfile& profile, const std::string& prefix) {
    const Dictionary* object = value.dictionary();
    if (!object)
        return prefix.empty() ? profileError(DeviceProfile::NotAnObject, "not a JSON object")
                              : wrongKind(prefix, "an object");
    for (const auto& [key, member] : *object) {
        // Top-level keys stand alone; nested ones become "prefix.key".
        std::string path = prefix.empty() ? key : prefix + "." + key;
        // Captured by name: clang 14 cannot capture a structured binding.
        auto field
            = std::find_if(fields.begin(), fields.end(), [&name = key](const Field& f) { return f.name == name; });
        if (field == fields.end())
            return profileError(DeviceProfile::UnknownField, format("unknown field \"%@\"", path));
        // The first failing field stops the read; fields read before it stay written in profile,
        // which fromJSON then drops.
        auto read = field->read(member, profile, path);
        if (read.isError())
            return read;
    }
    return {};
}

DeviceProfile& currentProfile() {
    // Default-constructed until the first apply; apply overwrites it with a copy.
    static DeviceProfile profile;
    return profile;
}

} // namespace

namespace {

// The registry's entry for the audio recorder class: code asks whether the
// device has it; recorders themselves are made by platform::AudioRecorder.
class AudioRecorderClass final : public Object { };

} // namespace

// The classes apply removes from the registry when platformClasses does not list them.
const std::vector<std::string>& DeviceProfile::optionalPlatformClasses() {
    static const std::vector<std::string> classes {"ADBannerView", "UIPopoverController", "AVAudioRecorder"};
    return classes;
}

DeviceProfile DeviceProfile::tablet() {
    // Starts from the default profile and changes only the members set below.
    DeviceProfile profile;
    profile.idiom = UserInterfaceIdiom::Pad;
    profile.model = "iPad";
    profile.name = "Tamberwhisk Tablet";
    profile.uniqueIdentifier = "5d0e8b3a9c7f4e21b6a8d4c2e0f9b7a5c3e1d8f6";
    profile.screenSize = {768, 1024};
    profile.screenScale = 1;
    // A tablet makes no calls and sends no text messages.
    profile.urlSchemes = {"mailto", "http", "https"};
    return profile;
}

ErrorOr<DeviceProfile> DeviceProfile::fromJSON(std::string_view text) {
    // Text that does not parse, like a parsed value that is not an object, ends as NotAnObject.
    auto value = readJSON(text).value;
    if (!value)
        return profileError(NotAnObject, "not a JSON object");
    // A default profile, so every key absent from the JSON keeps its default value.
    DeviceProfile profile;
    auto read = readObject(*value, profileFields(), profile, "");
    if (read.isError())
        return read.releaseError();
    return profile;
}

ErrorOr<DeviceProfile> DeviceProfile::fromFile(const std::string& path) {
    auto contents = FileManager::defaultManager().contentsAtPath(path);
    // A read failure becomes Unreadable, naming the path and the file manager's description.
    if (contents.isError())
        return profileError(Unreadable, format("cannot read %@: %@", path, contents.error().localizedDescription()));
    const Bytes& bytes = contents.value();
    // The bytes are read as the JSON text as they are, with no check of their encoding here.
    return fromJSON(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::string DeviceProfile::JSONText() const {
    // Every field is written, so the text holds the full profile, defaults included.
    Dictionary written;
    for (const Field& field : profileFields())
        written.set(std::string(field.name), field.write(*this));
    return writeJSON(Value(std::move(written)));
}

// Pushes each part of the profile into its singleton, then fixes which optional classes exist.
void DeviceProfile::apply() const {
    Screen::mainScreen().setBounds(screenSize);
    Screen::mainScreen().setScale(screenScale);
    Device& device = Device::currentDevice();
    device.setIdentity({model, systemName, systemVersion, name, idiom, multitasking, uniqueIdentifier});
    device.setOrientation(orientation);
    Locale::setCurrentLocaleIdentifier(locale);
    Application::sharedApplication().setOtherAppURLSchemes(urlSchemes);
    GameService::shared().configureAccount(gameService.signedIn, gameService.player);
    Accelerometer::sharedAccelerometer().setReading(acceleration);
    Battery::shared().setReading(battery);
    AddressBook::setSeedPeople(contacts);
    AudioSession::sharedInstance().setHardware(audio);
    ImagePickerController::setHardware(imagePicker);
    // The network interface and host overrides are set together in one reset.
    NetworkConditions::shared().reset(interfaceFor(network), hostReachability);
    BannerAdView::setSimulation(bannerAds);
    // The banner class is registered only when listed; the loop below removes unlisted optional
    // classes, so it never undoes this.
    if (std::find(platformClasses.begin(), platformClasses.end(), BannerAdView::ClassName) != platformClasses.end())
        ClassRegistry::shared().registerClass<BannerAdView>(std::string(BannerAdView::ClassName));
    applyLocationAndTracks();
    // Each optional class not listed in platformClasses is removed from the registry.
    for (const std::string& optional : optionalPlatformClasses()) {
        if (std::find(platformClasses.begin(), platformClasses.end(), optional) == platformClasses.end())
            ClassRegistry::shared().removeClass(optional);
    }
    // The recorder's registry entry is the AudioRecorderClass marker defined above.
    if (std::find(platformClasses.begin(), platformClasses.end(), "AVAudioRecorder") != platformClasses.end())
        ClassRegistry::shared().registerClass<AudioRecorderClass>("AVAudioRecorder");
    // The platform's own popover class is there again on a device that lists it.
    if (std::find(platformClasses.begin(), platformClasses.end(), "UIPopoverController") != platformClasses.end())
        ClassRegistry::shared().registerClass<PopoverController>("UIPopoverController");
    // Recorded last, so current() returns this profile once everything above is in place.
    currentProfile() = *this;
}

void DeviceProfile::applyLocationAndTracks() const {
    // Switches, authorization and heading availability are set before any fix or heading is
    // delivered.
    auto& hardware = LocationHardware::shared();
    hardware.setServicesEnabled(location.servicesEnabled);
    hardware.setAuthorizationStatus(location.authorization);
    hardware.setHeadingAvailable(location.headingAvailable);
    // Without a fix the hardware's position is left as it was, e.g. as a reset left it.
    if (location.fix)
        hardware.moveTo(*location.fix);
    if (location.heading)
        hardware.turnTo(Heading::toward(*location.heading));
    auto& track = ScriptedTrack::shared();
    // Clears anything scheduled by an earlier profile; each lambda below holds its own copy of the
    // value to deliver.
    track.reset();
    for (const auto& timed : locationTrack)
        track.schedule(timed.at, [fix = timed.value] { LocationHardware::shared().moveTo(fix); });
    for (const auto& timed : headingTrack)
        track.schedule(
            timed.at, [degrees = timed.value] { LocationHardware::shared().turnTo(Heading::toward(degrees)); });
    for (const auto& timed : accelerationTrack)
        track.schedule(timed.at, [reading = timed.value] { Accelerometer::sharedAccelerometer().setReading(reading); });
}

ErrorOr<Location> DeviceProfile::locationFromValue(
    const Value& value, const std::string& path, std::string_view extraKey) {
    // Reads a location object; extraKey names one key to skip, used by track entries for "at".
    const Dictionary* object = value.dictionary();
    if (!object)
        return wrongKind(path, "an object");
    Location fix;
    bool hasLatitude = false;
    bool hasLongitude = false;
    static const std::vector<std::pair<std::string_view, double Location::*>> members {
        {"latitude", &Location::latitude},
        {"longitude", &Location::longitude},
        {"altitude", &Location::altitude},
        {"accuracy", &Location::horizontalAccuracy},
        {"altitudeAccuracy", &Location::verticalAccuracy},
        {"speed", &Location::speed},
        {"course", &Location::course},
    };
    for (const auto& [key, member] : *object) {
        // An empty extraKey skips nothing.
        if (!extraKey.empty() && key == extraKey)
            continue;
        std::string memberPath = path + "." + key;
        auto found
            = std::find_if(members.begin(), members.end(), [&name = key](auto& entry) { return entry.first == name; });
        if (found == members.end())
            return profileError(UnknownField, format("unknown field \"%@\"", memberPath));
        // Each recognised key must hold a finite number.
        auto number = finiteNumber(member, memberPath);
        if (number.isError())
            return number.releaseError();
        fix.*(found->second) = number.value();
        // Only latitude and longitude are required; other members keep Location's defaults.
        hasLatitude = hasLatitude || key == "latitude";
        hasLongitude = hasLongitude || key == "longitude";
    }
    if (!hasLatitude || !hasLongitude)
        return wrongKind(path, "an object with \"latitude\" and \"longitude\"");
    // Both ends are allowed: latitude 90 reads, 90.5 is BadValue.
    if (std::fabs(fix.latitude) > 90)
        return badValue(path + ".latitude", "from -90 to 90");
    if (std::fabs(fix.longitude) > 180)
        return badValue(path + ".longitude", "from -180 to 180");
    return fix;
}

// Exactly -1, or 0 to 1 inclusive; NaN fails both tests.
bool DeviceProfile::isBatteryLevel(double level) { return level == -1 || (level >= 0 && level <= 1); }

const DeviceProfile& DeviceProfile::current() { return currentProfile(); }

// Maps the profile's network choice to the interface NetworkConditions uses.
NetworkConditions::Interface DeviceProfile::interfaceFor(Network network) {
    switch (network) {
    case Network::WiFi:
        return NetworkConditions::Interface::WiFi;
    case Network::Cellular:
        return NetworkConditions::Interface::Cellular;
    case Network::None:
        return NetworkConditions::Interface::None;
    }
    // Reached only for a value outside the three cases, which maps to no interface.
    return NetworkConditions::Interface::None;
}

} // namespace platform::sim
