#pragma once
// platform::readJSON — reads one JSON document (RFC 8259) into a Value, or
// tells why the text is not JSON and where. The reader behind every JSON codec
// of the system (json/ gives it the names callers use) and the device profile.
//
// Any thread; no shared state. Never recurses on the input's nesting, and
// refuses documents nested deeper than JSONMaximumNestingDepth, so no input
// can exhaust the stack here or later when the value is copied or destroyed.
// Numbers: integers that fit 64 bits stay integers; every other number
// (fractions, exponents, -0, larger integers) is a double. Texts are UTF-8
// with every escape decoded; invalid UTF-8 and lone surrogates are refused.
// Objects keep member order; a repeated key keeps its first position and its
// last value. Anything but white space after the document is refused.

#include "platform/core/Value.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

inline constexpr std::size_t JSONMaximumNestingDepth = 512;

struct JSONReadFailure {
    enum class Reason { Syntax, NestingTooDeep };
    Reason reason = Reason::Syntax;
    std::string message; // an English sentence, e.g. "Invalid value."
    std::size_t offset = 0; // byte offset in the text where reading stopped
};

struct JSONReadResult {
    std::optional<Value> value; // none when the text is not JSON
    JSONReadFailure failure; // meaningful only without a value
};

JSONReadResult readJSON(std::string_view text);

} // namespace platform
