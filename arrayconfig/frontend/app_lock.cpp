#include "frontend/app_lock.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace Common::Synchronization {

namespace {

constexpr mode_t SEMAPHORE_PERMISSIONS = 0644;
constexpr unsigned int VALUE_HELD = 0;
constexpr unsigned int VALUE_FREE = 1;

// Only root may create files here, so nobody else can plant or replace the guard.
constexpr const char* GUARD_DIRECTORY = "/run";
constexpr const char* GUARD_SUFFIX = ".lock";
constexpr mode_t GUARD_PERMISSIONS = 0600;

// A left-over semaphore is removed and the exclusive create tried again; another
// user may create the name again in between, so the tries are bounded.
constexpr int CREATE_ATTEMPTS = 8;

// The signals that end a run from outside. While the name is made and
// marked as ours they wait: one delivered in between would find the name on
// the system but not yet ours, and leave it behind. The crash signals are
// raised by the process itself and are never held.
class OutsideSignalsHeld {
public:
    OutsideSignalsHeld()
    {
        sigset_t held;
        sigemptyset(&held);
        for (const int signal : {SIGHUP, SIGINT, SIGQUIT, SIGPIPE, SIGALRM, SIGTERM, SIGUSR1, SIGUSR2})
            sigaddset(&held, signal);
        ::pthread_sigmask(SIG_BLOCK, &held, &m_previous);
    }
    ~OutsideSignalsHeld() { ::pthread_sigmask(SIG_SETMASK, &m_previous, nullptr); }
    OutsideSignalsHeld(const OutsideSignalsHeld&) = delete;
    OutsideSignalsHeld& operator=(const OutsideSignalsHeld&) = delete;

private:
    sigset_t m_previous;
};

bool writableByRootOnly(const struct stat& status)
{
    return status.st_uid == 0 && (status.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

}  // namespace

GlobalLock::GlobalLock(const std::string& name) : m_name(name) {}

GlobalLock::~GlobalLock()
{
    if (m_isOpen) {
        if (m_isOwner)
            destroy(false);
        else
            close();
    }
    dropGuard();
}

std::string GlobalLock::guardPath(const std::string& name)
{
    // The system ignores leading slashes of a semaphore name, and a name with any
    // other slash is no semaphore name at all.
    const std::size_t start = name.find_first_not_of('/');
    if (start == std::string::npos || name.find('/', start) != std::string::npos)
        return std::string();
    return std::string(GUARD_DIRECTORY) + "/" + name.substr(start) + GUARD_SUFFIX;
}

GlobalLock::Guard GlobalLock::takeGuard()
{
    if (m_guard >= 0)
        return Guard::TAKEN;
    const std::string path = guardPath(m_name);
    if (path.empty())
        return Guard::UNAVAILABLE;
    const int directory = ::open(GUARD_DIRECTORY, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (directory < 0)
        return Guard::UNAVAILABLE;
    struct stat status {};
    bool usable = ::fstat(directory, &status) == 0 && writableByRootOnly(status);
    int guard = -1;
    if (usable) {
        const std::string leaf = path.substr(path.rfind('/') + 1);
        guard = ::openat(directory, leaf.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, GUARD_PERMISSIONS);
        usable = guard >= 0 && ::fstat(guard, &status) == 0 && S_ISREG(status.st_mode) &&
                 status.st_uid == ::geteuid();
    }
    ::close(directory);
    if (!usable) {
        if (guard >= 0)
            ::close(guard);
        return Guard::UNAVAILABLE;
    }
    if (::flock(guard, LOCK_EX | LOCK_NB) != 0) {
        const bool busy = errno == EWOULDBLOCK;
        ::close(guard);
        return busy ? Guard::BUSY : Guard::UNAVAILABLE;
    }
    m_guard = guard;
    return Guard::TAKEN;
}

void GlobalLock::dropGuard()
{
    if (m_guard < 0)
        return;
    // Closing the only descriptor drops the lock. The file stays: removing it
    // while another process waits to lock it would hand the two of them
    // different files.
    ::close(m_guard);
    m_guard = -1;
}

bool GlobalLock::create(bool initiallyHeld)
{
    if (m_isOpen)
        return true;
    m_isHeld = false;
    const Guard guard = takeGuard();
    if (guard == Guard::BUSY)
        return false;
    const bool guarded = guard == Guard::TAKEN;
    // Without a usable guard (no directory here that only root may write to) the
    // semaphore alone decides: a name that exists counts as another instance.
    for (int attempt = 0; attempt < CREATE_ATTEMPTS; ++attempt) {
        const OutsideSignalsHeld held;
        sem_t* semaphore = ::sem_open(m_name.c_str(), O_CREAT | O_EXCL, SEMAPHORE_PERMISSIONS,
                                      initiallyHeld ? VALUE_HELD : VALUE_FREE);
        if (semaphore != SEM_FAILED) {
            m_semaphore = semaphore;
            m_isOpen = true;
            m_isOwner = true;
            m_nameOwned = 1;
            m_isHeld = initiallyHeld;
            return true;
        }
        // Holding the guard, no live instance can own the name: it was left by a
        // process that died, or made by somebody else.
        if (errno != EEXIST || !guarded)
            break;
        ::sem_unlink(m_name.c_str());
    }
    dropGuard();
    return false;
}

bool GlobalLock::open()
{
    if (m_isOpen)
        return true;
    m_isHeld = false;
    sem_t* semaphore = ::sem_open(m_name.c_str(), 0);
    if (semaphore == SEM_FAILED)
        return false;
    m_semaphore = semaphore;
    m_isOpen = true;
    return true;
}

bool GlobalLock::tryAcquire(bool takeOwnership)
{
    if (!m_isOpen)
        return m_isHeld;
    if (m_isHeld)
        return true;
    if (::sem_trywait(m_semaphore) != 0)
        return false;
    m_isHeld = true;
    if (takeOwnership) {
        m_isOwner = true;
        m_nameOwned = 1;
    }
    return true;
}

void GlobalLock::release(bool dropOwnership)
{
    if (m_isOpen && m_isHeld) {
        ::sem_post(m_semaphore);
        m_isHeld = false;
    }
    if (dropOwnership && m_isOwner) {
        m_nameOwned = 0;
        m_isOwner = false;
    }
}

bool GlobalLock::isLocked()
{
    if (!m_isOpen || m_isHeld)
        return m_isHeld;
    if (::sem_trywait(m_semaphore) != 0)
        return errno == EAGAIN;
    m_isHeld = true;
    release(false);
    return false;
}

void GlobalLock::close()
{
    if (!m_isOpen)
        return;
    if (m_isHeld)
        release(false);
    ::sem_close(m_semaphore);
    m_semaphore = nullptr;
    m_isOpen = false;
}

void GlobalLock::destroy(bool unlinkAlways)
{
    close();
    if (m_isOwner || unlinkAlways) {
        // Cleared first: a signal arriving from here on must not remove a name
        // that a next instance may already have made.
        m_nameOwned = 0;
        ::sem_unlink(m_name.c_str());
    }
    m_isOwner = false;
    m_nameOwned = 0;
    dropGuard();
}

void GlobalLock::releaseNameFromSignalHandler()
{
    // sem_unlink is not on the list of calls that are safe in a handler, but the
    // C library implements it as an unlink of a path it builds on the stack,
    // without allocation or locks. Closing the handle is left to the exit.
    if (m_nameOwned != 0) {
        const int savedErrno = errno;
        ::sem_unlink(m_name.c_str());
        errno = savedErrno;
    }
}

}  // namespace Common::Synchronization

namespace {

// Built during static initialisation, so the handler never runs a guarded
// first-use construction.
Common::Synchronization::GlobalLock g_appLock(APP_LOCK_NAME);

const int HANDLED_SIGNALS[] = {SIGHUP, SIGINT, SIGQUIT, SIGSEGV, SIGABRT, SIGFPE,
                               SIGPIPE, SIGALRM, SIGTERM, SIGUSR1, SIGUSR2};

bool isCrashSignal(int signal)
{
    return signal == SIGSEGV || signal == SIGABRT || signal == SIGFPE;
}

}  // namespace

Common::Synchronization::GlobalLock& appLock()
{
    return g_appLock;
}

extern "C" void cleanup(int signal)
{
    g_appLock.releaseNameFromSignalHandler();
    if (isCrashSignal(signal)) {
        // The signal is blocked while its handler runs, so the raised one is
        // delivered with the default action as soon as the handler returns.
        std::signal(signal, SIG_DFL);
        std::raise(signal);
        return;
    }
    ::_exit(signal);
}

void installSignalHandlers()
{
    struct sigaction action {};
    action.sa_handler = cleanup;
    sigemptyset(&action.sa_mask);
    // One handled signal must not interrupt the handler of another.
    for (const int signal : HANDLED_SIGNALS)
        sigaddset(&action.sa_mask, signal);
    for (const int signal : HANDLED_SIGNALS)
        ::sigaction(signal, &action, nullptr);
}
