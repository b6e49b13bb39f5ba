#ifndef ARRAYCONFIG_COMMON_SYNCHRONIZATION_H
#define ARRAYCONFIG_COMMON_SYNCHRONIZATION_H

#include <condition_variable>
#include <ctime>
#include <mutex>
#include <thread>

#include "common/containers.h"
#include "common/named_semaphore.h"
#include "common/string.h"

namespace Common {

class NonCopyable {
public:
    NonCopyable() = default;
    virtual ~NonCopyable() = default;
    NonCopyable(const NonCopyable&) = delete;
    NonCopyable& operator=(const NonCopyable&) = delete;
};

namespace Synchronization {

// A plain, non-recursive lock.
class ProcessMutex : public NonCopyable {
public:
    void lock();
    void unlock();

private:
    std::mutex m_mutex;
};

// A lock the owning thread may take again; it is free once every lock has
// been matched by an unlock. Ownership and depth live here rather than in a
// recursive system mutex, so that an unlock from a thread that does not own
// the lock, or of a free lock, is harmless and changes nothing.
class RecursiveProcessMutex : public NonCopyable {
public:
    void lock();
    void unlock();

private:
    std::mutex m_inner;                // held only while the fields below change
    long long m_depth = 0;
    std::condition_variable m_released;
    std::thread::id m_owner;
    bool m_locked = false;
};

// Locks on construction and unlocks on every way out of the scope.
template <class M>
class ScopedMutexLock : public NonCopyable {
public:
    explicit ScopedMutexLock(M& mutex) : m_mutex(&mutex) { m_mutex->lock(); }
    ~ScopedMutexLock() override { m_mutex->unlock(); }

private:
    M* m_mutex;
};

// A lock several processes can share by name, held while this object's
// named semaphore exists.
class Mutex : public NonCopyable {
public:
    enum State { HELD_HERE = 0, HELD_ELSEWHERE = 1, FREE = 2 };

    explicit Mutex(const Common::string& name);
    ~Mutex() override;

    // True when this object holds the lock: it created the semaphore now, or
    // already held it.
    bool acquire();
    // Gives up the own hold; true when the lock is free afterwards.
    bool release();
    // Gives up the own hold, then waits for the next post on the name.
    int wait();
    State state() const { return m_state; }

private:
    void closeHandle();

    State m_state = FREE;
    Common::string m_name;
    NamedSemaphore::Handle m_handle = nullptr;
};

// Work run on a thread of its own.
class Threadable {
public:
    virtual ~Threadable() = default;
    virtual void operator()() = 0;
    // Runs on the thread after the body returns.
    virtual void finished() {}
};

// One running thread of a Threadable. The threadable must outlive the thread.
class Thread {
public:
    // A thread that cannot be started leaves an object whose join finds
    // nothing to wait for.
    explicit Thread(Threadable& work);
    // Detaches the thread when it was not joined.
    ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // Waits for the thread to end; does nothing when it was joined already.
    void join();
    // Both threads not yet joined, and the same system thread.
    bool operator==(const Thread& other) const;

private:
    std::thread m_thread;
};

// Owns the threads added to it.
class ThreadGroup {
public:
    ThreadGroup() = default;
    // Deletes every thread still listed, detaching those not joined.
    ~ThreadGroup();
    ThreadGroup(const ThreadGroup&) = delete;
    ThreadGroup& operator=(const ThreadGroup&) = delete;

    // Drops entries for the same thread, then appends it.
    void add(Thread* thread);
    // Drops every entry for the thread; it is not deleted.
    void remove(Thread& thread);
    // Joins every thread in the order added.
    void joinAll();
    // Empties the list; the threads are neither joined nor deleted.
    void clear();

private:
    Common::list<Thread*> m_threads;
};

}  // namespace Synchronization

// Sleeps ms milliseconds; a count of 0 or less returns at once.
void sleepMilliseconds(int ms);

// Stopwatch over the processor time of the whole process (not wall time).
class Timer {
public:
    Timer() = default;
    void start();
    float elapsedSeconds() const;

private:
    std::clock_t m_start = 0;
};

}  // namespace Common

#endif
