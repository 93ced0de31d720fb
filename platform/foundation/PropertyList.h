#pragma once
// platform::PropertyList — property lists to and from platform::Value, through
// libplist. Reads XML and binary lists; writes XML.
//
// Kinds: dictionary, array, string, integer, real, boolean, date and data map to
// the Value kinds of the same name; a keyed-archive uid reads as an integer.
// Integers are signed 64-bit; a list integer above that range (which the
// platform's own writers never produce) reads as its two's-complement value.
// XML dates have whole seconds: writing drops the fraction.
//
// A property list cannot hold null. Writing skips dictionary entries whose value
// is null (reading the dictionary back gives null for the absent key, as before);
// a null anywhere else (an array element or the whole value) fails, since
// dropping it would move the elements after it. Texts and keys with a NUL
// character and dates outside the years 1933 to 2069 cannot be written either.
//
// Nothing here crashes on malformed input: bad bytes give an error with code
// PropertyListReadCorrupt, unwritable values PropertyListWriteInvalid. Lists
// nested deeper than maximumDepth are refused both ways, because the library
// recurses once per level. Stateless and thread-safe.

#include "platform/core/ErrorOr.h"
#include "platform/core/Value.h"

#include <cstdint>
#include <span>
#include <string>

namespace platform {

class PropertyList {
public:
    static constexpr int maximumDepth = 512;

    // An XML or binary property list.
    static ErrorOr<Value> fromBytes(std::span<const std::uint8_t> bytes);
    static ErrorOr<Value> fromFile(const std::string& path);

    static ErrorOr<Bytes> toXML(const Value& value);
    // Writes the XML form to path atomically (FileManager::writeFileAtomically).
    static ErrorOr<void> writeToFile(const Value& value, const std::string& path);
};

} // namespace platform
