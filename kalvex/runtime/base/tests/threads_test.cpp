#include "kalvex/runtime/base/threads.h"

#include <gtest/gtest.h>

#include <sys/types.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "kalvex/testing/child_process.h"

namespace {

using kalvex_test::count_of;
using kalvex_test::run_in_child;

// The argument block of one half of a recursive sum over [first, last).
struct SumTask {
    const std::uint64_t* values;
    std::uint64_t first;
    std::uint64_t last;
    int depth;  // splits still allowed; shrinks by one per fork
    std::uint64_t sum;
    pthread_t ran_on;
};

void sum_range(SumTask& task);

void sum_task(kmb_Thread& thread) { sum_range(*static_cast<SumTask*>(thread.data)); }

void sum_range(SumTask& task) {
    task.ran_on = pthread_self();
    if (task.depth == 0 || task.last - task.first < 2) {
        task.sum = 0;
        for (std::uint64_t i = task.first; i < task.last; i++) task.sum += task.values[i];
        return;
    }
    std::uint64_t middle = task.first + (task.last - task.first) / 2;
    SumTask left{task.values, task.first, middle, task.depth - 1, 0, {}};
    SumTask right{task.values, middle, task.last, task.depth - 1, 0, {}};
    kmb_Thread thread;
    kmb_THR_fork(thread, sum_task, &left);
    sum_range(right);
    kmb_THR_wait(thread);
    task.sum = left.sum + right.sum;
}

std::vector<std::uint64_t> one_to(std::uint64_t n) {
    std::vector<std::uint64_t> values(n);
    for (std::uint64_t i = 0; i < n; i++) values[i] = i + 1;
    return values;
}

int refuse_thread(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*) { return EAGAIN; }

int join_calls = 0;
int counting_join(pthread_t handle, void** result) {
    join_calls++;
    return pthread_join(handle, result);
}

int failing_join(pthread_t handle, void** result) {
    pthread_join(handle, result);
    return EINVAL;
}

// Puts the real thread primitives back after every test.
class ForkJoin : public ::testing::Test {
protected:
    void SetUp() override { join_calls = 0; }
    void TearDown() override {
        kmb_THR_create_thread = pthread_create;
        kmb_THR_join_thread = pthread_join;
        kmb_THR_runnable_threads = kmb_SYS_runnable_threads;
    }
};

TEST_F(ForkJoin, RunsTheForkedHalfOnAnotherThread) {
    std::vector<std::uint64_t> values = one_to(1000);
    SumTask left{values.data(), 0, 500, 0, 0, {}};
    kmb_THR_join_thread = counting_join;
    kmb_Thread thread;
    kmb_THR_fork(thread, sum_task, &left);
    SumTask right{values.data(), 500, 1000, 0, 0, {}};
    sum_range(right);
    kmb_THR_wait(thread);
    EXPECT_EQ(thread.done, 1u);
    EXPECT_EQ(thread.ran_inline, 0u);
    EXPECT_EQ(thread.data, &left);
    EXPECT_EQ(join_calls, 1);
    EXPECT_FALSE(pthread_equal(left.ran_on, pthread_self()));
    EXPECT_EQ(left.sum + right.sum, 1000u * 1001u / 2);
}

TEST_F(ForkJoin, RecursiveSplitsMatchTheClosedForm) {
    constexpr std::uint64_t n = 100000;
    std::vector<std::uint64_t> values = one_to(n);
    for (int depth : {0, 1, 3, 5}) {
        SumTask task{values.data(), 0, n, depth, 0, {}};
        sum_range(task);
        EXPECT_EQ(task.sum, n * (n + 1) / 2) << "depth " << depth;
    }
}

TEST_F(ForkJoin, WithoutAThreadTheHalfRunsInlineAfterAWarning) {
    auto run = run_in_child("", [] {
        kmb_THR_create_thread = refuse_thread;
        kmb_THR_join_thread = counting_join;
        std::vector<std::uint64_t> values = one_to(10);
        SumTask left{values.data(), 0, 10, 0, 0, {}};
        kmb_Thread thread;
        kmb_THR_fork(thread, sum_task, &left);
        // Already done before the fork returned, on this thread.
        bool finished_at_fork = thread.done == 1 && left.sum == 55 && pthread_equal(left.ran_on, pthread_self());
        kmb_THR_wait(thread);
        return std::to_string(finished_at_fork) + " " + std::to_string(thread.ran_inline) + " " +
               std::to_string(join_calls);
    });
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.result, "1 1 0");  // the wait did not call the POSIX join
    EXPECT_EQ(run.output, "\x1b[01;31mWarning: Unable to create thread.\n\x1b[01;37m");
}

TEST_F(ForkJoin, TheStatusLineFormPutsABlankLineBeforeTheWarning) {
    auto run = run_in_child("", [] {
        kmb_THR_create_thread = refuse_thread;
        std::vector<std::uint64_t> values = one_to(4);
        SumTask left{values.data(), 0, 4, 0, 0, {}};
        kmb_Thread thread;
        kmb_THR_fork_nl(thread, sum_task, &left);
        kmb_THR_wait(thread);
        return std::to_string(left.sum);
    });
    EXPECT_EQ(run.result, "10");
    EXPECT_EQ(run.output, "\n\x1b[01;31mWarning: Unable to create thread.\n\x1b[01;37m");
}

TEST_F(ForkJoin, EveryComputationCompletesWhenNoThreadCanBeMade) {
    auto run = run_in_child("", [] {
        kmb_THR_create_thread = refuse_thread;
        constexpr std::uint64_t n = 1000;
        std::vector<std::uint64_t> values = one_to(n);
        SumTask task{values.data(), 0, n, 3, 0, {}};
        sum_range(task);
        return std::to_string(task.sum);
    });
    EXPECT_EQ(run.result, std::to_string(1000 * 1001 / 2));
    // Depth 3 forks once at the top, twice below, four times below that.
    EXPECT_EQ(count_of(run.output, "Warning: Unable to create thread."), 7u);
}

TEST_F(ForkJoin, AFailedWaitIsAFatalStop) {
    auto run = run_in_child("\n", [] {
        kmb_THR_join_thread = failing_join;
        std::vector<std::uint64_t> values = one_to(4);
        SumTask left{values.data(), 0, 4, 0, 0, {}};
        kmb_Thread thread;
        kmb_THR_fork(thread, sum_task, &left);
        kmb_THR_wait(thread);
        return std::string("returned");
    });
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.result, "");
    std::string text = kalvex_test::strip_colours(run.output);
    EXPECT_EQ(count_of(text, "Thread Error: Wait for thread has failed.\n\nError Code = 22\n"), 1u) << text;
    EXPECT_EQ(count_of(text, "Possible Memory Allocation Failure."), 1u) << text;
}

// With the real primitives a joined thread parks and serves the next fork.
TEST_F(ForkJoin, AJoinedThreadServesTheNextForkAndNeverTheForkingThread) {
    std::vector<std::uint64_t> values = one_to(100);
    std::vector<pthread_t> ran_on;
    for (int round = 0; round < 3; round++) {
        SumTask left{values.data(), 0, 100, 0, 0, {}};
        kmb_Thread thread;
        kmb_THR_fork(thread, sum_task, &left);
        kmb_THR_wait(thread);
        EXPECT_EQ(left.sum, 5050u);
        EXPECT_EQ(thread.done, 1u);
        EXPECT_EQ(thread.ran_inline, 0u);
        EXPECT_FALSE(pthread_equal(left.ran_on, pthread_self()));
        ran_on.push_back(left.ran_on);
    }
    EXPECT_TRUE(pthread_equal(ran_on[0], ran_on[1]) && pthread_equal(ran_on[1], ran_on[2]));
}

// Forks from many threads at once, nested eight deep, so that parked threads
// are taken and given back concurrently: every half runs once and every sum is
// whole.
TEST_F(ForkJoin, NestedForksFromManyThreadsAtOnceEachRunOnce) {
    constexpr std::uint64_t n = 1 << 16;
    std::vector<std::uint64_t> values = one_to(n);
    for (int round = 0; round < 20; round++) {
        std::vector<SumTask> tasks(4, SumTask{values.data(), 0, n, 8, 0, {}});
        std::vector<std::thread> callers;
        for (SumTask& task : tasks) callers.emplace_back([&task] { sum_range(task); });
        for (std::thread& caller : callers) caller.join();
        for (const SumTask& task : tasks) ASSERT_EQ(task.sum, n * (n + 1) / 2) << "round " << round;
    }
}

// A task that sleeps a while before and after its sum, so that the joining
// thread, or the worker waiting for its next task, gives up watching and parks.
struct SlowSum {
    SumTask sum;
    int sleep_before_us;
};

void slow_sum_task(kmb_Thread& thread) {
    auto& slow = *static_cast<SlowSum*>(thread.data);
    std::this_thread::sleep_for(std::chrono::microseconds(slow.sleep_before_us));
    sum_range(slow.sum);
}

// Rounds of forks and joins in each order in which the two sides can meet: the
// task ends while the joiner still watches or after it has parked, and the next
// fork comes while the worker still watches or after it has parked. A lost
// wake-up hangs the test; a result the joiner cannot see shows as a wrong sum.
void meet_in_every_order() {
    struct Case {
        int task_sleep_us;  // in the task, before its sum
        int gap_us;         // on the forking thread, between rounds
    };
    constexpr Case cases[] = {{0, 0}, {0, 2000}, {2000, 0}, {2000, 2000}, {30, 30}};
    std::vector<std::uint64_t> values = one_to(3000);
    for (const Case& c : cases) {
        SCOPED_TRACE("task sleeps " + std::to_string(c.task_sleep_us) + " us, gap " + std::to_string(c.gap_us) +
                     " us");
        for (int round = 0; round < 40; round++) {
            std::vector<SlowSum> parts;
            for (std::uint64_t p = 0; p < 3; p++)
                parts.push_back({SumTask{values.data(), 1000 * p, 1000 * (p + 1), 0, 0, {}}, c.task_sleep_us});
            kmb_Thread threads[3];
            for (int p = 0; p < 3; p++) kmb_THR_fork(threads[p], slow_sum_task, &parts[p]);
            for (kmb_Thread& thread : threads) kmb_THR_wait(thread);
            ASSERT_EQ(parts[0].sum.sum + parts[1].sum.sum + parts[2].sum.sum, 3000u * 3001u / 2) << "round " << round;
            for (kmb_Thread& thread : threads) ASSERT_EQ(thread.done, 1u);
            std::this_thread::sleep_for(std::chrono::microseconds(c.gap_us));
        }
    }
}

TEST_F(ForkJoin, ForksAndJoinsMeetWhetherEitherSideWatchesOrHasParked) { meet_in_every_order(); }

// A machine with more runnable threads than processors: the counts of
// runnable threads that the watches read, through the seam.
std::atomic<int> crowd_reads{0};
int crowded_machine() {
    crowd_reads++;
    return static_cast<int>(kmb_SYS_processor_count()) + 1;
}
int machine_at_capacity() {
    crowd_reads++;
    return static_cast<int>(kmb_SYS_processor_count());
}

// A watch that gives way to a crowded machine ends early and parks: forks and
// joins must still meet in each order in which the two sides can, and so when
// the machine turns crowded or idle while forks are in flight (the state below
// changes every few rounds and is read at most once a millisecond, so some
// threads of one fork tree see it change and others do not).
TEST_F(ForkJoin, ForksAndJoinsMeetWhenTheWatchGivesWayToACrowdedMachine) {
    crowd_reads = 0;
    kmb_THR_runnable_threads = crowded_machine;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    meet_in_every_order();
    EXPECT_GT(crowd_reads.load(), 0);

    std::vector<std::uint64_t> values = one_to(1000);
    for (int round = 0; round < 400; round++) {
        if (round % 7 == 0)
            kmb_THR_runnable_threads = round % 14 == 0 ? crowded_machine : machine_at_capacity;
        SumTask task{values.data(), 0, 1000, 3, 0, {}};
        sum_range(task);
        ASSERT_EQ(task.sum, 500500u) << "round " << round;
        std::this_thread::sleep_for(std::chrono::microseconds(round % 3 == 0 ? 300 : 0));
    }
}

// A task that keeps the thread that forked it waiting: it tells that thread
// when it has started, then reads its scheduling state until it sleeps, which
// it does only once it has parked in its wait (or until 50 ms have passed).
struct JoinerWatch {
    pid_t joiner;
    std::atomic<bool> started{false};
};

bool thread_asleep(pid_t thread) {
    std::ifstream stat("/proc/self/task/" + std::to_string(thread) + "/stat");
    std::string line;
    std::getline(stat, line);
    // The state follows the name, which is in parentheses and may hold spaces.
    const std::size_t name_end = line.rfind(')');
    return name_end != std::string::npos && name_end + 2 < line.size() && line[name_end + 2] == 'S';
}

void watch_joiner_task(kmb_Thread& thread) {
    auto& watch = *static_cast<JoinerWatch*>(thread.data);
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::milliseconds(50);
    watch.started = true;
    // The two threads may share a processor: each lets the other run.
    while (!thread_asleep(watch.joiner) && std::chrono::steady_clock::now() < give_up) {
        std::this_thread::yield();
    }
}

// A thread that joins a running task watches for it first, unless the
// machine is crowded, where it parks at once and leaves its processor to the
// threads waiting for one. The task ends only once the joiner sleeps, so a
// joiner that watches spends at least one slice of its wait watching however
// the machine's own load delays either thread; one that parks spends none.
TEST_F(ForkJoin, AJoinerWatchesUnlessTheMachineIsCrowded) {
    const struct {
        const char* machine;
        kmb_THR_count_function runnable;
        bool watches;
    } cases[] = {{"crowded", crowded_machine, false}, {"at capacity", machine_at_capacity, true}};
    for (const auto& c : cases) {
        kmb_THR_runnable_threads = c.runnable;
        // The count is read at most once a millisecond.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        for (int round = 0; round < 8; round++) {
            JoinerWatch watch{static_cast<pid_t>(gettid())};
            kmb_Thread thread;
            kmb_THR_fork(thread, watch_joiner_task, &watch);
            while (!watch.started) std::this_thread::yield();
            const std::uint64_t before = kmb_THR_watch_slices();
            kmb_THR_wait(thread);
            const std::uint64_t slices = kmb_THR_watch_slices() - before;
            EXPECT_EQ(slices > 0, c.watches) << c.machine << ", round " << round << ": " << slices << " slices";
        }
    }
}

TEST(RunnableThreads, CountsAtLeastTheThreadThatAsks) { EXPECT_GE(kmb_SYS_runnable_threads(), 1); }

// A task that counts its runs in its own counter.
void counted_task(kmb_Thread& thread) { ++*static_cast<std::atomic<int>*>(thread.data); }

// A forked task taken back (kmb_THR_withdraw) never runs; one that could not
// be taken back runs once, and its wait returns after it. Rounds of three
// forks, each withdrawn at once or after a moment (so that some have started),
// with the workers watching, parked after a gap, or parked at once on a
// crowded machine. A withdrawal that lost the race with the worker's claim
// would run a task whose round has ended (a count that is not 0 or 1, or one
// that changes after the round); a worker left holding a withdrawn offer
// would hang the forks that follow, as would an offer no worker sees.
TEST_F(ForkJoin, AWithdrawnTaskNeverRunsAndAnyOtherRunsOnceByItsWait) {
    constexpr int rounds = 1500;
    constexpr int forks = 3;
    const auto counts = std::make_unique<std::atomic<int>[]>(rounds * forks);
    std::vector<bool> withdrawn(rounds * forks);
    int taken_back = 0;
    int waited_for = 0;
    for (int round = 0; round < rounds; round++) {
        if (round % 500 == 0) {
            kmb_THR_runnable_threads = round == 500 ? crowded_machine : kmb_SYS_runnable_threads;
        }
        kmb_Thread threads[forks];
        std::atomic<int>* const count = &counts[round * forks];
        for (int p = 0; p < forks; p++) kmb_THR_fork(threads[p], counted_task, &count[p]);
        if (round % 4 == 1) std::this_thread::sleep_for(std::chrono::microseconds(20));
        for (int p = 0; p < forks; p++) {
            withdrawn[round * forks + p] = kmb_THR_withdraw(threads[p]);
            // A second call answers the same.
            ASSERT_EQ(kmb_THR_withdraw(threads[p]), withdrawn[round * forks + p]) << "round " << round;
        }
        for (int p = 0; p < forks; p++) {
            kmb_THR_wait(threads[p]);
            if (withdrawn[round * forks + p]) {
                taken_back++;
                ASSERT_EQ(threads[p].done, 0u) << "round " << round;
            } else {
                waited_for++;
                ASSERT_EQ(count[p].load(), 1) << "round " << round;
                ASSERT_EQ(threads[p].done, 1u) << "round " << round;
            }
        }
        if (round % 4 == 3) std::this_thread::sleep_for(std::chrono::microseconds(400));
    }
    // Long enough for a withdrawn task that was run anyway to show.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    for (int i = 0; i < rounds * forks; i++) {
        ASSERT_EQ(counts[i].load(), withdrawn[i] ? 0 : 1) << "fork " << i;
    }
    EXPECT_GT(taken_back, 0);
    EXPECT_GT(waited_for, 0);

    // The workers that had offers taken back serve the forks that follow.
    std::vector<std::uint64_t> values = one_to(1 << 14);
    SumTask task{values.data(), 0, values.size(), 6, 0, {}};
    sum_range(task);
    EXPECT_EQ(task.sum, values.size() * (values.size() + 1) / 2);
}

// A child process inherits the records of the parent's parked threads but not
// the threads: its forks must make threads of their own, not wait forever for
// ones that do not exist.
TEST_F(ForkJoin, AChildProcessForksWithoutTheParentsParkedThreads) {
    std::vector<std::uint64_t> values = one_to(1000);
    SumTask warm{values.data(), 0, 1000, 3, 0, {}};
    sum_range(warm);
    ASSERT_EQ(warm.sum, 500500u);
    auto run = run_in_child("", [] {
        std::vector<std::uint64_t> child_values = one_to(1000);
        SumTask task{child_values.data(), 0, 1000, 3, 0, {}};
        sum_range(task);
        return std::to_string(task.sum);
    });
    EXPECT_EQ(run.result, "500500");
    EXPECT_EQ(run.output, "");
}

TEST(ProcessorCount, CountsTheOnlineProcessors) {
    EXPECT_GE(kmb_SYS_processor_count(), 1u);
    EXPECT_EQ(kmb_SYS_processor_count(), std::thread::hardware_concurrency());
}

}  // namespace
