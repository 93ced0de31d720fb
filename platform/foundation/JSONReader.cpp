#include "platform/foundation/JSONReader.h"

#include "platform/core/UTF8.h"

#include <rapidjson/error/en.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <iterator>
#include <system_error>
#include <vector>

namespace platform {

namespace {

// The power of ten of the number's leading significant digit ("120" → 2,
// "0.05" → -2, "1e-400" → -400). Only its sign matters: from_chars reports
// overflow and underflow alike, and this tells them apart.
long leadingDigitExponent(std::string_view number) {
    std::size_t position = number.starts_with('-') ? 1 : 0;
    const std::size_t integerStart = position;
    while (position < number.size() && number[position] >= '0' && number[position] <= '9')
        ++position;
    long exponent = -1;
    if (number[integerStart] != '0') {
        exponent = static_cast<long>(position - integerStart) - 1;
    } else if (position < number.size() && number[position] == '.') {
        ++position;
        while (position < number.size() && number[position] == '0') {
            --exponent;
            ++position;
        }
    }
    auto marker = number.find_first_of("eE");
    if (marker == std::string_view::npos)
        return exponent;
    position = marker + 1;
    bool negative = false;
    if (position < number.size() && (number[position] == '+' || number[position] == '-'))
        negative = number[position++] == '-';
    long written = 0;
    for (; position < number.size(); ++position) {
        if (written < 1'000'000'000)
            written = written * 10 + (number[position] - '0');
    }
    return exponent + (negative ? -written : written);
}

// JSON number text (already checked by the parser) to an integer or a double;
// none when it lies beyond the range of a double.
std::optional<Value> numberValue(std::string_view number) {
    const char* begin = number.data();
    const char* end = begin + number.size();
    // A plain loop: find_first_of would search the three markers once per digit.
    const bool integral
        = std::none_of(begin, end, [](char c) { return c == '.' || c == 'e' || c == 'E'; }) && number != "-0";
    if (integral) {
        std::int64_t integer = 0;
        auto [stop, error] = std::from_chars(begin, end, integer);
        if (error == std::errc() && stop == end)
            return Value(integer);
    }
    double real = 0;
    auto [stop, error] = std::from_chars(begin, end, real);
    if (error == std::errc() && stop == end)
        return Value(real);
    if (error == std::errc::result_out_of_range && leadingDigitExponent(number) < 0)
        return Value(number.starts_with('-') ? -0.0 : 0.0);
    return std::nullopt;
}

// A UTF-16 surrogate encoded as UTF-8 (ED A0..BF xx). Raw input with one is
// refused while validating; this catches a lone "\uDC00" escape, which the
// parser decodes without complaint.
bool containsEncodedSurrogate(const char* text, std::size_t length) {
    const char* end = text + length;
    const char* found = text;
    while ((found = static_cast<const char*>(std::memchr(found, 0xED, static_cast<std::size_t>(end - found))))) {
        ++found;
        if (found < end && static_cast<unsigned char>(*found) >= 0xA0)
            return true;
    }
    return false;
}

// Builds the value from the parser's events without recursion: the finished
// values of every open container wait on one stack (the keys of open objects
// on another) until their container closes, which then takes exactly its
// members, so every array and dictionary is allocated once at its final size.
class ValueBuilder : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, ValueBuilder> {
public:
    // Only a \u escape can put a surrogate into a text that passed validation.
    explicit ValueBuilder(bool textHasEscapes) : checkSurrogates_(textHasEscapes) {}

    std::optional<JSONReadFailure> failure;

    // The document's value, once the parser has accepted it.
    Value takeResult() { return std::move(values_.back()); }

    bool Null() {
        values_.emplace_back();
        return true;
    }
    bool Bool(bool boolean) {
        values_.emplace_back(boolean);
        return true;
    }
    bool RawNumber(const char* text, rapidjson::SizeType length, bool) {
        auto number = numberValue(std::string_view(text, length));
        if (!number)
            return fail(JSONReadFailure::Reason::Syntax, "Number too big to be stored in double.");
        values_.push_back(std::move(*number));
        return true;
    }
    bool String(const char* text, rapidjson::SizeType length, bool) {
        if (checkSurrogates_ && containsEncodedSurrogate(text, length))
            return fail(JSONReadFailure::Reason::Syntax, "The surrogate pair in string is invalid.");
        values_.emplace_back(std::string_view(text, length));
        return true;
    }
    bool Key(const char* text, rapidjson::SizeType length, bool) {
        if (checkSurrogates_ && containsEncodedSurrogate(text, length))
            return fail(JSONReadFailure::Reason::Syntax, "The surrogate pair in string is invalid.");
        keys_.emplace_back(text, length);
        return true;
    }
    bool StartObject() { return open(); }
    bool StartArray() { return open(); }

    bool EndObject(rapidjson::SizeType memberCount) {
        const auto firstValue = values_.end() - memberCount;
        const auto firstKey = keys_.end() - memberCount;
        std::vector<Dictionary::Entry> entries;
        entries.reserve(memberCount);
        for (rapidjson::SizeType member = 0; member < memberCount; ++member)
            entries.emplace_back(std::move(firstKey[member]), std::move(firstValue[member]));
        values_.erase(firstValue, values_.end());
        keys_.erase(firstKey, keys_.end());
        return close(Value(Dictionary(std::move(entries))));
    }

    bool EndArray(rapidjson::SizeType elementCount) {
        const auto first = values_.end() - elementCount;
        Array array(std::make_move_iterator(first), std::make_move_iterator(values_.end()));
        values_.erase(first, values_.end());
        return close(Value(std::move(array)));
    }

private:
    bool fail(JSONReadFailure::Reason reason, std::string message) {
        failure = JSONReadFailure {reason, std::move(message), 0};
        return false;
    }

    bool open() {
        if (depth_ >= JSONMaximumNestingDepth)
            return fail(JSONReadFailure::Reason::NestingTooDeep,
                "Arrays and objects nest deeper than " + std::to_string(JSONMaximumNestingDepth) + " levels.");
        ++depth_;
        return true;
    }

    bool close(Value container) {
        --depth_;
        values_.push_back(std::move(container));
        return true;
    }

    bool checkSurrogates_;
    std::vector<Value> values_;
    std::vector<std::string> keys_;
    std::size_t depth_ = 0;
};

constexpr unsigned ParseFlags = rapidjson::kParseIterativeFlag | rapidjson::kParseNumbersAsStringsFlag;

} // namespace

JSONReadResult readJSON(std::string_view text) {
    rapidjson::MemoryStream stream(text.data(), text.size());
    rapidjson::Reader reader;
    ValueBuilder builder(text.find("\\u") != std::string_view::npos);
    // Text that is valid UTF-8 as a whole has valid texts, so the parser need
    // not check each of their characters again, which costs it a fifth of its
    // time. Only text that fails this check is parsed with the parser's own,
    // which then names the fault and where, as always.
    rapidjson::ParseResult parsed = isValidUTF8(text)
        ? reader.Parse<ParseFlags>(stream, builder)
        : reader.Parse<ParseFlags | rapidjson::kParseValidateEncodingFlag>(stream, builder);

    JSONReadResult outcome;
    if (parsed.IsError()) {
        outcome.failure = builder.failure.value_or(JSONReadFailure {});
        if (!builder.failure)
            outcome.failure.message = rapidjson::GetParseError_En(parsed.Code());
        outcome.failure.offset = parsed.Offset();
        return outcome;
    }
    // The parser takes a NUL byte for the end of the text; whatever follows one is not JSON.
    if (stream.Tell() != text.size()) {
        outcome.failure.message = rapidjson::GetParseError_En(rapidjson::kParseErrorDocumentRootNotSingular);
        outcome.failure.offset = stream.Tell();
        return outcome;
    }
    outcome.value = builder.takeResult();
    return outcome;
}

} // namespace platform
