/*
 * Helpers that actions use to read a value from an options dictionary or an argument array with a
 * type or range check, falling back on absence. They keep no state. Lookups go through
 * Dictionary::find, so an absent key is told apart from a present null value.
 */
#include "trellis/TRLArguments.h"

#include "platform/core/ASCIICase.h"
#include "platform/core/Format.h"
#include "platform/core/Log.h"

#include <algorithm>

namespace TRLArguments {

namespace {

template <typename Test>
bool valueForKeyIs(const platform::Dictionary& dictionary, std::string_view key, Test test) {
    const platform::Value* value = dictionary.find(key);
    return value && test(*value);
}

} // namespace

bool existsValue_forKey(const platform::Dictionary& dictionary, std::string_view expected, std::string_view key) {
    const platform::Value* value = dictionary.find(key);
    if (!value || !value->isText())
        return false;
    // Only ASCII letters are folded; any other byte must match exactly.
    return platform::equalIgnoringASCIICase(*value->text(), expected);
}

bool valueForKeyIsArray(const platform::Dictionary& dictionary, std::string_view key) {
    return valueForKeyIs(dictionary, key, [](const platform::Value& value) { return value.isArray(); });
}

bool valueForKeyIsNull(const platform::Dictionary& dictionary, std::string_view key) {
    return valueForKeyIs(dictionary, key, [](const platform::Value& value) { return value.isNull(); });
}

bool valueForKeyIsString(const platform::Dictionary& dictionary, std::string_view key) {
    return valueForKeyIs(dictionary, key, [](const platform::Value& value) { return value.isText(); });
}

bool valueForKeyIsNumber(const platform::Dictionary& dictionary, std::string_view key) {
    return valueForKeyIs(dictionary, key, [](const platform::Value& value) { return value.isNumber(); });
}

bool typeValueForKey_isArray_isNull_isNumber_isString(const platform::Dictionary& dictionary, std::string_view key,
    bool* isArray, bool* isNull, bool* isNumber, bool* isString) {
    // An absent key leaves every flag untouched, so callers must set them beforehand; a null flag
    // pointer is skipped.
    if (const platform::Value* value = dictionary.find(key)) {
        if (isArray)
            *isArray = value->isArray();
        if (isNull)
            *isNull = value->isNull();
        if (isNumber)
            *isNumber = value->isNumber();
        if (isString)
            *isString = value->isText();
    }
    return true;
}

std::int64_t integerValueForKey_defaultValue_withRange(
    const platform::Dictionary& dictionary, std::string_view key, std::int64_t defaultValue, Range range) {
    const platform::Value* value = dictionary.find(key);
    std::int64_t result = value ? value->integerValue() : defaultValue;
    // The comparisons are unsigned and the upper bound is length, not location plus length. A
    // result of -1 reads as 2^64-1 and is lowered to length. With location 5 and length 3, a value
    // of 1 is raised to 5 and then lowered to 3.
    if (static_cast<std::uint64_t>(result) < range.location)
        result = static_cast<std::int64_t>(range.location);
    if (static_cast<std::uint64_t>(result) > range.length)
        result = static_cast<std::int64_t>(range.length);
    return result;
}

platform::Dictionary dictionaryWithLowercaseKeys(const platform::Dictionary& dictionary) {
    platform::Dictionary result;
    for (const auto& [key, value] : dictionary)
        result.set(platform::asciiLowercased(key), value);
    return result;
}

platform::Value objectAtIndex_withDefault(
    const platform::Array& array, std::size_t index, const platform::Value& defaultValue) {
    if (index >= array.size()) {
        // The empty case has its own message because size() - 1 would wrap there. For example,
        // index 3 of a two-element array logs "index 3 beyond bounds [0 .. 1]".
        const std::string reason = array.empty()
            ? platform::format("*** -[NSArray objectAtIndex:]: index %lu beyond bounds for empty array", index)
            : platform::format(
                "*** -[NSArray objectAtIndex:]: index %lu beyond bounds [0 .. %lu]", index, array.size() - 1);
        platform::log("Exception - Name: %@ Reason: %@", "NSRangeException", reason);
        return defaultValue;
    }
    const platform::Value& element = array[index];
    // A null element counts as absent and yields the default.
    return element.isNull() ? defaultValue : element;
}

} // namespace TRLArguments
