#pragma once
// Universally unique identifiers as the platform writes them: 36 upper-case
// hexadecimal characters with hyphens, random (version 4).

#include <string>

namespace platform {

class UUID {
public:
    // A new random identifier.
    static std::string generateString();
};

} // namespace platform
