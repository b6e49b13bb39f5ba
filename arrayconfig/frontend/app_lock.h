// The single-instance lock of the program and the signal handling that keeps it
// from outliving the process.
#pragma once

#include <semaphore.h>

#include <csignal>
#include <string>

namespace Common::Synchronization {

// A process-wide lock on a POSIX named semaphore, visible to every process on the
// machine by its name; the name is handed to the system unchanged.
//
// A name that outlives its creator (a process killed by a signal nobody can catch)
// would otherwise refuse every later run, and any local user could create the name
// first. So create also takes an exclusive lock on a guard file in a directory only
// root may write to; the kernel drops that lock when its holder ends, however it
// ends. Holding the guard proves that no other live instance exists, and a
// semaphore found then is left over or foreign and is replaced.
class GlobalLock {
public:
    explicit GlobalLock(const std::string& name);
    // Removes the lock when this object created it, else closes it.
    virtual ~GlobalLock();
    GlobalLock(const GlobalLock&) = delete;
    GlobalLock& operator=(const GlobalLock&) = delete;

    // Creates the semaphore exclusively, held (value 0) or free (value 1). False
    // when another live instance holds the lock or the semaphore cannot be made.
    bool create(bool initiallyHeld);
    // Opens an existing semaphore of the name.
    bool open();
    // Takes the semaphore without waiting; takeOwnership makes destroy remove the name.
    bool tryAcquire(bool takeOwnership);
    // Gives the semaphore back when held; dropOwnership keeps destroy from removing the name.
    void release(bool dropOwnership);
    // Whether anybody holds the semaphore.
    bool isLocked();
    // Releases when held and closes the handle.
    void close();
    // Closes, then removes the name when this object owns it or unlinkAlways.
    // Safe to call twice.
    void destroy(bool unlinkAlways);

    // For a signal handler: removes the name when this object created it, using
    // only calls that are safe there. The object's state is left as it was.
    void releaseNameFromSignalHandler();

    const std::string& name() const { return m_name; }
    bool isOpen() const { return m_isOpen; }
    bool isOwner() const { return m_isOwner; }
    bool isHeld() const { return m_isHeld; }

    // The guard file beside a semaphore name; empty when the name cannot have one.
    static std::string guardPath(const std::string& name);

private:
    enum class Guard { TAKEN, BUSY, UNAVAILABLE };
    // BUSY: another live process holds it. UNAVAILABLE: this system offers no
    // directory that only root may write to (or the name has no guard path).
    Guard takeGuard();
    void dropGuard();

    std::string m_name;
    bool m_isOpen = false;
    bool m_isOwner = false;
    bool m_isHeld = false;
    sem_t* m_semaphore = nullptr;
    int m_guard = -1;  // descriptor of the locked guard file, -1 when none
    // Read by the signal handler; set while this process owns the name.
    volatile std::sig_atomic_t m_nameOwned = 0;
};

}  // namespace Common::Synchronization

inline constexpr const char* APP_LOCK_NAME = "vxwzrq.appLock";

// The program's single-instance lock, on APP_LOCK_NAME.
Common::Synchronization::GlobalLock& appLock();

// The handler of the eleven signals the program catches: releases the lock name and
// ends the process with the signal's number as its status. For a crash (SIGSEGV,
// SIGABRT, SIGFPE) it lets the signal's default action end the process instead, so
// the crash stays visible as one.
extern "C" void cleanup(int signal);

// Installs cleanup for SIGHUP, SIGINT, SIGQUIT, SIGSEGV, SIGABRT, SIGFPE, SIGPIPE,
// SIGALRM, SIGTERM, SIGUSR1 and SIGUSR2, in this order.
void installSignalHandlers();
