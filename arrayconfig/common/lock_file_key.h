#ifndef ARRAYCONFIG_COMMON_LOCK_FILE_KEY_H
#define ARRAYCONFIG_COMMON_LOCK_FILE_KEY_H

#include <sys/types.h>

namespace Common {

// Environment variable naming the directory prefix of lock files.
inline constexpr const char* LOCK_FILES_DIR_VARIABLE = "ZRQXE_LOCK_FILES_DIR";
// Longest key path, in characters.
inline constexpr unsigned MAX_LOCK_FILE_PATH = 263;

// System V IPC key (ftok, project identifier 0) of the lock-file directory
// followed directly by name, with no separator added: a directory given with
// a trailing "/" names a file inside it. The directory is read from the
// environment on the first call and kept for the life of the process; when
// the variable is not set the name alone is the path. -1 when the file does
// not exist, when name is null, or when the path would be longer than
// MAX_LOCK_FILE_PATH (it is never cut, which could name another file).
key_t lockFileKey(const char* name);

// ftok of path with project identifier 0; -1 when the file does not exist.
key_t pathKey(const char* path);

}  // namespace Common

#endif
