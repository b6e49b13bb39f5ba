/*
 * Passes file operations straight to the system, with no retry on a short count or an interrupted
 * call, so callers must compare counts themselves. Callers reach it through one process-wide
 * pointer, which starts at the POSIX object and can be switched. Only the folder listing adds
 * logic of its own.
 */
#include "kalvex/swap/member_io.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

int kmf_IO_posix::open(const char* path, int flags, mode_t mode) {
    return ::open(path, flags, mode);
}

int kmf_IO_posix::allocate(int fd, std::uint64_t bytes) {
    return ::fallocate(fd, 0, 0, static_cast<off_t>(bytes));
}

int kmf_IO_posix::resize(int fd, std::uint64_t bytes) {
    return ::ftruncate(fd, static_cast<off_t>(bytes));
}

std::int64_t kmf_IO_posix::pread(int fd, void* buffer, std::uint64_t bytes, std::uint64_t offset) {
    return ::pread(fd, buffer, bytes, static_cast<off_t>(offset));
}

std::int64_t kmf_IO_posix::pwrite(int fd, const void* buffer, std::uint64_t bytes, std::uint64_t offset) {
    return ::pwrite(fd, buffer, bytes, static_cast<off_t>(offset));
}

int kmf_IO_posix::fsync(int fd) {
    return ::fsync(fd);
}

int kmf_IO_posix::close(int fd) {
    return ::close(fd);
}

int kmf_IO_posix::rename(const char* old_path, const char* new_path) {
    return std::rename(old_path, new_path);
}

int kmf_IO_posix::unlink(const char* path) {
    return ::unlink(path);
}

int kmf_IO_posix::list(const char* directory, std::vector<std::string>& names) {
    DIR* folder = ::opendir(directory);
    if (folder == nullptr) {
        return -1;
    }
    names.clear();
    // readdir returns null both at the end and on an error; only errno, cleared beforehand, tells
    // them apart.
    errno = 0;
    while (const dirent* entry = ::readdir(folder)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
            names.emplace_back(entry->d_name);
        }
    }
    // Saved because closedir may overwrite it. On failure names keeps the entries read so far.
    const int error = errno;
    ::closedir(folder);
    errno = error;
    return error == 0 ? 0 : -1;
}

namespace {

kmf_IO_posix posix_io;
kmf_IO* current_io = &posix_io;

}  // namespace

kmf_IO& kmf_IO_current() {
    return *current_io;
}

void kmf_IO_set(kmf_IO* io) {
    // The pointer is borrowed: the object must outlive its use here.
    current_io = io != nullptr ? io : &posix_io;
}
