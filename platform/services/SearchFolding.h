#pragma once
// platform::SearchFolding — the form in which the address book compares texts
// "without regard to case and diacritics": Unicode compatibility
// decomposition (NFKD, so "é" is "e" and a combining accent, "ﬁ" is "fi"),
// every non-spacing mark dropped, then full case folding (ICU), written as
// UTF-8. "José", "JOSE" and "jose" fold alike, so a folded needle found in a
// folded haystack is the platform's "contains" ignoring case and diacritics.
// Bytes that are not UTF-8 fold as U+FFFD. Any thread; nothing is kept.

#include <string>
#include <string_view>

namespace platform {

class SearchFolding {
public:
    static std::string folded(std::string_view text);
    // Whether text contains needle, both folded; the empty needle is in every text.
    static bool contains(std::string_view text, std::string_view needle);
};

} // namespace platform
