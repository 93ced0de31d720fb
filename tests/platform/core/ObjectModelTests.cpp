/*
 * Exercises three parts of the object model. A registry makes objects from class names and checks
 * their kind. A table maps selector texts to member functions and is copied to carry a base
 * class's entries to a subclass. An error type keeps a description and an underlying error in its
 * user info.
 */
#include "platform/core/ClassRegistry.h"
#include "platform/core/Error.h"
#include "platform/core/SelectorTable.h"

#include <gtest/gtest.h>

namespace {

// Both speak and Dog's bark append to heard, so a test can see which operation ran and in what
// order.
class Animal : public platform::Object {
public:
    std::vector<std::string> heard;
    void speak(const std::string& word) { heard.push_back("animal " + word); }
};

class Dog final : public Animal {
public:
    void bark(const std::string& word) { heard.push_back("dog " + word); }
};

class Stone final : public platform::Object {};

} // namespace

TEST(ClassRegistry, creates_by_name_and_tests_kinds) {
    platform::ClassRegistry registry;
    registry.registerClass<Dog>("Dog");
    registry.registerClass<Stone>("Stone");

    EXPECT_TRUE(registry.hasClass("Dog"));
    EXPECT_FALSE(registry.hasClass("Cat"));
    EXPECT_EQ(registry.create("Cat"), nullptr);
    // createAs answers null when the registered class is not the requested base, as the Stone row
    // shows, rather than failing.
    EXPECT_NE(registry.createAs<Animal>("Dog"), nullptr);
    EXPECT_EQ(registry.createAs<Animal>("Stone"), nullptr);

    auto dog = registry.create("Dog");
    EXPECT_EQ(registry.nameOf(*dog), "Dog");
    // After removal the registry no longer knows the name, even for an object it made earlier, so
    // nameOf gives an empty result.
    registry.removeClass("Dog");
    EXPECT_FALSE(registry.hasClass("Dog"));
    EXPECT_FALSE(registry.nameOf(*dog));
}

TEST(SelectorTable, finds_operations_by_selector_text_including_inherited_ones) {
    using Table = platform::SelectorTable<Animal, const std::string&>;
    Table animalTable;
    animalTable.add("speak:withDict:", &Animal::speak);
    // Copying the animal table is how the dog table gets speak. Adding bark afterwards leaves the
    // animal table unchanged.
    Table dogTable = animalTable;
    dogTable.add<Dog>("bark:withDict:", &Dog::bark);

    Dog dog;
    EXPECT_TRUE(dogTable.perform("speak:withDict:", dog, "hi"));
    EXPECT_TRUE(dogTable.perform("bark:withDict:", dog, "woof"));
    EXPECT_FALSE(dogTable.perform("fly:withDict:", dog, "up"));
    EXPECT_FALSE(animalTable.respondsTo("bark:withDict:"));
    EXPECT_EQ(dog.heard, (std::vector<std::string> {"animal hi", "dog woof"}));
}

TEST(Error, user_info_holds_the_description_and_the_underlying_error) {
    auto underlying = std::make_shared<const platform::Error>("codec", 3);
    // Without an underlying error the user info holds one entry. Passing one adds a second entry.
    auto plain = platform::Error::withDescription("domain", 30, "bad config");
    auto wrapped = platform::Error::withDescription("domain", 20, "parse failed", underlying);

    EXPECT_EQ(plain.userInfoCount(), 1u);
    EXPECT_EQ(plain.localizedDescription(), "bad config");
    EXPECT_EQ(wrapped.userInfoCount(), 2u);
    EXPECT_EQ(wrapped.underlyingError()->code(), 3);
    // An error built without a description falls back to a generic text naming its domain and
    // code.
    EXPECT_EQ(underlying->localizedDescription(), "The operation couldn\xE2\x80\x99t be completed. (codec error 3.)");
    EXPECT_EQ(plain.description(), "Error Domain=domain Code=30 \"bad config\"");
}
