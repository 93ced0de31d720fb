#pragma once
// Whether bytes are well-formed UTF-8 text: shortest forms only, no UTF-16
// surrogates, nothing above U+10FFFF. Pure; any thread.

#include <string_view>

namespace platform {

bool isValidUTF8(std::string_view text);

} // namespace platform
