/*
 * Generates a random libuuid identifier and writes it upper-case: 36 characters plus the
 * terminating NUL.
 */
#include "platform/foundation/UUID.h"

#include <uuid/uuid.h>

namespace platform {

std::string UUID::generateString() {
    uuid_t identifier;
    uuid_generate_random(identifier);
    char text[37];
    uuid_unparse_upper(identifier, text);
    return text;
}

} // namespace platform
