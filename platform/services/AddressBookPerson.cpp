/*
 * Converts address-book person records to and from a device-profile seed, which is a dictionary
 * Value, and builds the composite name. fromSeed checks each seed member and fills a fresh person,
 * and seedValue writes the same member names back from the texts, birthday and multi-values. The
 * two name tables are read by position as Property and MultiProperty values, so their order must
 * follow the enums. Short label names map to platform labels in both directions, and any other
 * label passes through unchanged.
 */
#include "platform/services/AddressBookPerson.h"

#include "platform/core/Format.h"

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

// Position i names Property i, and fromSeed and seedValue both convert by that index, so
// reordering this table or the enum swaps fields.
constexpr std::array<std::string_view, AddressBookPerson::PropertyCount> seedTextNames {"firstName", "lastName",
    "middleName", "prefix", "suffix", "nickname", "organization", "jobTitle", "department", "note"};
constexpr std::array<std::string_view, AddressBookPerson::MultiPropertyCount> seedListNames {
    "phones", "emails", "urls", "addresses", "ims"};

// Maps seed label names to platform labels both ways: "work" becomes WorkLabel and back, while a
// label such as "gym" is kept as written.
constexpr std::array<std::pair<std::string_view, std::string_view>, 8> seedLabels {{
    {"work", AddressBookPerson::WorkLabel},
    {"home", AddressBookPerson::HomeLabel},
    {"other", AddressBookPerson::OtherLabel},
    {"mobile", AddressBookPerson::MobileLabel},
    {"pager", AddressBookPerson::PagerLabel},
    {"homeFax", AddressBookPerson::HomeFAXLabel},
    {"workFax", AddressBookPerson::WorkFAXLabel},
    {"homePage", AddressBookPerson::HomePageLabel},
}};

// The path names the failing member, e.g. path "seed" and key "phones" give "seed.phones".
Error seedError(const std::string& path, std::string_view expectation) {
    return Error::withDescription(
        "DeviceProfileErrorDomain", 3, format("device profile: field \"%@\" must be %@", path, expectation));
}

std::string labelFromSeed(const std::string& text) {
    for (auto& [name, label] : seedLabels)
        if (name == text)
            return std::string(label);
    return text;
}

std::string labelToSeed(const std::string& label) {
    for (auto& [name, known] : seedLabels)
        if (known == label)
            return std::string(name);
    return label;
}

// An empty dictionary passes, since all_of over no entries is true.
bool isTextDictionary(const Value& value) {
    const Dictionary* dictionary = value.dictionary();
    return dictionary
        && std::all_of(dictionary->begin(), dictionary->end(), [](const auto& entry) { return entry.second.isText(); });
}

} // namespace

// Storing an empty text as unset keeps compositeName and seedValue from seeing empty parts.
void AddressBookPerson::setText(Property property, std::optional<std::string> text) {
    if (text && text->empty())
        text.reset();
    texts[property] = std::move(text);
}

std::optional<std::string> AddressBookPerson::compositeName() const {
    std::string name;
    // Fixed order of the name parts, e.g. prefix "Dr", first "Ann", last "Lee" gives "Dr Ann Lee".
    for (Property part : {Prefix, FirstName, MiddleName, LastName, Suffix}) {
        if (!texts[part] || texts[part]->empty())
            continue;
        // Adding the space only between two parts means there is no leading or trailing space.
        if (!name.empty())
            name += ' ';
        name += *texts[part];
    }
    return name.empty() ? std::nullopt : std::optional(name);
}

ErrorOr<AddressBookPerson> AddressBookPerson::fromSeed(const Value& seed, const std::string& path) {
    const Dictionary* members = seed.dictionary();
    if (!members)
        return seedError(path, "an object");
    // Members absent from the seed keep their defaults: record ID -1 and no texts, birthday, image
    // or entries.
    AddressBookPerson person;
    for (const auto& [key, value] : *members) {
        std::string memberPath = path + "." + key;
        if (auto text = std::ranges::find(seedTextNames, key); text != seedTextNames.end()) {
            if (!value.isText())
                return seedError(memberPath, "a text");
            // Through setText, a seed text of "" leaves the property unset.
            person.setText(static_cast<Property>(text - seedTextNames.begin()), *value.text());
            continue;
        }
        if (key == "birthday") {
            // Integers and doubles are both accepted; the isfinite check then rejects NaN and
            // infinities.
            if (!value.isInteger() && !value.isDouble())
                return seedError(memberPath, "a number of milliseconds since 1970");
            if (!std::isfinite(*value.number()))
                return seedError(memberPath, "a finite number");
            person.birthday = Date::fromMillisecondsSince1970(*value.number());
            continue;
        }
        // A key that is not a text name, "birthday" or a list name is an unknown-field error, and
        // parsing stops there.
        auto list = std::ranges::find(seedListNames, key);
        if (list == seedListNames.end())
            return Error::withDescription(
                "DeviceProfileErrorDomain", 2, format("device profile: unknown field \"%@\"", memberPath));
        auto property = static_cast<MultiProperty>(list - seedListNames.begin());
        // Addresses and instant messages carry dictionaries of texts, and the other lists carry
        // one text.
        bool dictionaries = property == Address || property == InstantMessage;
        std::string_view expectation = dictionaries ? "an array of {\"label\": text, \"value\": {key: text}}"
                                                    : "an array of {\"label\": text, \"value\": text}";
        const Array* items = value.array();
        if (!items)
            return seedError(memberPath, expectation);
        for (const Value& item : *items) {
            const Dictionary* entry = item.dictionary();
            const Value* label = entry ? entry->find("label") : nullptr;
            const Value* content = entry ? entry->find("value") : nullptr;
            bool goodContent = content && (dictionaries ? isTextDictionary(*content) : content->isText());
            // Each item must have exactly the two members "label" and "value", so a third member
            // fails the whole seed.
            if (!entry || entry->size() != 2 || !label || !label->isText() || !goodContent)
                return seedError(memberPath, expectation);
            // Entries get identifier -1 until stored, and their label is converted from its seed
            // name.
            person.entries(property).push_back({-1, labelFromSeed(*label->text()), *content});
        }
    }
    return person;
}

// Writes only the texts that are set, a present birthday and non-empty lists, so the record ID,
// entry identifiers and image are left out.
Value AddressBookPerson::seedValue() const {
    Dictionary seed;
    for (int property = 0; property < PropertyCount; ++property)
        if (texts[property])
            seed.set(std::string(seedTextNames[property]), *texts[property]);
    if (birthday)
        seed.set("birthday", birthday->millisecondsSince1970());
    for (int property = 0; property < MultiPropertyCount; ++property) {
        if (multiValues[property].empty())
            continue;
        Array items;
        for (const Entry& entry : multiValues[property])
            items.emplace_back(Dictionary {{"label", labelToSeed(entry.label)}, {"value", entry.value}});
        seed.set(std::string(seedListNames[property]), std::move(items));
    }
    return seed;
}

} // namespace platform
