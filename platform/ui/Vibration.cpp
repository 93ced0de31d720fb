/*
 * Records each vibration by counting it and writing a log line naming the system sound; nothing
 * else happens.
 */
#include "platform/ui/Vibration.h"

#include "platform/core/Format.h"
#include "platform/core/Log.h"

namespace platform {

Vibration& Vibration::shared() {
    static Vibration vibration;
    return vibration;
}

void Vibration::vibrate() {
    ++count_;
    log(format("Device vibrated (system sound %u)", VibrateSystemSoundID));
}

} // namespace platform
