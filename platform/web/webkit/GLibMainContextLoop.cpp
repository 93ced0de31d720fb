/*
 * Drives GLib's default main context from another loop in steps: prepare gathers the file
 * descriptors and the timeout to poll, the caller polls them, and dispatch hands the results back
 * and runs the sources that are ready. The two calls must alternate; prepared_ marks that a
 * prepare is pending and priority_ carries its result into the check. iterateUntil runs the
 * context directly until a condition holds or a timeout passes.
 */
#include "platform/web/webkit/GLibMainContextLoop.h"

#include <glib.h>

#include <algorithm>
#include <chrono>

namespace platform {

std::shared_ptr<GLibMainContextLoop> GLibMainContextLoop::shared() {
    // One instance for the process, so the default context is acquired once.
    static std::shared_ptr<GLibMainContextLoop> loop(new GLibMainContextLoop());
    return loop;
}

// Acquiring the default context makes this thread its owner, which prepare, check and dispatch
// need.
GLibMainContextLoop::GLibMainContextLoop() : context_(g_main_context_default()) { g_main_context_acquire(context_); }

GLibMainContextLoop::~GLibMainContextLoop() { g_main_context_release(context_); }

std::optional<Duration> GLibMainContextLoop::prepare(std::vector<pollfd>& descriptors) {
    // True means a source is already ready; the loop is then told not to block.
    bool ready = g_main_context_prepare(context_, &priority_);
    prepared_ = true;
    // Kept between turns: the set rarely changes, so this allocates almost never.
    polled_.resize(std::max<std::size_t>(polled_.size(), 8));
    gint timeoutMilliseconds = -1;
    gint count = 0;
    // query returns the number of descriptors it needs; when that exceeds the buffer, the buffer
    // grows to fit and the query runs again.
    for (;;) {
        count = g_main_context_query(
            context_, priority_, &timeoutMilliseconds, polled_.data(), static_cast<gint>(polled_.size()));
        if (count <= static_cast<gint>(polled_.size()))
            break;
        polled_.resize(static_cast<std::size_t>(count));
    }
    for (gint i = 0; i < count; ++i)
        descriptors.push_back(pollfd {polled_[i].fd, static_cast<short>(polled_[i].events), 0});
    if (ready)
        return Duration::zero();
    // GLib's -1 means no timeout, which becomes an unbounded wait.
    if (timeoutMilliseconds < 0)
        return std::nullopt;
    return std::chrono::milliseconds(timeoutMilliseconds);
}

bool GLibMainContextLoop::dispatch(std::span<pollfd> descriptors) {
    // A dispatch without a pending prepare does nothing, keeping GLib's prepare, check and
    // dispatch order.
    if (!prepared_)
        return false;
    prepared_ = false;
    polled_.resize(std::max(polled_.size(), descriptors.size()));
    for (std::size_t i = 0; i < descriptors.size(); ++i)
        polled_[i] = GPollFD {descriptors[i].fd, static_cast<gushort>(descriptors[i].events),
            static_cast<gushort>(descriptors[i].revents)};
    if (!g_main_context_check(context_, priority_, polled_.data(), static_cast<gint>(descriptors.size())))
        return false;
    g_main_context_dispatch(context_);
    return true;
}

bool GLibMainContextLoop::iterateUntil(const std::function<bool()>& done, Duration timeout) {
    bool timedOut = false;
    auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(timeout).count();
    // A negative timeout becomes 0 and one beyond GLib's range is capped; 1.5 s gives a 1500 ms
    // source.
    GSource* timer = g_timeout_source_new(static_cast<guint>(std::clamp<long long>(milliseconds, 0, G_MAXUINT)));
    g_source_set_callback(
        timer,
        [](gpointer flag) -> gboolean {
            *static_cast<bool*>(flag) = true;
            // The source removes itself after setting the flag once.
            return G_SOURCE_REMOVE;
        },
        &timedOut, nullptr);
    g_source_attach(timer, context_);
    while (!done() && !timedOut)
        g_main_context_iteration(context_, TRUE);
    // The timeout source is destroyed even when done came first, so it cannot fire later into the
    // flag on this frame.
    g_source_destroy(timer);
    g_source_unref(timer);
    // Reports done itself, so a condition met as the timeout fired still counts as success.
    return done();
}

} // namespace platform
