#include "common/synchronization.h"

#include <chrono>
#include <system_error>

namespace Common {

namespace Synchronization {

void ProcessMutex::lock()
{
    m_mutex.lock();
}

void ProcessMutex::unlock()
{
    m_mutex.unlock();
}

void RecursiveProcessMutex::lock()
{
    std::unique_lock<std::mutex> guard(m_inner);
    const std::thread::id caller = std::this_thread::get_id();
    if (m_locked && m_owner == caller) {
        ++m_depth;
        return;
    }
    m_released.wait(guard, [this] { return !m_locked; });
    m_locked = true;
    m_owner = caller;
    m_depth = 1;
}

void RecursiveProcessMutex::unlock()
{
    std::unique_lock<std::mutex> guard(m_inner);
    if (!m_locked || m_owner != std::this_thread::get_id())
        return;
    if (--m_depth == 0) {
        m_locked = false;
        m_owner = std::thread::id();
        guard.unlock();
        m_released.notify_one();
    }
}

Mutex::Mutex(const Common::string& name) : m_name(name) {}

Mutex::~Mutex()
{
    release();
    closeHandle();
}

void Mutex::closeHandle()
{
    if (m_handle != nullptr && m_handle != NamedSemaphore::failureHandle())
        sem_close(m_handle);
    m_handle = nullptr;
}

bool Mutex::acquire()
{
    if (m_state == HELD_HERE)
        return true;
    closeHandle();
    bool existed = false;
    m_handle = NamedSemaphore::openReportExisting(m_name.c_str(), existed);
    m_state = existed ? HELD_ELSEWHERE : HELD_HERE;
    return m_state == HELD_HERE;
}

bool Mutex::release()
{
    if (m_state == HELD_HERE) {
        NamedSemaphore::remove(m_name.c_str());
        closeHandle();
        m_state = FREE;
    }
    return m_state == FREE;
}

int Mutex::wait()
{
    release();
    return NamedSemaphore::wait(m_name.c_str());
}

namespace {

void runThreadable(Threadable* work)
{
    (*work)();
    work->finished();
}

}  // namespace

Thread::Thread(Threadable& work)
{
    try {
        m_thread = std::thread(runThreadable, &work);
    } catch (const std::system_error&) {
        // Left not joinable: join and the destructor find nothing to do.
    }
}

Thread::~Thread()
{
    if (m_thread.joinable())
        m_thread.detach();
}

void Thread::join()
{
    if (m_thread.joinable())
        m_thread.join();
}

bool Thread::operator==(const Thread& other) const
{
    return m_thread.joinable() && other.m_thread.joinable() && m_thread.get_id() == other.m_thread.get_id();
}

namespace {

// The same object counts as the same thread even after it was joined, so a
// thread added twice is never listed (and later deleted) twice.
bool sameThread(const Thread* listed, const Thread& thread)
{
    return listed == &thread || *listed == thread;
}

void dropEntries(Common::list<Thread*>& threads, const Thread& thread)
{
    for (auto entry = threads.begin(); entry != threads.end();) {
        if (sameThread(*entry, thread))
            entry = threads.erase(entry);
        else
            ++entry;
    }
}

}  // namespace

ThreadGroup::~ThreadGroup()
{
    for (auto entry = m_threads.begin(); entry != m_threads.end(); ++entry)
        delete *entry;
}

void ThreadGroup::add(Thread* thread)
{
    if (thread == nullptr)
        return;
    dropEntries(m_threads, *thread);
    m_threads.push_back(thread);
}

void ThreadGroup::remove(Thread& thread)
{
    dropEntries(m_threads, thread);
}

void ThreadGroup::joinAll()
{
    for (auto entry = m_threads.begin(); entry != m_threads.end(); ++entry)
        (*entry)->join();
}

void ThreadGroup::clear()
{
    m_threads.clear();
}

}  // namespace Synchronization

void sleepMilliseconds(int ms)
{
    if (ms > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void Timer::start()
{
    m_start = std::clock();
}

float Timer::elapsedSeconds() const
{
    // POSIX fixes CLOCKS_PER_SEC at 1,000,000.
    return static_cast<float>(std::clock() - m_start) / static_cast<float>(CLOCKS_PER_SEC);
}

}  // namespace Common
