#include "platform/web/webkit/GLibMainContextLoop.h"

#include <glib.h>

#include <algorithm>
#include <chrono>

namespace platform {

std::shared_ptr<GLibMainContextLoop> GLibMainContextLoop::shared() {
    static std::shared_ptr<GLibMainContextLoop> loop(new GLibMainContextLoop());
    return loop;
}

GLibMainContextLoop::GLibMainContextLoop() : context_(g_main_context_default()) { g_main_context_acquire(context_); }

GLibMainContextLoop::~GLibMainContextLoop() { g_main_context_release(context_); }

std::optional<Duration> GLibMainContextLoop::prepare(std::vector<pollfd>& descriptors) {
    bool ready = g_main_context_prepare(context_, &priority_);
    prepared_ = true;
    std::vector<GPollFD> polled(8);
    gint timeoutMilliseconds = -1;
    for (;;) {
        gint count = g_main_context_query(
            context_, priority_, &timeoutMilliseconds, polled.data(), static_cast<gint>(polled.size()));
        if (count <= static_cast<gint>(polled.size())) {
            polled.resize(count);
            break;
        }
        polled.resize(count);
    }
    for (const auto& descriptor : polled)
        descriptors.push_back(pollfd {descriptor.fd, static_cast<short>(descriptor.events), 0});
    if (ready)
        return Duration::zero();
    if (timeoutMilliseconds < 0)
        return std::nullopt;
    return std::chrono::milliseconds(timeoutMilliseconds);
}

bool GLibMainContextLoop::dispatch(std::span<pollfd> descriptors) {
    if (!prepared_)
        return false;
    prepared_ = false;
    std::vector<GPollFD> polled;
    polled.reserve(descriptors.size());
    for (const auto& descriptor : descriptors)
        polled.push_back(
            GPollFD {descriptor.fd, static_cast<gushort>(descriptor.events), static_cast<gushort>(descriptor.revents)});
    if (!g_main_context_check(context_, priority_, polled.data(), static_cast<gint>(polled.size())))
        return false;
    g_main_context_dispatch(context_);
    return true;
}

bool GLibMainContextLoop::iterateUntil(const std::function<bool()>& done, Duration timeout) {
    bool timedOut = false;
    auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(timeout).count();
    GSource* timer = g_timeout_source_new(static_cast<guint>(std::clamp<long long>(milliseconds, 0, G_MAXUINT)));
    g_source_set_callback(
        timer,
        [](gpointer flag) -> gboolean {
            *static_cast<bool*>(flag) = true;
            return G_SOURCE_REMOVE;
        },
        &timedOut, nullptr);
    g_source_attach(timer, context_);
    while (!done() && !timedOut)
        g_main_context_iteration(context_, TRUE);
    g_source_destroy(timer);
    g_source_unref(timer);
    return done();
}

} // namespace platform
