/*
 * Unit tests for static helpers that read loosely typed option dictionaries and argument arrays,
 * for a small queue kept in an array, and for Base64 encoding and decoding. Each test builds a
 * Dictionary or Array literal, calls one helper and checks its answer. The only shared state is
 * the log capture in the index test, which records what an out-of-range lookup logs.
 */
#include "trellis/TRLArguments.h"

#include "platform/core/Base64.h"
#include "tests/support/LogCapture.h"
#include "trellis/TRLQueue.h"

#include <gmock/gmock.h>

using platform::Array;
using platform::Dictionary;
using platform::Value;

// The match is case-insensitive and only for string values: the number 1 does not match "1", "yes"
// does not match "true", and a missing key answers false.
TEST(TRLArguments, exists_value_matches_text_ignoring_case) {
    const Dictionary options {{"upper", "TRUE"}, {"mixed", "True"}, {"other", "yes"}, {"number", 1}};
    EXPECT_TRUE(TRLArguments::existsValue_forKey(options, "true", "upper"));
    EXPECT_TRUE(TRLArguments::existsValue_forKey(options, "true", "mixed"));
    EXPECT_FALSE(TRLArguments::existsValue_forKey(options, "true", "other"));
    EXPECT_FALSE(TRLArguments::existsValue_forKey(options, "1", "number"));
    EXPECT_FALSE(TRLArguments::existsValue_forKey(options, "true", "absent"));
}

// A bool counts as a number here. An explicit null and a missing key are told apart: only "none"
// is null.
TEST(TRLArguments, kind_tests_answer_no_for_absent_keys) {
    const Dictionary options {{"list", Array {}}, {"none", nullptr}, {"text", "x"}, {"flag", true}};
    EXPECT_TRUE(TRLArguments::valueForKeyIsArray(options, "list"));
    EXPECT_TRUE(TRLArguments::valueForKeyIsNull(options, "none"));
    EXPECT_TRUE(TRLArguments::valueForKeyIsString(options, "text"));
    EXPECT_TRUE(TRLArguments::valueForKeyIsNumber(options, "flag"));
    EXPECT_FALSE(TRLArguments::valueForKeyIsNumber(options, "text"));
    EXPECT_FALSE(TRLArguments::valueForKeyIsNull(options, "absent"));

    // The flags start opposite to the expected answer so the check proves that each one is
    // written.
    bool isArray = true, isNull = true, isNumber = true, isString = false;
    EXPECT_TRUE(TRLArguments::typeValueForKey_isArray_isNull_isNumber_isString(
        options, "text", &isArray, &isNull, &isNumber, &isString));
    EXPECT_THAT((std::array {isArray, isNull, isNumber, isString}), testing::ElementsAre(false, false, false, true));
    // For an absent key the call still returns true but writes nothing, and null out-pointers are
    // accepted.
    bool untouched = true;
    EXPECT_TRUE(TRLArguments::typeValueForKey_isArray_isNull_isNumber_isString(
        options, "absent", &untouched, nullptr, nullptr, nullptr));
    EXPECT_TRUE(untouched);
}

// The value is compared as unsigned, so -5 becomes a very large number and clamps to the top, 100,
// not the bottom. A missing key gives the default 50, and 3 rises to the lower bound 10.
TEST(TRLArguments, integer_value_is_clamped_to_the_range_as_unsigned) {
    struct Row {
        Dictionary options;
        std::int64_t expected;
    };
    const TRLArguments::Range range {10, 100};
    const Row rows[] = {
        {{}, 50},
        {{{"quality", 75}}, 75},
        {{{"quality", 3}}, 10},
        {{{"quality", 250}}, 100},
        {{{"quality", -5}}, 100},
    };
    // The dictionary's description is streamed into the failure message so a failing row can be
    // identified.
    for (const Row& row : rows)
        EXPECT_EQ(
            TRLArguments::integerValueForKey_defaultValue_withRange(row.options, "quality", 50, range), row.expected)
            << Value(row.options).description();
}

// Only the keys are lowercased; the value "A" keeps its case.
TEST(TRLArguments, lowercase_keys_keep_values) {
    EXPECT_EQ(TRLArguments::dictionaryWithLowercaseKeys(Dictionary {{"MaxAge", 3}, {"Name", "A"}}),
        (Dictionary {{"maxage", 3}, {"name", "A"}}));
}

// An index that holds null gives the default just as an index past the end does. Only the
// out-of-range case logs, with one line naming the index and the bounds [0 .. 2].
TEST(TRLArguments, object_at_index_falls_back_to_the_default) {
    tw::test::LogCapture log;
    const Array arguments {"cb", nullptr, 7};
    EXPECT_EQ(TRLArguments::objectAtIndex_withDefault(arguments, 2, "d"), Value(7));
    EXPECT_EQ(TRLArguments::objectAtIndex_withDefault(arguments, 1, "d"), Value("d"));
    EXPECT_TRUE(log.lines().empty());
    EXPECT_EQ(TRLArguments::objectAtIndex_withDefault(arguments, 5, "d"), Value("d"));
    EXPECT_THAT(log.lines(),
        testing::ElementsAre("Exception - Name: NSRangeException Reason: *** -[NSArray objectAtIndex:]: index 5 "
                             "beyond bounds [0 .. 2]"));
}

// pop and dequeue both take from the front and enqueue appends at the tail. An empty queue answers
// nullopt from pop, dequeue and queueHead.
TEST(TRLQueue, pop_takes_the_first_element) {
    Array queue {"cb1", 5};
    EXPECT_EQ(TRLQueue::queueHead(queue), Value("cb1"));
    EXPECT_EQ(TRLQueue::pop(queue), Value("cb1"));
    EXPECT_EQ(queue, (Array {5}));
    TRLQueue::enqueue(queue, "tail");
    EXPECT_EQ(TRLQueue::dequeue(queue), Value(5));
    EXPECT_EQ(TRLQueue::pop(queue), Value("tail"));
    EXPECT_EQ(TRLQueue::pop(queue), std::nullopt);
    EXPECT_EQ(TRLQueue::dequeue(queue), std::nullopt);
    EXPECT_EQ(TRLQueue::queueHead(queue), std::nullopt);
}

// Each row checks padding: 3 bytes give 4 characters with none, 2 bytes one '=', 1 byte two '=',
// and empty stays empty. The last check shows that decoding skips characters outside the alphabet,
// here a newline and '*'.
TEST(Base64, encodes_with_padding_and_decodes_skipping_noise) {
    const std::pair<std::string, std::string> rows[] = {{"abc", "YWJj"}, {"ab", "YWI="}, {"a", "YQ=="}, {"", ""}};
    for (const auto& [plain, encoded] : rows) {
        EXPECT_EQ(platform::base64EncodedString(plain), encoded);
        const platform::Bytes decoded = platform::dataFromBase64String(encoded);
        EXPECT_EQ(std::string(decoded.begin(), decoded.end()), plain);
    }
    const platform::Bytes noisy = platform::dataFromBase64String("YW\nJj*");
    EXPECT_EQ(std::string(noisy.begin(), noisy.end()), "abc");
}
