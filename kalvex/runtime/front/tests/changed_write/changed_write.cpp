// Test-only library preloaded into the executable: it stands between the
// program and pwrite(), write() and fwrite() and changes one chosen write into
// a swap file, a digit file or the checkpoint file on its way to the disk, as a failing drive, a
// controller or a stray write could leave it: 28 bytes a third into the
// buffer stored inverted, one bit there flipped, the whole write zeros, only
// its first half stored, or nothing stored; each reported as a whole write.
// Or the write fails as on a full disk: nothing stored, ENOSPC.
// The program's own buffer is left as it was.
//   KALVEX_CHANGED_WRITE=n          the n-th write (from 1) that counts is changed
//   KALVEX_CHANGED_WRITE_EVERY=1    and every counted write after it
//   KALVEX_CHANGED_WRITE_EACH=1     the writes are counted for each file on its
//                                   own (by its path), so the n-th write into
//                                   every file that counts is changed
//   KALVEX_CHANGED_WRITE_KIND=k     "bit", "zeros", "short", "lost" or "full"; without
//                                   it, 28 bytes inverted
//   KALVEX_CHANGED_WRITE_FOLDER=f   only writes into member files in folder f count (f
//                                   reached through links or not; the report names
//                                   the file in f as given, as the program does)
//   KALVEX_CHANGED_WRITE_NAME=s     only writes into member files named s count
//                                   (without it: every "kxr_*.sf")
//   KALVEX_CHANGED_WRITE_STEM=s     only writes into files whose name begins with s
//                                   count (a file under its own name or a longer one)
//   KALVEX_CHANGED_WRITE_REPORT=r   the changed write appends "<file> <offset> <bytes>"
//                                   and a newline to the file r
// Writes of one folder come from one I/O thread at a time, so with a folder
// given the count is the same in every run.
#include <dlfcn.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

namespace {

constexpr std::size_t changed_bytes = 28;

long chosen_write() {
    const char* value = std::getenv("KALVEX_CHANGED_WRITE");
    return value == nullptr ? 0 : std::strtol(value, nullptr, 10);
}

// The path of an open descriptor; empty when it has none.
std::string path_of(int fd) {
    char path[4096];
    const ssize_t length = readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), path, sizeof path - 1);
    return length <= 0 ? std::string() : std::string(path, static_cast<std::size_t>(length));
}

// The chosen folder as an open file's path names it, every link resolved
// (the temporary folder may be reached through one); empty without one.
const std::string& wanted_folder_resolved() {
    static const std::string resolved = [] {
        const char* wanted = std::getenv("KALVEX_CHANGED_WRITE_FOLDER");
        if (wanted == nullptr) return std::string();
        char path[PATH_MAX];
        return std::string(::realpath(wanted, path) != nullptr ? path : wanted);
    }();
    return resolved;
}

bool counts(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return false;
    const std::string folder = path.substr(0, slash);
    const std::string name = path.substr(slash + 1);
    const char* wanted_folder = std::getenv("KALVEX_CHANGED_WRITE_FOLDER");
    if (wanted_folder != nullptr && folder != wanted_folder_resolved()) return false;
    const char* wanted_stem = std::getenv("KALVEX_CHANGED_WRITE_STEM");
    if (wanted_stem != nullptr) return name.rfind(wanted_stem, 0) == 0;
    const char* wanted_name = std::getenv("KALVEX_CHANGED_WRITE_NAME");
    if (wanted_name != nullptr) return name == wanted_name;
    return name.rfind("kxr_", 0) == 0 && name.size() > 7 && name.compare(name.size() - 3, 3, ".sf") == 0;
}

std::atomic<long> counted{0};
std::mutex counted_by_file_lock;
std::map<std::string, long> counted_by_file;

// Whether this counted write into the file at path is changed.
bool chosen_now(long chosen, const std::string& path) {
    long count = 0;
    if (std::getenv("KALVEX_CHANGED_WRITE_EACH") != nullptr) {
        const std::lock_guard<std::mutex> hold(counted_by_file_lock);
        count = ++counted_by_file[path];
    } else {
        count = ++counted;
    }
    return std::getenv("KALVEX_CHANGED_WRITE_EVERY") != nullptr ? count >= chosen : count == chosen;
}

void change(unsigned char* bytes, std::size_t count) {
    const char* kind = std::getenv("KALVEX_CHANGED_WRITE_KIND");
    if (kind != nullptr && std::strcmp(kind, "zeros") == 0) {
        std::memset(bytes, 0, count);
        return;
    }
    // What reaches the disk of a short or lost write is as it was given.
    if (kind != nullptr && (std::strcmp(kind, "short") == 0 || std::strcmp(kind, "lost") == 0)) return;
    unsigned char* changed = bytes + count / 3;
    if (kind != nullptr && std::strcmp(kind, "bit") == 0) {
        changed[0] ^= 0x10;
        return;
    }
    for (std::size_t i = 0; i < changed_bytes; i++) changed[i] = static_cast<unsigned char>(~changed[i]);
}

// The part of a changed write that reaches the disk: none of a lost write,
// the first half of a short one.
std::size_t stored(std::size_t count) {
    const char* kind = std::getenv("KALVEX_CHANGED_WRITE_KIND");
    if (kind != nullptr && std::strcmp(kind, "lost") == 0) return 0;
    if (kind != nullptr && std::strcmp(kind, "short") == 0) return count / 2;
    return count;
}

bool fails() {
    const char* kind = std::getenv("KALVEX_CHANGED_WRITE_KIND");
    return kind != nullptr && std::strcmp(kind, "full") == 0;
}

void report(const std::string& path, std::size_t bytes, off_t offset) {
    const char* report_file = std::getenv("KALVEX_CHANGED_WRITE_REPORT");
    if (report_file == nullptr) return;
    // A file of the chosen folder under the folder's name as given: the
    // program names its member files so.
    std::string named = path;
    const char* wanted_folder = std::getenv("KALVEX_CHANGED_WRITE_FOLDER");
    const std::string& resolved = wanted_folder_resolved();
    if (wanted_folder != nullptr && named.compare(0, resolved.size() + 1, resolved + "/") == 0) {
        named = wanted_folder + named.substr(resolved.size());
    }
    if (std::FILE* out = std::fopen(report_file, "a")) {
        std::fprintf(out, "%s %lld %zu\n", named.c_str(), static_cast<long long>(offset), bytes);
        std::fclose(out);
    }
}

}  // namespace

extern "C" ssize_t pwrite(int fd, const void* buffer, size_t bytes, off_t offset) {
    using pwrite_function = ssize_t (*)(int, const void*, size_t, off_t);
    static const auto real = reinterpret_cast<pwrite_function>(dlsym(RTLD_NEXT, "pwrite"));
    const long chosen = chosen_write();
    if (chosen <= 0 || bytes < 3 * changed_bytes) return real(fd, buffer, bytes, offset);
    const std::string path = path_of(fd);
    if (!counts(path) || !chosen_now(chosen, path)) return real(fd, buffer, bytes, offset);
    report(path, bytes, offset);
    if (fails()) {
        errno = ENOSPC;
        return -1;
    }
    // Aligned as the program's own buffers are: the file may be open for
    // direct I/O.
    void* copy = nullptr;
    if (posix_memalign(&copy, 4096, bytes) != 0) return real(fd, buffer, bytes, offset);
    std::memcpy(copy, buffer, bytes);
    change(static_cast<unsigned char*>(copy), bytes);
    const std::size_t kept = stored(bytes);
    const ssize_t result = kept == 0 ? 0 : real(fd, copy, kept, offset);
    std::free(copy);
    return result < 0 ? result : static_cast<ssize_t>(bytes);
}
extern "C" ssize_t pwrite64(int fd, const void* buffer, size_t bytes, off_t offset) {
    return pwrite(fd, buffer, bytes, offset);
}

// The checkpoint file is written with plain writes; so is the console,
// which no name of a counted file matches.
extern "C" ssize_t write(int fd, const void* buffer, size_t bytes) {
    using write_function = ssize_t (*)(int, const void*, size_t);
    static const auto real = reinterpret_cast<write_function>(dlsym(RTLD_NEXT, "write"));
    const long chosen = chosen_write();
    if (chosen <= 0 || bytes < 3 * changed_bytes) return real(fd, buffer, bytes);
    const std::string path = path_of(fd);
    if (!counts(path) || !chosen_now(chosen, path)) return real(fd, buffer, bytes);
    report(path, bytes, lseek(fd, 0, SEEK_CUR));
    if (fails()) {
        errno = ENOSPC;
        return -1;
    }
    void* copy = std::malloc(bytes);
    if (copy == nullptr) return real(fd, buffer, bytes);
    std::memcpy(copy, buffer, bytes);
    change(static_cast<unsigned char*>(copy), bytes);
    const std::size_t kept = stored(bytes);
    const ssize_t result = kept == 0 ? 0 : real(fd, copy, kept);
    std::free(copy);
    return result < 0 ? result : static_cast<ssize_t>(bytes);
}

// Digit files go through the C library's streams. The offset reported is the
// stream's position before the write.
extern "C" size_t fwrite(const void* buffer, size_t size, size_t count, FILE* stream) {
    using fwrite_function = size_t (*)(const void*, size_t, size_t, FILE*);
    static const auto real = reinterpret_cast<fwrite_function>(dlsym(RTLD_NEXT, "fwrite"));
    const long chosen = chosen_write();
    const std::size_t bytes = size * count;
    if (chosen <= 0 || size == 0 || bytes < 3 * changed_bytes) return real(buffer, size, count, stream);
    const std::string path = path_of(fileno(stream));
    if (!counts(path) || !chosen_now(chosen, path)) return real(buffer, size, count, stream);
    report(path, bytes, ftello(stream));
    if (fails()) {
        errno = ENOSPC;
        return 0;
    }
    void* copy = std::malloc(bytes);
    if (copy == nullptr) return real(buffer, size, count, stream);
    std::memcpy(copy, buffer, bytes);
    change(static_cast<unsigned char*>(copy), bytes);
    const std::size_t kept = stored(count);
    const size_t result = kept == 0 ? 0 : real(copy, size, kept, stream);
    std::free(copy);
    return result == kept ? count : result;
}
