#pragma once
// TRLContact — one address-book person as the page's W3C contact
// dictionary, both ways: toDictionary writes the fields the page asked for,
// setFromContactDict_asUpdate takes the page's dictionary into the record
// (a new one, or an update that changes only what the page names). Values of
// the wrong kind (a number for a name, an array of nulls, a photo that is not
// a dictionary) are treated as absent; none of them stops the rest.
//
// Return fields (calcReturnFields): the contact keys asked for, each with the
// sub-fields asked for (empty for a simple key). The class tables
// (defaultObjectAndProperties, defaultFields) are built on first use and
// dropped by releaseDefaults. Main thread only.

#include "platform/services/AddressBook.h"
#include "platform/services/AddressBookPerson.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class TRLContactPhotos;

class TRLContact {
public:
    using ReturnFields = std::map<std::string, std::vector<std::string>>;

    TRLContact() = default;
    explicit TRLContact(platform::AddressBookPerson record) : record_(std::move(record)) {}

    const platform::AddressBookPerson& record() const { return record_; }
    platform::AddressBookPerson& record() { return record_; }

    // Composite key → its sub-fields.
    static const ReturnFields& defaultObjectAndProperties();
    // Every key the page gets when it asks for "*".
    static const ReturnFields& defaultFields();
    static void releaseDefaults();

    // The page's type to a label; none for null or a non-text.
    static std::optional<std::string> convertContactTypeToPropertyLabel(const platform::Value& type);
    static std::string convertPropertyLabelToContactType(std::string_view label);
    static bool isValidW3ContactType(std::string_view type);

    static ReturnFields calcReturnFields(const platform::Value& fields);
    // The address-book fields a filter is looked for in, for these return fields.
    static std::uint32_t searchFieldsFor(const ReturnFields& fields);

    // "id" always, then the fields asked for. Photos are written through photos.
    platform::Dictionary toDictionary(const ReturnFields& fields, TRLContactPhotos& photos) const;
    // Takes contact into the record; a photo that cannot be loaded is logged
    // and skipped. Answers false only when nothing could be taken.
    bool setFromContactDict_asUpdate(const platform::Dictionary& contact, bool update);

private:
    void setText(platform::AddressBookPerson::Property property, const platform::Value* value, bool update);
    void setStringEntries(
        platform::AddressBookPerson::MultiProperty property, const platform::Array& items, bool update);
    void setDictionaryEntries(
        platform::AddressBookPerson::MultiProperty property, const platform::Array& items, bool update);
    void setPhoto(const platform::Array& photos, bool update);
    void setBirthday(const platform::Value& birthday, bool update);

    platform::AddressBookPerson record_;
};
