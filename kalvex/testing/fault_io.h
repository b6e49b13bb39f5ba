// A back end for tests: it passes every call to the POSIX back end, except
// the calls a rule picks, which fail with a chosen error number or move fewer
// bytes than asked. It can also refuse direct I/O the way file systems
// without it do (EINVAL at open), since recent kernels accept it on tmpfs.
#pragma once

#include <fcntl.h>

#include <cerrno>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "kalvex/swap/member_io.h"

namespace kalvex_test {

enum class Call { open, allocate, resize, pread, pwrite, fsync, close, rename, unlink, list };

struct FaultRule {
    Call call;
    std::string path_part;    // the rule applies to paths that contain this text
    // Transfers that touch the bytes first to last; calls without a range
    // (open, close, ...) ignore it.
    std::uint64_t first = 0;
    std::uint64_t last = UINT64_MAX;
    int error = EIO;          // errno of the failure; 0 with short: a short count
    bool short_count = false; // move half of what was asked instead of failing
    bool always = false;      // otherwise the rule fires once
    int fired = 0;
    std::thread::id fired_on{}; // the thread of its last firing; none before
};

class FaultIO final : public kmf_IO {
public:
    FaultIO() { kmf_IO_set(this); }
    ~FaultIO() override { kmf_IO_set(nullptr); }
    FaultIO(const FaultIO&) = delete;
    FaultIO& operator=(const FaultIO&) = delete;

    void add(FaultRule rule) {
        std::lock_guard<std::mutex> hold(lock_);
        rules_.push_back(rule);
    }
    int fired(std::size_t rule) {
        std::lock_guard<std::mutex> hold(lock_);
        return rules_[rule].fired;
    }
    std::thread::id fired_on(std::size_t rule) {
        std::lock_guard<std::mutex> hold(lock_);
        return rules_[rule].fired_on;
    }

    bool refuse_direct = false;
    int direct_opens = 0;
    int buffered_opens = 0;

    int open(const char* path, int flags, mode_t mode) override {
        if (int error = fault(Call::open, path, 0, 0)) {
            errno = error;
            return -1;
        }
        if ((flags & O_DIRECT) != 0 && refuse_direct) {
            errno = EINVAL;
            return -1;
        }
        const int fd = posix_.open(path, flags, mode);
        if (fd >= 0) {
            std::lock_guard<std::mutex> hold(lock_);
            names_[fd] = path;
            ++((flags & O_DIRECT) != 0 ? direct_opens : buffered_opens);
        }
        return fd;
    }
    int allocate(int fd, std::uint64_t bytes) override {
        if (int error = fault(Call::allocate, name(fd), 0, bytes)) {
            errno = error;
            return -1;
        }
        return posix_.allocate(fd, bytes);
    }
    int resize(int fd, std::uint64_t bytes) override {
        if (int error = fault(Call::resize, name(fd), 0, bytes)) {
            errno = error;
            return -1;
        }
        return posix_.resize(fd, bytes);
    }
    std::int64_t pread(int fd, void* buffer, std::uint64_t bytes, std::uint64_t offset) override {
        bool short_count = false;
        if (int error = fault(Call::pread, name(fd), offset, bytes, &short_count)) {
            if (short_count) {
                errno = 0;
                return posix_.pread(fd, buffer, bytes / 2, offset);
            }
            errno = error;
            return -1;
        }
        return posix_.pread(fd, buffer, bytes, offset);
    }
    std::int64_t pwrite(int fd, const void* buffer, std::uint64_t bytes, std::uint64_t offset) override {
        bool short_count = false;
        if (int error = fault(Call::pwrite, name(fd), offset, bytes, &short_count)) {
            if (short_count) {
                errno = 0;
                return posix_.pwrite(fd, buffer, bytes / 2, offset);
            }
            errno = error;
            return -1;
        }
        return posix_.pwrite(fd, buffer, bytes, offset);
    }
    int fsync(int fd) override {
        if (int error = fault(Call::fsync, name(fd), 0, 0)) {
            errno = error;
            return -1;
        }
        return posix_.fsync(fd);
    }
    int close(int fd) override {
        const std::string path = name(fd);
        {
            std::lock_guard<std::mutex> hold(lock_);
            names_.erase(fd);
        }
        const int result = posix_.close(fd);
        if (int error = fault(Call::close, path, 0, 0)) {
            errno = error;
            return -1;
        }
        return result;
    }
    int rename(const char* old_path, const char* new_path) override {
        if (int error = fault(Call::rename, old_path, 0, 0)) {
            errno = error;
            return -1;
        }
        return posix_.rename(old_path, new_path);
    }
    int unlink(const char* path) override {
        if (int error = fault(Call::unlink, path, 0, 0)) {
            errno = error;
            return -1;
        }
        return posix_.unlink(path);
    }
    int list(const char* directory, std::vector<std::string>& names) override {
        if (int error = fault(Call::list, directory, 0, 0)) {
            errno = error;
            return -1;
        }
        return posix_.list(directory, names);
    }

private:
    std::string name(int fd) {
        std::lock_guard<std::mutex> hold(lock_);
        auto found = names_.find(fd);
        return found == names_.end() ? std::string() : found->second;
    }

    // The error number of the first rule that fires for this call (0: none).
    int fault(Call call, const std::string& path, std::uint64_t offset, std::uint64_t bytes,
              bool* short_count = nullptr) {
        std::lock_guard<std::mutex> hold(lock_);
        for (FaultRule& rule : rules_) {
            if (rule.call != call || path.find(rule.path_part) == std::string::npos) {
                continue;
            }
            if (bytes != 0 && (offset > rule.last || offset + bytes <= rule.first)) {
                continue;
            }
            if (!rule.always && rule.fired > 0) {
                continue;
            }
            ++rule.fired;
            rule.fired_on = std::this_thread::get_id();
            if (rule.short_count && short_count != nullptr) {
                *short_count = true;
                return EIO;
            }
            return rule.error;
        }
        return 0;
    }

    kmf_IO_posix posix_;
    std::mutex lock_;
    std::vector<FaultRule> rules_;
    std::map<int, std::string> names_;
};

}  // namespace kalvex_test
