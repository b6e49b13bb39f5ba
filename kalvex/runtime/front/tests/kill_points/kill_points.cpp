// Test-only library preloaded into the executable: it stands between the
// program and rename() and stops the process with SIGKILL at a checkpoint,
// the way a power cut would, so every step of a driver can be cut
// deterministically.
//   KALVEX_KILL_AFTER_CHECKPOINT=n   right after the n-th checkpoint file is in place
//   KALVEX_KILL_BEFORE_CHECKPOINT=n  after the n-th "(new)" file is written, before it
//                                    replaces the old one
#include <dlfcn.h>
#include <signal.h>

#include <cstdlib>
#include <cstring>

namespace {

constexpr const char* checkpoint_name = "kalvex Checkpoint File.txt";

long setting(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? 0 : std::strtol(value, nullptr, 10);
}

bool names_checkpoint(const char* path) {
    const std::size_t length = std::strlen(path);
    const std::size_t suffix = std::strlen(checkpoint_name);
    return length >= suffix && std::strcmp(path + length - suffix, checkpoint_name) == 0;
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
    return result;
}
