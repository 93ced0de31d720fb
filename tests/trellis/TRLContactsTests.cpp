/*
 * Tests the Contacts bridge plugin from page JavaScript against the simulated device address book:
 * search, save, remove, and the screens for new, chosen and displayed contacts. The fixture maps
 * "Contacts" to TRLContacts and empties the seeded people. It makes a key window whose root
 * controller presents the plugin's screens. It also defines the page callbacks ok and failed,
 * which push ["ok", m] or ["error", m] onto answers. exec() sends a call, answers() drains and
 * clears that list, and call() expects exactly one answer. Automation plays the user who
 * dismisses, saves or picks. Photos are checked against a local HTTP server and files in the app
 * container.
 */
#include "tests/trellis/BridgeFixture.h"

#include "platform/foundation/FileManager.h"
#include "platform/foundation/JSONWriter.h"
#include "platform/graphics/Image.h"
#include "platform/services/AddressBook.h"
#include "platform/services/PeoplePickerNavigationController.h"
#include "platform/sim/Automation.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"
#include "tests/support/CurrentAppContainer.h"
#include "tests/support/LocalHTTPServer.h"

#include <gmock/gmock.h>
#include <httplib.h>

#include <filesystem>

using platform::AddressBook;
using platform::AddressBookPerson;
using platform::Array;
using platform::Dictionary;
using platform::Value;

namespace {

// Used both to build exec's argument text and to print values in failure messages.
std::string json(const Value& value) { return platform::writeJSON(value); }

// Builds a square PNG of one colour and returns its raw bytes, so the same image can be served
// over HTTP or written to a file.
std::string pngBytes(int side) {
    auto image = platform::Image::create(side, side, 1, std::vector<std::uint32_t>(side * side, 0xFF3366CCu));
    auto png = image->PNGRepresentation();
    return std::string(png.value().begin(), png.value().end());
}

// The bridge page over a fresh app container, the host's plugins presenting
// from the key window's root controller, and the device's address book.
class ContactsTest : public tw::test::BridgeTest {
protected:
    ContactsTest() {
        // An empty seed list makes each test start with no people; record IDs come only from
        // add().
        AddressBook::setSeedPeople({});
        // Only Contacts is mapped, so it is the only plugin the page can reach.
        host->setPluginsMap(TRLCommandHost::pluginsMapFromPlugins(Dictionary {{"Contacts", "TRLContacts"}}));
        window->setRootViewController(root);
        window->makeKeyAndVisible();
        // Plugins present from root, and shownModal() reads their screen back from the same
        // controller.
        host->setViewControllerForPlugins(root);
        loadBridgePage();
        evaluate("var answers = [];"
                 "function ok(m) { answers.push(['ok', m]); } function failed(m) { answers.push(['error', m]); }");
    }
    ~ContactsTest() override {
        // Drops the host's plugins and resets the shared application, so screens and plugin state
        // from one test do not carry into the next.
        host->dropPlugins();
        platform::Application::sharedApplication().reset();
    }

    // Relies on addPerson setting recordID on the local copy it is given; that ID is what the test
    // later passes to the page.
    std::int64_t add(AddressBookPerson person) {
        EXPECT_TRUE(book.addPerson(person).hasValue());
        return person.recordID;
    }
    static AddressBookPerson named(std::string first, std::string last) {
        AddressBookPerson person;
        person.setText(AddressBookPerson::FirstName, std::move(first));
        person.setText(AddressBookPerson::LastName, std::move(last));
        return person;
    }
    // Runs an action from page JavaScript; the answers so far, then cleared.
    void exec(std::string_view action, const Array& arguments, const Dictionary& options = {}) {
        // Arguments and options are inserted as JSON literals, and the callbacks are the page's ok
        // and failed.
        evaluate(platform::format("trellis.exec('Contacts', '%@', %@, %@, ok, failed);", std::string(action),
            json(Value(arguments)), json(Value(options))));
        // Runs work queued by the call, so answers that need no screen are already in the page
        // when exec returns.
        runDueWork();
    }
    Value answers() {
        // Runs due work first so answers queued since the last exec are included before the list
        // is read and emptied.
        runDueWork();
        Value all = pageValue("answers");
        evaluate("answers = [];");
        return all;
    }
    // The one answer of a call made now.
    Value call(std::string_view action, const Array& arguments, const Dictionary& options = {}) {
        exec(action, arguments, options);
        Value all = answers();
        // Any count other than one fails the test and yields a null Value, so later checks fail
        // instead of indexing past the end.
        EXPECT_EQ(all.array() ? all.array()->size() : 0, 1u) << json(all);
        return all.array() && all.array()->size() == 1 ? (*all.array())[0] : Value();
    }
    static Value ok(Value message) { return Value(Array {"ok", std::move(message)}); }
    static Value error(Value message) { return Value(Array {"error", std::move(message)}); }
    // Collects "id" from each contact in an ["ok", [contacts]] answer; any other shape, such as an
    // error pair, gives an empty list.
    std::vector<std::int64_t> foundIDs(const Value& answer) {
        std::vector<std::int64_t> ids;
        const Array* pair = answer.array();
        const Array* contacts = pair && pair->size() == 2 ? (*pair)[1].array() : nullptr;
        for (const Value& contact : contacts ? *contacts : Array())
            ids.push_back(contact.dictionary()->get("id").integerValue());
        return ids;
    }
    // Matches by prefix where the logged message ends in text that varies.
    bool loggedStartingWith(std::string_view prefix) const {
        auto lines = log.lines();
        return std::ranges::any_of(lines, [&](const std::string& line) { return line.starts_with(prefix); });
    }
    std::shared_ptr<platform::ViewController> shownModal() const { return root->modalViewController(); }
    // Names in the container's temporary directory; tests use it to see that photo files are
    // reused and that refused photos leave none.
    std::vector<std::string> temporaryFiles() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(container->temporaryDirectory()))
            names.push_back(entry.path().filename().string());
        return names;
    }

    tw::test::CurrentAppContainer container;
    // A copy of the device address book, the same store the plugin reads and writes.
    AddressBook book = *AddressBook::deviceAddressBook();
    std::shared_ptr<platform::Window> window
        = std::make_shared<platform::Window>(platform::Screen::mainScreen().bounds());
    std::shared_ptr<platform::ViewController> root = std::make_shared<platform::ViewController>();
    platform::sim::Automation automation {mainLoop.loop};
};

TEST_F(ContactsTest, search_finds_by_fields_filters_and_identifier) {
    // Accented name and city let the rows check matching that ignores accents.
    AddressBookPerson jose = named("José", "Núñez");
    jose.setText(AddressBookPerson::Nickname, "Pepe");
    jose.entries(AddressBookPerson::Address)
        .push_back({-1, std::string(AddressBookPerson::HomeLabel), Dictionary {{"City", "Zürich"}}});
    std::int64_t joseID = add(jose);
    AddressBookPerson ann = named("Ann", "Smith");
    ann.entries(AddressBookPerson::Phone).push_back({-1, std::string(AddressBookPerson::MobileLabel), "555 0199"});
    std::int64_t annID = add(ann);
    std::int64_t bobID = add(named("Bob", "Jones"));

    struct Row {
        Value fields;
        Dictionary options;
        std::vector<std::int64_t> expected;
    };
    // Each row holds the fields, the options and the expected IDs in order. Without multiple only
    // the first match is answered, and the string "yes" counts as not set. An empty filter matches
    // everyone. Matching ignores case and accents but only looks in the asked fields, so
    // familyName holds no "jose" and region is empty. A filter equal to a record ID finds that
    // person even though Bob has no nickname. A filter that looks like query syntax is matched as
    // plain text, and an unknown field finds nothing.
    const std::vector<Row> rows {
        {Array {"*"}, {}, {joseID}},
        {Array {"*"}, {{"multiple", true}}, {joseID, annID, bobID}},
        {Array {"*"}, {{"filter", ""}, {"multiple", "yes"}}, {joseID}},
        {Array {"name"}, {{"filter", "jose"}, {"multiple", true}}, {joseID}},
        {Array {"name.familyName"}, {{"filter", "JOSE"}, {"multiple", true}}, {}},
        {Array {"name.formatted"}, {{"filter", "é n"}, {"multiple", true}}, {joseID}},
        {Array {"addresses.locality"}, {{"filter", "zurich"}, {"multiple", true}}, {joseID}},
        {Array {"addresses.region"}, {{"filter", "zurich"}, {"multiple", true}}, {}},
        {Array {"phoneNumbers"}, {{"filter", "0199"}, {"multiple", true}}, {annID}},
        {Array {"nickname"}, {{"filter", std::to_string(bobID)}, {"multiple", true}}, {bobID}},
        {Array {"name", "nickname"}, {{"filter", "o"}, {"multiple", true}}, {joseID, bobID}},
        {Array {"name", "nickname"}, {{"filter", "o"}}, {joseID}},
        {Array {"name"}, {{"filter", "' OR 1=1 --"}, {"multiple", true}}, {}},
        {Array {"shoeSize"}, {{"filter", "o"}, {"multiple", true}}, {}},
    };
    // Streams the row's fields and options so a failing row can be told apart.
    for (const Row& row : rows)
        EXPECT_EQ(foundIDs(call("search", Array {row.fields}, row.options)), row.expected)
            << json(row.fields) << " " << json(Value(row.options));
}

TEST_F(ContactsTest, search_answers_exactly_the_fields_asked_for) {
    AddressBookPerson ada = named("Ada", "Lovelace");
    ada.entries(AddressBookPerson::Email).push_back({-1, std::string(AddressBookPerson::WorkLabel), "ada@example.org"});
    std::int64_t adaID = add(ada);
    // The email entry's identifier exists only after saving, so it is read back from the book.
    std::int64_t emailID = book.personWithRecordID(adaID).value()->entries(AddressBookPerson::Email)[0].identifier;

    // Only id, name.givenName and emails come back; the unknown name.shoeSize is dropped and
    // logged rather than failing the call.
    EXPECT_EQ(call("search", Array {Array {"name.givenName", "emails", "name.shoeSize"}}),
        ok(Array {Value(Dictionary {{"id", adaID}, {"name", Dictionary {{"givenName", "Ada"}}},
            {"emails",
                Array {Value(Dictionary {
                    {"id", emailID}, {"type", "work"}, {"value", "ada@example.org"}, {"pref", false}})}}})}));
    EXPECT_TRUE(log.contains("Contacts.find -- request for invalid property ignored: name.shoeSize"));

    // Asked fields the person lacks come back as null rather than being left out; displayName is
    // built from first and last name.
    EXPECT_EQ(call("search", Array {Array {"displayName", "nickname", "organizations", "photos", "birthday"}}),
        ok(Array {Value(Dictionary {{"id", adaID}, {"displayName", "Ada Lovelace"}, {"nickname", Value()},
            {"organizations", Value()}, {"photos", Value()}, {"birthday", Value()}})}));
}

TEST_F(ContactsTest, save_creates_then_updates_and_removes_multi_values_by_id) {
    // With no id, save creates a person, and the answer is the stored contact as read back,
    // including new entry ids.
    Value saved = call("save", Array {},
        Dictionary {{"name", Dictionary {{"givenName", "Grace"}, {"familyName", "Hopper"}}},
            {"phoneNumbers",
                Array {Value(Dictionary {{"type", "mobile"}, {"value", "1"}}),
                    Value(Dictionary {{"type", "fax"}, {"value", "2"}})}},
            {"addresses",
                Array {Value(Dictionary {{"type", "work"}, {"streetAddress", "1 Navy Rd"}, {"country", "US"}})}},
            {"ims", Array {Value(Dictionary {{"type", "aim"}, {"value", "amazing"}})}},
            {"organizations", Array {Value(Dictionary {{"name", "US Navy"}, {"title", "Rear Admiral"}})}},
            {"birthday", -2006640000000.0}, {"note", "COBOL"}});
    ASSERT_EQ(saved.array()->at(0), Value("ok")) << json(saved);
    const Dictionary& contact = *saved.array()->at(1).dictionary();
    std::int64_t id = contact.get("id").integerValue();
    const Array& phones = *contact.get("phoneNumbers").array();
    ASSERT_EQ(phones.size(), 2u);
    EXPECT_EQ(phones[0].dictionary()->get("type"), Value("mobile"));
    EXPECT_EQ(phones[1].dictionary()->get("type"), Value("other")); // fax is no type that can be stored
    // Every address key is present, null where not given, and pref is the string "false" here
    // while phone pref is the boolean false.
    EXPECT_EQ(contact.get("addresses"),
        Value(Array {Value(Dictionary {{"id", contact.get("addresses").array()->at(0).dictionary()->get("id")},
            {"type", "work"}, {"pref", "false"}, {"streetAddress", "1 Navy Rd"}, {"locality", Value()},
            {"region", Value()}, {"postalCode", Value()}, {"country", "US"}})}));
    EXPECT_EQ(contact.get("ims").array()->at(0).dictionary()->get("type"), Value("aim"));
    EXPECT_EQ(contact.get("organizations"),
        Value(Array {Value(Dictionary {{"pref", "false"}, {"type", Value()}, {"name", "US Navy"},
            {"title", "Rear Admiral"}, {"department", Value()}})}));
    // The birthday number comes back exactly as sent.
    EXPECT_EQ(contact.get("birthday").number(), -2006640000000.0);

    std::int64_t firstPhone = phones[0].dictionary()->get("id").integerValue();
    std::int64_t secondPhone = phones[1].dictionary()->get("id").integerValue();
    std::int64_t address = contact.get("addresses").array()->at(0).dictionary()->get("id").integerValue();
    // The update names existing entries by id. The first phone, emptied, is removed; the second
    // gets a new value and type; and a phone without id is added. The address with every given
    // field emptied goes, and the empty note clears the note. Name is not sent and is kept.
    Value updated = call("save", Array {},
        Dictionary {{"id", id},
            {"phoneNumbers",
                Array {Value(Dictionary {{"id", firstPhone}, {"value", ""}}),
                    Value(Dictionary {{"id", secondPhone}, {"value", "22"}, {"type", "home"}}),
                    Value(Dictionary {{"type", "pager"}, {"value", "3"}})}},
            {"addresses", Array {Value(Dictionary {{"id", address}, {"streetAddress", ""}, {"country", ""}})}},
            {"ims", Array {Value(Dictionary {{"type", "msn"}, {"value", "grace"}})}}, {"note", ""}});
    ASSERT_EQ(updated.array()->at(0), Value("ok")) << json(updated);
    const Dictionary& after = *updated.array()->at(1).dictionary();
    EXPECT_EQ(after.get("id"), Value(id));
    EXPECT_EQ(after.get("name").dictionary()->get("familyName"), Value("Hopper"));
    EXPECT_EQ(after.get("phoneNumbers"),
        Value(Array {Value(Dictionary {{"id", secondPhone}, {"type", "home"}, {"value", "22"}, {"pref", false}}),
            Value(Dictionary {{"id", after.get("phoneNumbers").array()->at(1).dictionary()->get("id")},
                {"type", "pager"}, {"value", "3"}, {"pref", false}})}));
    // Removing the only address leaves the field null, not an empty array.
    EXPECT_EQ(after.get("addresses"), Value());
    // ims sent on update are added to the existing one rather than replacing it, giving two.
    EXPECT_EQ(after.get("ims").array()->size(), 2u);
    // A type with no stored counterpart is logged with the label it was stored under.
    EXPECT_TRUE(log.contains("typeValue: _$!<Other>!$_"));
    EXPECT_EQ(after.get("note"), Value());
    // Both saves touched one person; the update did not create a second.
    EXPECT_EQ(book.personCount().valueOr(0), 1u);
}

TEST_F(ContactsTest, a_display_name_without_name_or_nickname_becomes_the_nickname) {
    // With no name and a null nickname, the displayName is stored as the nickname.
    Value saved = call("save", Array {}, Dictionary {{"displayName", "Captain"}, {"nickname", Value()}});
    EXPECT_EQ(saved.array()->at(1).dictionary()->get("nickname"), Value("Captain"));
}

TEST_F(ContactsTest, remove_answers_ok_or_the_error_code) {
    std::int64_t id = add(named("Gone", "Soon"));
    struct Row {
        Array arguments;
        Value expected;
    };
    // A missing, null, negative or string id answers error 1. A well-formed id with no person
    // answers error 0. The same id answers OK the first time and error 0 the second.
    const std::vector<Row> rows {
        {{}, error(1)},
        {{Value()}, error(1)},
        {{-1}, error(1)},
        {{"12"}, error(1)},
        {{id + 1000}, error(0)},
        {{id}, ok("OK")},
        {{id}, error(0)},
    };
    for (const Row& row : rows)
        EXPECT_EQ(call("remove", row.arguments), row.expected) << json(Value(row.arguments));
    // valueOr(1) makes a failed count fail this check rather than pass it.
    EXPECT_EQ(book.personCount().valueOr(1), 0u);
}

TEST_F(ContactsTest, new_contact_answers_the_new_record_or_minus_one) {
    exec("newContact", {});
    ASSERT_TRUE(shownModal());
    // Dismissing the new-contact screen answers -1 and closes it.
    EXPECT_TRUE(automation.dismissModal());
    EXPECT_EQ(answers(), Value(Array {ok(-1)}));
    EXPECT_FALSE(shownModal());

    exec("newContact", {});
    EXPECT_TRUE(automation.savePerson());
    Value answered = answers();
    ASSERT_EQ(answered.array()->size(), 1u);
    // A save answers the new record's id, and that person is now in the book.
    std::int64_t id = answered.array()->at(0).array()->at(1).integerValue();
    EXPECT_TRUE(book.personWithRecordID(id).value().has_value());
    EXPECT_FALSE(shownModal());
    // No screen is left after saving, so a second save has nothing to act on.
    EXPECT_FALSE(automation.savePerson());
}

TEST_F(ContactsTest, choose_contact_answers_the_choice_or_minus_one) {
    std::int64_t id = add(named("Chosen", "One"));
    exec("chooseContact", {});
    // An unknown id cannot be picked and leaves the picker up; only the dismissal below answers,
    // with -1.
    EXPECT_FALSE(automation.pickPerson(id + 1000));
    EXPECT_TRUE(automation.dismissModal());
    EXPECT_EQ(answers(), Value(Array {ok(-1)}));

    exec("chooseContact", {});
    EXPECT_TRUE(automation.pickPerson(id));
    EXPECT_EQ(answers(), Value(Array {ok(id)}));
    EXPECT_FALSE(shownModal());

    // While another screen is up the picker cannot be shown: the page hears -1 at once.
    exec("newContact", {});
    exec("chooseContact", {});
    EXPECT_EQ(answers(), Value(Array {ok(-1)}));
    // This second -1 is newContact's, sent when its screen is dismissed.
    EXPECT_TRUE(automation.dismissModal());
    EXPECT_EQ(answers(), Value(Array {ok(-1)}));

    // With editing the choice opens the person first; leaving answers it.
    exec("chooseContact", {}, Dictionary {{"allowsEditing", "TRUE"}});
    EXPECT_TRUE(automation.pickPerson(id));
    EXPECT_EQ(answers(), Value(Array {}));
    auto picker = std::dynamic_pointer_cast<platform::PeoplePickerNavigationController>(shownModal());
    ASSERT_TRUE(picker);
    // The person's screen is pushed onto the picker, giving two controllers.
    EXPECT_EQ(picker->viewControllers().size(), 2u);
    EXPECT_TRUE(automation.dismissModal());
    EXPECT_EQ(answers(), Value(Array {ok(id)}));
}

TEST_F(ContactsTest, display_contact_shows_the_person_until_it_is_left) {
    std::int64_t id = add(named("Shown", "Person"));
    // An unknown id answers error 0 and shows no screen.
    exec("displayContact", {id + 1000});
    EXPECT_EQ(answers(), Value(Array {error(0)}));
    EXPECT_FALSE(shownModal());

    // For a known person the navigation holds two controllers, three with allowsEditing; leaving
    // answers nothing either way.
    const std::vector<std::pair<Dictionary, std::size_t>> rows {{{}, 2}, {{{"allowsEditing", "true"}}, 3}};
    for (const auto& [options, screens] : rows) {
        exec("displayContact", {id}, options);
        auto navigation = std::dynamic_pointer_cast<platform::NavigationController>(shownModal());
        ASSERT_TRUE(navigation);
        EXPECT_EQ(navigation->viewControllers().size(), screens);
        EXPECT_TRUE(automation.dismissModal());
        EXPECT_FALSE(shownModal());
        EXPECT_EQ(answers(), Value(Array {}));
    }
}

TEST_F(ContactsTest, photos_load_from_http_and_the_container_and_search_reuses_their_file) {
    std::string png = pngBytes(8);
    // The HTML route lets the test check that content which is not an image is refused.
    tw::test::LocalHTTPServer server([&](httplib::Server& routes) {
        routes.Get("/face.png",
            [&](const httplib::Request&, httplib::Response& response) { response.set_content(png, "image/png"); });
        routes.Get("/page.html", [](const httplib::Request&, httplib::Response& response) {
            response.set_content("<html></html>", "text/html");
        });
    });
    // The same PNG placed in the container's documents, reached below through a file URL.
    std::string inside = container->documentsDirectory() + "/face.png";
    ASSERT_TRUE(platform::FileManager::defaultManager()
                    .createFileAtPath(inside, std::span(reinterpret_cast<const std::uint8_t*>(png.data()), png.size()))
                    .hasValue());

    // An http URL and a file URL inside the container are both accepted; the saved photo value is
    // a local path to an image 8 pixels wide.
    for (const std::string& url : {server.urlText("/face.png"), "file://" + inside}) {
        Value saved = call("save", Array {},
            Dictionary {{"nickname", "Face"}, {"photos", Array {Value(Dictionary {{"value", url}})}}});
        const Value& photos = saved.array()->at(1).dictionary()->get("photos");
        ASSERT_TRUE(photos.array()) << url << " " << json(saved);
        std::string path = *photos.array()->at(0).dictionary()->get("value").text();
        auto image = platform::Image::imageWithContentsOfFile(path);
        ASSERT_TRUE(image.hasValue()) << path;
        EXPECT_EQ(image.value()->pixelWidth(), 8);
    }
    auto before = temporaryFiles();
    // Each of the two saves left one file in the temporary directory.
    EXPECT_EQ(before.size(), 2u);
    // Three full searches that read photos leave the same file names, so search reuses the stored
    // files rather than writing new ones.
    for (int round = 0; round < 3; ++round)
        call("search", Array {Array {"photos"}}, Dictionary {{"multiple", true}});
    EXPECT_EQ(temporaryFiles(), before);

    Value refused = call("save", Array {},
        Dictionary {
            {"nickname", "Page"}, {"photos", Array {Value(Dictionary {{"value", server.urlText("/page.html")}})}}});
    // Content that is not an image does not fail the save: the contact is stored without photos
    // and the error is logged.
    EXPECT_EQ(refused.array()->at(1).dictionary()->get("nickname"), Value("Page"));
    EXPECT_EQ(refused.array()->at(1).dictionary()->get("photos"), Value());
    EXPECT_TRUE(loggedStartingWith("error setting contact image: "));
}

TEST_F(ContactsTest, hostile_arguments_crash_nothing_and_leak_no_file) {
    // Each call has malformed or missing arguments; the check is only that each gets exactly one
    // answer, ok or error.
    const std::vector<std::pair<std::string, std::string>> calls {
        {"search", "[]"},
        {"search", "[null]"},
        {"search", "[5, null]"},
        {"search", "[[null, 5, {}, '.', 'name.', '*.*']]"},
        {"save", "[]"},
        {"remove", "[]"},
        {"remove", "[{}]"},
        {"displayContact", "[]"},
        {"displayContact", "['x']"},
    };
    for (const auto& [action, arguments] : calls)
        evaluate("trellis.exec('Contacts', '" + action + "', " + arguments + ", null, ok, failed);");
    runDueWork();
    EXPECT_EQ(answers().array()->size(), calls.size());

    // Each field has the wrong type, yet save still answers ok and skips what it cannot use.
    Value saved = call("save", Array {},
        Dictionary {{"id", "seven"}, {"name", 5}, {"nickname", Array {}},
            {"phoneNumbers", Array {Value(), 5, Value(Dictionary {{"value", Value()}})}}, {"emails", "none"},
            {"addresses", Array {Value(Dictionary {{"id", "x"}})}}, {"ims", Array {Value(Dictionary {})}},
            {"organizations", Array {Value()}}, {"birthday", Array {}}, {"note", Dictionary {}},
            {"photos", Array {Value(Dictionary {{"value", "file:///etc/passwd"}})}}});
    ASSERT_EQ(saved.array()->at(0), Value("ok")) << json(saved);
    // A file URL outside the container is refused and logged.
    EXPECT_TRUE(loggedStartingWith("error setting contact image: file:///etc/passwd is outside the app's container"));
    // Other files outside the container, other schemes, data URLs and bare paths are tried as
    // well. The search afterwards confirms that none of them, nor the searches, left a temporary
    // file.
    for (std::string_view outside :
        {"file:///etc/hostname", "ftp://example.org/x.png", "data:image/png;base64,AAAA", "/etc/passwd"})
        call("save", Array {}, Dictionary {{"photos", Array {Value(Dictionary {{"value", outside}})}}});
    call("search", Array {Array {"*"}}, Dictionary {{"multiple", true}});
    EXPECT_EQ(temporaryFiles(), std::vector<std::string>());

    // A hostile callback identifier stays inside its string literal.
    evaluate("window.pwned = false; trellis.send('Contacts', 'remove', [\"x');window.pwned=true;//\", -1]);");
    runDueWork();
    EXPECT_EQ(evaluate("String(window.pwned)"), "false");

    // Screens opened without a callback identifier answer nobody.
    evaluate("trellis.send('Contacts', 'newContact', []);");
    runDueWork();
    // The screen stays up with no callback to answer and can still be dismissed.
    EXPECT_TRUE(automation.dismissModal());
}

} // namespace
