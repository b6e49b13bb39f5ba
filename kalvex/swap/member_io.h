// The one door through which the swap-file layer reaches the operating system
// for its member files and path folders. The POSIX back end is the default;
// tests put a wrapper in front of it that makes chosen calls fail (see
// kalvex/testing/fault_io.h), so every fault path runs on real files.
//
// Every call returns the system call's result and leaves errno as it found it
// on failure: -1 (or a short count) with errno set.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

class kmf_IO {
public:
    virtual ~kmf_IO() = default;

    virtual int open(const char* path, int flags, mode_t mode) = 0;
    // Reserves bytes from offset 0 (fallocate mode 0).
    virtual int allocate(int fd, std::uint64_t bytes) = 0;
    // Sets the length (ftruncate): the fallback where reserving is unsupported,
    // so unwritten blocks read as zeros instead of ending the file early.
    virtual int resize(int fd, std::uint64_t bytes) = 0;
    virtual std::int64_t pread(int fd, void* buffer, std::uint64_t bytes, std::uint64_t offset) = 0;
    virtual std::int64_t pwrite(int fd, const void* buffer, std::uint64_t bytes, std::uint64_t offset) = 0;
    virtual int fsync(int fd) = 0;
    virtual int close(int fd) = 0;
    virtual int rename(const char* old_path, const char* new_path) = 0;
    virtual int unlink(const char* path) = 0;
    // The names in a folder (without "." and ".."); -1 with errno when it
    // cannot be read.
    virtual int list(const char* directory, std::vector<std::string>& names) = 0;
};

class kmf_IO_posix final : public kmf_IO {
public:
    int open(const char* path, int flags, mode_t mode) override;
    int allocate(int fd, std::uint64_t bytes) override;
    int resize(int fd, std::uint64_t bytes) override;
    std::int64_t pread(int fd, void* buffer, std::uint64_t bytes, std::uint64_t offset) override;
    std::int64_t pwrite(int fd, const void* buffer, std::uint64_t bytes, std::uint64_t offset) override;
    int fsync(int fd) override;
    int close(int fd) override;
    int rename(const char* old_path, const char* new_path) override;
    int unlink(const char* path) override;
    int list(const char* directory, std::vector<std::string>& names) override;
};

// The back end in use; the POSIX one unless a test sets another. Set it only
// while no swap file is open.
kmf_IO& kmf_IO_current();
void kmf_IO_set(kmf_IO* io);  // null restores the POSIX back end
