// Test-only library preloaded into the executable: it stands between the
// program and every file call that names a path (open, stat, unlink, rename,
// mkdir, opendir, access and their kin) or works on a file it opened
// (pread, pwrite, fsync, ftruncate, fallocate), and logs each one that lies
// under a given folder, so that a test can see whether the program still
// touches a folder it was told to give up.
//   KALVEX_FOLDER_CALLS_FOLDER=f   the folder watched (absolute)
//   KALVEX_FOLDER_CALLS_LOG=l      each call appends "<call>\t<path>" and a newline
//                                  to the file l; an open or a write in the
//                                  folder that fails is logged once more, as
//                                  "<call> failed\t<path>"
// Calls made by the other libraries preloaded beside it (the kill points'
// damage, say) are theirs, not the program's, and are not logged. Preload it
// first, so that it sees the program's calls as the program makes them.
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A path made absolute against dir_fd (or the working folder), its "." and
// ".." taken out by the text alone: the file need not exist.
std::string absolute(int dir_fd, const char* path);

// The environment is read once, on the first call, and the result is kept for the life of the
// process, so a later change of the variable has no effect. An unset or relative value gives an
// empty string, which under_watched takes as nothing to watch. Passing the value through absolute
// also takes off a closing slash: "/tmp/a/" becomes "/tmp/a", the form that under_watched needs
// for its look at the character after the prefix.
const std::string& watched() {
    static const std::string folder = [] {
        const char* value = std::getenv("KALVEX_FOLDER_CALLS_FOLDER");
        return value == nullptr || value[0] != '/' ? std::string() : absolute(AT_FDCWD, value);
    }();
    return folder;
}

// Splits the text at the slashes, keeps the real names on a stack and joins them again with one
// slash before each. "/a/./b//../c" pushes a and b, pops b at the "..", pushes c and gives "/a/c".
// Links are not followed, so "/a/link/../b" gives "/a/b" wherever link points.
std::string normal(const std::string& path) {
    std::vector<std::string> parts;
    std::size_t at = 0;
    // The bound is <= so that the piece after the last slash is taken even when it is empty. At
    // the last piece end equals the size, at becomes one more than that, and the loop stops.
    while (at <= path.size()) {
        std::size_t end = path.find('/', at);
        if (end == std::string::npos) end = path.size();
        const std::string part = path.substr(at, end - at);
        if (part == "..") {
            // A ".." at the root has nothing to take off and is dropped, as the system does:
            // "/../a" gives "/a".
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        at = end + 1;
    }
    std::string joined;
    for (const std::string& part : parts) joined += "/" + part;
    // With no names left, as for "/" or "/a/..", the answer is the root itself and not an empty
    // string, which absolute keeps for a null path.
    return joined.empty() ? "/" : joined;
}

// Asks the kernel for the name behind a descriptor through its link in /proc/self/fd. A descriptor
// without a file name, such as a pipe, gives a text like "pipe:[123]"; it does not start with a
// slash and so cannot match the watched folder.
std::string fd_path(int fd) {
    // The system's own: this library's readlink would look at the name first.
    using readlink_function = ssize_t (*)(const char*, char*, size_t);
    static const auto real_readlink = reinterpret_cast<readlink_function>(dlsym(RTLD_NEXT, "readlink"));
    char path[4096];
    const ssize_t length = real_readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), path, sizeof path - 1);
    // readlink puts no zero at the end of the buffer, so the string must be built from the
    // returned length. A failure, for instance on a closed descriptor, gives an empty path, which
    // log_line then passes over.
    return length <= 0 ? std::string() : std::string(path, static_cast<std::size_t>(length));
}

// Follows the rule of the "at" calls: an absolute path ignores dir_fd, and a relative one starts
// at the working folder or at the folder open as dir_fd. With dir_fd open on "/tmp/a", "../b"
// becomes "/tmp/b". An empty path gives the base itself, which fits statx on a descriptor with
// AT_EMPTY_PATH.
std::string absolute(int dir_fd, const char* path) {
    if (path == nullptr) return {};
    if (path[0] == '/') return normal(path);
    std::string base;
    if (dir_fd == AT_FDCWD) {
        char here[4096];
        if (getcwd(here, sizeof here) != nullptr) base = here;
    } else {
        base = fd_path(dir_fd);
    }
    return normal(base + "/" + path);
}

bool under_watched(const std::string& path) {
    const std::string& folder = watched();
    if (folder.empty() || path.compare(0, folder.size(), folder) != 0) return false;
    // The prefix alone is not enough. With "/tmp/a" watched, "/tmp/a" and "/tmp/a/x" belong to it,
    // but "/tmp/ab" has a "b" where the slash must stand and is turned down.
    return path.size() == folder.size() || path[folder.size()] == '/';
}

// Set while this library logs, so that its own calls are not logged again.
thread_local bool logging = false;

// Whether the call returning to caller comes from another preloaded library.
bool from_other_preload(const void* caller) {
    // dladdr finds the loaded object whose code holds the return address. Where it finds none, the
    // call counts as the program's and is logged, so doubt leads to a line too many and not to a
    // missing one.
    Dl_info about{};
    if (dladdr(caller, &about) == 0 || about.dli_fname == nullptr) return false;
    Dl_info self{};
    if (dladdr(reinterpret_cast<const void*>(&from_other_preload), &self) != 0 && self.dli_fname != nullptr &&
        std::strcmp(self.dli_fname, about.dli_fname) == 0) {
        // This library stands in LD_PRELOAD itself, so the search below would find its own name
        // and take it for another library. Its own addresses are therefore sorted out first.
        return false;
    }
    const char* preload = std::getenv("LD_PRELOAD");
    if (preload == nullptr) return false;
    const std::string list = preload;
    // The loader accepts both colons and spaces between the entries, so the list is cut at either.
    // Entries are compared as text with the name the loader reports, so an entry must be spelled
    // the same way to match; empty entries are passed over.
    for (std::size_t at = 0; at <= list.size();) {
        std::size_t end = list.find_first_of(": ", at);
        if (end == std::string::npos) end = list.size();
        if (end > at && list.compare(at, end - at, about.dli_fname) == 0 && std::strlen(about.dli_fname) == end - at) {
            return true;
        }
        at = end + 1;
    }
    return false;
}

void log_line(const char* call, const std::string& path, const void* caller) {
    // The wrappers call this for whatever path they get, and the choice of what to log is made
    // here. The text comparison comes before the search for the caller, so calls outside the
    // folder do not pay for dladdr and the walk through LD_PRELOAD.
    if (logging || !under_watched(path) || from_other_preload(caller)) return;
    const char* log = std::getenv("KALVEX_FOLDER_CALLS_LOG");
    if (log == nullptr) return;
    // Looking up the next open and write already goes past this library's wrappers, but the next
    // one may belong to another preloaded library, whose own file calls come back in here. The
    // flag stops that recursion, and being per thread it does not silence other threads.
    logging = true;
    // The "failed" lines are written after the real call, when the program has yet to read errno.
    // Without saving and restoring it, opening or writing the log could replace the reason of the
    // failure.
    const int saved_errno = errno;
    using open_function = int (*)(const char*, int, ...);
    static const auto real_open = reinterpret_cast<open_function>(dlsym(RTLD_NEXT, "open"));
    using write_function = ssize_t (*)(int, const void*, size_t);
    static const auto real_write = reinterpret_cast<write_function>(dlsym(RTLD_NEXT, "write"));
    // O_APPEND makes each write land at the end of the file as it is then, so threads or processes
    // that have the log open at once do not overwrite each other. The file is opened anew for each
    // line, and O_CLOEXEC keeps the descriptor out of a program started meanwhile.
    const int fd = real_open(log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0) {
        // One write per line: lines of calls on several threads stay whole.
        const std::string line = std::string(call) + "\t" + path + "\n";
        // A log write that fails is let go on purpose: the program's call must go on as if nobody
        // were watching.
        [[maybe_unused]] const ssize_t written = real_write(fd, line.data(), line.size());
        close(fd);
    }
    errno = saved_errno;
    logging = false;
}

// RTLD_NEXT gives the next definition after this library in the search order: that of another
// preloaded library if it has one, else the C library's. Calling the plain name instead would
// enter the wrapper again without end. The wrappers keep the result in a static, so the search
// runs once for each.
template <typename Function>
Function real(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

// The mode is an optional argument: an open with plain O_RDONLY passes none, and reading it there
// would be undefined. 0 is then handed on in its place, and the system ignores it.
mode_t mode_of(int flags, va_list& arguments) {
    return (flags & (O_CREAT | O_TMPFILE)) != 0 ? static_cast<mode_t>(va_arg(arguments, int)) : 0;
}

}  // namespace

// This has to be a macro, expanded in the wrapper itself. In a helper function the return address
// would lie in this library, and from_other_preload could no longer tell another library's calls
// from the program's.
#define KALVEX_CALLER __builtin_return_address(0)

// Calls that name a path.
#define KALVEX_PATH_CALL(name, result_type, parameters, path, call_arguments)      \
    extern "C" result_type name parameters {                                       \
        using function = result_type(*) parameters;                                \
        static const auto next = real<function>(#name);                            \
        log_line(#name, absolute(AT_FDCWD, path), KALVEX_CALLER);                  \
        return next call_arguments;                                                \
    }
// The name serves both as the symbol to look up and as the label in the log, and the parameter
// list also forms the type of the pointer, so the signature must match the C library's exactly.
// The line is written before the call: it says that the call was made, not that it succeeded.
#define KALVEX_PATH_AT_CALL(name, result_type, parameters, dir_fd, path, call_arguments) \
    extern "C" result_type name parameters {                                             \
        using function = result_type(*) parameters;                                      \
        static const auto next = real<function>(#name);                                  \
        log_line(#name, absolute(dir_fd, path), KALVEX_CALLER);                          \
        return next call_arguments;                                                      \
    }

// The names ending in 64 are symbols of their own, which programs built for large files may call,
// so both forms are wrapped. fopen, remove and opendir need wrappers too, because the C library
// does their inner opens and unlinks without passing through the exported functions.
KALVEX_PATH_CALL(creat, int, (const char* path, mode_t mode), path, (path, mode))
KALVEX_PATH_CALL(creat64, int, (const char* path, mode_t mode), path, (path, mode))
KALVEX_PATH_CALL(fopen, FILE*, (const char* path, const char* how), path, (path, how))
KALVEX_PATH_CALL(fopen64, FILE*, (const char* path, const char* how), path, (path, how))
KALVEX_PATH_CALL(unlink, int, (const char* path), path, (path))
KALVEX_PATH_AT_CALL(unlinkat, int, (int dir_fd, const char* path, int flags), dir_fd, path, (dir_fd, path, flags))
KALVEX_PATH_CALL(remove, int, (const char* path), path, (path))
KALVEX_PATH_CALL(rmdir, int, (const char* path), path, (path))
KALVEX_PATH_CALL(mkdir, int, (const char* path, mode_t mode), path, (path, mode))
KALVEX_PATH_AT_CALL(mkdirat, int, (int dir_fd, const char* path, mode_t mode), dir_fd, path, (dir_fd, path, mode))
KALVEX_PATH_CALL(opendir, DIR*, (const char* path), path, (path))
KALVEX_PATH_CALL(access, int, (const char* path, int how), path, (path, how))
KALVEX_PATH_AT_CALL(faccessat, int, (int dir_fd, const char* path, int how, int flags), dir_fd, path,
                    (dir_fd, path, how, flags))
KALVEX_PATH_CALL(stat, int, (const char* path, struct stat* about), path, (path, about))
KALVEX_PATH_CALL(lstat, int, (const char* path, struct stat* about), path, (path, about))
KALVEX_PATH_CALL(stat64, int, (const char* path, struct stat64* about), path, (path, about))
KALVEX_PATH_CALL(lstat64, int, (const char* path, struct stat64* about), path, (path, about))
KALVEX_PATH_AT_CALL(fstatat, int, (int dir_fd, const char* path, struct stat* about, int flags), dir_fd, path,
                    (dir_fd, path, about, flags))
KALVEX_PATH_AT_CALL(fstatat64, int, (int dir_fd, const char* path, struct stat64* about, int flags), dir_fd, path,
                    (dir_fd, path, about, flags))
KALVEX_PATH_AT_CALL(statx, int, (int dir_fd, const char* path, int flags, unsigned mask, struct statx* about),
                    dir_fd, path, (dir_fd, path, flags, mask, about))
KALVEX_PATH_CALL(statvfs, int, (const char* path, struct statvfs* about), path, (path, about))
KALVEX_PATH_CALL(statfs, int, (const char* path, struct statfs* about), path, (path, about))
KALVEX_PATH_CALL(truncate, int, (const char* path, off_t bytes), path, (path, bytes))
KALVEX_PATH_CALL(chmod, int, (const char* path, mode_t mode), path, (path, mode))
KALVEX_PATH_CALL(readlink, ssize_t, (const char* path, char* buffer, size_t bytes), path, (path, buffer, bytes))
KALVEX_PATH_CALL(realpath, char*, (const char* path, char* resolved), path, (path, resolved))

#define KALVEX_OPEN(name)                                                     \
    extern "C" int name(const char* path, int flags, ...) {                   \
        va_list arguments;                                                    \
        va_start(arguments, flags);                                           \
        const mode_t mode = mode_of(flags, arguments);                        \
        va_end(arguments);                                                    \
        using function = int (*)(const char*, int, ...);                      \
        static const auto next = real<function>(#name);                       \
        const std::string named = absolute(AT_FDCWD, path);                   \
        log_line(#name, named, KALVEX_CALLER);                                \
        const int fd = next(path, flags, mode);                               \
        if (fd < 0) log_line(#name " failed", named, KALVEX_CALLER);          \
        return fd;                                                            \
    }
#define KALVEX_OPENAT(name)                                                   \
    extern "C" int name(int dir_fd, const char* path, int flags, ...) {       \
        va_list arguments;                                                    \
        va_start(arguments, flags);                                           \
        const mode_t mode = mode_of(flags, arguments);                        \
        va_end(arguments);                                                    \
        using function = int (*)(int, const char*, int, ...);                 \
        static const auto next = real<function>(#name);                       \
        const std::string named = absolute(dir_fd, path);                     \
        log_line(#name, named, KALVEX_CALLER);                                \
        const int fd = next(dir_fd, path, flags, mode);                       \
        if (fd < 0) log_line(#name " failed", named, KALVEX_CALLER);          \
        return fd;                                                            \
    }
KALVEX_OPEN(open)
KALVEX_OPEN(open64)
KALVEX_OPENAT(openat)
KALVEX_OPENAT(openat64)

// Both names of a rename are the folder's when either lies in it.
extern "C" int rename(const char* old_path, const char* new_path) {
    using function = int (*)(const char*, const char*);
    static const auto next = real<function>("rename");
    // log_line judges each name by itself. With "/w" watched, a move from "/w/a" to "/x/b" leaves
    // only the "rename" line, one from "/x/b" to "/w/a" only the "rename to" line, and one within
    // "/w" leaves both.
    log_line("rename", absolute(AT_FDCWD, old_path), KALVEX_CALLER);
    log_line("rename to", absolute(AT_FDCWD, new_path), KALVEX_CALLER);
    return next(old_path, new_path);
}
extern "C" int renameat(int old_fd, const char* old_path, int new_fd, const char* new_path) {
    using function = int (*)(int, const char*, int, const char*);
    static const auto next = real<function>("renameat");
    // Each name is resolved against its own descriptor, as the two may stand for different
    // folders.
    log_line("renameat", absolute(old_fd, old_path), KALVEX_CALLER);
    log_line("renameat to", absolute(new_fd, new_path), KALVEX_CALLER);
    return next(old_fd, old_path, new_fd, new_path);
}
extern "C" int renameat2(int old_fd, const char* old_path, int new_fd, const char* new_path, unsigned flags) {
    using function = int (*)(int, const char*, int, const char*, unsigned);
    static const auto next = real<function>("renameat2");
    // The labels follow the order of the arguments, whatever the flags: with RENAME_EXCHANGE the
    // two files change places, yet the second is still logged as "renameat2 to".
    log_line("renameat2", absolute(old_fd, old_path), KALVEX_CALLER);
    log_line("renameat2 to", absolute(new_fd, new_path), KALVEX_CALLER);
    return next(old_fd, old_path, new_fd, new_path, flags);
}

// Calls on a file already open: its path is what the descriptor names now.
#define KALVEX_FD_CALL(name, result_type, parameters, fd, call_arguments)              \
    extern "C" result_type name parameters {                                           \
        using function = result_type(*) parameters;                                    \
        static const auto next = real<function>(#name);                                \
        if (!watched().empty() && !logging) log_line(#name, fd_path(fd), KALVEX_CALLER); \
        return next call_arguments;                                                    \
    }
// These wrappers check for a watched folder and for the logging flag before asking /proc for the
// name, so a run with nothing watched is spared a readlink on every transfer. Results are handed
// back unread, which suits posix_fallocate: it returns its error number instead of setting errno.
KALVEX_FD_CALL(pread, ssize_t, (int fd, void* buffer, size_t bytes, off_t offset), fd, (fd, buffer, bytes, offset))
KALVEX_FD_CALL(pread64, ssize_t, (int fd, void* buffer, size_t bytes, off_t offset), fd,
               (fd, buffer, bytes, offset))
KALVEX_FD_CALL(fsync, int, (int fd), fd, (fd))
KALVEX_FD_CALL(fdatasync, int, (int fd), fd, (fd))
KALVEX_FD_CALL(ftruncate, int, (int fd, off_t bytes), fd, (fd, bytes))
KALVEX_FD_CALL(fallocate, int, (int fd, int how, off_t from, off_t bytes), fd, (fd, how, from, bytes))
KALVEX_FD_CALL(posix_fallocate, int, (int fd, off_t from, off_t bytes), fd, (fd, from, bytes))

// Writes: logged as the others, and once more where they fail, as opens
// are: that marks in the log the moment a drive of the folder failed.
#define KALVEX_WRITE_CALL(name, parameters, fd, call_arguments)                     \
    extern "C" ssize_t name parameters {                                            \
        using function = ssize_t(*) parameters;                                     \
        static const auto next = real<function>(#name);                             \
        if (watched().empty() || logging) return next call_arguments;               \
        const std::string path = fd_path(fd);                                       \
        log_line(#name, path, KALVEX_CALLER);                                       \
        const ssize_t result = next call_arguments;                                 \
        if (result < 0) log_line(#name " failed", path, KALVEX_CALLER);             \
        return result;                                                              \
    }
KALVEX_WRITE_CALL(pwrite, (int fd, const void* buffer, size_t bytes, off_t offset), fd, (fd, buffer, bytes, offset))
KALVEX_WRITE_CALL(pwrite64, (int fd, const void* buffer, size_t bytes, off_t offset), fd,
                  (fd, buffer, bytes, offset))
KALVEX_WRITE_CALL(write, (int fd, const void* buffer, size_t bytes), fd, (fd, buffer, bytes))
