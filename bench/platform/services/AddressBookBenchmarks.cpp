// Contacts search over a 10,000-record address book with a name filter: the
// folded, bound-parameter lookup alone, and the lookup with every matching
// record loaded (what the contacts plugin does before converting them).
// One record in 100 is a "José"; the filter "jose" finds those 100.

#include "platform/services/AddressBook.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

using platform::AddressBook;
using platform::AddressBookPerson;

// The searches expect recordCount / 100 matches, which is 100 here.
constexpr int recordCount = 10000;

// The book, made once per process in a fresh folder that goes when the process ends.
const AddressBook& tenThousandPeople() {
    static const struct Fixture {
        std::string folder;
        AddressBook book;
        // folder is declared before book, so makeFolder has set it before the book opens its file
        // inside it; swapping the two members would open the book with an empty folder.
        Fixture() : folder(makeFolder()), book(folder + "/AddressBook.sqlite") {
            std::vector<AddressBookPerson> people(recordCount);
            for (int index = 0; index < recordCount; ++index) {
                AddressBookPerson& person = people[static_cast<std::size_t>(index)];
                // Indices 0, 100, …, 9900 get "José", 100 records in all; the other first names,
                // "Given" plus the index, never contain "jose".
                person.setText(
                    AddressBookPerson::FirstName, index % 100 == 0 ? "José" : "Given" + std::to_string(index));
                // Last names repeat every 250 records, so each of "Family0" to "Family249" occurs
                // 40 times.
                person.setText(AddressBookPerson::LastName, "Family" + std::to_string(index % 250));
                person.entries(AddressBookPerson::Phone)
                    .push_back({-1, std::string(AddressBookPerson::MobileLabel), "555 " + std::to_string(index)});
                person.entries(AddressBookPerson::Email)
                    .push_back({-1, std::string(AddressBookPerson::WorkLabel),
                        "person" + std::to_string(index) + "@example.org"});
            }
            // All records go in with one addPeople call, and a failure aborts, so the searches
            // never run on a partial book.
            if (book.addPeople(people).isError())
                std::abort();
        }
        ~Fixture() { std::filesystem::remove_all(folder); }
        static std::string makeFolder() {
            // mkdtemp replaces the trailing XXXXXX in place with a unique suffix and creates the
            // folder, so pattern becomes the folder's path; a null return means no folder was
            // made.
            std::string pattern = (std::filesystem::temp_directory_path() / "tw-address-book-XXXXXX").string();
            if (!::mkdtemp(pattern.data()))
                std::abort();
            return pattern;
        }
    } fixture;
    return fixture.book;
}

// Covers every name field, so "jose" is looked for in each of them.
constexpr std::uint32_t nameFields = AddressBook::FirstNameField | AddressBook::LastNameField
    | AddressBook::MiddleNameField | AddressBook::PrefixField | AddressBook::SuffixField
    | AddressBook::CompositeNameField;

void searchByName(benchmark::State& state) {
    const AddressBook& book = tenThousandPeople();
    for (auto _ : state) {
        // The filter is lowercase and has no accent, so the 100 expected matches can only come
        // through the book's folding of "José".
        auto found = book.recordIDsContaining("jose", nameFields);
        if (found.isError() || found.value().size() != recordCount / 100)
            state.SkipWithError("wrong number of matches");
        benchmark::DoNotOptimize(found);
    }
    // Items are records searched, 10,000 per iteration, not matches found.
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * recordCount);
}
BENCHMARK(searchByName)->Unit(benchmark::kMillisecond);

void searchByNameAndLoadMatches(benchmark::State& state) {
    const AddressBook& book = tenThousandPeople();
    for (auto _ : state) {
        auto found = book.recordIDsContaining("jose", nameFields);
        // A failed search or load becomes an empty list through valueOr({}), so it shows up as a
        // wrong count below.
        auto loaded = book.peopleWithRecordIDs(found.valueOr({})).valueOr({});
        if (loaded.size() != recordCount / 100)
            state.SkipWithError("wrong number of records loaded");
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * recordCount);
}
BENCHMARK(searchByNameAndLoadMatches)->Unit(benchmark::kMillisecond);

} // namespace
