#include "json/JSONReader.h"

#include <rapidjson/error/en.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>

#include <charconv>
#include <cstring>
#include <system_error>
#include <vector>

namespace json {

using platform::Value;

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
    const bool integral = number.find_first_of(".eE") == std::string_view::npos && number != "-0";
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

// Builds the value from the parser's events with an explicit stack of open
// containers, so that building never recurses.
class ValueBuilder : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, ValueBuilder> {
public:
    // Only a \u escape can put a surrogate into a text that passed validation.
    explicit ValueBuilder(bool textHasEscapes) : checkSurrogates_(textHasEscapes) {}

    std::optional<Value> result;
    std::optional<JSONReadFailure> failure;

    bool Null() { return add(Value()); }
    bool Bool(bool boolean) { return add(Value(boolean)); }
    bool RawNumber(const char* text, rapidjson::SizeType length, bool) {
        auto number = numberValue(std::string_view(text, length));
        if (!number)
            return fail(JSONReadFailure::Reason::Syntax, "Number too big to be stored in double.");
        return add(std::move(*number));
    }
    bool String(const char* text, rapidjson::SizeType length, bool) {
        if (checkSurrogates_ && containsEncodedSurrogate(text, length))
            return fail(JSONReadFailure::Reason::Syntax, "The surrogate pair in string is invalid.");
        return add(Value(std::string(text, length)));
    }
    bool Key(const char* text, rapidjson::SizeType length, bool) {
        if (checkSurrogates_ && containsEncodedSurrogate(text, length))
            return fail(JSONReadFailure::Reason::Syntax, "The surrogate pair in string is invalid.");
        stack_[depth_ - 1].key.assign(text, length);
        return true;
    }
    bool StartObject() { return open(true); }
    bool EndObject(rapidjson::SizeType) { return close(); }
    bool StartArray() { return open(false); }
    bool EndArray(rapidjson::SizeType) { return close(); }

private:
    struct Container {
        bool isObject = false;
        platform::Array array;
        platform::Dictionary dictionary;
        std::string key;
    };

    bool fail(JSONReadFailure::Reason reason, std::string message) {
        failure = JSONReadFailure {reason, std::move(message), 0};
        return false;
    }

    // A closed container's slot is kept for the next one opened at its depth.
    bool open(bool isObject) {
        if (depth_ >= MaximumNestingDepth)
            return fail(JSONReadFailure::Reason::NestingTooDeep,
                "Arrays and objects nest deeper than " + std::to_string(MaximumNestingDepth) + " levels.");
        if (depth_ == stack_.size())
            stack_.emplace_back();
        stack_[depth_++].isObject = isObject;
        return true;
    }

    bool close() {
        Container& top = stack_[--depth_];
        Value closed;
        if (top.isObject) {
            closed = Value(std::move(top.dictionary));
            top.dictionary = platform::Dictionary();
        } else {
            closed = Value(std::move(top.array));
            top.array.clear();
        }
        return add(std::move(closed));
    }

    bool add(Value value) {
        if (depth_ == 0) {
            result = std::move(value);
            return true;
        }
        Container& top = stack_[depth_ - 1];
        if (top.isObject)
            top.dictionary.set(std::move(top.key), std::move(value));
        else
            top.array.push_back(std::move(value));
        return true;
    }

    bool checkSurrogates_;
    std::vector<Container> stack_;
    std::size_t depth_ = 0;
};

constexpr unsigned ParseFlags
    = rapidjson::kParseIterativeFlag | rapidjson::kParseValidateEncodingFlag | rapidjson::kParseNumbersAsStringsFlag;

} // namespace

JSONReadResult readJSON(std::string_view text) {
    rapidjson::MemoryStream stream(text.data(), text.size());
    rapidjson::Reader reader;
    ValueBuilder builder(text.find("\\u") != std::string_view::npos);
    rapidjson::ParseResult parsed = reader.Parse<ParseFlags>(stream, builder);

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
    outcome.value = std::move(builder.result);
    return outcome;
}

} // namespace json
