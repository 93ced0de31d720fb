#pragma once
// platform::format — the platform's printf-style formatting for the texts the
// system writes: %@ %d %i %u %ld %lu %lld %qu %x %X %o %c %s %f %lf %e %g %%,
// with flags (- + space # 0), width and precision (%02X, %03d, %.3f, %.00f).
//
// Length modifiers choose the width of an integer the way a C variadic call
// would: %d and %x take 32 bits, %ld/%lld/%qu 64. %@ prints a value's
// description; an absent value (nullptr, an empty optional or pointer) prints
// "(null)". A conversion without an argument prints as if given 0 or "(null)".

#include "platform/core/Value.h"

#include <concepts>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace platform {

template <typename T>
concept Describable = requires(const T& object) {
    { object.description() } -> std::convertible_to<std::string>;
};

// One argument of a format call, captured by value.
class FormatArgument {
public:
    struct Absent {};

    FormatArgument(std::nullptr_t) {}
    FormatArgument(bool boolean) : argument_(std::int64_t(boolean ? 1 : 0)) {}
    FormatArgument(char character) : argument_(std::int64_t(static_cast<unsigned char>(character))) {}
    template <std::signed_integral T>
    FormatArgument(T integer) : argument_(static_cast<std::int64_t>(integer)) {}
    template <std::unsigned_integral T>
        requires(!std::same_as<T, bool>)
    FormatArgument(T integer) : argument_(static_cast<std::uint64_t>(integer)) {}
    template <std::floating_point T>
    FormatArgument(T number) : argument_(static_cast<double>(number)) {}
    FormatArgument(const char* text);
    FormatArgument(std::string_view text) : argument_(std::string(text)) {}
    FormatArgument(const std::string& text) : argument_(text) {}
    FormatArgument(const Value& value);
    template <typename T>
    FormatArgument(const std::optional<T>& optional) {
        if (optional)
            *this = FormatArgument(*optional);
    }
    template <Describable T>
    FormatArgument(const T& object) : argument_(std::string(object.description())) {}
    template <typename T>
    FormatArgument(const std::shared_ptr<T>& object) {
        if (object)
            *this = FormatArgument(*object);
    }

    bool isAbsent() const { return std::holds_alternative<Absent>(argument_); }
    std::int64_t asSigned() const;
    std::uint64_t asUnsigned() const;
    double asDouble() const;
    // The text %@ and %s print.
    std::string asText() const;

private:
    // Numbers given for %@ print as numbers; values keep their own kind.
    std::variant<Absent, std::int64_t, std::uint64_t, double, std::string, Value> argument_;
};

std::string formatArguments(std::string_view format, std::span<const FormatArgument> arguments);

template <typename... Arguments>
std::string format(std::string_view format, const Arguments&... arguments) {
    const FormatArgument captured[] = {FormatArgument(arguments)..., FormatArgument(nullptr)};
    return formatArguments(format, std::span<const FormatArgument>(captured, sizeof...(Arguments)));
}

} // namespace platform
