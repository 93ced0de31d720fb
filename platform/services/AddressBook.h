#pragma once
// platform::AddressBook — the simulated device's address book (the
// platform's ABAddressBook): person records in one SQLite file,
//
//     people       (id INTEGER PRIMARY KEY AUTOINCREMENT, the ten texts,
//                   birthday REAL seconds since 1970, image BLOB)
//     entries      (id INTEGER PRIMARY KEY AUTOINCREMENT, person, property,
//                   position, label, value: a text, or a JSON object of texts)
//     search_terms (person, field, folded): each searchable text folded by
//                   SearchFolding, kept with its record
//
// Record and entry identifiers are never reused. Every change is one
// transaction, so a crash leaves the old or the new record, never half of
// one. Searching takes the needle only as a bound parameter.
//
// The device's book (deviceAddressBook) lives in the device data folder of
// the current app container, beside the app and outliving its reinstalls;
// the first time it is made it is filled with the seed people of the device
// profile (setSeedPeople). Each operation opens the file and closes it
// after. Main thread (or one thread at a time).

#include "platform/core/ErrorOr.h"
#include "platform/services/AddressBookPerson.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class AddressBook {
public:
    static constexpr std::string_view ErrorDomain = "TWAddressBookErrorDomain";
    enum ErrorCode : std::int64_t { NoSuchRecord = 1 };
    static constexpr std::string_view FileName = "AddressBook.sqlite";

    // What a search looks in, as bits.
    enum SearchField : std::uint32_t {
        NicknameField = 1u << 0,
        FirstNameField = 1u << 1,
        LastNameField = 1u << 2,
        MiddleNameField = 1u << 3,
        PrefixField = 1u << 4,
        SuffixField = 1u << 5,
        CompositeNameField = 1u << 6,
        PhoneField = 1u << 7,
        EmailField = 1u << 8,
        StreetField = 1u << 9,
        CityField = 1u << 10,
        StateField = 1u << 11,
        ZIPField = 1u << 12,
        CountryField = 1u << 13,
        IMUsernameField = 1u << 14,
        IMServiceField = 1u << 15,
        OrganizationField = 1u << 16,
        JobTitleField = 1u << 17,
        DepartmentField = 1u << 18,
        NoteField = 1u << 19,
        // The birthday's text, "YYYY-MM-DD HH:MM:SS +0000" (UTC).
        BirthdayField = 1u << 20,
        URLField = 1u << 21,
    };

    explicit AddressBook(std::string path) : path_(std::move(path)) {}
    const std::string& path() const { return path_; }

    // The device's book; none without a current app container.
    static std::optional<AddressBook> deviceAddressBook();
    // The people a device's book starts with (the device profile's).
    static void setSeedPeople(std::vector<AddressBookPerson> people);
    static const std::vector<AddressBookPerson>& seedPeople();

    // By record identifier; at most limit of them.
    ErrorOr<std::vector<AddressBookPerson>> allPeople(std::optional<std::size_t> limit = std::nullopt) const;
    ErrorOr<std::optional<AddressBookPerson>> personWithRecordID(std::int64_t recordID) const;
    // The records that exist of recordIDs, in that order, read in one go.
    ErrorOr<std::vector<AddressBookPerson>> peopleWithRecordIDs(std::span<const std::int64_t> recordIDs) const;
    // The records whose texts in fields contain needle, ignoring case and
    // diacritics, by record identifier; at most limit of them.
    ErrorOr<std::vector<std::int64_t>> recordIDsContaining(
        std::string_view needle, std::uint32_t fields, std::optional<std::size_t> limit = std::nullopt) const;
    ErrorOr<std::size_t> personCount() const;

    // Adds the people in one transaction, giving each and its entries their identifiers.
    ErrorOr<void> addPeople(std::span<AddressBookPerson> people);
    ErrorOr<void> addPerson(AddressBookPerson& person) { return addPeople(std::span(&person, 1)); }
    // Stores person over its record: entries without an identifier of the
    // record are added (and given one), entries no longer listed removed.
    // NoSuchRecord when the record is gone.
    ErrorOr<void> updatePerson(AddressBookPerson& person);
    // False when there was no such record.
    ErrorOr<bool> removePerson(std::int64_t recordID);

private:
    std::string path_;
};

} // namespace platform
