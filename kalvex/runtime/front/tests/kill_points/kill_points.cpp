// Test-only library preloaded into the executable: it stands between the
// program and rename() and stops the process with SIGKILL at a checkpoint,
// the way a power cut would, so every step of a driver can be cut
// deterministically.
//   KALVEX_KILL_AFTER_CHECKPOINT=n   right after the n-th checkpoint file is in place
//   KALVEX_KILL_BEFORE_CHECKPOINT=n  after the n-th "(new)" file is written, before it
//                                    replaces the old one
// It also damages a saved number's member file the way a failing drive or a
// stray write would, at the first checkpoint after which one exists:
//   KALVEX_DAMAGE_FOLDER=f, KALVEX_DAMAGE_SUFFIX=s  the first file of folder f whose
//                                    name ends in s
//   KALVEX_DAMAGE_MODE=flip          28 bytes a third into the file inverted (default)
//   KALVEX_DAMAGE_MODE=truncate      the file cut to nothing
//   KALVEX_DAMAGE_MODE=remove        the file deleted, as by hand
//   KALVEX_KILL_AFTER_DAMAGE=1       SIGKILL right after the damage
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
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

// True once the file has been damaged.
bool damage(const std::string& path) {
    const char* mode = std::getenv("KALVEX_DAMAGE_MODE");
    if (mode != nullptr && std::strcmp(mode, "truncate") == 0) return truncate(path.c_str(), 0) == 0;
    if (mode != nullptr && std::strcmp(mode, "remove") == 0) return unlink(path.c_str()) == 0;
    const int fd = open(path.c_str(), O_RDWR);
    if (fd < 0) return false;
    struct stat about {};
    bool done = false;
    if (fstat(fd, &about) == 0 && static_cast<std::size_t>(about.st_size) > 3 * damaged_bytes) {
        unsigned char bytes[damaged_bytes];
        const off_t at = about.st_size / 3;
        if (pread(fd, bytes, sizeof bytes, at) == static_cast<ssize_t>(sizeof bytes)) {
            for (unsigned char& byte : bytes) byte = static_cast<unsigned char>(~byte);
            done = pwrite(fd, bytes, sizeof bytes, at) == static_cast<ssize_t>(sizeof bytes) && fsync(fd) == 0;
        }
    }
    close(fd);
    return done;
}

void damage_once() {
    static bool damaged = false;
    if (damaged) return;
    const std::string target = damage_target();
    if (target.empty() || !damage(target)) return;
    damaged = true;
    if (setting("KALVEX_KILL_AFTER_DAMAGE") != 0) raise(SIGKILL);
}

}  // namespace

extern "C" int rename(const char* old_path, const char* new_path) {
    using rename_function = int (*)(const char*, const char*);
    static const auto real = reinterpret_cast<rename_function>(dlsym(RTLD_NEXT, "rename"));
    static long checkpoints = 0;
    const bool checkpoint = names_checkpoint(new_path);
    if (checkpoint && ++checkpoints == setting("KALVEX_KILL_BEFORE_CHECKPOINT")) raise(SIGKILL);
    const int result = real(old_path, new_path);
    if (checkpoint && checkpoints == setting("KALVEX_KILL_AFTER_CHECKPOINT")) raise(SIGKILL);
    if (checkpoint && result == 0) damage_once();
    return result;
}
