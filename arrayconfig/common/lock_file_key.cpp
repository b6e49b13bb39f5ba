#include "common/lock_file_key.h"

#include <sys/ipc.h>

#include <cstdlib>
#include <string>

namespace Common {

namespace {

constexpr int PROJECT_ID = 0;

const std::string& lockFilesDirectory()
{
    // Filled once, on first use, and never looked up again.
    static const std::string directory = [] {
        const char* value = std::getenv(LOCK_FILES_DIR_VARIABLE);
        return std::string(value == nullptr ? "" : value);
    }();
    return directory;
}

}  // namespace

key_t lockFileKey(const char* name)
{
    if (name == nullptr)
        return -1;
    const std::string path = lockFilesDirectory() + name;
    if (path.size() > MAX_LOCK_FILE_PATH)
        return -1;
    return ftok(path.c_str(), PROJECT_ID);
}

key_t pathKey(const char* path)
{
    if (path == nullptr)
        return -1;
    return ftok(path, PROJECT_ID);
}

}  // namespace Common
