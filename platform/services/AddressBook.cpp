/*
 * Stores address-book people in SQLite, opening a fresh Session for each public call and running
 * every write inside inTransaction. A person is split across three tables: the people row holds
 * the texts, birthday and image; entries holds the multi-value items; search_terms holds folded
 * texts rebuilt from the person on each write. bindPerson, PersonLoader::load and selectPeople
 * share one column order, personColumns, so a new column means changing all of them and the
 * schema. Writes work on a copy of the caller's people and copy identifiers back only after
 * COMMIT, so a failed call leaves the caller's objects untouched.
 */
#include "platform/services/AddressBook.h"

#include "platform/core/Log.h"
#include "platform/foundation/AppContainer.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/JSONReader.h"
#include "platform/foundation/JSONWriter.h"
#include "platform/foundation/SQLiteHandles.h"
#include "platform/services/SearchFolding.h"

#include <sqlite3.h>

#include <cmath>
#include <ctime>
#include <filesystem>
#include <functional>
#include <set>

namespace platform {

namespace {

using sqlite::Connection;
using sqlite::Statement;
using Person = AddressBookPerson;

constexpr const char* schema = R"(
PRAGMA foreign_keys = ON;
CREATE TABLE IF NOT EXISTS people (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    first TEXT, last TEXT, middle TEXT, prefix TEXT, suffix TEXT, nickname TEXT,
    organization TEXT, job_title TEXT, department TEXT, note TEXT,
    birthday REAL, image BLOB);
CREATE TABLE IF NOT EXISTS entries (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    person INTEGER NOT NULL REFERENCES people (id) ON DELETE CASCADE,
    property INTEGER NOT NULL, position INTEGER NOT NULL, label TEXT NOT NULL, value TEXT NOT NULL);
CREATE INDEX IF NOT EXISTS entries_by_person ON entries (person, property, position);
CREATE TABLE IF NOT EXISTS search_terms (
    person INTEGER NOT NULL REFERENCES people (id) ON DELETE CASCADE,
    field INTEGER NOT NULL, folded TEXT NOT NULL);
CREATE INDEX IF NOT EXISTS search_terms_by_person ON search_terms (person);
)";

// The people columns after id, in Property order, then birthday and image.
constexpr const char* personColumns
    = "first, last, middle, prefix, suffix, nickname, organization, job_title, department, note, birthday, image";

// A function-local static, so the seed list is built on first use rather than during static
// initialisation.
std::vector<Person>& seeds() {
    static std::vector<Person> people;
    return people;
}

// Prefers the connection's own message, which is more specific; without a handle, only the code
// can be described. Example: a locked database at /d/AddressBook.sqlite gives
// "/d/AddressBook.sqlite: database is locked".
Error bookError(sqlite3* connection, int code, const std::string& path) {
    std::string message = connection ? sqlite3_errmsg(connection) : sqlite3_errstr(code);
    return Error::withDescription(std::string(AddressBook::ErrorDomain), code, path + ": " + message);
}

ErrorOr<Connection> openBook(const std::string& path) {
    // The parent folder is made first, since SQLITE_OPEN_CREATE creates the file but not its
    // directories.
    std::string folder = std::filesystem::path(path).parent_path().string();
    if (auto made = FileManager::defaultManager().createDirectoryAtPath(folder, true); made.isError())
        return made.releaseError();
    sqlite3* raw = nullptr;
    // sqlite3_open_v2 can hand back a handle even when it fails, so raw is wrapped at once and
    // bookError can still read its message.
    int status = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    Connection connection(raw);
    if (status != SQLITE_OK)
        return bookError(raw, status, path);
    // Waits up to 2000 ms for another connection's lock instead of failing with SQLITE_BUSY at
    // once; BEGIN IMMEDIATE relies on this.
    sqlite3_busy_timeout(raw, 2000);
    status = sqlite3_exec(raw, schema, nullptr, nullptr, nullptr);
    if (status != SQLITE_OK)
        return bookError(raw, status, path);
    return connection;
}

// One open book: prepared statements and the path for error texts.
class Session {
public:
    // path is kept by reference, so the string passed in must outlive the Session; callers pass
    // the AddressBook's own path_.
    explicit Session(Connection connection, const std::string& path) :
        connection_(std::move(connection)), path_(path) {}
    sqlite3* db() const { return connection_.get(); }

    ErrorOr<Statement> prepare(std::string_view sql) const {
        sqlite3_stmt* raw = nullptr;
        // Passing the byte length lets sql be a string_view that is not NUL-terminated.
        int status = sqlite3_prepare_v2(db(), sql.data(), static_cast<int>(sql.size()), &raw, nullptr);
        if (status != SQLITE_OK)
            return error(status);
        return Statement(raw);
    }
    ErrorOr<void> exec(const char* sql) const {
        int status = sqlite3_exec(db(), sql, nullptr, nullptr, nullptr);
        if (status != SQLITE_OK)
            return error(status);
        return {};
    }
    // Only for statements that return no rows: anything but SQLITE_DONE, SQLITE_ROW included, is
    // an error. The reset comes before the check, so the statement can be stepped again either
    // way. Bindings survive a reset, so every reuse rebinds all of its parameters.
    ErrorOr<void> step(sqlite3_stmt* statement) const {
        int status = sqlite3_step(statement);
        sqlite3_reset(statement);
        if (status != SQLITE_DONE)
            return error(status);
        return {};
    }
    Error error(int status) const { return bookError(db(), status, path_); }

private:
    Connection connection_;
    const std::string& path_;
};

void bindText(sqlite3_stmt* statement, int index, std::string_view text) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes, since text may point into a temporary such as
    // a freshly folded string.
    sqlite3_bind_text(statement, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

void bindOptionalText(sqlite3_stmt* statement, int index, const std::optional<std::string>& text) {
    if (text)
        bindText(statement, index, *text);
    else
        sqlite3_bind_null(statement, index);
}

// A NULL column gives nullopt, so an absent text stays distinct from an empty one. The length
// comes from sqlite3_column_bytes after the text call, so embedded NULs survive.
std::optional<std::string> columnText(sqlite3_stmt* statement, int column) {
    if (sqlite3_column_type(statement, column) == SQLITE_NULL)
        return std::nullopt;
    const auto* text = sqlite3_column_text(statement, column);
    return std::string(reinterpret_cast<const char*>(text), sqlite3_column_bytes(statement, column));
}

// Address and InstantMessage values are dictionaries of parts; every other multi-value property
// holds a plain text.
bool storesDictionaries(int property) { return property == Person::Address || property == Person::InstantMessage; }

// Dictionary properties are written as JSON, with any non-dictionary value becoming an empty
// dictionary; other properties store their text, or an empty string when the value is not text.
std::string storedValue(int property, const Value& value) {
    if (storesDictionaries(property))
        return writeJSON(value.isDictionary() ? value : Value(Dictionary()));
    return value.isText() ? *value.text() : std::string();
}

// The inverse of storedValue: JSON that cannot be read, or is not an object, loads as an empty
// dictionary rather than failing the whole person.
Value loadedValue(int property, const std::string& stored) {
    if (!storesDictionaries(property))
        return Value(stored);
    auto read = readJSON(stored).value;
    return read && read->isDictionary() ? *read : Value(Dictionary());
}

std::string birthdayText(Date birthday) {
    // floor keeps pre-1970 fractions in the right second. For example, -0.5 becomes -1, giving
    // 1969-12-31 23:59:59 +0000, while 0.0 gives 1970-01-01 00:00:00 +0000.
    std::time_t seconds = static_cast<std::time_t>(std::floor(birthday.secondsSince1970));
    std::tm parts {};
    gmtime_r(&seconds, &parts);
    char text[40];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S +0000", &parts);
    return text;
}

// Every searchable text of person with its field.
std::vector<std::pair<std::uint32_t, std::string>> searchTerms(const Person& person) {
    std::vector<std::pair<std::uint32_t, std::string>> terms;
    auto add = [&](std::uint32_t field, const std::optional<std::string>& text) {
        // Empty and missing texts give no term, so they never match a search.
        if (text && !text->empty())
            terms.emplace_back(field, SearchFolding::folded(*text));
    };
    // Indexed by Property, in the same order as texts and personColumns.
    constexpr std::array<std::uint32_t, Person::PropertyCount> textFields {AddressBook::FirstNameField,
        AddressBook::LastNameField, AddressBook::MiddleNameField, AddressBook::PrefixField, AddressBook::SuffixField,
        AddressBook::NicknameField, AddressBook::OrganizationField, AddressBook::JobTitleField,
        AddressBook::DepartmentField, AddressBook::NoteField};
    for (int property = 0; property < Person::PropertyCount; ++property)
        add(textFields[property], person.texts[property]);
    // The composite name is searchable as a whole, besides its parts.
    add(AddressBook::CompositeNameField, person.compositeName());
    if (person.birthday)
        add(AddressBook::BirthdayField, birthdayText(*person.birthday));
    constexpr std::array<std::uint32_t, 3> textListFields {
        AddressBook::PhoneField, AddressBook::EmailField, AddressBook::URLField};
    for (int property : {Person::Phone, Person::Email, Person::URL})
        for (const auto& entry : person.multiValues[property])
            if (const std::string* text = entry.value.text())
                add(textListFields[property], *text);
    // Each dictionary-valued entry gives one term per listed key whose part is text; entries that
    // are not dictionaries, and parts that are not text, are skipped.
    auto addParts = [&](int property, std::initializer_list<std::pair<std::string_view, std::uint32_t>> keys) {
        for (const auto& entry : person.multiValues[property]) {
            const Dictionary* parts = entry.value.dictionary();
            for (auto [key, field] : keys)
                if (const Value* part = parts ? parts->find(key) : nullptr; part && part->isText())
                    add(field, *part->text());
        }
    };
    addParts(Person::Address,
        {{Person::StreetKey, AddressBook::StreetField}, {Person::CityKey, AddressBook::CityField},
            {Person::StateKey, AddressBook::StateField}, {Person::ZIPKey, AddressBook::ZIPField},
            {Person::CountryKey, AddressBook::CountryField}});
    addParts(Person::InstantMessage,
        {{Person::UsernameKey, AddressBook::IMUsernameField}, {Person::ServiceKey, AddressBook::IMServiceField}});
    return terms;
}

// Parameters 1 to PropertyCount take the texts in Property order, followed by birthday and image;
// updatePerson binds the id right after, at PropertyCount + 3. This order must match
// personColumns.
void bindPerson(sqlite3_stmt* statement, const Person& person) {
    for (int property = 0; property < Person::PropertyCount; ++property)
        bindOptionalText(statement, property + 1, person.texts[property]);
    if (person.birthday)
        sqlite3_bind_double(statement, Person::PropertyCount + 1, person.birthday->secondsSince1970);
    else
        sqlite3_bind_null(statement, Person::PropertyCount + 1);
    // The blob is copied (SQLITE_TRANSIENT). A missing image stores NULL, which load turns back
    // into no imageData.
    if (person.imageData)
        sqlite3_bind_blob64(
            statement, Person::PropertyCount + 2, person.imageData->data(), person.imageData->size(), SQLITE_TRANSIENT);
    else
        sqlite3_bind_null(statement, Person::PropertyCount + 2);
}

// Writes person's entries and search terms (its record row exists),
// keeping the entries that still carry one of kept's identifiers.
ErrorOr<void> writeDependents(const Session& session, Person& person, const std::set<std::int64_t>& existing) {
    // All five statements are prepared before any change, so a prepare failure returns with
    // nothing written.
    auto removeEntry = session.prepare("DELETE FROM entries WHERE id = ?");
    auto updateEntry = session.prepare("UPDATE entries SET position = ?, label = ?, value = ? WHERE id = ?");
    auto insertEntry
        = session.prepare("INSERT INTO entries (person, property, position, label, value) VALUES (?, ?, ?, ?, ?)");
    auto clearTerms = session.prepare("DELETE FROM search_terms WHERE person = ?");
    auto insertTerm = session.prepare("INSERT INTO search_terms (person, field, folded) VALUES (?, ?, ?)");
    for (auto* prepared : {&removeEntry, &updateEntry, &insertEntry, &clearTerms, &insertTerm})
        if (prepared->isError())
            return prepared->releaseError();

    // existing holds the entry ids already stored for this record. Only entries carrying one of
    // them are updated in place, so an identifier from another record, or -1, leads to an insert.
    std::set<std::int64_t> kept;
    for (const auto& entries : person.multiValues)
        for (const auto& entry : entries)
            if (existing.contains(entry.identifier))
                kept.insert(entry.identifier);
    // Stored entries that the person no longer lists are deleted first.
    for (std::int64_t identifier : existing) {
        if (kept.contains(identifier))
            continue;
        sqlite3_bind_int64(removeEntry.value().get(), 1, identifier);
        if (auto removed = session.step(removeEntry.value().get()); removed.isError())
            return removed;
    }
    for (int property = 0; property < Person::MultiPropertyCount; ++property) {
        // Positions restart at 0 for each property and follow the person's list order: kept A, new
        // B and kept C become 0, 1 and 2, the order load reads them back in.
        int position = 0;
        for (auto& entry : person.multiValues[property]) {
            std::string value = storedValue(property, entry.value);
            if (kept.contains(entry.identifier)) {
                sqlite3_stmt* update = updateEntry.value().get();
                sqlite3_bind_int(update, 1, position++);
                bindText(update, 2, entry.label);
                bindText(update, 3, value);
                sqlite3_bind_int64(update, 4, entry.identifier);
                if (auto updated = session.step(update); updated.isError())
                    return updated;
                continue;
            }
            sqlite3_stmt* insert = insertEntry.value().get();
            sqlite3_bind_int64(insert, 1, person.recordID);
            sqlite3_bind_int(insert, 2, property);
            sqlite3_bind_int(insert, 3, position++);
            bindText(insert, 4, entry.label);
            bindText(insert, 5, value);
            if (auto inserted = session.step(insert); inserted.isError())
                return inserted;
            // The new row's id is written back into the person, so a later updatePerson updates
            // this entry in place.
            entry.identifier = sqlite3_last_insert_rowid(session.db());
        }
    }
    // Search terms are not diffed: all of the record's terms are deleted and rebuilt from the
    // current person.
    sqlite3_bind_int64(clearTerms.value().get(), 1, person.recordID);
    if (auto cleared = session.step(clearTerms.value().get()); cleared.isError())
        return cleared;
    for (const auto& [field, folded] : searchTerms(person)) {
        sqlite3_stmt* insert = insertTerm.value().get();
        sqlite3_bind_int64(insert, 1, person.recordID);
        sqlite3_bind_int64(insert, 2, field);
        bindText(insert, 3, folded);
        if (auto inserted = session.step(insert); inserted.isError())
            return inserted;
    }
    return {};
}

// Runs work inside one transaction, rolled back when it fails.
ErrorOr<void> inTransaction(const Session& session, const std::function<ErrorOr<void>()>& work) {
    // IMMEDIATE takes the write lock at the start, so a conflict shows up here, after the busy
    // timeout, rather than midway through work.
    if (auto begun = session.exec("BEGIN IMMEDIATE"); begun.isError())
        return begun;
    auto done = work();
    // The rollback's own result is ignored, so the caller sees the error that caused it.
    if (done.isError()) {
        (void)session.exec("ROLLBACK");
        return done;
    }
    // A failed COMMIT can leave the transaction open, so it is rolled back too.
    if (auto committed = session.exec("COMMIT"); committed.isError()) {
        (void)session.exec("ROLLBACK");
        return committed;
    }
    return {};
}

// Loads the people whose rows select answers (id first, then personColumns).
class PersonLoader {
public:
    // The entries query is prepared once and rebound for each person that load reads.
    static ErrorOr<PersonLoader> create(const Session& session) {
        auto entries = session.prepare(
            "SELECT id, property, label, value FROM entries WHERE person = ? ORDER BY property, position");
        if (entries.isError())
            return entries.releaseError();
        return PersonLoader(session, entries.releaseValue());
    }

    // row must be positioned on a row with the id in column 0, the texts next, then birthday and
    // image, as selectPeople orders them.
    ErrorOr<Person> load(sqlite3_stmt* row) {
        Person person;
        person.recordID = sqlite3_column_int64(row, 0);
        for (int property = 0; property < Person::PropertyCount; ++property)
            person.texts[property] = columnText(row, property + 1);
        if (sqlite3_column_type(row, Person::PropertyCount + 1) != SQLITE_NULL)
            person.birthday = Date {sqlite3_column_double(row, Person::PropertyCount + 1)};
        if (sqlite3_column_type(row, Person::PropertyCount + 2) != SQLITE_NULL) {
            const auto* bytes = static_cast<const std::uint8_t*>(sqlite3_column_blob(row, Person::PropertyCount + 2));
            person.imageData = Bytes(bytes, bytes + sqlite3_column_bytes(row, Person::PropertyCount + 2));
        }
        // The shared statement is bound, stepped to the end and reset, ready for the next person.
        sqlite3_stmt* select = entries_.get();
        sqlite3_bind_int64(select, 1, person.recordID);
        int status;
        while ((status = sqlite3_step(select)) == SQLITE_ROW) {
            int property = sqlite3_column_int(select, 1);
            // Rows with a property outside the known range are skipped rather than indexing past
            // multiValues.
            if (property < 0 || property >= Person::MultiPropertyCount)
                continue;
            // NULL labels or values load as empty strings; ORDER BY property, position restores
            // each list's order.
            person.multiValues[property].push_back({sqlite3_column_int64(select, 0), columnText(select, 2).value_or(""),
                loadedValue(property, columnText(select, 3).value_or(""))});
        }
        sqlite3_reset(select);
        // A step error is reported only after the reset, so the statement stays usable.
        if (status != SQLITE_DONE)
            return session_->error(status);
        return person;
    }

private:
    PersonLoader(const Session& session, Statement entries) : session_(&session), entries_(std::move(entries)) {}
    // Points at the caller's Session, which must outlive the loader.
    const Session* session_;
    Statement entries_;
};

ErrorOr<Session> openSession(const std::string& path) {
    auto connection = openBook(path);
    if (connection.isError())
        return connection.releaseError();
    return Session(connection.releaseValue(), path);
}

// where is appended verbatim after the FROM clause, so it must begin with a space.
std::string selectPeople(std::string_view where) {
    return std::string("SELECT id, ") + personColumns + " FROM people" + std::string(where);
}

} // namespace

// Seeding happens only when the file does not exist yet. The seeds are copied because addPeople
// writes record and entry identifiers into what it is given, and the shared list stays without
// them. A failed seeding is logged, and the book is still returned.
std::optional<AddressBook> AddressBook::deviceAddressBook() {
    auto container = AppContainer::current();
    if (!container)
        return std::nullopt;
    AddressBook book(container->deviceDataDirectory() + "/" + std::string(FileName));
    if (!FileManager::defaultManager().fileExistsAtPath(book.path())) {
        std::vector<Person> people = seeds();
        if (auto seeded = book.addPeople(people); seeded.isError())
            log("Address book: cannot add the device's people: %@", seeded.error().localizedDescription());
    }
    return book;
}

void AddressBook::setSeedPeople(std::vector<AddressBookPerson> people) { seeds() = std::move(people); }

const std::vector<AddressBookPerson>& AddressBook::seedPeople() { return seeds(); }

ErrorOr<std::vector<AddressBookPerson>> AddressBook::allPeople(std::optional<std::size_t> limit) const {
    auto session = openSession(path_);
    if (session.isError())
        return session.releaseError();
    // Both statements are prepared before either result is checked, and the first error wins.
    auto select = session.value().prepare(selectPeople(" ORDER BY id LIMIT ?"));
    auto loader = PersonLoader::create(session.value());
    if (select.isError())
        return select.releaseError();
    if (loader.isError())
        return loader.releaseError();
    // SQLite treats a negative LIMIT as no limit, which is what nullopt sends.
    sqlite3_bind_int64(select.value().get(), 1, limit ? static_cast<std::int64_t>(*limit) : -1);
    std::vector<Person> people;
    int status;
    while ((status = sqlite3_step(select.value().get())) == SQLITE_ROW) {
        auto person = loader.value().load(select.value().get());
        if (person.isError())
            return person.releaseError();
        people.push_back(person.releaseValue());
    }
    if (status != SQLITE_DONE)
        return session.value().error(status);
    return people;
}

ErrorOr<std::optional<AddressBookPerson>> AddressBook::personWithRecordID(std::int64_t recordID) const {
    // A missing record gives an empty optional, not an error.
    auto people = peopleWithRecordIDs(std::span(&recordID, 1));
    if (people.isError())
        return people.releaseError();
    if (people.value().empty())
        return std::optional<Person>();
    return std::optional(std::move(people.value().front()));
}

ErrorOr<std::vector<AddressBookPerson>> AddressBook::peopleWithRecordIDs(
    std::span<const std::int64_t> recordIDs) const {
    auto session = openSession(path_);
    if (session.isError())
        return session.releaseError();
    auto select = session.value().prepare(selectPeople(" WHERE id = ?"));
    auto loader = PersonLoader::create(session.value());
    if (select.isError())
        return select.releaseError();
    if (loader.isError())
        return loader.releaseError();
    std::vector<Person> people;
    // Each identifier is looked up on its own with the same statement. Missing ones are skipped
    // and a repeated one yields that person again, so the result follows the order of recordIDs.
    for (std::int64_t recordID : recordIDs) {
        sqlite3_stmt* statement = select.value().get();
        sqlite3_bind_int64(statement, 1, recordID);
        int status = sqlite3_step(statement);
        if (status == SQLITE_ROW) {
            auto person = loader.value().load(statement);
            if (person.isError())
                return person.releaseError();
            people.push_back(person.releaseValue());
        }
        // Reset before the error check, so the next identifier can rebind either way.
        sqlite3_reset(statement);
        if (status != SQLITE_ROW && status != SQLITE_DONE)
            return session.value().error(status);
    }
    return people;
}

ErrorOr<std::vector<std::int64_t>> AddressBook::recordIDsContaining(
    std::string_view needle, std::uint32_t fields, std::optional<std::size_t> limit) const {
    auto session = openSession(path_);
    if (session.isError())
        return session.releaseError();
    // (field & ?1) keeps terms in any requested field: FirstNameField | LastNameField, which is 6,
    // matches first and last names only. instr finds the folded needle anywhere in a term, and an
    // empty needle matches every record with a term in those fields. DISTINCT merges a person's
    // several matching terms into one id.
    auto select = session.value().prepare("SELECT DISTINCT person FROM search_terms"
                                          " WHERE (field & ?1) != 0 AND instr(folded, ?2) > 0"
                                          " ORDER BY person LIMIT ?3");
    if (select.isError())
        return select.releaseError();
    sqlite3_stmt* statement = select.value().get();
    sqlite3_bind_int64(statement, 1, fields);
    // The needle is folded the same way as the stored terms, so case and diacritics are ignored on
    // both sides.
    bindText(statement, 2, SearchFolding::folded(needle));
    sqlite3_bind_int64(statement, 3, limit ? static_cast<std::int64_t>(*limit) : -1);
    std::vector<std::int64_t> found;
    int status;
    while ((status = sqlite3_step(statement)) == SQLITE_ROW)
        found.push_back(sqlite3_column_int64(statement, 0));
    if (status != SQLITE_DONE)
        return session.value().error(status);
    return found;
}

ErrorOr<std::size_t> AddressBook::personCount() const {
    auto session = openSession(path_);
    if (session.isError())
        return session.releaseError();
    auto count = session.value().prepare("SELECT COUNT(*) FROM people");
    if (count.isError())
        return count.releaseError();
    // COUNT(*) always yields one row, so anything but SQLITE_ROW is an error.
    int status = sqlite3_step(count.value().get());
    if (status != SQLITE_ROW)
        return session.value().error(status);
    return static_cast<std::size_t>(sqlite3_column_int64(count.value().get(), 0));
}

ErrorOr<void> AddressBook::addPeople(std::span<AddressBookPerson> people) {
    auto session = openSession(path_);
    if (session.isError())
        return session.releaseError();
    const Session& open = session.value();
    // The copy receives the new identifiers. The caller's people are overwritten only after
    // COMMIT, so a failure leaves them as they were.
    std::vector<Person> stored(people.begin(), people.end());
    auto added = inTransaction(open, [&]() -> ErrorOr<void> {
        auto insert = open.prepare(
            std::string("INSERT INTO people (") + personColumns + ") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        if (insert.isError())
            return insert.releaseError();
        for (Person& person : stored) {
            bindPerson(insert.value().get(), person);
            if (auto inserted = open.step(insert.value().get()); inserted.isError())
                return inserted;
            // AUTOINCREMENT never reuses an id, so this one cannot belong to a deleted record.
            person.recordID = sqlite3_last_insert_rowid(open.db());
            // Old identifiers are discarded; with an empty existing set, writeDependents inserts
            // every entry and assigns each a fresh identifier.
            for (auto& entries : person.multiValues)
                for (auto& entry : entries)
                    entry.identifier = -1;
            if (auto written = writeDependents(open, person, {}); written.isError())
                return written;
        }
        return {};
    });
    if (added.isError())
        return added;
    std::move(stored.begin(), stored.end(), people.begin());
    return {};
}

ErrorOr<void> AddressBook::updatePerson(AddressBookPerson& person) {
    auto session = openSession(path_);
    if (session.isError())
        return session.releaseError();
    const Session& open = session.value();
    // Works on a copy, so the caller's person, with its new entry identifiers, changes only after
    // COMMIT.
    Person stored = person;
    auto updated = inTransaction(open, [&]() -> ErrorOr<void> {
        auto update = open.prepare("UPDATE people SET first = ?, last = ?, middle = ?, prefix = ?, suffix = ?,"
                                   " nickname = ?, organization = ?, job_title = ?, department = ?, note = ?,"
                                   " birthday = ?, image = ? WHERE id = ?");
        auto existing = open.prepare("SELECT id FROM entries WHERE person = ?");
        if (update.isError())
            return update.releaseError();
        if (existing.isError())
            return existing.releaseError();
        bindPerson(update.value().get(), stored);
        // The id takes the parameter after the texts, birthday and image that bindPerson fills.
        sqlite3_bind_int64(update.value().get(), Person::PropertyCount + 3, stored.recordID);
        if (auto done = open.step(update.value().get()); done.isError())
            return done;
        // No changed row means there is no record with this id; returning the error rolls the
        // transaction back.
        if (sqlite3_changes(open.db()) == 0)
            return Error::withDescription(std::string(ErrorDomain), NoSuchRecord, "The record does not exist.");
        // The record's stored entry ids tell writeDependents which of the person's entries to
        // update rather than insert.
        std::set<std::int64_t> identifiers;
        sqlite3_bind_int64(existing.value().get(), 1, stored.recordID);
        int status;
        while ((status = sqlite3_step(existing.value().get())) == SQLITE_ROW)
            identifiers.insert(sqlite3_column_int64(existing.value().get(), 0));
        if (status != SQLITE_DONE)
            return open.error(status);
        return writeDependents(open, stored, identifiers);
    });
    if (updated.isError())
        return updated;
    person = std::move(stored);
    return {};
}

ErrorOr<bool> AddressBook::removePerson(std::int64_t recordID) {
    auto session = openSession(path_);
    if (session.isError())
        return session.releaseError();
    auto remove = session.value().prepare("DELETE FROM people WHERE id = ?");
    if (remove.isError())
        return remove.releaseError();
    sqlite3_bind_int64(remove.value().get(), 1, recordID);
    if (auto done = session.value().step(remove.value().get()); done.isError())
        return done.releaseError();
    // The schema's foreign-key cascade removes the record's entries and search terms with it; zero
    // changes means there was no such record.
    return sqlite3_changes(session.value().db()) > 0;
}

} // namespace platform
