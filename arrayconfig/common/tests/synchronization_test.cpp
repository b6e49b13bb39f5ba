/*
 * Exercises the locks, threads and timers with real threads. Two helpers drive the order of
 * events: Contender takes a lock on its own thread and records when it has it, and Work can hold a
 * thread at the start of its body until the test releases it. Objects that a thread uses are
 * declared so that they outlive it, also when the Thread object goes first. The named mutex tests
 * use system-wide semaphores, so they choose names per process and unlink them afterwards.
 */
#include "common/synchronization.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <ctime>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "common/named_semaphore.h"

namespace synchronization_test {

namespace {

using Common::Synchronization::ProcessMutex;
using Common::Synchronization::RecursiveProcessMutex;
using Common::Synchronization::ScopedMutexLock;
using Common::Synchronization::Thread;
using Common::Synchronization::ThreadGroup;
using Common::Synchronization::Threadable;

// Gives another thread many chances to run; used only where the expected
// outcome is that nothing happens, so it cannot make a correct lock fail.
template <class Predicate>
bool becomesTrueSoon(Predicate predicate)
{
    for (int i = 0; i < 2000; ++i) {
        if (predicate())
            return true;
        std::this_thread::yield();
    }
    return predicate();
}

// A thread that takes the lock once and records when it has it.
class Contender {
public:
    explicit Contender(RecursiveProcessMutex& mutex)
        : m_thread([this, &mutex] {
              // Set before lock(), so that the constructor can return although the thread may
              // block in the next step. The mutex is captured by reference and must outlive this
              // object.
              m_started = true;
              mutex.lock();
              m_acquired = true;
              mutex.unlock();
          })
    {
        while (!m_started)
            std::this_thread::yield();
    }
    ~Contender()
    {
        // Needed when a test did not call join() itself, as destroying a joinable std::thread ends
        // the program.
        if (m_thread.joinable())
            m_thread.join();
    }
    bool acquired() const { return m_acquired; }
    void join() { m_thread.join(); }

private:
    std::atomic<bool> m_started{false};
    std::atomic<bool> m_acquired{false};
    // Declared last, because members are initialised in declaration order and the thread writes
    // both flags as soon as it starts.
    std::thread m_thread;
};

TEST(RecursiveProcessMutex, SecondThreadWaitsUntilTheLastUnlock)
{
    const int depths[] = {1, 2, 3, 5};
    for (int depth : depths) {
        SCOPED_TRACE(depth);
        RecursiveProcessMutex mutex;
        for (int i = 0; i < depth; ++i)
            mutex.lock();
        Contender contender(mutex);
        for (int i = 0; i < depth; ++i) {
            // Checked before each unlock: at depth 3 the contender must still wait with 3, 2 and 1
            // holds left.
            EXPECT_FALSE(becomesTrueSoon([&] { return contender.acquired(); })) << "held at depth " << depth - i;
            mutex.unlock();
        }
        contender.join();
        EXPECT_TRUE(contender.acquired());
    }
}

TEST(RecursiveProcessMutex, UnlockByAnotherThreadChangesNothing)
{
    RecursiveProcessMutex mutex;
    mutex.lock();
    mutex.lock();
    // Two unlocks would free a depth of 2 if the calling thread were not checked. The join makes
    // sure both have happened before the contender starts.
    std::thread stranger([&] {
        mutex.unlock();
        mutex.unlock();
    });
    stranger.join();
    Contender contender(mutex);
    EXPECT_FALSE(becomesTrueSoon([&] { return contender.acquired(); }));
    mutex.unlock();
    EXPECT_FALSE(becomesTrueSoon([&] { return contender.acquired(); })) << "depth was lowered by the stranger";
    mutex.unlock();
    contender.join();
    EXPECT_TRUE(contender.acquired());
}

TEST(RecursiveProcessMutex, UnlockOfAFreeLockLeavesItFree)
{
    RecursiveProcessMutex mutex;
    mutex.unlock();
    mutex.unlock();
    Contender contender(mutex);
    contender.join();
    EXPECT_TRUE(contender.acquired());
    mutex.lock();
    mutex.unlock();
}

TEST(ScopedMutexLock, ReleasesOnEveryWayOut)
{
    RecursiveProcessMutex recursive;
    ProcessMutex plain;
    try {
        // The throw unwinds the three locks in reverse order; both recursive holds must go before
        // another thread can get in.
        ScopedMutexLock<RecursiveProcessMutex> outer(recursive);
        ScopedMutexLock<RecursiveProcessMutex> inner(recursive);
        ScopedMutexLock<ProcessMutex> plainLock(plain);
        throw std::runtime_error("leaving the scope");
    } catch (const std::runtime_error&) {
    }
    Contender contender(recursive);
    contender.join();
    EXPECT_TRUE(contender.acquired());
    bool plainTaken = false;
    std::thread other([&] {
        ScopedMutexLock<ProcessMutex> lock(plain);
        plainTaken = true;
    });
    other.join();
    EXPECT_TRUE(plainTaken);
}

TEST(ProcessMutex, SerialisesWriters)
{
    ProcessMutex mutex;
    long counter = 0;
    constexpr int threadCount = 4;
    constexpr int increments = 20000;
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < increments; ++i) {
                ScopedMutexLock<ProcessMutex> lock(mutex);
                // A plain long, so overlapping increments could be lost and the sum would fall
                // short of 4 * 20000 = 80000.
                ++counter;
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(counter, static_cast<long>(threadCount) * increments);
}

// Work that can be held at its start until released, and records what ran
// and where.
class Work : public Threadable {
public:
    explicit Work(bool held = false) : m_held(held) {}

    void operator()() override
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // Waiting gives up m_mutex, so release() can get in. The condition is tested before
        // sleeping, so a release that came earlier is not missed.
        m_ran.wait(lock, [this] { return !m_held; });
        m_events += "body;";
        m_thread = std::this_thread::get_id();
    }
    void finished() override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_events += "finished;";
        // Notifies with m_mutex still held, so waitUntilFinished() cannot return, and the Work be
        // destroyed, while notify_all() is running.
        m_done.notify_all();
    }
    void release()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_held = false;
        m_ran.notify_all();
    }
    void waitUntilFinished()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // Compares the whole record, so a wrong order of the two calls leaves the caller waiting
        // instead of passing.
        m_done.wait(lock, [this] { return m_events == "body;finished;"; });
    }
    std::string events()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_events;
    }
    std::thread::id thread()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_thread;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_ran;
    std::condition_variable m_done;
    bool m_held;
    std::string m_events;
    std::thread::id m_thread;
};

TEST(Thread, RunsTheBodyThenFinishedOnItsOwnThread)
{
    Work work;
    Thread thread(work);
    thread.join();
    EXPECT_EQ(work.events(), "body;finished;");
    EXPECT_NE(work.thread(), std::this_thread::get_id());
    thread.join();  // nothing left to wait for
}

TEST(Thread, EqualityHoldsOnlyForTheSameRunningThread)
{
    // Both bodies are held so that the threads are still running when they are compared. They must
    // be released before join(), which would otherwise not return.
    Work first(true);
    Work second(true);
    Thread a(first);
    Thread b(second);
    EXPECT_TRUE(a == a);
    EXPECT_FALSE(a == b);
    first.release();
    second.release();
    a.join();
    EXPECT_FALSE(a == a) << "a joined thread equals nothing";
    b.join();
}

TEST(Thread, DestroyedWithoutJoinDetaches)
{
    // Lives outside the block because the detached thread goes on using it. The Thread is
    // destroyed while the body is held, so a destructor that joined would hang here.
    Work work(true);
    {
        Thread thread(work);
    }
    work.release();
    work.waitUntilFinished();
    EXPECT_EQ(work.events(), "body;finished;");
}

TEST(ThreadGroup, JoinAllWaitsForEveryThread)
{
    constexpr int count = 4;
    Work work[count];
    {
        // The group deletes its Thread objects at the end of this block, while the work array
        // still exists.
        ThreadGroup group;
        for (Work& w : work)
            group.add(new Thread(w));
        group.joinAll();
        for (Work& w : work)
            EXPECT_EQ(w.events(), "body;finished;");
    }
}

TEST(ThreadGroup, AddingTheSameThreadTwiceKeepsOneEntry)
{
    // Each case ends with the group deleting what it lists: an entry listed
    // twice would be deleted twice.
    struct Case {
        const char* name;
        bool joinBetween;
    };
    // A joined Thread does not even equal itself, so in the second row operator== alone could not
    // find the existing entry.
    const Case cases[] = {{"while running", false}, {"after join", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Work work;
        ThreadGroup group;
        auto* thread = new Thread(work);
        group.add(thread);
        if (c.joinBetween)
            thread->join();
        group.add(thread);
        group.joinAll();
        EXPECT_EQ(work.events(), "body;finished;");
    }
}

TEST(ThreadGroup, RemoveAndClearLeaveTheThreadsToTheCaller)
{
    Work first;
    Work second;
    Work third;
    auto* removed = new Thread(first);
    auto* cleared = new Thread(second);
    auto* kept = new Thread(third);
    {
        ThreadGroup group;
        group.add(removed);
        group.add(cleared);
        // remove() and clear() give the pointers back: the caller must join and delete them, and
        // the group deletes just kept.
        group.remove(*removed);
        group.clear();
        group.add(kept);
        group.joinAll();
    }
    EXPECT_EQ(third.events(), "body;finished;");
    removed->join();
    cleared->join();
    delete removed;
    delete cleared;
    EXPECT_EQ(first.events(), "body;finished;");
    EXPECT_EQ(second.events(), "body;finished;");
}

TEST(ThreadGroup, DestructionDetachesThreadsNotJoined)
{
    Work work(true);
    {
        ThreadGroup group;
        group.add(new Thread(work));
    }
    work.release();
    work.waitUntilFinished();
    EXPECT_EQ(work.events(), "body;finished;");
}

TEST(SleepMilliseconds, SleepsAtLeastTheGivenTime)
{
    const auto start = std::chrono::steady_clock::now();
    Common::sleepMilliseconds(2);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2));
    Common::sleepMilliseconds(0);
    Common::sleepMilliseconds(-5);  // returns at once rather than sleeping "forever"
}

TEST(Timer, MeasuresProcessorTimeNotWallTime)
{
    Common::Timer timer;
    timer.start();
    Common::sleepMilliseconds(50);
    // Sleeping burns no processor time; the one thread here does nothing else.
    EXPECT_LT(timer.elapsedSeconds(), 0.05f);
    EXPECT_GE(timer.elapsedSeconds(), 0.0f);

    timer.start();
    // Burns processor time until clock() has moved by a hundredth of a second. It is read after
    // start(), so the timer covers at least that span.
    const std::clock_t begin = std::clock();
    while (std::clock() - begin < CLOCKS_PER_SEC / 100) {
    }
    EXPECT_GE(timer.elapsedSeconds(), 0.01f);
}

// Names unique to this run, removed at the end whatever happened.
class NamedMutex : public ::testing::Test {
protected:
    std::string uniqueName(const char* tag)
    {
        // The process id separates runs at the same time, and the tag separates tests within one
        // run.
        std::string name = "/zrqtest-mutex-" + std::to_string(getpid()) + "-" + tag;
        m_names.push_back(name);
        return name;
    }
    void TearDown() override
    {
        // sem_unlink merely fails if the name is already gone, as after the last Mutex was
        // destroyed, so the result is ignored.
        for (const std::string& name : m_names)
            sem_unlink(name.c_str());
    }

private:
    std::vector<std::string> m_names;
};

TEST_F(NamedMutex, OneHolderPerName)
{
    using Common::Synchronization::Mutex;
    const std::string name = uniqueName("hold");
    // Two objects on one name within one process: the hold belongs to the object, so second is
    // refused although the process already holds the name.
    Mutex first(Common::string(name.c_str()));
    Mutex second(Common::string(name.c_str()));
    EXPECT_EQ(first.state(), Mutex::FREE);

    EXPECT_TRUE(first.acquire());
    EXPECT_EQ(first.state(), Mutex::HELD_HERE);
    EXPECT_TRUE(first.acquire()) << "a holder acquires again at once";
    EXPECT_FALSE(second.acquire());
    EXPECT_EQ(second.state(), Mutex::HELD_ELSEWHERE);
    EXPECT_FALSE(second.release()) << "only a holder releases";

    EXPECT_TRUE(first.release());
    EXPECT_EQ(first.state(), Mutex::FREE);
    EXPECT_TRUE(second.acquire());
    EXPECT_EQ(second.state(), Mutex::HELD_HERE);
}

TEST_F(NamedMutex, DestructionReleasesTheHold)
{
    using Common::Synchronization::Mutex;
    const std::string name = uniqueName("scope");
    {
        Mutex holder(Common::string(name.c_str()));
        EXPECT_TRUE(holder.acquire());
        // Seeing the name while it is held gives the later check its meaning; a name that was not
        // created would pass that one too.
        EXPECT_TRUE(Common::NamedSemaphore::exists(name.c_str()));
    }
    EXPECT_FALSE(Common::NamedSemaphore::exists(name.c_str())) << "the semaphore outlived its holder";
}

}  // namespace

}  // namespace synchronization_test
