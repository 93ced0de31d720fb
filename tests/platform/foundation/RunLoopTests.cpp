/*
 * Tests RunLoop driven by a VirtualClock, whose time moves by jumps rather than in real time, and
 * once by a RealClock across threads. The VirtualLoop fixture gives each test a fresh clock, a
 * loop built on it and an events log, while Pipe supplies non-blocking descriptors to watch. The
 * tests cover timer order and phase, invalidation and callback lifetime, the idle jump to the next
 * deadline, the order of dispatched work across turns, stop and nested runs, background work
 * holding the clock, and descriptor readiness.
 */
#include "platform/foundation/RealClock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/VirtualClock.h"
#include "tests/support/Watchdog.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <fcntl.h>
#include <mutex>
#include <numeric>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

using platform::Duration;
using platform::FileDescriptorEvents;
using platform::seconds;

namespace {

class VirtualLoop : public ::testing::Test {
protected:
    Duration uptime() const { return clock->uptime(); }

    tw::test::Watchdog watchdog;
    // The loop is created from the clock, so the clock must be declared, and thus initialised,
    // before the loop.
    std::shared_ptr<platform::VirtualClock> clock = std::make_shared<platform::VirtualClock>();
    std::shared_ptr<platform::RunLoop> loop = platform::RunLoop::create(clock);
    std::vector<std::string> events;
};

class Pipe {
public:
    Pipe() {
        int fds[2];
        // Non-blocking, so a write to a full pipe or a read from an empty one returns at once
        // instead of hanging the test.
        EXPECT_EQ(::pipe2(fds, O_CLOEXEC | O_NONBLOCK), 0);
        read = fds[0];
        write = fds[1];
    }
    ~Pipe() {
        closeRead();
        closeWrite();
    }
    void closeRead() { closeOnce(read); }
    void closeWrite() { closeOnce(write); }

    int read = -1;
    int write = -1;

private:
    // Setting fd to -1 lets the destructor run after an explicit close without closing the same
    // number a second time.
    static void closeOnce(int& fd) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
};

} // namespace

TEST_F(VirtualLoop, equal_deadlines_fire_in_registration_order) {
    // Expected order: the repeating timer at 1 s, earlier at 1.5 s, then at 2 s the repeating
    // timer before a, b and c because it was registered first. The deadline at the very end of
    // runFor still fires.
    loop->startRepeating(seconds(1), [&] { events.push_back("repeating"); });
    loop->startOneShot(seconds(2), [&] { events.push_back("a"); });
    loop->startOneShot(seconds(2), [&] { events.push_back("b"); });
    loop->startOneShot(seconds(1.5), [&] { events.push_back("earlier"); });
    loop->startOneShot(seconds(2), [&] { events.push_back("c"); });
    loop->runFor(seconds(2));
    EXPECT_EQ(events, (std::vector<std::string> {"repeating", "earlier", "repeating", "a", "b", "c"}));
}

TEST_F(VirtualLoop, one_shot_fires_once_and_repeating_fires_every_period_without_drift) {
    std::vector<Duration> oneShot, repeating;
    auto once = loop->startOneShot(seconds(1), [&] { oneShot.push_back(uptime()); });
    // Each deadline is the previous deadline plus the period, not the firing time plus the period,
    // so 0.7 s steps land exactly on 1.4, 2.1 and 2.8.
    auto every = loop->startRepeating(seconds(0.7), [&] { repeating.push_back(uptime()); });
    loop->runFor(seconds(3));

    EXPECT_EQ(oneShot, (std::vector<Duration> {seconds(1)}));
    EXPECT_EQ(repeating, (std::vector<Duration> {seconds(0.7), seconds(1.4), seconds(2.1), seconds(2.8)}));
    EXPECT_FALSE(once->isValid());
    EXPECT_TRUE(every->isValid());
    // After 2.8 s the next deadline, 3.5 s, lies past the 3 s run and stays pending.
    EXPECT_EQ(every->fireUptime(), seconds(3.5));
}

TEST_F(VirtualLoop, repeating_timer_that_fell_behind_fires_once_and_keeps_its_phase) {
    int fired = 0;
    auto timer = loop->startRepeating(seconds(1), [&] { ++fired; });
    // Jumps past the 1, 2 and 3 s deadlines without running the loop. The missed ticks collapse
    // into one, and the next deadline stays on whole seconds: 4 rather than 4.5.
    clock->advance(seconds(3.5));
    loop->runOnce(Duration::zero());
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(timer->fireUptime(), seconds(4));
}

TEST_F(VirtualLoop, invalidated_timer_never_fires_again) {
    int invalidatedEarly = 0, selfInvalidating = 0, invalidatedByPeer = 0;
    // Invalidated before the loop ever runs.
    loop->startOneShot(seconds(1), [&] { ++invalidatedEarly; })->invalidate();

    std::shared_ptr<platform::Timer> self;
    self = loop->startRepeating(seconds(1), [&] {
        ++selfInvalidating;
        self->invalidate();
    });

    // Both are due in the same turn; the first stops the second.
    std::shared_ptr<platform::Timer> victim;
    // Registered before victim with the same deadline, so it runs first and victim is already
    // invalid when its turn comes.
    loop->startOneShot(seconds(2), [&] { victim->invalidate(); });
    victim = loop->startRepeating(seconds(2), [&] { ++invalidatedByPeer; });

    loop->runFor(seconds(10));
    EXPECT_EQ(invalidatedEarly, 0);
    EXPECT_EQ(selfInvalidating, 1);
    EXPECT_EQ(invalidatedByPeer, 0);
}

TEST_F(VirtualLoop, timer_holds_its_callback_only_while_valid_and_lives_while_scheduled) {
    auto forInvalidated = std::make_shared<int>(0);
    auto forOneShot = std::make_shared<int>(0);
    std::weak_ptr<int> invalidatedCapture = forInvalidated, oneShotCapture = forOneShot;
    int fired = 0;
    // The lambdas capture shared_ptr copies, so the weak pointers show when each timer releases
    // its callback.
    auto timer = loop->startRepeating(seconds(1), [forInvalidated] {});
    loop->startOneShot(seconds(1), [forOneShot, &fired] { ++fired; }); // the returned pointer is dropped
    forInvalidated.reset();
    forOneShot.reset();

    // Invalidation drops the callback at once. The unfired one-shot keeps its callback even though
    // the test dropped its pointer, because the loop holds it while it is scheduled.
    timer->invalidate();
    EXPECT_TRUE(invalidatedCapture.expired());
    EXPECT_FALSE(oneShotCapture.expired());
    loop->runFor(seconds(1));
    EXPECT_EQ(fired, 1);
    // After firing, the one-shot lets go of its callback.
    EXPECT_TRUE(oneShotCapture.expired());
}

TEST_F(VirtualLoop, idle_loop_jumps_to_each_timer_and_to_the_end_of_the_run) {
    int ticks = 0;
    loop->startRepeating(seconds(1), [&] { ++ticks; });
    // With no work pending, the loop jumps from deadline to deadline: 60 ticks in 60 s, the tick
    // at 60 s included.
    loop->runFor(seconds(60));
    EXPECT_EQ(ticks, 60);
    EXPECT_EQ(uptime(), seconds(60));

    // The predicate never holds, so runUntil returns false after its 0.25 s timeout, and the clock
    // ends exactly there.
    EXPECT_FALSE(loop->runUntil([] { return false; }, seconds(0.25)));
    EXPECT_EQ(uptime(), seconds(60.25));
    // Wall time on the virtual clock is 1.8e9 seconds plus uptime.
    EXPECT_EQ(clock->now().secondsSince1970, 1.8e9 + 60.25);
}

TEST_F(VirtualLoop, posted_work_runs_later_in_order_and_reposts_wait_for_the_next_turn) {
    loop->dispatch([&] {
        events.push_back("a");
        loop->dispatch([&] { events.push_back("reposted"); });
    });
    loop->dispatch([&] { events.push_back("b"); });
    // A zero-delay timer due in the same turn runs after the posted work.
    loop->startOneShot(Duration::zero(), [&] { events.push_back("timer"); });
    // Nothing runs until the loop does.
    EXPECT_TRUE(events.empty());

    loop->runOnce(Duration::zero());
    EXPECT_EQ(events, (std::vector<std::string> {"a", "b", "timer"}));
    loop->runOnce(Duration::zero());
    // Work posted while a turn runs waits for the next turn.
    EXPECT_EQ(events.back(), "reposted");
}

TEST_F(VirtualLoop, weak_dispatch_skips_a_target_that_is_gone) {
    auto kept = std::make_shared<std::string>("kept");
    auto gone = std::make_shared<std::string>("gone");
    // The callback receives the target by reference, and only if the target still exists.
    auto record = [&](std::string& name) { events.push_back(name); };
    loop->dispatchWeak(std::weak_ptr<std::string>(kept), record);
    loop->dispatchWeak(std::weak_ptr<std::string>(gone), record);
    gone.reset();
    loop->runOnce(Duration::zero());
    EXPECT_EQ(events, (std::vector<std::string> {"kept"}));
}

TEST_F(VirtualLoop, stop_returns_after_the_current_callback_of_the_innermost_run) {
    loop->dispatch([&] {
        events.push_back("stopper");
        loop->stop();
    });
    loop->dispatch([&] { events.push_back("after"); });
    // stop ends this run right after the stopper. after stays queued, and the clock does not jump
    // toward the 60 s end.
    loop->runFor(seconds(60));
    EXPECT_EQ(events, (std::vector<std::string> {"stopper"}));
    EXPECT_EQ(uptime(), Duration::zero());

    loop->startOneShot(seconds(1), [&] {
        // The predicate stops the nested run. Only that run ends, returning false; the outer run,
        // which ran the leftover after before this timer, goes on to its 5 s end.
        bool nestedEnded = !loop->runUntil(
            [&] {
                loop->stop();
                return false;
            },
            seconds(30));
        events.push_back(nestedEnded ? "nested stopped" : "nested done");
    });
    loop->runFor(seconds(5));
    EXPECT_EQ(events, (std::vector<std::string> {"stopper", "after", "nested stopped"}));
    EXPECT_EQ(uptime(), seconds(5)) << "stop() in the nested run ended the outer one";
}

TEST_F(VirtualLoop, nested_run_continues_the_queue_in_order) {
    bool nestedDone = false;
    loop->dispatch([&] {
        events.push_back("a");
        // The nested run takes the next queued item, b, while a is still running, and ends as soon
        // as its predicate holds, with no clock jump.
        nestedDone = loop->runUntil([&] { return events.back() == "b"; }, seconds(10));
        events.push_back("a done");
    });
    loop->dispatch([&] { events.push_back("b"); });
    loop->runOnce(Duration::zero());
    EXPECT_TRUE(nestedDone);
    EXPECT_EQ(events, (std::vector<std::string> {"a", "b", "a done"}));
    EXPECT_EQ(uptime(), Duration::zero());
}

TEST_F(VirtualLoop, nested_run_does_not_reenter_a_running_timer) {
    int depth = 0, deepest = 0, ticks = 0;
    bool innerFired = false, nestedDone = false;
    loop->startRepeating(seconds(1), [&] {
        ++ticks;
        deepest = std::max(deepest, ++depth);
        if (ticks == 1) {
            // Its deadline is 1.5 s after the first tick at 1 s, so 2.5 s, which lets the
            // repeating timer's 2 s deadline pass during the nested run.
            loop->startOneShot(seconds(1.5), [&] { innerFired = true; });
            nestedDone = loop->runUntil([&] { return innerFired; }, seconds(10));
        }
        --depth;
    });
    loop->runFor(seconds(3));

    EXPECT_TRUE(nestedDone);
    EXPECT_EQ(deepest, 1) << "the running repeating timer was fired again by the nested run";
    // First tick at 1 s; the nested run ends at 2.5 s; the missed 2 s tick is
    // made up once, then the timer keeps its phase with the 3 s tick.
    EXPECT_EQ(ticks, 3);
}

TEST_F(VirtualLoop, background_work_holds_virtual_time_until_its_result_is_posted) {
    std::size_t result = 0;
    // The work takes real time (milliseconds), in which an idle virtual loop
    // that ignored it would have jumped to its deadline many times over.
    std::thread worker([&, work = loop->beginBackgroundWork()] {
        // The work handle lives as long as the thread's lambda, so it is released only after the
        // result has been dispatched.
        std::vector<unsigned char> data(1 << 20, 1);
        auto sum = std::accumulate(data.begin(), data.end(), std::size_t {0});
        loop->dispatch([&, sum] { result = sum; });
    });
    // The deadline is an hour, yet virtual time must stay at zero, because the held work keeps the
    // loop waiting in real time for the post.
    EXPECT_TRUE(loop->runUntil([&] { return result != 0; }, seconds(3600)));
    EXPECT_EQ(result, 1u << 20);
    EXPECT_EQ(uptime(), Duration::zero());
    worker.join();
}

TEST_F(VirtualLoop, pipe_source_reports_readiness_as_watched) {
    struct Case {
        std::string name;
        FileDescriptorEvents watched;
        bool watchWriteEnd;
        std::function<void(Pipe&)> prepare;
        FileDescriptorEvents expected;
    };
    // Each row names the end watched, what is watched for and what is reported. A closed peer adds
    // Error to the readiness, and watching the write end for Read as well reports only Write.
    const std::vector<Case> cases {
        {"data to read", FileDescriptorEvents::Read, false, [](Pipe& p) { EXPECT_EQ(::write(p.write, "x", 1), 1); },
            FileDescriptorEvents::Read},
        {"room to write", FileDescriptorEvents::Read | FileDescriptorEvents::Write, true, [](Pipe&) {},
            FileDescriptorEvents::Write},
        {"writer closed", FileDescriptorEvents::Read, false, [](Pipe& p) { p.closeWrite(); },
            FileDescriptorEvents::Read | FileDescriptorEvents::Error},
        {"reader closed", FileDescriptorEvents::Write, true, [](Pipe& p) { p.closeRead(); },
            FileDescriptorEvents::Write | FileDescriptorEvents::Error},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        Pipe pipe;
        std::vector<FileDescriptorEvents> seen;
        auto source = loop->watch(row.watchWriteEnd ? pipe.write : pipe.read, row.watched,
            [&](FileDescriptorEvents events) { seen.push_back(events); });
        row.prepare(pipe);
        auto before = uptime();
        // A ready descriptor must be reported in this turn, without the clock jumping to the 60 s
        // timeout.
        loop->runOnce(seconds(60));
        EXPECT_EQ(seen, (std::vector<FileDescriptorEvents> {row.expected}));
        EXPECT_EQ(uptime(), before) << "the clock moved although the descriptor was ready";
        source->cancel();
        // A cancelled source gets no more calls, even though the descriptor may still be ready.
        loop->runOnce(Duration::zero());
        EXPECT_EQ(seen.size(), 1u) << "a cancelled source was called";
    }
}

TEST_F(VirtualLoop, quiet_source_delays_the_clock_jump_only_briefly) {
    Pipe pipe;
    int calls = 0;
    auto source = loop->watch(pipe.read, FileDescriptorEvents::Read, [&](FileDescriptorEvents) { ++calls; });
    bool fired = false;
    // The empty pipe never becomes ready. The loop still reaches the 60 s deadline and lands on
    // exactly 60 s, not beyond.
    loop->startOneShot(seconds(60), [&] { fired = true; });
    EXPECT_TRUE(loop->runUntil([&] { return fired; }, seconds(120)));
    EXPECT_EQ(uptime(), seconds(60));
    EXPECT_EQ(calls, 0);
}

TEST_F(VirtualLoop, descriptor_closed_while_watched_is_reported_once_and_cancelled) {
    Pipe pipe;
    std::vector<FileDescriptorEvents> seen;
    auto source = loop->watch(
        pipe.read, FileDescriptorEvents::Read, [&](FileDescriptorEvents events) { seen.push_back(events); });
    // The watched descriptor itself is closed here, not its peer.
    pipe.closeRead();
    loop->runOnce(Duration::zero());
    // A second turn shows that the Error report is not repeated.
    loop->runOnce(Duration::zero());
    EXPECT_EQ(seen, (std::vector<FileDescriptorEvents> {FileDescriptorEvents::Error}));
    EXPECT_FALSE(source->isValid());
}

TEST(RealLoop, post_from_another_thread_wakes_the_blocked_loop_in_order) {
    tw::test::Watchdog watchdog;
    // With the real clock, waits take real time, so a post from another thread has to wake the
    // loop.
    auto loop = platform::RunLoop::create(std::make_shared<platform::RealClock>());
    std::mutex mutex;
    std::condition_variable handedBack;
    int round = 0;
    bool abandoned = false;
    std::vector<int> received;

    // Each round is posted only after the loop ran the previous one, so the
    // loop is (as a rule) already blocked in its wait when the post arrives.
    std::thread poster([&] {
        // Five rounds of three items with values next * 3 + item, so the loop should receive 0 to
        // 14 in order.
        for (int next = 0; next < 5; ++next) {
            {
                std::unique_lock lock(mutex);
                // Waits until the loop has handled the previous round, or the test has given up,
                // so each post arrives while the loop is waiting.
                handedBack.wait(lock, [&] { return round == next || abandoned; });
                if (abandoned)
                    return;
            }
            for (int item = 0; item < 3; ++item) {
                loop->dispatch([&, value = next * 3 + item] {
                    received.push_back(value);
                    std::lock_guard lock(mutex);
                    // Runs on the loop thread. After the third item of a round, round advances and
                    // frees the poster for the next round.
                    round = static_cast<int>(received.size()) / 3;
                    handedBack.notify_one();
                });
            }
        }
    });
    // If this times out, setting abandoned below lets the poster leave its wait, so join returns.
    EXPECT_TRUE(loop->runUntil([&] { return received.size() == 15; }, seconds(10)));
    {
        std::lock_guard lock(mutex);
        abandoned = true;
    }
    handedBack.notify_one();
    poster.join();
    std::vector<int> expected(15);
    for (int i = 0; i < 15; ++i)
        expected[i] = i;
    EXPECT_EQ(received, expected);
}
