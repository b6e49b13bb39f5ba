// Mounts that only the test process and the programs it starts see. The process
// moves into a mount namespace of its own the first time (the namespace ends with
// the process, so nothing of it can outlive a crash), and every mount made here
// is taken away when the object goes.
//
// A test that names a device path (/dev/stdout, a device node) makes it in the
// private /dev: a run that slipped would otherwise replace or write into the
// machine's own devices.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace program_test {

class PrivateMounts {
public:
    PrivateMounts()
    {
        if (::geteuid() != 0)
            m_failure = "mount namespaces take root";
        else if (!enterOwnNamespace())
            m_failure = std::string("no mount namespace of its own: ") + std::strerror(errno);
    }
    ~PrivateMounts()
    {
        for (auto point = m_mounted.rbegin(); point != m_mounted.rend(); ++point)
            ::umount2(point->c_str(), MNT_DETACH);
        if (m_machineDevices >= 0)
            ::close(m_machineDevices);
    }
    PrivateMounts(const PrivateMounts&) = delete;
    PrivateMounts& operator=(const PrivateMounts&) = delete;

    // Why the mounts cannot be made; empty while they can.
    const std::string& failure() const { return m_failure; }

    // An empty /dev that holds the links to the process's own descriptors that
    // every /dev has, the folder of the program's single-instance lock and
    // nothing else until the test makes it.
    bool privateDevices()
    {
        // The machine's /dev stays reachable through this descriptor alone,
        // for deviceNode() where nodes cannot be made.
        if (m_failure.empty() && m_machineDevices < 0)
            m_machineDevices = ::open("/dev", O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (!mountTemporary("/dev", 0, "mode=755"))
            return false;
        struct Link {
            const char* name;
            const char* target;
        };
        const Link links[] = {{"/dev/fd", "/proc/self/fd"},
                              {"/dev/stdin", "/proc/self/fd/0"},
                              {"/dev/stdout", "/proc/self/fd/1"},
                              {"/dev/stderr", "/proc/self/fd/2"}};
        for (const Link& link : links)
            if (::symlink(link.target, link.name) != 0)
                return failed("cannot make " + std::string(link.name));
        if (::mkdir("/dev/shm", 01777) != 0 || ::chmod("/dev/shm", 01777) != 0)
            return failed("cannot make /dev/shm");
        return true;
    }

    // What the private /dev holds, sorted: "name -> target" for a link, "name b 7:200
    // 0660" for a block device (c for a character device), "name/" for a folder
    // and "name file" for anything else.
    static std::vector<std::string> deviceEntries()
    {
        std::vector<std::string> entries;
        for (const auto& entry : std::filesystem::directory_iterator("/dev")) {
            const std::string name = entry.path().filename().string();
            struct stat status {};
            if (::lstat(entry.path().c_str(), &status) != 0)
                continue;
            if (S_ISLNK(status.st_mode))
                entries.push_back(name + " -> " + std::filesystem::read_symlink(entry.path()).string());
            else if (S_ISBLK(status.st_mode) || S_ISCHR(status.st_mode))
                entries.push_back(name + (S_ISBLK(status.st_mode) ? " b " : " c ") +
                                  std::to_string(major(status.st_rdev)) + ":" + std::to_string(minor(status.st_rdev)) +
                                  " " + permissionsText(status.st_mode));
            else if (S_ISDIR(status.st_mode))
                entries.push_back(name + "/");
            else
                entries.push_back(name + " file");
        }
        std::sort(entries.begin(), entries.end());
        return entries;
    }

    // The character device node /dev/<name> of the private /dev. Root of a user
    // namespace cannot make device nodes: there the machine's own node of that
    // name, which must be the same device, is bound onto an empty file in its
    // place, seen in this namespace alone; the node itself can then be neither
    // renamed nor removed, as a made one could, only written into.
    bool deviceNode(const std::string& name, mode_t mode, dev_t device)
    {
        const std::string path = "/dev/" + name;
        if (::mknod(path.c_str(), S_IFCHR | mode, device) == 0)
            return true;
        if (errno != EPERM || m_machineDevices < 0)
            return failed("cannot make " + path);
        struct stat status {};
        if (::fstatat(m_machineDevices, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISCHR(status.st_mode) || status.st_rdev != device) {
            errno = EPERM;
            return failed("cannot make " + path + " and the machine has no such node to bind");
        }
        return bindMachineNode(name, path);
    }

    // A block device node at /dev/<name> where root of a user namespace cannot
    // make one: a block device of the machine's own that this process can
    // neither read nor write (the machine's root owns it), bound in its place,
    // so that a run that slipped could not reach the disk either.
    bool machineBlockDevice(const std::string& name)
    {
        const std::string path = "/dev/" + name;
        if (m_machineDevices < 0) {
            errno = ENOENT;
            return failed("no machine /dev to take a block device from");
        }
        DIR* folder = ::opendir(machineFolder().c_str());
        if (folder == nullptr)
            return failed("cannot read the machine's /dev");
        std::string found;
        while (const dirent* entry = ::readdir(folder)) {
            struct stat status {};
            if (::fstatat(m_machineDevices, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 &&
                S_ISBLK(status.st_mode) && ::faccessat(m_machineDevices, entry->d_name, R_OK, AT_EACCESS) != 0 &&
                ::faccessat(m_machineDevices, entry->d_name, W_OK, AT_EACCESS) != 0) {
                found = entry->d_name;
                break;
            }
        }
        ::closedir(folder);
        if (found.empty()) {
            errno = ENOENT;
            return failed("the machine has no block device out of this process's reach");
        }
        return bindMachineNode(found, path);
    }

    // An existing folder that nothing can be written into, not even by root.
    bool readOnlyFolder(const std::string& path) { return mountTemporary(path, MS_RDONLY, "mode=755"); }

private:
    static std::string permissionsText(mode_t mode)
    {
        char text[8];
        std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
        return text;
    }

    static bool enterOwnNamespace()
    {
        // Once a process: its later mounts then stay in this namespace, and its
        // children inherit it.
        static const bool entered = ::unshare(CLONE_NEWNS) == 0 &&
                                    ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
        return entered;
    }

    std::string machineFolder() const { return "/proc/self/fd/" + std::to_string(m_machineDevices); }

    // Binds the machine's node of that name onto an empty file at path.
    bool bindMachineNode(const std::string& machineName, const std::string& path)
    {
        const int placeholder = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (placeholder < 0)
            return failed("cannot make " + path);
        ::close(placeholder);
        const std::string source = machineFolder() + "/" + machineName;
        if (::mount(source.c_str(), path.c_str(), nullptr, MS_BIND, nullptr) != 0)
            return failed("cannot bind the machine's " + source + " onto " + path);
        m_mounted.push_back(path);
        return true;
    }

    bool mountTemporary(const std::string& path, unsigned long flags, const char* options)
    {
        if (!m_failure.empty())
            return false;
        if (::mount("tmpfs", path.c_str(), "tmpfs", MS_NOSUID | flags, options) != 0)
            return failed("cannot mount a file system on " + path);
        m_mounted.push_back(path);
        return true;
    }

    bool failed(const std::string& what)
    {
        m_failure = what + ": " + std::strerror(errno);
        return false;
    }

    std::string m_failure;
    std::vector<std::string> m_mounted;
    int m_machineDevices = -1;  // the machine's /dev, once privateDevices() covers it
};

}  // namespace program_test
