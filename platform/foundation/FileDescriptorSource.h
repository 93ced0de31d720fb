#pragma once
// platform::FileDescriptorSource — a file descriptor that a RunLoop watches
// for readiness, made by RunLoop::watch. Lives on the loop's thread.
//
// Readiness is level-triggered: while the descriptor stays ready the callback
// runs once per loop turn. Error is reported whenever any event is watched
// (watching Error alone reports only errors); a hang-up is reported as Error and, when Read is watched, as Read
// too (reading then gives end-of-file). A descriptor closed while watched is
// reported once as Error and the source is cancelled. Use non-blocking
// descriptors: readiness reported in a turn may already have been consumed
// (by a nested run of the loop) when the callback runs.
//
// The loop keeps a watching source alive: dropping the returned pointer does
// not stop it, cancel() does. The source owns nothing of the descriptor; the
// caller closes it, after cancelling.

#include <functional>
#include <memory>

namespace platform {

class RunLoop;

enum class FileDescriptorEvents : unsigned {
    None = 0,
    Read = 1 << 0,
    Write = 1 << 1,
    Error = 1 << 2,
};

constexpr FileDescriptorEvents operator|(FileDescriptorEvents a, FileDescriptorEvents b) {
    return static_cast<FileDescriptorEvents>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}
constexpr FileDescriptorEvents operator&(FileDescriptorEvents a, FileDescriptorEvents b) {
    return static_cast<FileDescriptorEvents>(static_cast<unsigned>(a) & static_cast<unsigned>(b));
}
constexpr FileDescriptorEvents& operator|=(FileDescriptorEvents& a, FileDescriptorEvents b) { return a = a | b; }
// True when set holds any of the events in wanted.
constexpr bool hasAny(FileDescriptorEvents set, FileDescriptorEvents wanted) {
    return (set & wanted) != FileDescriptorEvents::None;
}

class FileDescriptorSource {
public:
    FileDescriptorSource(const FileDescriptorSource&) = delete;
    FileDescriptorSource& operator=(const FileDescriptorSource&) = delete;

    int fd() const { return fd_; }
    FileDescriptorEvents events() const { return events_; }
    // What to watch from the next poll on. None pauses the source (no
    // errors are reported either) without cancelling it.
    void setEvents(FileDescriptorEvents events) { events_ = events; }
    // Stops watching for good and drops the callback. Safe to call more than
    // once, from the source's own callback, and after the loop is gone.
    void cancel();
    bool isValid() const { return valid_; }

private:
    friend class RunLoop;
    using Callback = std::function<void(FileDescriptorEvents)>;

    FileDescriptorSource(std::weak_ptr<RunLoop> loop, int fd, FileDescriptorEvents events, Callback callback);

    std::weak_ptr<RunLoop> loop_;
    int fd_;
    FileDescriptorEvents events_;
    bool valid_ = true;
    bool firing_ = false;
    std::shared_ptr<Callback> callback_;
};

} // namespace platform
