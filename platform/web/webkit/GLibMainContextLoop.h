#pragma once
// platform::GLibMainContextLoop — GLib's default main context run inside the
// main RunLoop's turns (prepare, query, poll together, check, dispatch), so
// the WebKit engine's sources and the platform's run on one thread on real
// time without either polling the other. The context is acquired for the
// main thread when the loop is made.
//
// iterateUntil runs GLib's sources alone, blocking in GLib's own poll, until
// a condition holds or a time-out passes: how the engine's asynchronous
// answers (script results, snapshots, compiled filters) are waited for
// synchronously. The platform's posted work and timers do not run meanwhile.
// Main thread.

#include "platform/foundation/EmbeddedEventLoop.h"

#include <functional>
#include <memory>

typedef struct _GMainContext GMainContext;
typedef struct _GPollFD GPollFD;

namespace platform {

class GLibMainContextLoop final : public EmbeddedEventLoop {
public:
    // The one loop for GLib's default main context.
    static std::shared_ptr<GLibMainContextLoop> shared();
    ~GLibMainContextLoop() override;

    std::optional<Duration> prepare(std::vector<pollfd>& descriptors) override;
    bool dispatch(std::span<pollfd> descriptors) override;

    // True when done() held before timeout (real time) passed.
    bool iterateUntil(const std::function<bool()>& done, Duration timeout);

private:
    GLibMainContextLoop();

    GMainContext* context_;
    std::vector<GPollFD> polled_;
    int priority_ = 0;
    bool prepared_ = false;
};

} // namespace platform
