/*
 * Checks the dynamic Value type: equality that keeps booleans, integers, doubles, texts and null
 * apart, deep copies, and typed accessors that answer nothing for other kinds. It also covers
 * numeric readings of texts and out-of-range numbers and printed descriptions. For Dictionary it
 * checks insertion order, lookups after removals and clearing, and merging of duplicate entries.
 */
#include "platform/core/Value.h"

#include <gtest/gtest.h>

using platform::Array;
using platform::Dictionary;
using platform::Value;

TEST(Value, kinds_stay_apart_in_equality) {
    // true and 1, 1 and 1.0, and null and 0 are all unequal, so values never match by their
    // numeric reading alone. A default Value and one built from nullptr are the same.
    EXPECT_NE(Value(true), Value(1));
    EXPECT_NE(Value(1), Value(1.0));
    EXPECT_NE(Value(), Value(0));
    EXPECT_NE(Value("1"), Value(1));
    EXPECT_EQ(Value(), Value(nullptr));
    EXPECT_EQ(Value(Array {1, "a", Array {}}), Value(Array {1, "a", Array {}}));
    EXPECT_NE(Value(Array {1, 2}), Value(Array {2, 1}));
}

TEST(Value, copies_are_deep) {
    Value original(Dictionary {{"list", Array {1, 2}}});
    Value copy = original;
    // The change goes through the copy's nested array. The original still having two items shows
    // the array was not shared.
    copy.dictionary()->find("list")->array()->push_back(3);
    EXPECT_EQ(original.dictionary()->get("list").array()->size(), 2u);
    EXPECT_EQ(copy.dictionary()->get("list").array()->size(), 3u);
}

TEST(Value, typed_access_answers_none_for_other_kinds) {
    Value text("abc");
    EXPECT_NE(text.text(), nullptr);
    EXPECT_EQ(text.array(), nullptr);
    EXPECT_EQ(text.dictionary(), nullptr);
    EXPECT_FALSE(text.integer());
    EXPECT_FALSE(text.number());
    // A boolean counts as a number and false reads as 0.0, even though it is unequal to Value(0).
    EXPECT_TRUE(Value(false).isNumber());
    EXPECT_EQ(Value(false).number(), 0.0);
}

// One row of the expected readings of a value: 64-bit integer, 32-bit int, double and bool.
struct ConversionCase {
    Value value;
    std::int64_t integer;
    std::int32_t int32;
    double number;
    bool boolean;
};

// Lets gtest name a failing row by the value's description instead of by its raw bytes.
void PrintTo(const ConversionCase& row, std::ostream* out) { *out << row.value.description(); }

class ValueConversions : public testing::TestWithParam<ConversionCase> {};

TEST_P(ValueConversions, read_numbers_the_platform_way) {
    auto& row = GetParam();
    EXPECT_EQ(row.value.integerValue(), row.integer) << row.value.description();
    EXPECT_EQ(row.value.intValue(), row.int32) << row.value.description();
    EXPECT_DOUBLE_EQ(row.value.doubleValue(), row.number) << row.value.description();
    EXPECT_EQ(row.value.boolValue(), row.boolean) << row.value.description();
}

// Doubles truncate toward zero, so -2.9 gives -2. Texts read a leading number after spaces and
// stop at the first non-number character. "YES" and "true" are true yet read as 0, and ".5" reads
// as 0.5 but is false. "99999999999" gives 2147483647 as an int, while the integer 0x100000005
// keeps only its low part, 5. 1e300 gives INT64_MAX as an integer but -1 as an int.
INSTANTIATE_TEST_SUITE_P(Table, ValueConversions,
    testing::Values(ConversionCase {Value(42), 42, 42, 42, true}, ConversionCase {Value(-2.9), -2, -2, -2.9, true},
        ConversionCase {Value(true), 1, 1, 1, true}, ConversionCase {Value(), 0, 0, 0, false},
        ConversionCase {Value(" 42abc"), 42, 42, 42, true}, ConversionCase {Value("-3.5e2x"), -3, -3, -350, true},
        ConversionCase {Value("abc"), 0, 0, 0, false}, ConversionCase {Value("YES"), 0, 0, 0, true},
        ConversionCase {Value("true"), 0, 0, 0, true}, ConversionCase {Value("0"), 0, 0, 0, false},
        ConversionCase {Value("007"), 7, 7, 7, true}, ConversionCase {Value(".5"), 0, 0, 0.5, false},
        ConversionCase {Value("99999999999"), 99999999999, 2147483647, 99999999999, true},
        ConversionCase {Value(std::int64_t(0x100000005)), 0x100000005, 5, 4294967301.0, true},
        ConversionCase {Value(1e300), INT64_MAX, -1, 1e300, true}, ConversionCase {Value(Array {1}), 0, 0, 0, false}));

TEST(Value, description_prints_as_percent_at_does) {
    EXPECT_EQ(Value("plain").description(), "plain");
    // 1.0 prints with no fractional part, and 0.1 prints as 0.1 rather than its full binary
    // expansion.
    EXPECT_EQ(Value(1.0).description(), "1");
    EXPECT_EQ(Value(0.1).description(), "0.1");
    EXPECT_EQ(Value().description(), "<null>");
    // Bytes print as hex in groups of four bytes, so five bytes give one group of four and one
    // group of one.
    EXPECT_EQ(Value(platform::Bytes {0x61, 0x62, 0x63, 0x64, 0x65}).description(), "<61626364 65>");
    EXPECT_EQ(Value(platform::Date {0}).description(), "1970-01-01 00:00:00 +0000");
    // Arrays and dictionaries print over several lines with four-space indents. The text with a
    // space is quoted, while the one-word dictionary key and value are not.
    EXPECT_EQ(Value(Array {1, "two words", Dictionary {{"k", "v"}}}).description(),
        "(\n    1,\n    \"two words\",\n    {\n        k = v;\n    }\n)");
    EXPECT_EQ(Value(Array {}).description(), "(\n)");
}

TEST(Dictionary, keeps_insertion_order_and_replaces_in_place) {
    Dictionary dictionary;
    dictionary.set("b", 1);
    dictionary.set("a", 2);
    // Setting an existing key replaces its value but keeps its first position, so b stays before
    // a.
    dictionary.set("b", 3);
    EXPECT_EQ(dictionary.keys(), (std::vector<std::string> {"b", "a"}));
    EXPECT_EQ(dictionary.get("b"), Value(3));
    EXPECT_TRUE(dictionary.get("missing").isNull());
    EXPECT_TRUE(dictionary.remove("b"));
    EXPECT_FALSE(dictionary.remove("b"));
    EXPECT_EQ(dictionary.keys(), (std::vector<std::string> {"a"}));
}

TEST(Dictionary, large_dictionaries_find_every_key_after_removals) {
    Dictionary dictionary;
    for (int i = 0; i < 100; ++i)
        dictionary.set("key" + std::to_string(i), i);
    // Half of the 100 keys are removed. Every remaining key must still be found, and a key added
    // later must go to the end of the order.
    for (int i = 0; i < 100; i += 2)
        dictionary.remove("key" + std::to_string(i));
    ASSERT_EQ(dictionary.size(), 50u);
    for (int i = 1; i < 100; i += 2)
        EXPECT_EQ(dictionary.get("key" + std::to_string(i)), Value(i));
    dictionary["late"] = "x";
    EXPECT_EQ(dictionary.keys().back(), "late");
}

TEST(Dictionary, a_cleared_large_dictionary_forgets_its_keys) {
    Dictionary dictionary;
    for (int i = 0; i < 100; ++i)
        dictionary.set("key" + std::to_string(i), i);
    // After clear, neither contains nor find may answer from keys set before it, and a new set
    // starts the order afresh.
    dictionary.clear();
    EXPECT_FALSE(dictionary.contains("key50"));
    EXPECT_EQ(dictionary.find("key99"), nullptr);
    dictionary.set("key99", "again");
    EXPECT_EQ(dictionary.keys(), std::vector<std::string> {"key99"});
}

TEST(Dictionary, built_from_entries_keeps_first_positions_and_last_values) {
    // count distinct keys, then the first three again with new values.
    for (std::size_t count : {3u, 40u}) {
        SCOPED_TRACE(count);
        std::vector<Dictionary::Entry> entries, unique;
        for (std::size_t i = 0; i < count; ++i)
            entries.emplace_back("key" + std::to_string(i), int(i));
        unique = entries;
        for (std::size_t i = 0; i < 3; ++i) {
            entries.emplace_back("key" + std::to_string(i), "later");
            unique[i].second = "later";
        }
        Dictionary built(std::move(entries));
        ASSERT_EQ(built.size(), count);
        std::size_t position = 0;
        for (const auto& [key, value] : built) {
            EXPECT_EQ(key, unique[position].first);
            EXPECT_EQ(value, unique[position].second);
            ++position;
        }
        EXPECT_EQ(built.get("key1"), Value("later"));
    }
}

TEST(Dictionary, equality_ignores_order) {
    EXPECT_EQ((Dictionary {{"a", 1}, {"b", 2}}), (Dictionary {{"b", 2}, {"a", 1}}));
    // Value(1) and Value(true) differ here just as in Value equality, so entry values are compared
    // by kind.
    EXPECT_NE((Dictionary {{"a", 1}}), (Dictionary {{"a", true}}));
}
