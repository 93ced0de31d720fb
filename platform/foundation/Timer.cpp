#include "platform/foundation/Timer.h"

#include "platform/foundation/RunLoop.h"

namespace platform {

Timer::Timer(std::weak_ptr<RunLoop> loop, std::uint64_t sequence, Duration fireUptime, Duration interval, bool repeats,
    Callback callback) :
    loop_(std::move(loop)),
    sequence_(sequence),
    fireUptime_(fireUptime),
    interval_(interval),
    repeats_(repeats),
    callback_(callback ? std::make_shared<Callback>(std::move(callback)) : nullptr) {}

void Timer::invalidate() {
    if (!valid_)
        return;
    valid_ = false;
    // Released last: what the callback captured may call back into the loop.
    auto callback = std::move(callback_);
    if (auto loop = loop_.lock())
        loop->unschedule(*this);
}

} // namespace platform
