#pragma once
// platform::RunLoop — the loop that everything on the main thread runs on:
// posted work, one-shot and repeating timers, and file-descriptor sources.
//
// Threads: dispatch() and beginBackgroundWork() may be called from any
// thread; everything else belongs to the thread that runs the loop.
//
// A turn (runOnce) waits until something is ready, then runs, in this order,
// the ready file-descriptor sources, the posted work that was queued when the
// turn began (first in, first out; work posted meanwhile waits for the next
// turn, so a post that posts again cannot starve timers), and the timers that
// are due (earlier deadlines first, equal deadlines in the order the timers
// were started). A post never runs synchronously.
//
// Timers: a repeating timer is rescheduled from its scheduled fire time, not
// from when it ran, so it does not drift; when the loop fell behind by more
// than a period it fires once and skips the missed periods. Intervals below
// 0.1 ms are raised to 0.1 ms.
//
// Waiting: with a RealClock the loop blocks in ppoll() until the next timer,
// a post from another thread, or descriptor activity. With a VirtualClock an
// idle loop does not wait: it advances the clock to the next timer, or to the
// end of the wait when that is sooner, so a minute of app time takes
// microseconds. Two things make an idle virtual loop wait for real first:
//   - watched descriptors: it polls them for real for up to sourceWait()
//     (10 ms unless set; never longer than the virtual time to the next
//     timer), since a server on 127.0.0.1 may be about to answer. Activity in
//     that time is handled without moving the clock; otherwise it jumps.
//   - background work in flight (beginBackgroundWork): virtual time stands
//     still until that work ends or posts, so a result computed on another
//     thread is never overtaken by a jump of the clock.
//   - an external deadline (startExternalDeadline, a network transfer's
//     time-out) that a jump would reach: the clock does not reach it before
//     the timer's delay has also passed in real time; until then the loop
//     polls its descriptors for real. A jump may still skip to earlier timers.
//     So a peer that answers within its time-out in real time is never timed
//     out by a jump, and one that stays silent times out after that real time.
// Embedded loops (embed) are polled with the loop's own descriptors in every
// wait and dispatched first in the turn; on a virtual clock they count as
// watched descriptors.
// A virtual loop that is never idle (work that re-posts itself forever) never
// moves its clock.
//
// Nesting: a callback may run the loop again (runOnce, runFor, runUntil), as a
// synchronous request does while it waits. The nested run continues the same
// queues in the same order: it may run posted work and timers that the outer
// turn had not reached, and the outer turn then skips them. A timer or source
// whose callback is still running is not fired again by a nested run; it
// stays due for a later turn. stop() ends the innermost runFor/runUntil.
//
// Lifetime: the loop keeps scheduled timers and watching sources alive until
// they fire (one-shot), are invalidated or cancelled, or the loop is
// destroyed, which invalidates and cancels them all. Callbacks should capture
// the loop and their owners weakly (dispatchWeak helps).

#include "platform/foundation/Clock.h"
#include "platform/foundation/EmbeddedEventLoop.h"
#include "platform/foundation/FileDescriptorSource.h"
#include "platform/foundation/RealClock.h"
#include "platform/foundation/Timer.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace platform {

class VirtualClock;

class RunLoop : public std::enable_shared_from_this<RunLoop> {
public:
    static std::shared_ptr<RunLoop> create(std::shared_ptr<Clock> clock);
    // The process's main loop, created on first use with a RealClock unless
    // setMain installed another one. Any thread may ask for it.
    static std::shared_ptr<RunLoop> main();
    static void setMain(std::shared_ptr<RunLoop> loop);

    ~RunLoop();
    RunLoop(const RunLoop&) = delete;
    RunLoop& operator=(const RunLoop&) = delete;

    Clock& clock() { return *clock_; }

    // Runs work on a later turn of this loop. Thread-safe.
    void dispatch(std::function<void()> work);
    // Runs work(target) on a later turn, unless target is gone by then.
    template <typename T, typename Work>
    void dispatchWeak(std::weak_ptr<T> target, Work work) {
        dispatch([target = std::move(target), work = std::move(work)]() mutable {
            if (auto strong = target.lock())
                work(*strong);
        });
    }

    std::shared_ptr<Timer> startOneShot(Duration delay, std::function<void()> callback);
    std::shared_ptr<Timer> startRepeating(Duration interval, std::function<void()> callback);
    // A one-shot timer for a deadline that waits on the world outside the
    // process, such as a network time-out: on a virtual clock it is not
    // reached by a jump before delay has passed in real time as well (see
    // above). On a real clock it is startOneShot.
    std::shared_ptr<Timer> startExternalDeadline(Duration delay, std::function<void()> callback);

    std::shared_ptr<FileDescriptorSource> watch(
        int fd, FileDescriptorEvents events, std::function<void(FileDescriptorEvents)> callback);

    // Runs loop inside this one's turns until unembed; the loop keeps it alive
    // until then. Embedding one twice does nothing.
    void embed(std::shared_ptr<EmbeddedEventLoop> loop);
    void unembed(const EmbeddedEventLoop& loop);
    bool embeds(const EmbeddedEventLoop& loop) const;

    // Marks work running on another thread that will post its result here.
    // Hold it (move it into the thread's function) until after the result is
    // posted. Thread-safe.
    class BackgroundWork {
    public:
        BackgroundWork() = default;
        BackgroundWork(BackgroundWork&& other) noexcept : loop_(std::move(other.loop_)) {}
        BackgroundWork& operator=(BackgroundWork&& other) noexcept;
        BackgroundWork(const BackgroundWork&) = delete;
        BackgroundWork& operator=(const BackgroundWork&) = delete;
        ~BackgroundWork() { end(); }
        // Ends the mark now rather than at destruction.
        void end();

    private:
        friend class RunLoop;
        explicit BackgroundWork(std::shared_ptr<RunLoop> loop) : loop_(std::move(loop)) {}
        std::shared_ptr<RunLoop> loop_;
    };
    BackgroundWork beginBackgroundWork();

    // One turn: waits up to maxWait (on the loop's clock) for something to be
    // ready, then runs what is ready. True when any callback ran.
    bool runOnce(Duration maxWait);
    // Runs turns until the clock has advanced by appTime, or stop(); always at
    // least one, so runFor(0) runs what is due now.
    void runFor(Duration appTime);
    // Runs turns until done() is true (checked before the first turn and after
    // each), timeout passes on the loop's clock, or stop(). False unless done.
    bool runUntil(const std::function<bool()>& done, Duration timeout);
    // Makes the innermost runFor/runUntil return once the current callback
    // returns; does nothing when none is running.
    void stop();

    // How long an idle virtual loop polls watched descriptors for real before
    // it jumps its clock.
    Duration sourceWait() const { return sourceWait_; }
    void setSourceWait(Duration wait) { sourceWait_ = wait; }

private:
    friend class Timer;
    friend class FileDescriptorSource;

    struct TimerKey {
        Duration fireUptime;
        std::uint64_t sequence;
        auto operator<=>(const TimerKey&) const = default;
    };
    struct Posted {
        std::uint64_t sequence;
        std::function<void()> work;
    };
    struct RunLevel {
        bool stopped = false;
    };
    class RunLevelScope;

    explicit RunLoop(std::shared_ptr<Clock> clock);

    std::shared_ptr<Timer> schedule(Duration delay, Duration interval, bool repeats, std::function<void()> callback);
    // How much longer, in real time, a virtual loop must wait before its
    // clock may reach target: the most any external deadline due by target
    // still waits for. Zero when none.
    Duration realTimeBeforeReaching(Duration target) const;
    void unschedule(const Timer& timer);
    void unwatch(const FileDescriptorSource& source);
    void wake();
    void endBackgroundWork();

    bool hasPostedWork();
    // The earliest deadline among timers that may fire now (not mid-callback).
    std::optional<Duration> nextTimerDeadline() const;
    // Waits for readiness; fills ready with the sources that poll reported.
    using ReadySources = std::vector<std::pair<std::shared_ptr<FileDescriptorSource>, short>>;
    // The descriptors each embedded loop asked to poll, with the results.
    struct EmbeddedPoll {
        std::shared_ptr<EmbeddedEventLoop> loop;
        std::vector<pollfd> descriptors;
    };
    void wait(Duration maxWait, ReadySources& ready, std::vector<EmbeddedPoll>& embedded);
    bool runEmbedded(std::vector<EmbeddedPoll>& embedded);
    bool runSources(const ReadySources& ready);
    bool runPostedWork();
    bool runDueTimers();
    void fire(const std::shared_ptr<Timer>& timer, Duration now);
    bool stopRequested() const { return !runLevels_.empty() && runLevels_.back()->stopped; }

    std::shared_ptr<Clock> clock_;
    VirtualClock* virtualClock_ = nullptr;
    // Paces external deadlines on a virtual clock.
    RealClock realClock_;
    int wakeFd_ = -1;

    std::mutex postedMutex_;
    std::deque<Posted> posted_;
    std::uint64_t nextPostSequence_ = 0;
    std::atomic<int> backgroundWork_ {0};

    std::map<TimerKey, std::shared_ptr<Timer>> timers_;
    std::uint64_t nextTimerSequence_ = 0;
    std::vector<std::shared_ptr<FileDescriptorSource>> sources_;
    std::vector<std::shared_ptr<EmbeddedEventLoop>> embedded_;
    std::vector<RunLevel*> runLevels_;
    Duration sourceWait_ = std::chrono::milliseconds(10);
};

} // namespace platform
