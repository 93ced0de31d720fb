/*
 * Folds text for comparison ignoring case and diacritics, and tests containment on the folded
 * forms.
 */
#include "platform/services/SearchFolding.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

namespace platform {

std::string SearchFolding::folded(std::string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* decomposition = icu::Normalizer2::getNFKDInstance(status);
    icu::UnicodeString source
        = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
    // If the NFKD normalizer cannot be had, or normalizing fails, the text goes on undecomposed;
    // marks are still stripped and case still folded.
    icu::UnicodeString decomposed = U_SUCCESS(status) ? decomposition->normalize(source, status) : source;
    if (U_FAILURE(status))
        decomposed = source;
    icu::UnicodeString bare;
    // Walks code points, not UTF-16 units: U16_LENGTH is 2 for a character outside the basic
    // plane, so a surrogate pair is read and kept whole.
    for (std::int32_t index = 0; index < decomposed.length();) {
        UChar32 character = decomposed.char32At(index);
        if (u_charType(character) != U_NON_SPACING_MARK)
            bare.append(character);
        index += U16_LENGTH(character);
    }
    // Folding comes after the marks are gone, on the already decomposed text.
    bare.foldCase(U_FOLD_CASE_DEFAULT);
    std::string result;
    bare.toUTF8String(result);
    return result;
}

bool SearchFolding::contains(std::string_view text, std::string_view needle) {
    // Both sides fold the same way, so contains("José", "OSE") is true; an empty needle folds to
    // empty and is always found.
    return folded(text).find(folded(needle)) != std::string::npos;
}

} // namespace platform
