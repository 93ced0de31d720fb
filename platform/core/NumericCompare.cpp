/*
 * Compares two texts the way version texts are ordered. Both are walked together: runs of digits
 * compare by numeric value, every other character as an unsigned byte. The first difference
 * decides.
 */
#include "platform/core/NumericCompare.h"

namespace platform {

namespace {

bool isDigit(char character) { return character >= '0' && character <= '9'; }

// The digits starting at position, without leading zeros; advances position past them.
std::string_view digitRun(std::string_view text, std::size_t& position) {
    std::size_t start = position;
    while (position < text.size() && isDigit(text[position]))
        ++position;
    std::string_view run = text.substr(start, position - start);
    // Leading zeros are dropped, but one zero is kept, so "000" becomes "0". This makes "007" and
    // "7" equal runs.
    while (run.size() > 1 && run.front() == '0')
        run.remove_prefix(1);
    return run;
}

} // namespace

std::strong_ordering compareNumerically(std::string_view left, std::string_view right) {
    std::size_t l = 0;
    std::size_t r = 0;
    while (l < left.size() && r < right.size()) {
        if (isDigit(left[l]) && isDigit(right[r])) {
            std::string_view leftRun = digitRun(left, l);
            std::string_view rightRun = digitRun(right, r);
            // With no leading zeros, a longer run is the larger number: "10" beats "9". Runs of
            // equal length compare digit by digit.
            if (auto order = leftRun.size() <=> rightRun.size(); order != 0)
                return order;
            if (auto order = leftRun.compare(rightRun) <=> 0; order != 0)
                return order;
            continue;
        }
        // Bytes are compared unsigned, so bytes of 0x80 and above sort after all ASCII.
        auto leftByte = static_cast<unsigned char>(left[l++]);
        auto rightByte = static_cast<unsigned char>(right[r++]);
        if (auto order = leftByte <=> rightByte; order != 0)
            return order;
    }
    // When the common part is equal, the text with more left over is greater: "5.0" against "5"
    // leaves 2 and 0 characters.
    return (left.size() - l) <=> (right.size() - r);
}

} // namespace platform
