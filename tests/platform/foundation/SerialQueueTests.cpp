/*
 * Checks that a serial queue runs dispatched closures one at a time, in dispatch order, on a
 * single thread that is not the caller's, and that waitUntilIdle returns only after that work has
 * run. It also checks that work which posts back to the main run loop lets the virtual clock's
 * runUntil finish without moving time. Each test sets up a watchdog and a virtual main loop first.
 */
#include "platform/foundation/SerialQueue.h"

#include "tests/support/VirtualMainLoop.h"
#include "tests/support/Watchdog.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

TEST(SerialQueueTest, work_runs_in_order_on_its_own_thread_and_waiting_sees_it_done) {
    tw::test::Watchdog watchdog;
    tw::test::VirtualMainLoop mainLoop;
    std::vector<int> order;
    std::vector<std::thread::id> threads;
    {
        platform::SerialQueue queue;
        for (int i = 0; i < 20; ++i)
            queue.dispatch([&, i] {
                order.push_back(i);
                threads.push_back(std::this_thread::get_id());
            });
        queue.waitUntilIdle();
        ASSERT_EQ(order.size(), 20U);
        for (int i = 0; i < 20; ++i)
            EXPECT_EQ(order[i], i);
        EXPECT_NE(threads.front(), std::this_thread::get_id());
        EXPECT_EQ(threads.front(), threads.back());
        // Queued and not waited for: the queue runs it before it goes.
        queue.dispatch([&] { order.push_back(20); });
    }
    // The count is 21 because destroying the queue at the closing brace ran the last closure, even
    // though nothing waited for it.
    EXPECT_EQ(order.size(), 21U);
}

TEST(SerialQueueTest, the_virtual_clock_waits_for_a_result_the_work_posts) {
    tw::test::Watchdog watchdog;
    tw::test::VirtualMainLoop mainLoop;
    platform::SerialQueue queue;
    bool posted = false;
    auto start = mainLoop.loop->clock().uptime();
    queue.dispatch([&] { platform::RunLoop::main()->dispatch([&] { posted = true; }); });
    ASSERT_TRUE(mainLoop.loop->runUntil([&] { return posted; }, std::chrono::seconds(10)));
    EXPECT_TRUE(mainLoop.loop->clock().uptime() == start) << "no jump while the work was in flight";
}

} // namespace
