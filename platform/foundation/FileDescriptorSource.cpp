#include "platform/foundation/FileDescriptorSource.h"

#include "platform/foundation/RunLoop.h"

namespace platform {

FileDescriptorSource::FileDescriptorSource(
    std::weak_ptr<RunLoop> loop, int fd, FileDescriptorEvents events, Callback callback) :
    loop_(std::move(loop)),
    fd_(fd),
    events_(events),
    callback_(callback ? std::make_shared<Callback>(std::move(callback)) : nullptr) {}

void FileDescriptorSource::cancel() {
    if (!valid_)
        return;
    valid_ = false;
    // Released last: what the callback captured may call back into the loop.
    auto callback = std::move(callback_);
    if (auto loop = loop_.lock())
        loop->unwatch(*this);
}

} // namespace platform
