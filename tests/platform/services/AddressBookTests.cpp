/*
 * Tests the address book and the text matching its searches use. SearchFolding matching ignores
 * case and diacritics. Records round-trip every field, and multi-value entries keep their
 * identifiers through updates. Identifiers of removed records are not given out again. Searches
 * look only in the requested fields and treat the needle as plain text. The device book is seeded
 * once, and parsing a seed from profile values names the bad member's path. Adding a person writes
 * the new record and entry identifiers back into the object passed in, and later updates rely on
 * them.
 */
#include "platform/services/AddressBook.h"

#include "platform/foundation/FileManager.h"
#include "platform/services/SearchFolding.h"
#include "tests/support/CurrentAppContainer.h"
#include "tests/support/ErrorOrAssertions.h"
#include "tests/support/TemporaryDirectory.h"

#include <gtest/gtest.h>

using platform::AddressBook;
using platform::AddressBookPerson;
using platform::Dictionary;
using platform::Value;
using tw::test::succeeded;

namespace {

TEST(SearchFolding, ignores_case_and_diacritics_on_both_sides) {
    struct Row {
        std::string_view text, needle;
        bool found;
    };
    // Matching is by substring after folding both sides: ß matches "SS" and the ligature matches
    // "fi"; "Anna" holds no "ana"; a needle longer than the text fails; an empty needle matches
    // anything.
    const Row rows[] = {
        {"José Núñez", "jose", true},
        {"JOSE", "josé", true},
        {"Zoë", "ZOE", true},
        {"Straße", "STRASSE", true},
        {"ﬁsh shop", "fish", true},
        {"Ångström", "angs", true},
        {"Anna", "ana", false},
        {"Jo", "josé", false},
        {"anything", "", true},
    };
    for (const Row& row : rows)
        EXPECT_EQ(platform::SearchFolding::contains(row.text, row.needle), row.found)
            << row.text << " / " << row.needle;
}

AddressBookPerson person(std::string first, std::string last) {
    AddressBookPerson made;
    made.setText(AddressBookPerson::FirstName, std::move(first));
    made.setText(AddressBookPerson::LastName, std::move(last));
    return made;
}

class AddressBookTest : public testing::Test {
protected:
    tw::test::TemporaryDirectory folder;
    AddressBook book {folder / "data/AddressBook.sqlite"};
};

TEST_F(AddressBookTest, stores_every_field_and_gives_records_and_entries_their_identifiers) {
    AddressBookPerson ada = person("Ada", "Lovelace");
    ada.setText(AddressBookPerson::Prefix, "Lady");
    ada.setText(AddressBookPerson::Note, "first programmer");
    ada.setText(AddressBookPerson::Organization, "Analytical Engines");
    ada.birthday = platform::Date {-4857984000.0};
    ada.imageData = platform::Bytes {0xFF, 0xD8, 0xFF, 0};
    // An identifier of -1 marks an entry not yet stored; addPerson replaces it with a positive
    // one.
    ada.entries(AddressBookPerson::Phone).push_back({-1, std::string(AddressBookPerson::MobileLabel), "555 0101"});
    ada.entries(AddressBookPerson::Address)
        .push_back({-1, std::string(AddressBookPerson::HomeLabel),
            Dictionary {{"Street", "12 St James's Square"}, {"City", "London"}}});
    ASSERT_TRUE(succeeded(book.addPerson(ada)));
    EXPECT_GT(ada.recordID, 0);
    EXPECT_GT(ada.entries(AddressBookPerson::Phone)[0].identifier, 0);

    auto read = book.personWithRecordID(ada.recordID);
    ASSERT_TRUE(read.hasValue());
    ASSERT_TRUE(read.value().has_value());
    // Equality with the written object includes the identifiers addPerson filled in.
    EXPECT_EQ(*read.value(), ada);
    // The composite name joins prefix, first and last name with single spaces.
    EXPECT_EQ(read.value()->compositeName(), "Lady Ada Lovelace");
}

TEST_F(AddressBookTest, an_update_keeps_listed_entries_adds_new_ones_and_drops_the_rest) {
    AddressBookPerson grace = person("Grace", "Hopper");
    for (std::string number : {"1", "2", "3"})
        grace.entries(AddressBookPerson::Email).push_back({-1, std::string(AddressBookPerson::WorkLabel), number});
    ASSERT_TRUE(succeeded(book.addPerson(grace)));
    auto& emails = grace.entries(AddressBookPerson::Email);
    // Once the first email is erased below, the kept entry moves to index 0 and is renamed, and a
    // new -1 entry is added, so the update must keep one entry, delete one and insert one.
    std::int64_t kept = emails[1].identifier;
    emails.erase(emails.begin());
    emails[0].value = Value("two");
    emails.push_back({-1, std::string(AddressBookPerson::HomeLabel), "4"});
    // nullopt clears the field instead of storing empty text.
    grace.setText(AddressBookPerson::LastName, std::nullopt);
    ASSERT_TRUE(succeeded(book.updatePerson(grace)));

    auto read = book.personWithRecordID(grace.recordID);
    ASSERT_TRUE(read.hasValue() && read.value());
    const auto& stored = read.value()->entries(AddressBookPerson::Email);
    // Stored order follows the list: the renamed kept entry, the untouched third, then the new
    // one.
    ASSERT_EQ(stored.size(), 3u);
    EXPECT_EQ(stored[0].identifier, kept);
    EXPECT_EQ(stored[0].value, Value("two"));
    EXPECT_EQ(stored[2].value, Value("4"));
    // The new entry's identifier is above the kept one's, so fresh identifiers keep increasing.
    EXPECT_GT(stored[2].identifier, kept);
    EXPECT_FALSE(read.value()->text(AddressBookPerson::LastName));
    // Searching follows the update.
    EXPECT_EQ(book.recordIDsContaining("hopper", AddressBook::LastNameField).valueOr({}).size(), 0u);
}

TEST_F(AddressBookTest, removed_records_are_gone_and_their_identifiers_never_come_back) {
    AddressBookPerson first = person("A", "One");
    ASSERT_TRUE(succeeded(book.addPerson(first)));
    auto removed = book.removePerson(first.recordID);
    ASSERT_TRUE(removed.hasValue());
    EXPECT_TRUE(removed.value());
    // A second removal answers false rather than an error; valueOr(true) makes an error fail this
    // check too.
    EXPECT_FALSE(book.removePerson(first.recordID).valueOr(true));
    // The lookup succeeds with no record; the fallback holds a person, so an error would also fail
    // the check.
    EXPECT_FALSE(book.personWithRecordID(first.recordID).valueOr(AddressBookPerson()).has_value());
    AddressBookPerson second = person("B", "Two");
    ASSERT_TRUE(succeeded(book.addPerson(second)));
    // The next record gets a higher identifier than the removed one, which is not reused.
    EXPECT_GT(second.recordID, first.recordID);
    AddressBookPerson gone = person("C", "Three");
    // Updating a record that was never stored is an error, not an insert.
    gone.recordID = 999;
    EXPECT_TRUE(book.updatePerson(gone).isError());
}

TEST_F(AddressBookTest, searches_only_the_fields_asked_and_takes_the_needle_as_data) {
    AddressBookPerson jose = person("José", "Núñez");
    jose.entries(AddressBookPerson::InstantMessage)
        .push_back(
            {-1, std::string(AddressBookPerson::OtherLabel), Dictionary {{"username", "pepe"}, {"service", "AIM"}}});
    AddressBookPerson joan = person("Joan", "Jose-Smith");
    std::vector<AddressBookPerson> people {jose, joan};
    // addPeople writes identifiers into the vector's elements, so they are read from `people`
    // rather than from the originals.
    ASSERT_TRUE(succeeded(book.addPeople(people)));
    std::int64_t joseID = people[0].recordID, joanID = people[1].recordID;

    struct Row {
        std::string needle;
        std::uint32_t fields;
        std::vector<std::int64_t> expected;
    };
    // "JOSE" finds the first name and the hyphenated last name; "nunez" is found only in the
    // composite name; "%" is not a wildcard; a needle with quotes and comment marks is matched as
    // plain text across every field (~0u sets all bits) and finds nothing.
    const std::vector<Row> rows {
        {"jose", AddressBook::FirstNameField, {joseID}},
        {"JOSE", AddressBook::FirstNameField | AddressBook::LastNameField, {joseID, joanID}},
        {"nunez", AddressBook::CompositeNameField, {joseID}},
        {"nunez", AddressBook::FirstNameField, {}},
        {"pep", AddressBook::IMUsernameField, {joseID}},
        {"aim", AddressBook::IMServiceField, {joseID}},
        {"%", AddressBook::FirstNameField, {}},
        {"' OR 1=1 --", ~0u, {}},
    };
    for (const Row& row : rows)
        EXPECT_EQ(book.recordIDsContaining(row.needle, row.fields).valueOr({}), row.expected) << row.needle;
    // Both first names start with "jo", so the third argument caps the result at one.
    EXPECT_EQ(book.recordIDsContaining("jo", AddressBook::FirstNameField, 1).valueOr({}).size(), 1u);
}

TEST(DeviceAddressBook, is_seeded_once_in_the_device_data_folder) {
    tw::test::CurrentAppContainer container;
    // The seed list is shared across the process, so it is saved here and put back at the end.
    auto previousSeeds = AddressBook::seedPeople();
    AddressBook::setSeedPeople({person("Seed", "One"), person("Seed", "Two")});
    auto book = AddressBook::deviceAddressBook();
    ASSERT_TRUE(book);
    // The book lives in the device data folder of the current container.
    EXPECT_EQ(book->path(), container->deviceDataDirectory() + "/AddressBook.sqlite");
    auto people = book->allPeople().valueOr({});
    ASSERT_EQ(people.size(), 2u);
    ASSERT_TRUE(book->removePerson(people[0].recordID).valueOr(false));
    // Opened again (another call, a reinstalled app): the seeds are not put back.
    EXPECT_EQ(AddressBook::deviceAddressBook()->personCount().valueOr(0), 1u);
    AddressBook::setSeedPeople(previousSeeds);
}

TEST(AddressBookSeed, reads_the_profile_form_and_names_the_bad_member) {
    // The second argument is the member path that fromSeed puts in front of field names in its
    // error text.
    auto seed = AddressBookPerson::fromSeed(
        Value(Dictionary {{"firstName", "Ada"},
            {"phones", platform::Array {Value(Dictionary {{"label", "mobile"}, {"value", "1"}})}}}),
        "contacts[0]");
    ASSERT_TRUE(seed.hasValue());
    // The profile label "mobile" becomes MobileLabel.
    EXPECT_EQ(seed.value().entries(AddressBookPerson::Phone)[0].label, AddressBookPerson::MobileLabel);
    // seedValue turns the person back into profile form, and parsing that again gives an equal
    // person.
    EXPECT_EQ(AddressBookPerson::fromSeed(seed.value().seedValue(), "x").valueOr({}), seed.value());

    auto bad = AddressBookPerson::fromSeed(Value(Dictionary {{"firstName", 5}}), "contacts[1]");
    ASSERT_TRUE(bad.isError());
    // The message joins the path prefix with the member name and says which type was expected.
    EXPECT_EQ(bad.error().localizedDescription(), "device profile: field \"contacts[1].firstName\" must be a text");
    auto unknown = AddressBookPerson::fromSeed(Value(Dictionary {{"shoeSize", 5}}), "contacts[2]");
    ASSERT_TRUE(unknown.isError());
    EXPECT_EQ(unknown.error().localizedDescription(), "device profile: unknown field \"contacts[2].shoeSize\"");
}

} // namespace
