/*
 * Converts between an address-book person record (record_) and the W3C-style contact dictionaries
 * the page sends and receives. Constant tables pair each contact field name with a person
 * property, an address-entry key and an address-book search bit. calcReturnFields turns the page's
 * list of wanted fields into a ReturnFields map from key to sub-fields. searchFieldsFor turns that
 * map into a search mask, and toDictionary renders record_ with only those keys.
 * setFromContactDict_asUpdate writes a page dictionary back into record_, where update decides
 * whether empty values clear existing data. The two default tables are built on first use and kept
 * until releaseDefaults.
 */
#include "trellis/TRLContact.h"

#include "platform/core/ASCIICase.h"
#include "platform/core/Log.h"
#include "trellis/TRLContactPhotos.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <ctime>
#include <memory>

namespace {

using platform::Array;
using platform::Dictionary;
using platform::Value;
using Person = platform::AddressBookPerson;
using Book = platform::AddressBook;

// One address sub-field: its contact name, the key inside the address entry's dictionary, and the
// search bit it sets.
struct SubField {
    std::string_view name;
    std::string_view key; // the address-book key or ""
    std::uint32_t searchField;
};

// Position i here pairs with position i of namePartFields; searchFieldsFor matches them by index,
// so both arrays must keep the same order.
constexpr std::array<std::pair<std::string_view, Person::Property>, 5> nameParts {{
    {"givenName", Person::FirstName},
    {"familyName", Person::LastName},
    {"middleName", Person::MiddleName},
    {"honorificPrefix", Person::Prefix},
    {"honorificSuffix", Person::Suffix},
}};
constexpr std::array<std::uint32_t, 5> namePartFields {
    Book::FirstNameField, Book::LastNameField, Book::MiddleNameField, Book::PrefixField, Book::SuffixField};

// Used for reading and writing address dictionaries as well as for search bits.
constexpr std::array<SubField, 5> addressParts {{
    {"streetAddress", Person::StreetKey, Book::StreetField},
    {"locality", Person::CityKey, Book::CityField},
    {"region", Person::StateKey, Book::StateField},
    {"postalCode", Person::ZIPKey, Book::ZIPField},
    {"country", Person::CountryKey, Book::CountryField},
}};

// Pairs by index with organizationFields, like nameParts with namePartFields.
constexpr std::array<std::pair<std::string_view, Person::Property>, 3> organizationParts {{
    {"name", Person::Organization},
    {"title", Person::JobTitle},
    {"department", Person::Department},
}};
constexpr std::array<std::uint32_t, 3> organizationFields {
    Book::OrganizationField, Book::JobTitleField, Book::DepartmentField};

// Multi-value properties whose entry value is a plain text; toDictionary shares one loop for them,
// and setStringEntries writes them.
constexpr std::array<std::pair<std::string_view, Person::MultiProperty>, 3> stringLists {{
    {"phoneNumbers", Person::Phone},
    {"emails", Person::Email},
    {"urls", Person::URL},
}};

// Accepted in requests, as a key or as a sub-field of any composite, though no person property is
// read for them by name.
constexpr std::array<std::string_view, 3> unmappedNames {"displayName", "categories", "formatted"};
// Top-level keys without sub-fields; defaultFields adds them with empty lists.
constexpr std::array<std::string_view, 3> mappedSimpleKeys {"nickname", "birthday", "note"};

// A null pointer means not yet built, or dropped by releaseDefaults.
std::unique_ptr<TRLContact::ReturnFields>& objectAndPropertiesTable() {
    static std::unique_ptr<TRLContact::ReturnFields> table;
    return table;
}

std::unique_ptr<TRLContact::ReturnFields>& defaultFieldsTable() {
    static std::unique_ptr<TRLContact::ReturnFields> table;
    return table;
}

bool isUnmapped(std::string_view name) { return std::ranges::find(unmappedNames, name) != unmappedNames.end(); }

bool wants(const std::vector<std::string>& subFields, std::string_view name) {
    return std::ranges::find(subFields, name) != subFields.end();
}

// An absent text becomes a null Value, so the page gets the key with null rather than no key.
Value textOrNull(const std::optional<std::string>& text) { return text ? Value(*text) : Value(); }

// Null when the entry is not a dictionary, the key is absent or its value is not text.
const std::string* partText(const Value& entry, std::string_view key) {
    const Dictionary* parts = entry.dictionary();
    const Value* part = parts ? parts->find(key) : nullptr;
    return part ? part->text() : nullptr;
}

// The service an instant-message type names; a type of the other label is the empty text.
std::optional<std::string> serviceForType(const Value& type) {
    // Unknown type texts also map to the other label, so they too are stored as an empty service;
    // a non-text type gives nullopt and nothing is stored.
    auto label = TRLContact::convertContactTypeToPropertyLabel(type);
    if (label && *label == Person::OtherLabel)
        return std::string();
    return label;
}

// Accepts a number of milliseconds since 1970 filling the whole text, or "YYYY-MM-DD", optionally
// followed by "Thh:mm" or "Thh:mm:ss", read as UTC. "1980-5-17" is refused because %n counts 9
// characters, not 10.
std::optional<platform::Date> birthdayFromText(const std::string& text) {
    double milliseconds = 0;
    // "1234abc" fails the end check here and is then tried as a date, where it fails too.
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), milliseconds);
    if (error == std::errc() && end == text.data() + text.size())
        return platform::Date::fromMillisecondsSince1970(milliseconds);
    std::tm parts {};
    int consumed = 0;
    if (std::sscanf(text.c_str(), "%4d-%2d-%2d%n", &parts.tm_year, &parts.tm_mon, &parts.tm_mday, &consumed) != 3
        || consumed != 10)
        return std::nullopt;
    std::string rest = text.substr(10);
    // Anything after the date must start with T and give at least hour and minute; seconds stay 0
    // from the zeroed tm. "1980-05-17Z" is refused.
    if (!rest.empty() && std::sscanf(rest.c_str(), "T%2d:%2d:%2d", &parts.tm_hour, &parts.tm_min, &parts.tm_sec) < 2)
        return std::nullopt;
    // Only month 1–12 and day 1–31 are checked, so "1980-02-31" passes to timegm; the time fields
    // are not checked.
    if (parts.tm_mon < 1 || parts.tm_mon > 12 || parts.tm_mday < 1 || parts.tm_mday > 31)
        return std::nullopt;
    // std::tm counts years from 1900 and months from 0: "1980-05-17" becomes tm_year 80, tm_mon 4.
    parts.tm_year -= 1900;
    parts.tm_mon -= 1;
    return platform::Date {static_cast<double>(timegm(&parts))};
}

} // namespace

// The composite keys with every sub-field each may carry; "listed" is the shared type, value and
// pref list.
const TRLContact::ReturnFields& TRLContact::defaultObjectAndProperties() {
    auto& table = objectAndPropertiesTable();
    if (!table) {
        std::vector<std::string> listed {"type", "value", "pref"};
        table = std::make_unique<ReturnFields>(ReturnFields {
            {"name", {"givenName", "familyName", "middleName", "honorificPrefix", "honorificSuffix", "formatted"}},
            {"addresses", {"streetAddress", "locality", "region", "postalCode", "country"}},
            {"organizations", {"name", "title", "department"}},
            {"phoneNumbers", listed},
            {"emails", listed},
            {"photos", listed},
            {"urls", listed},
            {"ims", {"value", "type"}},
        });
    }
    return *table;
}

const TRLContact::ReturnFields& TRLContact::defaultFields() {
    auto& table = defaultFieldsTable();
    if (!table) {
        // The composites plus the simple keys with empty lists, which is what a lone "*" asks for;
        // the unmapped names are not in it.
        table = std::make_unique<ReturnFields>(defaultObjectAndProperties());
        for (std::string_view simple : mappedSimpleKeys)
            (*table)[std::string(simple)] = {};
    }
    return *table;
}

// The next call to either accessor rebuilds its table; references handed out earlier must not be
// used afterwards.
void TRLContact::releaseDefaults() {
    objectAndPropertiesTable().reset();
    defaultFieldsTable().reset();
}

// Case-insensitive: "Work" gives the work label, "profile" the home-page label, and any other text
// the other label. Only a non-text value gives nullopt.
std::optional<std::string> TRLContact::convertContactTypeToPropertyLabel(const Value& type) {
    const std::string* text = type.text();
    if (!text)
        return std::nullopt;
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 10> labels {{
        {"work", Person::WorkLabel},
        {"home", Person::HomeLabel},
        {"other", Person::OtherLabel},
        {"mobile", Person::MobileLabel},
        {"pager", Person::PagerLabel},
        {"aim", Person::AIMService},
        {"icq", Person::ICQService},
        {"msn", Person::MSNService},
        {"yahoo", Person::YahooService},
        {"profile", Person::HomePageLabel},
    }};
    std::string lowered = platform::asciiLowercased(*text);
    for (auto [name, label] : labels)
        if (name == lowered)
            return std::string(label);
    return std::string(Person::OtherLabel);
}

// Exact match; both fax labels give "fax" and the Jabber service gives "other". The mapping is not
// a round trip: "fax" converted back yields the other label.
std::string TRLContact::convertPropertyLabelToContactType(std::string_view label) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 13> types {{
        {Person::MobileLabel, "mobile"},
        {Person::HomeFAXLabel, "fax"},
        {Person::WorkFAXLabel, "fax"},
        {Person::PagerLabel, "pager"},
        {Person::HomeLabel, "home"},
        {Person::WorkLabel, "work"},
        {Person::OtherLabel, "other"},
        {Person::AIMService, "aim"},
        {Person::ICQService, "icq"},
        {Person::MSNService, "msn"},
        {Person::YahooService, "yahoo"},
        {Person::JabberService, "other"},
        {Person::HomePageLabel, "profile"},
    }};
    for (auto [known, type] : types)
        if (known == label)
            return std::string(type);
    return "other";
}

// Exact and case-sensitive; "profile" and "fax" are not in the list.
bool TRLContact::isValidW3ContactType(std::string_view type) {
    static constexpr std::array<std::string_view, 9> valid {
        "work", "home", "other", "mobile", "pager", "aim", "icq", "msn", "yahoo"};
    return std::ranges::find(valid, type) != valid.end();
}

// A non-array asks for nothing. A lone "*" asks for every default field. Each text or numeric
// entry is split at its first dot into key and sub-field. ["name"] gives every name sub-field;
// ["name.givenName", "name.foo"] gives name: [givenName] and a log line. Unknown simple keys are
// dropped without a log.
TRLContact::ReturnFields TRLContact::calcReturnFields(const Value& fields) {
    const Array* entries = fields.array();
    if (!entries)
        return {};
    if (entries->size() == 1 && (*entries)[0].text() && *(*entries)[0].text() == "*")
        return defaultFields();
    const ReturnFields& composites = defaultObjectAndProperties();
    ReturnFields result;
    for (const Value& entry : *entries) {
        std::string text;
        if (const std::string* given = entry.text())
            text = *given;
        else if (entry.isInteger() || entry.isDouble())
            text = entry.description();
        else
            continue;
        std::size_t dot = text.find('.');
        std::string key = text.substr(0, dot);
        auto composite = composites.find(key);
        if (composite != composites.end()) {
            // The key is created here before the sub-field is checked, which is why an invalid
            // sub-field may erase it again below.
            auto& chosen = result[key];
            if (dot == std::string::npos) {
                // A bare composite replaces whatever sub-fields were chosen earlier for it; a
                // later "key.sub" adds nothing new, because wants finds the sub-field already
                // listed.
                chosen = composite->second;
                continue;
            }
            std::string subField = text.substr(dot + 1);
            if (wants(composite->second, subField) || isUnmapped(subField)) {
                if (!wants(chosen, subField))
                    chosen.push_back(subField);
            } else {
                platform::log("Contacts.find -- request for invalid property ignored: %@.%@", key, subField);
                if (chosen.empty())
                    result.erase(key);
            }
            continue;
        }
        if (std::ranges::find(mappedSimpleKeys, key) != mappedSimpleKeys.end() || isUnmapped(key))
            result[key] = {};
    }
    return result;
}

// Simple and list keys set their bit whatever their sub-fields; composites set one bit per
// matching sub-field. name: [formatted, givenName] gives CompositeNameField | FirstNameField. Keys
// such as photos and displayName add nothing.
std::uint32_t TRLContact::searchFieldsFor(const ReturnFields& fields) {
    std::uint32_t mask = 0;
    for (const auto& [key, subFields] : fields) {
        if (key == "nickname")
            mask |= Book::NicknameField;
        else if (key == "note")
            mask |= Book::NoteField;
        else if (key == "birthday")
            mask |= Book::BirthdayField;
        else if (key == "phoneNumbers")
            mask |= Book::PhoneField;
        else if (key == "emails")
            mask |= Book::EmailField;
        else if (key == "urls")
            mask |= Book::URLField;
        for (const std::string& subField : subFields) {
            if (key == "name") {
                if (subField == "formatted")
                    mask |= Book::CompositeNameField;
                for (std::size_t index = 0; index < nameParts.size(); ++index)
                    if (nameParts[index].first == subField)
                        mask |= namePartFields[index];
            } else if (key == "addresses") {
                for (const SubField& part : addressParts)
                    if (part.name == subField)
                        mask |= part.searchField;
            } else if (key == "ims") {
                if (subField == "value")
                    mask |= Book::IMUsernameField;
                else if (subField == "type")
                    mask |= Book::IMServiceField;
            } else if (key == "organizations") {
                for (std::size_t index = 0; index < organizationParts.size(); ++index)
                    if (organizationParts[index].first == subField)
                        mask |= organizationFields[index];
            }
        }
    }
    return mask;
}

// "id" is always set; every other key appears only when requested, sometimes with a null value.
Dictionary TRLContact::toDictionary(const ReturnFields& fields, TRLContactPhotos& photos) const {
    Dictionary contact;
    contact.set("id", record_.recordID);
    auto requested = [&](std::string_view key) -> const std::vector<std::string>* {
        auto found = fields.find(std::string(key));
        return found == fields.end() ? nullptr : &found->second;
    };
    const auto& nickname = record_.text(Person::Nickname);
    if (requested("displayName")) {
        auto composite = record_.compositeName();
        // The composite name, else the nickname, else the empty text.
        contact.set("displayName", composite ? *composite : nickname.value_or(""));
    }
    if (requested("nickname"))
        contact.set("nickname", textOrNull(nickname));
    if (const auto* subFields = requested("name")) {
        Dictionary name;
        for (const std::string& subField : *subFields) {
            if (subField == "formatted") {
                name.set("formatted", textOrNull(record_.compositeName()));
                continue;
            }
            for (auto [part, property] : nameParts)
                if (part == subField)
                    name.set(subField, textOrNull(record_.text(property)));
        }
        contact.set("name", std::move(name));
    }
    for (auto [key, property] : stringLists) {
        const auto* subFields = requested(key);
        if (!subFields)
            continue;
        const auto& entries = record_.entries(property);
        // A property without entries becomes null rather than an empty array.
        if (entries.empty()) {
            contact.set(std::string(key), Value());
            continue;
        }
        Array items;
        for (const auto& entry : entries) {
            Dictionary item {{"id", entry.identifier}};
            if (wants(*subFields, "type"))
                item.set("type", convertPropertyLabelToContactType(entry.label));
            if (wants(*subFields, "value"))
                item.set("value", entry.value);
            // pref is always false here; no preference is read from the record.
            if (wants(*subFields, "pref"))
                item.set("pref", false);
            items.emplace_back(std::move(item));
        }
        contact.set(std::string(key), std::move(items));
    }
    if (const auto* subFields = requested("addresses")) {
        const auto& entries = record_.entries(Person::Address);
        Array items;
        for (const auto& entry : entries) {
            // type and pref are set whatever sub-fields were asked for, pref as the text "false";
            // missing parts become null and "formatted" is always null.
            Dictionary item {
                {"id", entry.identifier}, {"type", convertPropertyLabelToContactType(entry.label)}, {"pref", "false"}};
            for (const SubField& part : addressParts)
                if (wants(*subFields, part.name)) {
                    const std::string* text = partText(entry.value, part.key);
                    item.set(std::string(part.name), text ? Value(*text) : Value());
                }
            if (wants(*subFields, "formatted"))
                item.set("formatted", Value());
            items.emplace_back(std::move(item));
        }
        contact.set("addresses", items.empty() ? Value() : Value(std::move(items)));
    }
    if (const auto* subFields = requested("ims")) {
        const auto& entries = record_.entries(Person::InstantMessage);
        Array items;
        for (const auto& entry : entries) {
            Dictionary item {{"id", entry.identifier}};
            if (wants(*subFields, "value")) {
                const std::string* user = partText(entry.value, Person::UsernameKey);
                item.set("value", user ? Value(*user) : Value());
            }
            if (wants(*subFields, "type")) {
                const std::string* service = partText(entry.value, Person::ServiceKey);
                // A missing service converts from the empty text, which gives "other".
                item.set("type", convertPropertyLabelToContactType(service ? *service : ""));
            }
            items.emplace_back(std::move(item));
        }
        contact.set("ims", items.empty() ? Value() : Value(std::move(items)));
    }
    if (const auto* subFields = requested("organizations")) {
        // At most one organization, built from the record's texts; null when none of the three
        // texts exists. A requested part without text is still set, to null.
        bool any
            = std::ranges::any_of(organizationParts, [&](auto part) { return record_.text(part.second).has_value(); });
        if (any) {
            Dictionary organization {{"pref", "false"}, {"type", Value()}};
            for (auto [part, property] : organizationParts)
                if (wants(*subFields, part))
                    organization.set(std::string(part), textOrNull(record_.text(property)));
            contact.set("organizations", Array {Value(std::move(organization))});
        } else {
            contact.set("organizations", Value());
        }
    }
    if (requested("birthday"))
        contact.set("birthday", record_.birthday ? Value(record_.birthday->millisecondsSince1970()) : Value());
    if (requested("note"))
        contact.set("note", textOrNull(record_.text(Person::Note)));
    // The image goes to a file through photos.fileFor; on failure the error is logged and photos
    // is null.
    if (requested("photos")) {
        Value photo;
        if (record_.imageData) {
            auto path = photos.fileFor(record_.recordID, *record_.imageData);
            if (path.isError())
                platform::log("error writing contact image: %@", path.error().localizedDescription());
            else
                photo = Array {Value(Dictionary {{"value", path.value()}, {"type", "url"}, {"pref", "false"}})};
        }
        contact.set("photos", std::move(photo));
    }
    return contact;
}

// Absent or null leaves the property alone; a non-text value is logged and skipped. An empty text
// clears the property only when updating, so a new contact ignores it.
void TRLContact::setText(Person::Property property, const Value* value, bool update) {
    if (!value || value->isNull())
        return;
    const std::string* text = value->text();
    if (!text) {
        platform::log("error setting %d property", static_cast<int>(property));
        return;
    }
    if (text->empty()) {
        if (update)
            record_.setText(property, std::nullopt);
        return;
    }
    record_.setText(property, *text);
}

// When updating, an item whose numeric id matches an existing entry edits it in place: an empty
// value removes it, another text replaces it, and a non-empty type relabels it. Every other item
// with a non-empty text value is appended with identifier -1. A non-text type gives the empty
// label, an unknown one the other label.
void TRLContact::setStringEntries(Person::MultiProperty property, const Array& items, bool update) {
    auto& entries = record_.entries(property);
    for (const Value& item : items) {
        const Dictionary* element = item.dictionary();
        if (!element)
            continue;
        const Value& identifier = element->get("id");
        const Value& value = element->get("value");
        const Value& type = element->get("type");
        if (update && (identifier.isInteger() || identifier.isDouble())) {
            auto entry = std::ranges::find(entries, identifier.integerValue(), &Person::Entry::identifier);
            if (entry != entries.end()) {
                if (const std::string* text = value.text()) {
                    if (text->empty()) {
                        entries.erase(entry);
                        continue;
                    }
                    if (entry->value != value)
                        entry->value = value;
                }
                if (type.text() && !type.text()->empty())
                    entry->label = convertContactTypeToPropertyLabel(type).value_or("");
                continue;
            }
        }
        if (!value.text() || value.text()->empty())
            continue;
        entries.push_back({-1, convertContactTypeToPropertyLabel(type).value_or(""), value});
    }
}

// Like setStringEntries, but each entry's value is a dictionary of parts: the five address parts,
// or username and service for ims.
void TRLContact::setDictionaryEntries(Person::MultiProperty property, const Array& items, bool update) {
    bool addresses = property == Person::Address;
    auto& entries = record_.entries(property);
    // Sub-field name and address-book key, with the service's type conversion for ims.
    std::vector<std::pair<std::string_view, std::string_view>> keys;
    if (addresses)
        for (const SubField& part : addressParts)
            keys.emplace_back(part.name, part.key);
    else
        keys = {{"value", Person::UsernameKey}, {"type", Person::ServiceKey}};
    // For ims the type is stored as a service through serviceForType; every other part is copied
    // only when it is text.
    auto storedText = [&](std::string_view name, const Value& given) -> std::optional<std::string> {
        if (!addresses && name == "type")
            return given.isText() ? serviceForType(given) : std::nullopt;
        return given.text() ? std::optional(*given.text()) : std::nullopt;
    };
    for (const Value& item : items) {
        const Dictionary* element = item.dictionary();
        if (!element)
            continue;
        const Value& identifier = element->get("id");
        if (update && (identifier.isInteger() || identifier.isDouble())) {
            auto entry = std::ranges::find(entries, identifier.integerValue(), &Person::Entry::identifier);
            if (entry != entries.end()) {
                // Starts from a copy of the existing parts: an empty text removes a part, a
                // non-text one leaves it, and an entry left with no parts is erased.
                Dictionary parts = entry->value.dictionary() ? *entry->value.dictionary() : Dictionary();
                for (auto [name, key] : keys) {
                    const Value& given = element->get(name);
                    if (!given.isText())
                        continue;
                    if (given.text()->empty()) {
                        parts.remove(key);
                        continue;
                    }
                    if (auto text = storedText(name, given))
                        parts.set(std::string(key), *text);
                }
                const Value& type = element->get("type");
                // Only addresses take their label from type; an ims entry keeps its label.
                if (addresses && type.text() && !type.text()->empty())
                    entry->label = convertContactTypeToPropertyLabel(type).value_or("");
                if (parts.empty())
                    entries.erase(entry);
                else
                    entry->value = Value(std::move(parts));
                continue;
            }
        }
        Dictionary parts;
        for (auto [name, key] : keys) {
            const Value& given = element->get(name);
            if (auto text = storedText(name, given))
                parts.set(std::string(key), *text);
        }
        // An item that yields no parts is skipped; a new address takes its label from type, a new
        // ims entry always the other label.
        if (parts.empty())
            continue;
        std::string label = addresses ? convertContactTypeToPropertyLabel(element->get("type")).value_or("")
                                      : std::string(Person::OtherLabel);
        if (update)
            platform::log("typeValue: %@", label);
        entries.push_back({-1, std::move(label), Value(std::move(parts))});
    }
}

// A number is milliseconds since 1970; a text goes through birthdayFromText and is ignored when
// unreadable. An empty text clears only when updating; any other kind is ignored.
void TRLContact::setBirthday(const Value& birthday, bool update) {
    if (birthday.isInteger() || birthday.isDouble()) {
        record_.birthday = platform::Date::fromMillisecondsSince1970(*birthday.number());
        return;
    }
    const std::string* text = birthday.text();
    if (!text)
        return;
    if (text->empty()) {
        if (update)
            record_.birthday.reset();
        return;
    }
    if (auto date = birthdayFromText(*text))
        record_.birthday = date;
}

// Only the first photo's "value" is read; an empty one clears the image when updating. A load
// failure is logged and the image is left unchanged.
void TRLContact::setPhoto(const Array& photos, bool update) {
    const Dictionary* first = photos.empty() ? nullptr : photos[0].dictionary();
    const std::string* url = first ? first->get("value").text() : nullptr;
    if (!url)
        return;
    if (url->empty()) {
        if (update)
            record_.imageData.reset();
        return;
    }
    auto image = TRLContactPhotos::load(*url);
    if (image.isError()) {
        platform::log("error setting contact image: %@", image.error().localizedDescription());
        return;
    }
    record_.imageData = image.releaseValue();
}

// Returns true in every case. Empty arrays are skipped, so an empty list never clears existing
// entries; only the first organization is read.
bool TRLContact::setFromContactDict_asUpdate(const Dictionary& contact, bool update) {
    const Dictionary* name = contact.get("name").dictionary();
    if (name)
        for (auto [part, property] : nameParts)
            setText(property, name->find(part), update);
    const Value& nickname = contact.get("nickname");
    // displayName is used as the nickname only when nickname is null and no name dictionary was
    // given.
    if (nickname.isNull() && !name)
        setText(Person::Nickname, contact.find("displayName"), update);
    else
        setText(Person::Nickname, &nickname, update);
    for (auto [key, property] : stringLists)
        if (const Array* items = contact.get(key).array(); items && !items->empty())
            setStringEntries(property, *items, update);
    if (const Array* items = contact.get("addresses").array(); items && !items->empty())
        setDictionaryEntries(Person::Address, *items, update);
    if (const Array* items = contact.get("ims").array(); items && !items->empty())
        setDictionaryEntries(Person::InstantMessage, *items, update);
    if (const Array* organizations = contact.get("organizations").array(); organizations && !organizations->empty())
        if (const Dictionary* organization = (*organizations)[0].dictionary())
            for (auto [part, property] : organizationParts)
                setText(property, organization->find(part), update);
    setBirthday(contact.get("birthday"), update);
    setText(Person::Note, contact.find("note"), update);
    if (const Array* photos = contact.get("photos").array())
        setPhoto(*photos, update);
    return true;
}
