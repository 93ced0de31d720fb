#pragma once
// Text comparison in which runs of digits compare by their numeric value, as
// the platform compares version texts: "5.1" > "5.0.1", "4.10" > "4.9",
// "5.0" > "5". Everything other than digits compares byte by byte; when one
// text is a prefix of the other, the shorter one comes first.

#include <compare>
#include <string_view>

namespace platform {

std::strong_ordering compareNumerically(std::string_view left, std::string_view right);

} // namespace platform
