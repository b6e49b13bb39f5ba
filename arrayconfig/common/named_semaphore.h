#ifndef ARRAYCONFIG_COMMON_NAMED_SEMAPHORE_H
#define ARRAYCONFIG_COMMON_NAMED_SEMAPHORE_H

#include <semaphore.h>

// Thin operations on process-shared POSIX named semaphores, addressed by name.
// A name that does not begin with "/" gets one put in front, so "abc" and
// "/abc" are the same semaphore. Every operation opens the semaphore anew
// (creating it with permissions 0644 and value 0 when it is missing).
namespace Common::NamedSemaphore {

using Handle = sem_t*;

// The handle of a failed open.
inline Handle failureHandle() { return SEM_FAILED; }

// Creates the semaphore exclusively: false when this call made it (it now
// exists with value 0), true when it existed. Any failure of the exclusive
// create counts as "existed", so exactly one caller ever sees false.
bool exists(const char* name);

// A handle to the semaphore, creating it when needed; the failure handle for
// a null name or a failed open. The caller owns the handle.
Handle open(const char* name);

// existed is set by exists(name), then the semaphore is opened; it exists
// afterwards in either case.
Handle openReportExisting(const char* name, bool& existed);

// Unlinks the semaphore; always true.
bool remove(const char* name);

// The result of sem_post (0 on success, -1 on failure).
int post(const char* name);

// The result of sem_wait; blocks while the value is 0.
int wait(const char* name);

// Takes the value down to 0, then waits for the next post; the result of that
// final wait.
int drainAndWait(const char* name);

}  // namespace Common::NamedSemaphore

#endif
