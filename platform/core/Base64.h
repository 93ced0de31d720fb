#pragma once
// Standard Base64 (RFC 4648 alphabet, "=" padding) on byte buffers, on one line.

#include "platform/core/Value.h"

#include <span>
#include <string>
#include <string_view>

namespace platform {

std::string base64EncodedString(std::span<const std::uint8_t> bytes);
inline std::string base64EncodedString(std::string_view text) {
    return base64EncodedString(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}
// Decodes standard Base64, skipping every character outside the alphabet and
// the padding. A final lone character carries no whole byte and is dropped.
Bytes dataFromBase64String(std::string_view text);

} // namespace platform
