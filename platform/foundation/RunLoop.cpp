/*
 * Runs the loop's turns. wait() chooses one real wait from posted work, the earliest timer,
 * embedded-loop limits and, on a virtual clock, background work and external deadlines. It then
 * does one ppoll over sources, embedded descriptors and the eventfd, and may advance the virtual
 * clock. runOnce then dispatches embedded loops, ready sources, posted work and due timers,
 * checking stop() between phases. Timers sit in a map keyed by fire time and then start sequence,
 * so walking it from the front meets due timers first. Only the posted queue, the eventfd and the
 * background counter are touched from other threads.
 */
#include "platform/foundation/RunLoop.h"

#include "platform/core/Log.h"
#include "platform/foundation/RealClock.h"
#include "platform/foundation/VirtualClock.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace platform {

namespace {

// Floor for repeating intervals; it also keeps the interval used by fire()'s modulo above zero.
constexpr Duration minimumInterval = std::chrono::microseconds(100);
// Without a wake-up descriptor, a real wait is cut short this often so that
// posts from other threads are still noticed.
constexpr Duration wakeFallbackWait = std::chrono::milliseconds(10);
// One real wait of a virtual loop whose background work is in flight; the
// loop waits again (without moving its clock) until the work ends.
constexpr Duration backgroundWaitSlice = std::chrono::seconds(1);

// Clamps instead of overflowing, so a Duration::max() delay meaning "never" gives a deadline of
// max rather than wrapping negative: uptime 5 s plus max yields max.
Duration saturatingAdd(Duration a, Duration b) {
    if (b > Duration::zero() && a > Duration::max() - b)
        return Duration::max();
    if (b < Duration::zero() && a < Duration::min() - b)
        return Duration::min();
    return a + b;
}

// Whole seconds go to tv_sec and the leftover ticks to tv_nsec; wait() only passes waits of zero
// or more.
timespec toTimespec(Duration duration) {
    auto wholeSeconds = std::chrono::duration_cast<std::chrono::seconds>(duration);
    return timespec {static_cast<time_t>(wholeSeconds.count()), static_cast<long>((duration - wholeSeconds).count())};
}

// A function-local static is built on first call, and C++ makes that construction thread-safe.
std::mutex& mainLoopMutex() {
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<RunLoop>& mainLoopSlot() {
    static std::shared_ptr<RunLoop> loop;
    return loop;
}

} // namespace

// Marks a runFor/runUntil as running, so that stop() can reach the innermost one.
class RunLoop::RunLevelScope {
public:
    // level_ lives inside the scope, so the pointer pushed here is valid exactly while the scope
    // is on the stack; nested scopes pop in reverse order of creation.
    explicit RunLevelScope(RunLoop& loop) : loop_(loop) { loop_.runLevels_.push_back(&level_); }
    ~RunLevelScope() { loop_.runLevels_.pop_back(); }
    RunLevelScope(const RunLevelScope&) = delete;
    RunLevelScope& operator=(const RunLevelScope&) = delete;
    bool stopped() const { return level_.stopped; }

private:
    RunLoop& loop_;
    RunLevel level_;
};

// A null clock means real time. The constructor is private, so make_shared cannot reach it.
std::shared_ptr<RunLoop> RunLoop::create(std::shared_ptr<Clock> clock) {
    if (!clock)
        clock = std::make_shared<RealClock>();
    return std::shared_ptr<RunLoop>(new RunLoop(std::move(clock)));
}

// The cast is non-null only for a VirtualClock, and that pointer switches wait() into jump mode.
// Non-blocking means wake() never stalls and the drain in wait() never blocks. On failure eventfd
// returns -1, and real waits are capped at wakeFallbackWait instead.
RunLoop::RunLoop(std::shared_ptr<Clock> clock) : clock_(std::move(clock)) {
    virtualClock_ = dynamic_cast<VirtualClock*>(clock_.get());
    wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wakeFd_ < 0)
        log("RunLoop: no wake-up descriptor (%s); polling instead", std::strerror(errno));
}

RunLoop::~RunLoop() {
    // Callbacks are released only after the loop's own state is cleared, since
    // their captures may run arbitrary code as they go.
    std::vector<std::shared_ptr<void>> callbacks;
    // Moving the containers out first means any code run while captures are released finds the
    // loop's lists already empty.
    auto timers = std::move(timers_);
    for (auto& [key, timer] : timers) {
        timer->valid_ = false;
        callbacks.push_back(std::move(timer->callback_));
    }
    auto sources = std::move(sources_);
    for (auto& source : sources) {
        source->valid_ = false;
        callbacks.push_back(std::move(source->callback_));
    }
    callbacks.clear();
    if (wakeFd_ >= 0)
        ::close(wakeFd_);
}

// Creation happens under the mutex, so two threads asking at once still get one loop. The returned
// copy keeps that loop alive even if setMain later replaces it.
std::shared_ptr<RunLoop> RunLoop::main() {
    std::lock_guard lock(mainLoopMutex());
    auto& loop = mainLoopSlot();
    if (!loop)
        loop = create(std::make_shared<RealClock>());
    return loop;
}

void RunLoop::setMain(std::shared_ptr<RunLoop> loop) {
    // Destroying the old loop releases its callbacks, whose captures might call main() or
    // setMain(); with the non-recursive mutex still held that would deadlock.
    std::shared_ptr<RunLoop> previous;
    {
        std::lock_guard lock(mainLoopMutex());
        previous = std::exchange(mainLoopSlot(), std::move(loop));
    }
    // previous may be destroyed here, outside the lock.
}

// An empty function is ignored. Each post gets a rising sequence number, which lets runPostedWork
// stop at the turn's boundary.
void RunLoop::dispatch(std::function<void()> work) {
    if (!work)
        return;
    bool wasEmpty;
    {
        std::lock_guard lock(postedMutex_);
        wasEmpty = posted_.empty();
        posted_.push_back(Posted {nextPostSequence_++, std::move(work)});
    }
    // A non-empty queue is always seen before the loop waits, so only the
    // first post into an empty queue needs to wake it.
    if (wasEmpty)
        wake();
}

// Adds one to the eventfd counter, making it readable. Without a descriptor this does nothing, and
// the 10 ms fallback wait notices the post instead.
void RunLoop::wake() {
    if (wakeFd_ < 0)
        return;
    std::uint64_t one = 1;
    // A full counter (EAGAIN) already means "wake up".
    if (::write(wakeFd_, &one, sizeof one) < 0) {}
}

// A negative delay is clamped to zero in schedule, so the timer is due at once.
std::shared_ptr<Timer> RunLoop::startOneShot(Duration delay, std::function<void()> callback) {
    return schedule(delay, Duration::zero(), false, std::move(callback));
}

// The first fire is one raised interval from now. Example: 50 µs becomes 100 µs, first at now+100
// µs and then every 100 µs.
std::shared_ptr<Timer> RunLoop::startRepeating(Duration interval, std::function<void()> callback) {
    return schedule(interval, std::max(interval, minimumInterval), true, std::move(callback));
}

// The real deadline is recorded only on a virtual clock and only for a registered timer. It is
// measured on realClock_, which runs regardless of the virtual clock.
std::shared_ptr<Timer> RunLoop::startExternalDeadline(Duration delay, std::function<void()> callback) {
    auto timer = schedule(delay, Duration::zero(), false, std::move(callback));
    if (virtualClock_ && timer->isValid())
        timer->realDeadline_ = saturatingAdd(realClock_.uptime(), std::max(delay, Duration::zero()));
    return timer;
}

// Walks timers in fire order up to target, reading real uptime at most once. Each external
// deadline contributes its real time still to go. Example: one due by target with 3 s left gives 3
// s; one already past gives a negative value, which the running maximum from zero discards.
Duration RunLoop::realTimeBeforeReaching(Duration target) const {
    Duration longest = Duration::zero();
    std::optional<Duration> realNow;
    for (const auto& [key, timer] : timers_) {
        if (key.fireUptime > target)
            break;
        if (!timer->realDeadline_)
            continue;
        if (!realNow)
            realNow = realClock_.uptime();
        longest = std::max(longest, *timer->realDeadline_ - *realNow);
    }
    return longest;
}

// The sequence is unique per loop, so keys never collide even for equal fire times. A repeating
// timer's first fire uses interval and ignores delay. An empty callback yields an invalid timer
// that is never put in the map.
std::shared_ptr<Timer> RunLoop::schedule(
    Duration delay, Duration interval, bool repeats, std::function<void()> callback) {
    auto sequence = nextTimerSequence_++;
    auto fireUptime = saturatingAdd(clock_->uptime(), repeats ? interval : std::max(delay, Duration::zero()));
    std::shared_ptr<Timer> timer(
        new Timer(weak_from_this(), sequence, fireUptime, interval, repeats, std::move(callback)));
    if (!timer->callback_) {
        timer->valid_ = false;
        return timer;
    }
    timers_.emplace(TimerKey {fireUptime, sequence}, timer);
    return timer;
}

// Finds the entry through the timer's current fire time; fire() erases before changing fireUptime_
// and re-inserts after, keeping the two in step.
void RunLoop::unschedule(const Timer& timer) { timers_.erase(TimerKey {timer.fireUptime_, timer.sequence_}); }

// A negative descriptor or empty callback gives an invalid, callback-less source that is not kept
// or polled.
std::shared_ptr<FileDescriptorSource> RunLoop::watch(
    int fd, FileDescriptorEvents events, std::function<void(FileDescriptorEvents)> callback) {
    std::shared_ptr<FileDescriptorSource> source(
        new FileDescriptorSource(weak_from_this(), fd, events, std::move(callback)));
    if (fd < 0 || !source->callback_) {
        source->valid_ = false;
        source->callback_.reset();
        return source;
    }
    sources_.push_back(source);
    return source;
}

// Sources are matched by address, so only that exact source is removed.
void RunLoop::unwatch(const FileDescriptorSource& source) {
    std::erase_if(sources_, [&](const auto& watched) { return watched.get() == &source; });
}

// Duplicates are detected by address; a null loop is ignored.
void RunLoop::embed(std::shared_ptr<EmbeddedEventLoop> loop) {
    if (loop && !embeds(*loop))
        embedded_.push_back(std::move(loop));
}

void RunLoop::unembed(const EmbeddedEventLoop& loop) {
    std::erase_if(embedded_, [&](const auto& embedded) { return embedded.get() == &loop; });
}

bool RunLoop::embeds(const EmbeddedEventLoop& loop) const {
    return std::ranges::any_of(embedded_, [&](const auto& embedded) { return embedded.get() == &loop; });
}

// The counter rises before the token exists. The token holds the loop strongly, so
// endBackgroundWork always reaches a live loop.
RunLoop::BackgroundWork RunLoop::beginBackgroundWork() {
    backgroundWork_.fetch_add(1);
    return BackgroundWork(shared_from_this());
}

// The wake cuts short a virtual loop's one-second background slice, so it reconsiders the jump as
// soon as the count drops.
void RunLoop::endBackgroundWork() {
    backgroundWork_.fetch_sub(1);
    wake();
}

// Ends this token's own mark first so the counter stays balanced. The self-check stops a token
// from ending its mark and then taking back an empty pointer.
RunLoop::BackgroundWork& RunLoop::BackgroundWork::operator=(BackgroundWork&& other) noexcept {
    if (this != &other) {
        end();
        loop_ = std::move(other.loop_);
    }
    return *this;
}

// Moving loop_ out makes a second end(), or the destructor after it, a no-op; default and
// moved-from tokens do nothing.
void RunLoop::BackgroundWork::end() {
    if (auto loop = std::move(loop_))
        loop->endBackgroundWork();
}

bool RunLoop::hasPostedWork() {
    std::lock_guard lock(postedMutex_);
    return !posted_.empty();
}

// runDueTimers never fires a timer mid-callback. Counting one here would make a nested run wake
// for a deadline it then skips, over and over.
std::optional<Duration> RunLoop::nextTimerDeadline() const {
    for (const auto& [key, timer] : timers_) {
        if (!timer->firing_)
            return key.fireUptime;
    }
    return std::nullopt;
}

// keepAlive covers callbacks that drop the last outside reference to the loop. Each phase is
// written as run() || ran so it runs even after earlier phases ran something.
bool RunLoop::runOnce(Duration maxWait) {
    auto keepAlive = shared_from_this();
    ReadySources ready;
    std::vector<EmbeddedPoll> embedded;
    wait(std::max(maxWait, Duration::zero()), ready, embedded);
    bool ran = runEmbedded(embedded);
    if (stopRequested())
        return ran;
    ran = runSources(ready) || ran;
    if (stopRequested())
        return ran;
    ran = runPostedWork() || ran;
    if (stopRequested())
        return ran;
    return runDueTimers() || ran;
}

// Sources mid-callback are left out, so a nested run does not report the same readiness to them
// again.
void RunLoop::wait(Duration maxWait, ReadySources& ready, std::vector<EmbeddedPoll>& embedded) {
    std::vector<std::shared_ptr<FileDescriptorSource>> polled;
    for (const auto& source : sources_) {
        if (!source->firing_ && source->events_ != FileDescriptorEvents::None)
            polled.push_back(source);
    }

    // Pending posts force a zero wait; otherwise the wait is the shorter of maxWait and the time
    // to the next firable timer.
    Duration timeToWait = Duration::zero();
    if (!hasPostedWork()) {
        timeToWait = maxWait;
        if (auto deadline = nextTimerDeadline())
            timeToWait = std::min(timeToWait, std::max(*deadline - clock_->uptime(), Duration::zero()));
    }
    // Every embedded loop is prepared, even when the wait is zero: each
    // prepare is answered by a dispatch in the same turn.
    std::size_t embeddedDescriptors = 0;
    // Each limit an embedded loop returns can only shorten the wait, never extend it.
    for (const auto& loop : embedded_) {
        EmbeddedPoll poll {loop, {}};
        if (auto limit = loop->prepare(poll.descriptors))
            timeToWait = std::min(timeToWait, std::max(*limit, Duration::zero()));
        embeddedDescriptors += poll.descriptors.size();
        embedded.push_back(std::move(poll));
    }

    // realWait none: block until something happens.
    std::optional<Duration> realWait = Duration::zero();
    bool jumpWhenQuiet = false;
    // With background work the loop waits real slices without jumping. Otherwise, for example,
    // sourceWait 10 ms and 5 s to the next timer with an external deadline needing 2 s more real
    // time gives a 2 s real wait. The jump follows only if that wait stays quiet.
    if (virtualClock_) {
        if (timeToWait > Duration::zero()) {
            if (backgroundWork_.load() > 0) {
                realWait = backgroundWaitSlice;
            } else {
                bool watching = !polled.empty() || embeddedDescriptors > 0;
                realWait = watching ? std::min(sourceWait_, timeToWait) : Duration::zero();
                realWait = std::max(*realWait, realTimeBeforeReaching(clock_->uptime() + timeToWait));
                jumpWhenQuiet = true;
            }
        }
    } else {
        // Waiting forever becomes a blocking ppoll only when the eventfd exists to end it.
        realWait = timeToWait;
        if (wakeFd_ < 0)
            realWait = std::min(*realWait, wakeFallbackWait);
        else if (timeToWait == Duration::max())
            realWait = std::nullopt;
    }

    bool quiet = true;
    // With nothing to poll and no time to wait, the system call is skipped.
    if (!polled.empty() || embeddedDescriptors > 0 || realWait != Duration::zero()) {
        std::vector<pollfd> fds;
        // Layout is fixed: polled sources, then each embedded loop's descriptors in order, then
        // the eventfd last. The index walks below rely on it.
        fds.reserve(polled.size() + embeddedDescriptors + 1);
        for (const auto& source : polled) {
            short events = 0;
            if (hasAny(source->events_, FileDescriptorEvents::Read))
                events |= POLLIN;
            if (hasAny(source->events_, FileDescriptorEvents::Write))
                events |= POLLOUT;
            fds.push_back(pollfd {source->fd_, events, 0});
        }
        for (const auto& poll : embedded)
            fds.insert(fds.end(), poll.descriptors.begin(), poll.descriptors.end());
        if (wakeFd_ >= 0)
            fds.push_back(pollfd {wakeFd_, POLLIN, 0});
        timespec timeout {};
        if (realWait)
            timeout = toTimespec(*realWait);
        // A null signal mask leaves the thread's mask unchanged. A timeout or error leaves quiet
        // true.
        int count = ::ppoll(fds.data(), fds.size(), realWait ? &timeout : nullptr, nullptr);
        if (count > 0) {
            quiet = false;
            for (std::size_t i = 0; i < polled.size(); ++i) {
                if (fds[i].revents)
                    ready.emplace_back(polled[i], fds[i].revents);
            }
            std::size_t next = polled.size();
            for (auto& poll : embedded) {
                for (auto& descriptor : poll.descriptors)
                    descriptor.revents = fds[next++].revents;
            }
            // Reading empties the whole counter, so the next wait blocks again until a new post
            // arrives.
            if (wakeFd_ >= 0 && fds.back().revents) {
                std::uint64_t wakes = 0;
                if (::read(wakeFd_, &wakes, sizeof wakes) < 0) {}
            }
        }
    }
    // A wait cut short (a signal) leaves an external deadline's real time unspent.
    if (jumpWhenQuiet && quiet && !hasPostedWork()
        && realTimeBeforeReaching(clock_->uptime() + timeToWait) <= Duration::zero())
        virtualClock_->advance(timeToWait);
}

// Every embedded loop is dispatched, even after another one ran, since each was prepared this
// turn.
bool RunLoop::runEmbedded(std::vector<EmbeddedPoll>& embedded) {
    bool ran = false;
    for (auto& poll : embedded)
        ran = poll.loop->dispatch(poll.descriptors) || ran;
    return ran;
}

// A source cancelled by an earlier callback in this turn, or still mid-callback, is skipped.
// POLLHUP counts as Read, so a reader sees end of file, and also as Error.
bool RunLoop::runSources(const ReadySources& ready) {
    bool ran = false;
    for (const auto& [source, revents] : ready) {
        if (!source->valid_ || source->firing_)
            continue;
        auto watched = source->events_;
        auto events = FileDescriptorEvents::None;
        if ((revents & (POLLIN | POLLHUP)) && hasAny(watched, FileDescriptorEvents::Read))
            events |= FileDescriptorEvents::Read;
        if ((revents & POLLOUT) && hasAny(watched, FileDescriptorEvents::Write))
            events |= FileDescriptorEvents::Write;
        if (revents & (POLLERR | POLLHUP | POLLNVAL))
            events |= FileDescriptorEvents::Error;
        if (watched == FileDescriptorEvents::None || events == FileDescriptorEvents::None)
            continue;
        // The copy keeps the callback alive while it runs, even if cancel() below or the callback
        // itself drops the source's own reference.
        auto callback = source->callback_;
        // The descriptor was closed under the source; a later descriptor with
        // the same number is not this one.
        if (revents & POLLNVAL)
            source->cancel();
        // firing_ keeps nested runs from polling this source or calling it again until it returns.
        source->firing_ = true;
        (*callback)(events);
        source->firing_ = false;
        ran = true;
        if (stopRequested())
            break;
    }
    return ran;
}

// Only work queued before end runs. Example: the queue holds 4 and 5, so end is 6; if 5 posts work
// 6, that waits for the next turn. The lock is released around each call, so work can post again
// and other threads are not blocked.
bool RunLoop::runPostedWork() {
    std::uint64_t end;
    {
        std::lock_guard lock(postedMutex_);
        end = nextPostSequence_;
    }
    bool ran = false;
    for (;;) {
        std::function<void()> work;
        {
            std::lock_guard lock(postedMutex_);
            if (posted_.empty() || posted_.front().sequence >= end)
                break;
            work = std::move(posted_.front().work);
            posted_.pop_front();
        }
        work();
        ran = true;
        if (stopRequested())
            break;
    }
    return ran;
}

// Due timers are copied out first, because callbacks may insert into or erase from timers_ while
// they run.
bool RunLoop::runDueTimers() {
    auto now = clock_->uptime();
    std::vector<std::shared_ptr<Timer>> due;
    for (const auto& [key, timer] : timers_) {
        if (key.fireUptime > now)
            break;
        if (!timer->firing_)
            due.push_back(timer);
    }
    bool ran = false;
    for (const auto& timer : due) {
        // Invalidated, or already fired by a nested run, since the list was made.
        if (!timer->valid_ || timer->fireUptime_ > now)
            continue;
        fire(timer, now);
        ran = true;
        if (stopRequested())
            break;
    }
    return ran;
}

// Erases under the old key before fireUptime_ changes. A repeating timer is re-inserted before its
// callback, so the callback can cancel it. Catch-up example: fired at 100, interval 30, now 170:
// 130 ≤ 170, so 170 − (70 mod 30 = 10) + 30 = 190. A one-shot is invalidated first, and the local
// copy of its callback still runs.
void RunLoop::fire(const std::shared_ptr<Timer>& timer, Duration now) {
    timers_.erase(TimerKey {timer->fireUptime_, timer->sequence_});
    auto callback = timer->callback_;
    if (timer->repeats_) {
        auto next = saturatingAdd(timer->fireUptime_, timer->interval_);
        // Fell behind: the next period boundary after now, not a burst of the missed ones.
        if (next <= now)
            next = saturatingAdd(now - (now - timer->fireUptime_) % timer->interval_, timer->interval_);
        timer->fireUptime_ = next;
        timers_.emplace(TimerKey {next, timer->sequence_}, timer);
    } else {
        timer->valid_ = false;
        timer->callback_.reset();
    }
    timer->firing_ = true;
    (*callback)();
    timer->firing_ = false;
}

// Always runs at least one turn. A negative remaining time is clamped to zero by runOnce, and a
// real-clock turn ending early just loops.
void RunLoop::runFor(Duration appTime) {
    auto keepAlive = shared_from_this();
    RunLevelScope level(*this);
    auto end = saturatingAdd(clock_->uptime(), appTime);
    do {
        runOnce(end - clock_->uptime());
    } while (!level.stopped() && clock_->uptime() < end);
}

// With a zero timeout, done() is checked once and no turn runs.
bool RunLoop::runUntil(const std::function<bool()>& done, Duration timeout) {
    auto keepAlive = shared_from_this();
    RunLevelScope level(*this);
    auto end = saturatingAdd(clock_->uptime(), timeout);
    for (;;) {
        if (done())
            return true;
        auto now = clock_->uptime();
        if (level.stopped() || now >= end)
            return false;
        runOnce(end - now);
    }
}

// Only the innermost level is marked; outer runs keep going after it returns.
void RunLoop::stop() {
    if (!runLevels_.empty())
        runLevels_.back()->stopped = true;
}

} // namespace platform
