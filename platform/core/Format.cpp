/*
 * A printf-style formatter that takes its arguments as a span of FormatArgument instead of
 * varargs. Each argument sits in a variant and is read as signed, unsigned, double or text by
 * whichever conversion consumes it. Formatter walks the format once: it copies plain bytes, parses
 * each "%" specification into a Conversion and writes it. %@ and %s are written as text and %c and
 * %C as characters; numeric conversions rebuild a standard specification and pass snprintf a
 * 64-bit integer or a double. When a conversion finds no argument left it reads the argument built
 * from a null pointer, so it never reads past the span.
 */
#include "platform/core/Format.h"

#include "platform/core/NumberText.h"

#include <cstdio>

namespace platform {

// A null pointer leaves the argument in its default state, which differs from an empty string.
FormatArgument::FormatArgument(const char* text) {
    if (text)
        argument_ = std::string(text);
}

FormatArgument::FormatArgument(const Value& value) {
    // Booleans become integers and text is unwrapped, so %d and %s take them directly; any other
    // kind keeps the Value and prints by its description.
    switch (value.kind()) {
    case Value::Kind::Boolean:
    case Value::Kind::Integer:
        argument_ = value.integerValue();
        break;
    case Value::Kind::Double:
        argument_ = value.doubleValue();
        break;
    case Value::Kind::Text:
        argument_ = *value.text();
        break;
    default:
        argument_ = value;
    }
}

// A double goes through saturatingInt64; text and other arguments read as 0.
std::int64_t FormatArgument::asSigned() const {
    if (auto* integer = std::get_if<std::int64_t>(&argument_))
        return *integer;
    if (auto* integer = std::get_if<std::uint64_t>(&argument_))
        return static_cast<std::int64_t>(*integer);
    if (auto* number = std::get_if<double>(&argument_))
        return saturatingInt64(*number);
    return 0;
}

// Goes through the signed reading, so an integer of -1 reads as 18446744073709551615.
std::uint64_t FormatArgument::asUnsigned() const { return static_cast<std::uint64_t>(asSigned()); }

// Text and other arguments read as 0.0.
double FormatArgument::asDouble() const {
    if (auto* number = std::get_if<double>(&argument_))
        return *number;
    if (auto* integer = std::get_if<std::uint64_t>(&argument_))
        return static_cast<double>(*integer);
    if (auto* integer = std::get_if<std::int64_t>(&argument_))
        return static_cast<double>(*integer);
    return 0;
}

std::string FormatArgument::asText() const {
    return std::visit(
        [](const auto& argument) -> std::string {
            using T = std::decay_t<decltype(argument)>;
            // The absent state prints "(null)", doubles print in their shortest form, and integers
            // print through to_string.
            if constexpr (std::is_same_v<T, Absent>)
                return "(null)";
            else if constexpr (std::is_same_v<T, std::string>)
                return argument;
            else if constexpr (std::is_same_v<T, Value>)
                return argument.description();
            else if constexpr (std::is_same_v<T, double>)
                return shortestDoubleText(argument);
            else
                return std::to_string(argument);
        },
        argument_);
}

namespace {

// One parsed conversion specification: %[flags][width][.precision][length]conversion.
struct Conversion {
    std::string flags;
    int width = -1;
    int precision = -1;
    std::string length;
    char conversion = 0;
};

class Formatter {
public:
    Formatter(std::string_view format, std::span<const FormatArgument> arguments) :
        format_(format), arguments_(arguments) {}

    std::string run() {
        while (position_ < format_.size()) {
            char c = format_[position_++];
            if (c != '%') {
                output_ += c;
                continue;
            }
            std::size_t start = position_ - 1;
            auto conversion = parseConversion();
            // A specification cut off by the end of the format, as in "100%", is copied as
            // written.
            if (!conversion) {
                output_.append(format_.substr(start, position_ - start));
                continue;
            }
            write(*conversion);
        }
        return std::move(output_);
    }

private:
    const FormatArgument& next() {
        // One shared argument built from a null pointer stands for every argument missing from the
        // span.
        static const FormatArgument absent(nullptr);
        return nextArgument_ < arguments_.size() ? arguments_[nextArgument_++] : absent;
    }

    int parseNumberOrStar() {
        if (position_ < format_.size() && format_[position_] == '*') {
            ++position_;
            // '*' takes the next argument as the number. A negative result is later treated as no
            // width or precision, because specificationText and pad only use values of at least 0
            // and above 0.
            return static_cast<int>(next().asSigned());
        }
        int number = 0;
        // Reading stops once the number reaches 100000, so it stays within int; any digits left
        // over are not read as part of the number.
        while (position_ < format_.size() && format_[position_] >= '0' && format_[position_] <= '9' && number < 100000)
            number = number * 10 + (format_[position_++] - '0');
        return number;
    }

    std::optional<Conversion> parseConversion() {
        Conversion conversion;
        while (
            position_ < format_.size() && std::string_view("-+ #0").find(format_[position_]) != std::string_view::npos)
            conversion.flags += format_[position_++];
        // A width starts only at 1 to 9, because a leading '0' has already been taken as a flag.
        if (position_ < format_.size()
            && (format_[position_] == '*' || (format_[position_] >= '1' && format_[position_] <= '9')))
            conversion.width = parseNumberOrStar();
        // A '.' with no digits after it gives precision 0.
        if (position_ < format_.size() && format_[position_] == '.') {
            ++position_;
            conversion.precision = parseNumberOrStar();
        }
        // Length letters are gathered in any mix: "%lld" gives length "ll".
        while (position_ < format_.size()
            && std::string_view("hlqLjzt").find(format_[position_]) != std::string_view::npos)
            conversion.length += format_[position_++];
        if (position_ >= format_.size())
            return std::nullopt;
        conversion.conversion = format_[position_++];
        return conversion;
    }

    // The conversion as written, with another length modifier and type.
    static std::string specificationText(const Conversion& conversion, std::string_view length, char type) {
        // For "%-8.3lu" rebuilt with "ll" and 'u', the result is "%-8.3llu".
        std::string specification(1, '%');
        specification.append(conversion.flags);
        if (conversion.width >= 0)
            specification.append(std::to_string(conversion.width));
        if (conversion.precision >= 0)
            specification.append(1, '.').append(std::to_string(conversion.precision));
        specification.append(length);
        specification.push_back(type);
        return specification;
    }

    template <typename T>
    void printC(const std::string& specification, T value) {
        // Tries a 512-byte stack buffer first; when snprintf reports a longer result, it formats
        // again into a string of exactly that size. A negative result writes nothing.
        char buffer[512];
        int written = std::snprintf(buffer, sizeof buffer, specification.c_str(), value);
        if (written < 0)
            return;
        if (static_cast<std::size_t>(written) < sizeof buffer) {
            output_.append(buffer, static_cast<std::size_t>(written));
            return;
        }
        std::string large(static_cast<std::size_t>(written) + 1, '\0');
        std::snprintf(large.data(), large.size(), specification.c_str(), value);
        // Removes the NUL that snprintf wrote into the extra byte.
        large.pop_back();
        output_ += large;
    }

    // Used for %@, %s, %c and %C: pads with spaces only, and the '-' flag moves them to the right.
    // "ab" at width 5 becomes "   ab" or "ab   ".
    void pad(std::string text, const Conversion& conversion) {
        if (conversion.width > 0 && text.size() < static_cast<std::size_t>(conversion.width)) {
            std::string padding(static_cast<std::size_t>(conversion.width) - text.size(), ' ');
            text = conversion.flags.find('-') != std::string::npos ? text + padding : padding + text;
        }
        output_ += text;
    }

    bool isWide(const Conversion& conversion) const {
        // Any of l, q, j, z or t keeps all 64 bits; 'L' and 'h' are not on that list.
        return conversion.length.find_first_of("lqjzt") != std::string::npos;
    }

    std::int64_t signedOfWidth(const Conversion& conversion, const FormatArgument& argument) const {
        auto value = argument.asSigned();
        if (isWide(conversion))
            return value;
        if (conversion.length == "hh")
            return static_cast<signed char>(value);
        if (conversion.length == "h")
            return static_cast<std::int16_t>(value);
        // With no length, the value is cut to 32 bits as an int would be: 4294967297 under %d
        // prints 1.
        return static_cast<std::int32_t>(value);
    }

    std::uint64_t unsignedOfWidth(const Conversion& conversion, const FormatArgument& argument) const {
        auto value = argument.asUnsigned();
        if (isWide(conversion))
            return value;
        if (conversion.length == "hh")
            return static_cast<unsigned char>(value);
        if (conversion.length == "h")
            return static_cast<std::uint16_t>(value);
        // -1 under %u prints 4294967295, and under %lu it prints 18446744073709551615.
        return static_cast<std::uint32_t>(value);
    }

    // Callers mask the code point to 21 bits first, so the four-byte branch sees at most 0x1FFFFF.
    static void appendUTF8(std::string& text, std::uint32_t codePoint) {
        if (codePoint < 0x80) {
            text += static_cast<char>(codePoint);
        } else if (codePoint < 0x800) {
            text += static_cast<char>(0xC0 | (codePoint >> 6));
            text += static_cast<char>(0x80 | (codePoint & 0x3F));
        } else if (codePoint < 0x10000) {
            text += static_cast<char>(0xE0 | (codePoint >> 12));
            text += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
            text += static_cast<char>(0x80 | (codePoint & 0x3F));
        } else {
            text += static_cast<char>(0xF0 | ((codePoint >> 18) & 0x07));
            text += static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
            text += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
            text += static_cast<char>(0x80 | (codePoint & 0x3F));
        }
    }

    void write(const Conversion& conversion) {
        switch (conversion.conversion) {
        case '%':
            output_ += '%';
            return;
        case '@':
            pad(next().asText(), conversion);
            return;
        case 's': {
            auto text = next().asText();
            // Precision cuts the text by bytes before padding.
            if (conversion.precision >= 0 && text.size() > static_cast<std::size_t>(conversion.precision))
                text.resize(static_cast<std::size_t>(conversion.precision));
            pad(std::move(text), conversion);
            return;
        }
        case 'c':
        case 'C': {
            std::string character;
            auto code = static_cast<std::uint32_t>(next().asUnsigned());
            // %c keeps only the low byte; %C encodes the code point as UTF-8, so 0xE9 becomes the
            // bytes 0xC3 0xA9.
            if (conversion.conversion == 'c')
                character += static_cast<char>(code & 0xFF);
            else
                appendUTF8(character, code & 0x1FFFFF);
            pad(std::move(character), conversion);
            return;
        }
        case 'd':
        case 'i':
        case 'D':
            // d, i and D all print as a long long through "lld", so snprintf still applies the
            // flags, width and precision.
            printC(specificationText(conversion, "ll", 'd'), static_cast<long long>(signedOfWidth(conversion, next())));
            return;
        case 'u':
        case 'U':
        case 'x':
        case 'X':
        case 'o':
        case 'O': {
            // 'U' and 'O' map to 'u' and 'o', but their size still comes from the length letters:
            // "%U" with no length is cut to 32 bits.
            char type = conversion.conversion == 'U' ? 'u' : conversion.conversion == 'O' ? 'o' : conversion.conversion;
            printC(specificationText(conversion, "ll", type),
                static_cast<unsigned long long>(unsignedOfWidth(conversion, next())));
            return;
        }
        case 'f':
        case 'F':
        case 'e':
        case 'E':
        case 'g':
        case 'G':
        case 'a':
        case 'A':
            // Any length letter is dropped, since the value passed is always a double.
            printC(specificationText(conversion, "", conversion.conversion), next().asDouble());
            return;
        // No argument is consumed here, so the conversions after it take the arguments in the same
        // order.
        default:
            // Not a conversion we know: keep the text as written.
            output_.append(specificationText(conversion, conversion.length, conversion.conversion));
        }
    }

    std::string_view format_;
    std::span<const FormatArgument> arguments_;
    std::size_t position_ = 0;
    std::size_t nextArgument_ = 0;
    std::string output_;
};

} // namespace

// Each call builds its own Formatter, so calls share no state except the static absent argument.
std::string formatArguments(std::string_view format, std::span<const FormatArgument> arguments) {
    return Formatter(format, arguments).run();
}

} // namespace platform
