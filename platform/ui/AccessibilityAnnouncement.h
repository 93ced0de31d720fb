#pragma once
// platform::postAccessibilityAnnouncement — speaks a short text to a person
// using the screen reader. The simulated device has no speech: the
// announcement is written to the system log as
// "Accessibility announcement: <text>" so a person (or a test) can follow it.
// Main thread only.

#include <string_view>

namespace platform {

void postAccessibilityAnnouncement(std::string_view text);

} // namespace platform
