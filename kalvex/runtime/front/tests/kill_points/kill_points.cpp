// Test-only library preloaded into the executable: it stands between the
// program and rename() and stops the process with SIGKILL at a checkpoint,
// the way a power cut would, so every step of a driver can be cut
// deterministically.
//   KALVEX_KILL_AFTER_CHECKPOINT=n   right after the n-th checkpoint file is in place
//   KALVEX_KILL_BEFORE_CHECKPOINT=n  after the n-th "(new)" file is written, before it
//                                    replaces the old one
//   KALVEX_STOP_AFTER_CHECKPOINT=n   SIGSTOP instead, right after the n-th: the run stays
//                                    alive, holding its swap paths, until SIGCONT
//   KALVEX_STOP_BEFORE_CHECKPOINT=n  SIGSTOP where the kill before it comes: with n = 1 the
//                                    run is held alive before it has any checkpoint
// It also damages a saved number's member file the way a failing drive or a
// stray write would, at the first checkpoint after which one exists:
//   KALVEX_DAMAGE_FOLDER=f, KALVEX_DAMAGE_SUFFIX=s  the first file of folder f whose
//                                    name ends in s
//   KALVEX_DAMAGE_MODE=flip          28 bytes a third into the file inverted (default)
//   KALVEX_DAMAGE_MODE=bit           one bit a third into the file inverted
//   KALVEX_DAMAGE_AT=n               at byte n instead of a third into the file
//   KALVEX_DAMAGE_ALSO_FOLDER=f2,    the file of the same name in folder f2 as well, at
//   KALVEX_DAMAGE_ALSO_AT=n2         byte n2: two members changed at once
//   KALVEX_DAMAGE_MODE=truncate      the file cut to nothing
//   KALVEX_DAMAGE_MODE=remove        the file deleted, as by hand
//   KALVEX_KILL_AFTER_DAMAGE=1       SIGKILL right after the damage
//   KALVEX_KILL_AFTER_DAMAGE_CHECKPOINTS=n  SIGKILL right after the n-th checkpoint file
//                                    put in place after the damage
//   KALVEX_DAMAGE_KEEP=p             a copy of the first file as it was before, at p
//   KALVEX_DAMAGE_AGAIN_FOLDER=f3,   once n more checkpoints are in place after the
//   KALVEX_DAMAGE_AGAIN_AT=n3,       damage, the file of the same name in folder f3 as
//   KALVEX_DAMAGE_AGAIN_AFTER=n      well, one bit at byte n3: a second change while
//                                    the run goes on
//   KALVEX_DAMAGE_AGAIN_ON_WRITE=1   instead, right after the run writes into the first
//                                    file (the mend of it written back)
//   KALVEX_DAMAGE_AGAIN_REPORT=r     the second file's path written to r once changed
// And it makes a drive fail the way a dying one does for the saved numbers a
// resume opens (EIO), so that a RAID-3 run asks what to do:
//   KALVEX_FAIL_OPENS_FOLDER=f       every "kxr_checkpoint*" file of folder f
// And it makes the listing of a folder fail, as a dying drive's (EIO) or, for
// a test run as root, whom permissions do not stop, as a folder the user may
// search but not read (EACCES):
//   KALVEX_FAIL_LISTING_FOLDER=f     every opendir() of folder f, and every open() of
//                                    it as a folder (O_DIRECTORY); the working folder
//                                    named as the kernel resolves it
//   KALVEX_FAIL_LISTING_ERROR=e      the error: EIO (default) or EACCES
// And it makes a file that is there fail to open, as one whose permissions
// refuse it (for a test run as root, whom they do not stop) or whose drive
// fails, and a folder one the user may not search:
//   KALVEX_FAIL_READING_FILE=p       every open() and fopen() of the file p, named as the
//                                    kernel resolves it (a relative name from the
//                                    working folder)
//   KALVEX_FAIL_READING_ERROR=e      the error: EIO (default) or EACCES
//   KALVEX_FAIL_SEARCH_FOLDER=f      every open(), fopen() and stat() of a path in the
//                                    folder f, named as the kernel resolves it (EACCES)
// And it makes the stat() of one file that is there fail as on a dying drive:
//   KALVEX_FAIL_STAT_FILE=p          every stat() of the file p, named as the kernel
//                                    resolves it, fails with EIO
// And it changes a working swap file on its way to the disk, so that what a
// later read finds is not what was written (no saved number: the residue kept
// of each block it wrote finds it):
//   KALVEX_CHANGE_WRITES_SUFFIX=s    every write into a file whose path ends in s is
//                                    stored inverted
//   KALVEX_CHANGE_WRITES_AFTER=n     only once n checkpoint files are in place
// And it makes the writes into a saved number's member files go wrong the way
// a failing drive's do (a saved number is never written but to write a mend
// from parity back into it):
//   KALVEX_FAIL_WRITE_BACK=eio       the write fails with EIO
//   KALVEX_FAIL_WRITE_BACK=lost      it reports every byte written and stores none
//   KALVEX_FAIL_WRITE_BACK=short     it writes half the bytes and says so
//   KALVEX_FAIL_WRITE_BACK=changed   it stores them inverted
//   KALVEX_FAIL_WRITE_BACK_TIMES=n   only the first n such writes (default 1): the
//                                    drive well again after them
// And it deletes a working swap file while the run holds it open, as by hand:
//   KALVEX_REMOVE_WRITTEN_FOLDER=f,  the first file of folder f written into whose name
//   KALVEX_REMOVE_WRITTEN_SUFFIX=s   ends in s, right before that write
//   KALVEX_REMOVE_WRITTEN_AFTER=n    only once n checkpoint files are in place
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr const char* checkpoint_name = "kalvex Checkpoint File.txt";
// As many bytes as the corruption that was seen ending in wrong digits.
constexpr std::size_t damaged_bytes = 28;

long setting(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? 0 : std::strtol(value, nullptr, 10);
}

bool ends_with(const char* text, const char* suffix) {
    const std::size_t length = std::strlen(text);
    const std::size_t tail = std::strlen(suffix);
    return length >= tail && std::strcmp(text + length - tail, suffix) == 0;
}

bool names_checkpoint(const char* path) { return ends_with(path, checkpoint_name); }

// Checkpoint files put in place so far.
std::atomic<long> checkpoints{0};

// The member file to damage, empty while none exists.
std::string damage_target() {
    const char* folder = std::getenv("KALVEX_DAMAGE_FOLDER");
    const char* suffix = std::getenv("KALVEX_DAMAGE_SUFFIX");
    if (folder == nullptr || suffix == nullptr) return {};
    DIR* directory = opendir(folder);
    if (directory == nullptr) return {};
    std::string found;
    while (const dirent* entry = readdir(directory)) {
        if (ends_with(entry->d_name, suffix)) {
            found = std::string(folder) + "/" + entry->d_name;
            break;
        }
    }
    closedir(directory);
    return found;
}

using pwrite_function = ssize_t (*)(int, const void*, size_t, off_t);
pwrite_function real_pwrite() {
    static const auto real = reinterpret_cast<pwrite_function>(dlsym(RTLD_NEXT, "pwrite"));
    return real;
}

// True once the file has been damaged.
bool damage(const std::string& path, const char* at_setting = "KALVEX_DAMAGE_AT") {
    const char* mode = std::getenv("KALVEX_DAMAGE_MODE");
    if (mode != nullptr && std::strcmp(mode, "truncate") == 0) return truncate(path.c_str(), 0) == 0;
    if (mode != nullptr && std::strcmp(mode, "remove") == 0) return unlink(path.c_str()) == 0;
    const int fd = open(path.c_str(), O_RDWR);
    if (fd < 0) return false;
    struct stat about {};
    bool done = false;
    if (fstat(fd, &about) == 0 && static_cast<std::size_t>(about.st_size) > 3 * damaged_bytes) {
        const bool bit = mode != nullptr && std::strcmp(mode, "bit") == 0;
        unsigned char bytes[damaged_bytes];
        const std::size_t count = bit ? 1 : sizeof bytes;
        const char* chosen = std::getenv(at_setting);
        const off_t at = chosen != nullptr ? static_cast<off_t>(std::strtol(chosen, nullptr, 10)) : about.st_size / 3;
        if (pread(fd, bytes, count, at) == static_cast<ssize_t>(count)) {
            for (std::size_t i = 0; i < count; i++) {
                bytes[i] = static_cast<unsigned char>(bit ? bytes[i] ^ 0x10 : ~bytes[i]);
            }
            done = real_pwrite()(fd, bytes, count, at) == static_cast<ssize_t>(count) && fsync(fd) == 0;
        }
    }
    close(fd);
    return done;
}

// Copies the file byte for byte to copy.
void keep_copy(const std::string& path, const char* copy) {
    const int from = open(path.c_str(), O_RDONLY);
    if (from < 0) return;
    const int to = open(copy, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (to >= 0) {
        char bytes[65536];
        ssize_t got = 0;
        while ((got = read(from, bytes, sizeof bytes)) > 0) {
            if (write(to, bytes, static_cast<size_t>(got)) != got) break;
        }
        close(to);
    }
    close(from);
}

// The first file damaged, and the checkpoints in place at that time; I/O
// threads read them once target_known is set.
std::string damaged_target;
long damaged_at = 0;
std::atomic<bool> target_known{false};

// The second change of KALVEX_DAMAGE_AGAIN_*, at most once; on_write: from
// a write into the first file.
void damage_again(bool on_write) {
    static std::atomic<bool> done{false};
    const char* folder = std::getenv("KALVEX_DAMAGE_AGAIN_FOLDER");
    if (done.load() || folder == nullptr || !target_known.load() ||
        on_write != (setting("KALVEX_DAMAGE_AGAIN_ON_WRITE") != 0) ||
        (!on_write && checkpoints.load() != damaged_at + setting("KALVEX_DAMAGE_AGAIN_AFTER")) ||
        done.exchange(true)) {
        return;
    }
    setenv("KALVEX_DAMAGE_MODE", "bit", 1);
    const std::string second = std::string(folder) + damaged_target.substr(damaged_target.rfind('/'));
    if (!damage(second, "KALVEX_DAMAGE_AGAIN_AT")) return;
    if (const char* report = std::getenv("KALVEX_DAMAGE_AGAIN_REPORT")) {
        const int fd = open(report, O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd >= 0) {
            if (write(fd, second.data(), second.size()) < 0) {
                // The test finds the report empty.
            }
            close(fd);
        }
    }
}

void damage_once() {
    static bool damaged = false;
    if (damaged) {
        damage_again(false);
        return;
    }
    const std::string target = damage_target();
    if (target.empty()) return;
    if (const char* copy = std::getenv("KALVEX_DAMAGE_KEEP")) keep_copy(target, copy);
    if (!damage(target)) return;
    damaged = true;
    damaged_target = target;
    damaged_at = checkpoints.load();
    target_known = true;
    if (const char* also = std::getenv("KALVEX_DAMAGE_ALSO_FOLDER")) {
        damage(std::string(also) + target.substr(target.rfind('/')), "KALVEX_DAMAGE_ALSO_AT");
    }
    if (setting("KALVEX_KILL_AFTER_DAMAGE") != 0) raise(SIGKILL);
}

// A saved number's member file in the failing folder.
bool fails_to_open(const char* path) {
    const char* folder = std::getenv("KALVEX_FAIL_OPENS_FOLDER");
    if (folder == nullptr) return false;
    const std::size_t length = std::strlen(folder);
    return std::strncmp(path, folder, length) == 0 && path[length] == '/' &&
           std::strncmp(path + length + 1, "kxr_checkpoint", 14) == 0;
}

// The path as the kernel resolves it from the working folder, where it is
// relative: the working folder is reached by its own name ("." and "./"
// name it too).
std::string from_working_folder(const char* path) {
    if (path[0] == '/') return path;
    char here[4096];
    if (getcwd(here, sizeof here) == nullptr) return path;
    const std::string whole = here;
    if (std::strcmp(path, ".") == 0) return whole;
    if (std::strncmp(path, "./", 2) == 0) path += 2;
    return whole + "/" + path;
}

// The folder, named with or without a trailing '/' (the working folder also
// as "." or "./"), whose listing fails.
bool fails_to_list(const char* path) {
    const char* folder = std::getenv("KALVEX_FAIL_LISTING_FOLDER");
    if (folder == nullptr || path == nullptr) return false;
    auto trimmed = [](std::string text) {
        while (text.size() > 1 && text.back() == '/') text.pop_back();
        return text;
    };
    return trimmed(from_working_folder(path)) == trimmed(folder);
}

int listing_error() {
    const char* error = std::getenv("KALVEX_FAIL_LISTING_ERROR");
    return error != nullptr && std::strcmp(error, "EACCES") == 0 ? EACCES : EIO;
}

// The error an open (or stat, where only the folder counts) of the path
// fails with, 0 where it goes ahead.
int reading_fault(const char* path, bool file_too) {
    const char* file = std::getenv("KALVEX_FAIL_READING_FILE");
    const char* folder = std::getenv("KALVEX_FAIL_SEARCH_FOLDER");
    if (path == nullptr || (file == nullptr && folder == nullptr)) return 0;
    const std::string whole = from_working_folder(path);
    if (folder != nullptr && whole.rfind(std::string(folder) + "/", 0) == 0) return EACCES;
    if (!file_too || file == nullptr || whole != file) return 0;
    const char* error = std::getenv("KALVEX_FAIL_READING_ERROR");
    return error != nullptr && std::strcmp(error, "EACCES") == 0 ? EACCES : EIO;
}

// The file of KALVEX_FAIL_STAT_FILE.
bool fails_to_stat(const char* path) {
    const char* file = std::getenv("KALVEX_FAIL_STAT_FILE");
    return file != nullptr && path != nullptr && from_working_folder(path) == file;
}

// A write into the chosen file once the chosen number of checkpoints is in
// place. Writes come from several I/O threads at once.
// The path an open file descriptor names; empty when it names none.
std::string path_of(int fd) {
    char path[4096];
    const ssize_t length = readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), path, sizeof path - 1);
    if (length <= 0) return {};
    path[length] = '\0';
    return path;
}

bool changes_write(int fd) {
    const char* suffix = std::getenv("KALVEX_CHANGE_WRITES_SUFFIX");
    if (suffix == nullptr || checkpoints.load() < setting("KALVEX_CHANGE_WRITES_AFTER")) return false;
    return ends_with(path_of(fd).c_str(), suffix);
}

// Writes come from several I/O threads at once: one of them deletes.
void remove_written_once(int fd) {
    static std::atomic<bool> removed{false};
    const char* folder = std::getenv("KALVEX_REMOVE_WRITTEN_FOLDER");
    const char* suffix = std::getenv("KALVEX_REMOVE_WRITTEN_SUFFIX");
    if (folder == nullptr || suffix == nullptr || removed.load() ||
        checkpoints.load() < setting("KALVEX_REMOVE_WRITTEN_AFTER")) {
        return;
    }
    const std::string path = path_of(fd);
    const std::string prefix = std::string(folder) + "/";
    if (path.rfind(prefix, 0) != 0 || path.find('/', prefix.size()) != std::string::npos ||
        !ends_with(path.c_str(), suffix) || removed.exchange(true)) {
        return;
    }
    unlink(path.c_str());
}

}  // namespace

// The mode argument is there only when a file may be created.
static int open_or_fail(const char* path, int flags, mode_t mode) {
    using open_function = int (*)(const char*, int, ...);
    static const auto real = reinterpret_cast<open_function>(dlsym(RTLD_NEXT, "open"));
    if (fails_to_open(path)) {
        errno = EIO;
        return -1;
    }
    if ((flags & O_DIRECTORY) != 0 && fails_to_list(path)) {
        errno = listing_error();
        return -1;
    }
    if (const int error = reading_fault(path, true)) {
        errno = error;
        return -1;
    }
    return real(path, flags, mode);
}

#define KALVEX_OPEN_WITH_MODE(path, flags)                                       \
    mode_t mode = 0;                                                             \
    if (((flags) & O_CREAT) != 0) {                                              \
        va_list arguments;                                                       \
        va_start(arguments, flags);                                              \
        mode = static_cast<mode_t>(va_arg(arguments, int));                      \
        va_end(arguments);                                                       \
    }                                                                            \
    return open_or_fail(path, flags, mode)

extern "C" int open(const char* path, int flags, ...) { KALVEX_OPEN_WITH_MODE(path, flags); }
extern "C" int open64(const char* path, int flags, ...) { KALVEX_OPEN_WITH_MODE(path, flags); }

extern "C" DIR* opendir(const char* path) {
    using opendir_function = DIR* (*)(const char*);
    static const auto real = reinterpret_cast<opendir_function>(dlsym(RTLD_NEXT, "opendir"));
    if (fails_to_list(path)) {
        errno = listing_error();
        return nullptr;
    }
    return real(path);
}

// The C library's fopen() opens the file without the open() above.
using fopen_function = FILE* (*)(const char*, const char*);
static FILE* fopen_or_fail(fopen_function real, const char* path, const char* mode) {
    if (const int error = reading_fault(path, true)) {
        errno = error;
        return nullptr;
    }
    return real(path, mode);
}

extern "C" FILE* fopen(const char* path, const char* mode) {
    static const auto real = reinterpret_cast<fopen_function>(dlsym(RTLD_NEXT, "fopen"));
    return fopen_or_fail(real, path, mode);
}
extern "C" FILE* fopen64(const char* path, const char* mode) {
    static const auto real = reinterpret_cast<fopen_function>(dlsym(RTLD_NEXT, "fopen64"));
    return fopen_or_fail(real, path, mode);
}

// A stat() of a path in a folder that may not be searched fails; of the
// file that cannot be opened, it goes ahead, as for one whose permissions
// refuse it; of the file whose stat() fails, it fails with EIO.
template <class Status>
static int stat_or_fail(const char* name, const char* path, Status* about) {
    using stat_function = int (*)(const char*, Status*);
    static const auto real = reinterpret_cast<stat_function>(dlsym(RTLD_NEXT, name));
    if (const int error = reading_fault(path, false)) {
        errno = error;
        return -1;
    }
    if (fails_to_stat(path)) {
        errno = EIO;
        return -1;
    }
    return real(path, about);
}

extern "C" int stat(const char* path, struct stat* about) { return stat_or_fail("stat", path, about); }
extern "C" int stat64(const char* path, struct stat64* about) { return stat_or_fail("stat64", path, about); }

extern "C" int rename(const char* old_path, const char* new_path) {
    using rename_function = int (*)(const char*, const char*);
    static const auto real = reinterpret_cast<rename_function>(dlsym(RTLD_NEXT, "rename"));
    const bool checkpoint = names_checkpoint(new_path);
    if (checkpoint && ++checkpoints == setting("KALVEX_KILL_BEFORE_CHECKPOINT")) raise(SIGKILL);
    if (checkpoint && checkpoints == setting("KALVEX_STOP_BEFORE_CHECKPOINT")) raise(SIGSTOP);
    const int result = real(old_path, new_path);
    if (checkpoint && checkpoints == setting("KALVEX_KILL_AFTER_CHECKPOINT")) raise(SIGKILL);
    if (checkpoint && checkpoints == setting("KALVEX_STOP_AFTER_CHECKPOINT")) raise(SIGSTOP);
    if (checkpoint && result == 0) damage_once();
    const long after_damage = setting("KALVEX_KILL_AFTER_DAMAGE_CHECKPOINTS");
    if (checkpoint && after_damage > 0 && target_known.load() && checkpoints == damaged_at + after_damage) {
        raise(SIGKILL);
    }
    return result;
}

// A write into the file damaged first: KALVEX_DAMAGE_AGAIN_ON_WRITE.
void after_write(int fd) {
    if (setting("KALVEX_DAMAGE_AGAIN_ON_WRITE") == 0 || !target_known.load() || path_of(fd) != damaged_target) {
        return;
    }
    damage_again(true);
}

// The fault of KALVEX_FAIL_WRITE_BACK for this write, none when it has none.
const char* write_back_fault(int fd) {
    static std::atomic<long> failed{0};
    const char* mode = std::getenv("KALVEX_FAIL_WRITE_BACK");
    if (mode == nullptr) return nullptr;
    const std::string path = path_of(fd);
    const std::size_t name = path.rfind('/');
    if (path.compare(name == std::string::npos ? 0 : name + 1, 14, "kxr_checkpoint") != 0) return nullptr;
    const long times = std::getenv("KALVEX_FAIL_WRITE_BACK_TIMES") != nullptr ? setting("KALVEX_FAIL_WRITE_BACK_TIMES") : 1;
    return failed++ < times ? mode : nullptr;
}

extern "C" ssize_t pwrite(int fd, const void* buffer, size_t bytes, off_t offset) {
    const pwrite_function real = real_pwrite();
    remove_written_once(fd);
    const char* fault = write_back_fault(fd);
    if (fault != nullptr && std::strcmp(fault, "eio") == 0) {
        errno = EIO;
        return -1;
    }
    if (fault != nullptr && std::strcmp(fault, "lost") == 0) return static_cast<ssize_t>(bytes);
    // Half a block of the program's is still whole pages, as direct I/O wants.
    if (fault != nullptr && std::strcmp(fault, "short") == 0) return real(fd, buffer, bytes / 2, offset);
    if (!changes_write(fd) && fault == nullptr) {
        const ssize_t result = real(fd, buffer, bytes, offset);
        after_write(fd);
        return result;
    }
    // Aligned as the program's own buffers are: the file may be open for
    // direct I/O.
    void* inverted = nullptr;
    if (posix_memalign(&inverted, 4096, bytes == 0 ? 1 : bytes) != 0) return real(fd, buffer, bytes, offset);
    const auto* from = static_cast<const unsigned char*>(buffer);
    auto* to = static_cast<unsigned char*>(inverted);
    for (size_t i = 0; i < bytes; i++) to[i] = static_cast<unsigned char>(~from[i]);
    const ssize_t result = real(fd, inverted, bytes, offset);
    std::free(inverted);
    return result;
}
extern "C" ssize_t pwrite64(int fd, const void* buffer, size_t bytes, off_t offset) {
    return pwrite(fd, buffer, bytes, offset);
}
