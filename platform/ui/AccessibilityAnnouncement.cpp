/*
 * Writes each announcement to the log with a fixed prefix, in place of speech.
 */
#include "platform/ui/AccessibilityAnnouncement.h"

#include "platform/core/Format.h"
#include "platform/core/Log.h"

#include <string>

namespace platform {

void postAccessibilityAnnouncement(std::string_view text) {
    log(format("Accessibility announcement: %@", std::string(text)));
}

} // namespace platform
