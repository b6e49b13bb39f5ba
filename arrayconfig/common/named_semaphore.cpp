#include "common/named_semaphore.h"

#include <fcntl.h>

#include <cstring>
#include <string>

namespace Common::NamedSemaphore {

namespace {

constexpr mode_t SEMAPHORE_PERMISSIONS = 0644;
constexpr unsigned int INITIAL_VALUE = 0;

std::string fullName(const char* name)
{
    const std::size_t length = std::strlen(name);
    std::string full;
    full.reserve(length + 1);
    if (name[0] != '/')
        full.push_back('/');
    full.append(name, length);
    return full;
}

}  // namespace

bool exists(const char* name)
{
    if (name == nullptr)
        return true;
    Handle handle = sem_open(fullName(name).c_str(), O_CREAT | O_EXCL, SEMAPHORE_PERMISSIONS, INITIAL_VALUE);
    if (handle == SEM_FAILED)
        return true;
    // The semaphore lives on by name; keeping this handle open would only
    // leak one reference per call.
    sem_close(handle);
    return false;
}

Handle open(const char* name)
{
    if (name == nullptr)
        return SEM_FAILED;
    return sem_open(fullName(name).c_str(), O_CREAT, SEMAPHORE_PERMISSIONS, INITIAL_VALUE);
}

Handle openReportExisting(const char* name, bool& existed)
{
    existed = exists(name);
    return open(name);
}

bool remove(const char* name)
{
    Handle handle = open(name);
    if (handle != SEM_FAILED)
        sem_close(handle);
    if (name != nullptr)
        sem_unlink(fullName(name).c_str());
    return true;
}

int post(const char* name)
{
    Handle handle = open(name);
    if (handle == SEM_FAILED)
        return -1;
    const int result = sem_post(handle);
    sem_close(handle);
    return result;
}

int wait(const char* name)
{
    Handle handle = open(name);
    if (handle == SEM_FAILED)
        return -1;
    const int result = sem_wait(handle);
    sem_close(handle);
    return result;
}

int drainAndWait(const char* name)
{
    Handle handle = open(name);
    if (handle == SEM_FAILED)
        return -1;
    // trywait rather than wait: another process may take the last unit
    // between reading the value and decrementing it.
    int value = 0;
    while (sem_getvalue(handle, &value) == 0 && value > 0)
        sem_trywait(handle);
    const int result = sem_wait(handle);
    sem_close(handle);
    return result;
}

}  // namespace Common::NamedSemaphore
