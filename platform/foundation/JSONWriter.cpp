/*
 * Serializes a Value to compact JSON by walking it recursively into a rapidjson Writer that fills
 * a StringBuffer. Every text, dictionary key and Base64 string first passes through validUTF8,
 * which returns the text as it is or a repaired copy held in one scratch string reused by the
 * writer. Doubles and dates go through writeDouble, which formats them with to_chars and hands the
 * digits to the writer as a raw number. writeJSON makes a fresh ValueWriter for each call, so its
 * buffer and scratch serve a single output.
 */
#include "platform/foundation/JSONWriter.h"

#include "platform/core/Base64.h"

#include <rapidjson/encodings.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace platform {

namespace {

// Reads the bytes of [position, end) for the UTF-8 decoder; reads past the end as NUL.
class ByteStream {
public:
    using Ch = char;
    ByteStream(const char* position, const char* end) : position_(position), end_(end) {}
    // Past the end it keeps advancing, so position() lands beyond end whenever the decoder asked
    // for bytes the text does not have.
    Ch Take() { return position_ < end_ ? *position_++ : (position_++, '\0'); }
    const char* position() const { return position_; }

private:
    const char* position_;
    const char* end_;
};

// text itself when it is valid UTF-8; otherwise a copy in scratch where each
// byte that starts no valid sequence is replaced by U+FFFD.
std::string_view validUTF8(std::string_view text, std::string& scratch) {
    const char* begin = text.data();
    const char* end = begin + text.size();
    // Bytes below 0x80 are each a complete sequence, so decoding starts at the first other byte;
    // an all-ASCII text skips the loop and leaves scratch untouched.
    const char* firstNonASCII = std::find_if(begin, end, [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
    bool copying = false;
    const char* position = firstNonASCII;
    while (position < end) {
        ByteStream stream(position, end);
        unsigned codepoint = 0;
        // Decode both checks and consumes one sequence; the position test refuses a sequence that
        // would need bytes past the end.
        bool valid = rapidjson::UTF8<>::Decode(stream, &codepoint) && stream.position() <= end;
        if (valid) {
            if (copying)
                scratch.append(position, stream.position());
            position = stream.position();
            continue;
        }
        // At the first bad byte, scratch is reset to the valid prefix. After that, every later
        // valid sequence is appended, so scratch is written only for text that needs repair.
        if (!copying) {
            scratch.assign(begin, position);
            copying = true;
        }
        scratch += "\xEF\xBF\xBD";
        // Only one byte is skipped, so each byte of a broken sequence gets its own replacement: a
        // truncated "\xE2\x82" fails at E2, then the lone continuation 82 fails too, giving two
        // U+FFFD.
        ++position;
    }
    // The repaired view points into scratch_ and stays valid only until the next validUTF8 call;
    // both callers hand it to the writer at once.
    return copying ? std::string_view(scratch) : text;
}

class ValueWriter {
public:
    // The buffer is never cleared, so a second write would return both values joined.
    std::string write(const Value& value) {
        writeValue(value);
        return std::string(buffer_.GetString(), buffer_.GetSize());
    }

private:
    void writeValue(const Value& value) {
        switch (value.kind()) {
        case Value::Kind::Null:
            writer_.Null();
            break;
        case Value::Kind::Boolean:
            writer_.Bool(*value.boolean());
            break;
        case Value::Kind::Integer:
            writer_.Int64(*value.integer());
            break;
        case Value::Kind::Double:
            writeDouble(*value.number());
            break;
        case Value::Kind::Text:
            writeText(*value.text());
            break;
        case Value::Kind::Bytes:
            writeText(base64EncodedString(*value.bytes()));
            break;
        case Value::Kind::Date:
            // Dates take the double path, so they always carry a fraction: 0 ms is written "0.0".
            writeDouble(value.date()->millisecondsSince1970());
            break;
        case Value::Kind::Array:
            writer_.StartArray();
            for (const Value& element : *value.array())
                writeValue(element);
            writer_.EndArray();
            break;
        case Value::Kind::Dictionary:
            writer_.StartObject();
            for (const auto& [key, element] : *value.dictionary()) {
                auto valid = validUTF8(key, scratch_);
                writer_.Key(valid.data(), static_cast<rapidjson::SizeType>(valid.size()));
                writeValue(element);
            }
            writer_.EndObject();
            break;
        }
    }

    void writeText(std::string_view text) {
        auto valid = validUTF8(text, scratch_);
        writer_.String(valid.data(), static_cast<rapidjson::SizeType>(valid.size()));
    }

    void writeDouble(double number) {
        if (!std::isfinite(number)) {
            writer_.Null();
            return;
        }
        char digits[40];
        // Two bytes are held back for the ".0" appended below. to_chars without a format gives the
        // shortest text that reads back the same.
        auto [end, error] = std::to_chars(digits, digits + sizeof digits - 2, number);
        (void)error; // 38 characters hold the shortest form of every double.
        // With neither '.' nor 'e', the text would read back as an integer, so ".0" is added: 1.0
        // gives "1" then "1.0", and -0.0 gives "-0.0". "1e+20" and "0.5" are kept as they are.
        if (std::find_if(digits, end, [](char c) { return c == '.' || c == 'e'; }) == end) {
            *end++ = '.';
            *end++ = '0';
        }
        // RawValue writes the digits verbatim instead of using the writer's own double formatting.
        writer_.RawValue(digits, static_cast<std::size_t>(end - digits), rapidjson::kNumberType);
    }

    rapidjson::StringBuffer buffer_;
    rapidjson::Writer<rapidjson::StringBuffer> writer_ {buffer_};
    std::string scratch_;
};

} // namespace

std::string writeJSON(const Value& value) { return ValueWriter().write(value); }

} // namespace platform
