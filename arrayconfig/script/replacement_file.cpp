#include "script/replacement_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// mkstemp's required suffix; it replaces the six X by a unique part.
constexpr const char* TEMPORARY_SUFFIX = ".XXXXXX";
// What a newly created file gets before the umask, as the C library's fopen gives it.
constexpr mode_t NEW_FILE_PERMISSIONS = 0666;
// The bits of a mode that chmod sets: the permissions, set-id and sticky bits.
constexpr mode_t MODE_BITS = 07777;
// The most links followed from one name: the kernel's own limit for a path.
constexpr int MOST_LINKS_FOLLOWED = 40;
// The words for a block device, which no errno says.
constexpr const char* BLOCK_DEVICE_REFUSAL = "Is a block device";
// Digits enough for any descriptor number, few enough to stay an int.
constexpr std::size_t MOST_DESCRIPTOR_DIGITS = 9;

mode_t currentUmask()
{
    // umask can only be read by setting it; the program is single-threaded while
    // it writes its files.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

bool isDeviceOrFifo(mode_t mode)
{
    return S_ISCHR(mode) || S_ISFIFO(mode);
}

// Everything of the name up to and with its last slash; empty for a bare name.
std::string folderOf(const std::string& name)
{
    const std::size_t slash = name.rfind('/');
    return slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
}

// The descriptor that a name in the program's own descriptor folder stands for
// (/proc/self/fd/N, and /dev/fd/N through the link /dev/fd), or -1. The entries
// there are links whose text is no path to follow ("pipe:[...]" for a pipe, a
// file's name with " (deleted)" after it), so they are recognised by their folder.
int ownDescriptorNamed(const std::string& name)
{
    std::string folder = folderOf(name);
    const std::string number = name.substr(folder.size());
    if (number.empty() || number.size() > MOST_DESCRIPTOR_DIGITS || number.find_first_not_of("0123456789") != std::string::npos)
        return -1;
    if (folder.empty())
        folder = ".";
    char resolved[PATH_MAX];
    if (::realpath(folder.c_str(), resolved) == nullptr)
        return -1;
    const std::string process = "/proc/" + std::to_string(::getpid());
    const std::string where = resolved;
    if (where != process + "/fd" && where != process + "/task/" + std::to_string(::gettid()) + "/fd")
        return -1;
    return static_cast<int>(std::strtol(number.c_str(), nullptr, 10));
}

std::string linkText(const std::string& name)
{
    std::vector<char> text(PATH_MAX + 1);
    const ssize_t length = ::readlink(name.c_str(), text.data(), text.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= text.size())
        return std::string();
    return std::string(text.data(), static_cast<std::size_t>(length));
}

// Where the contents of a named destination go.
struct Destination {
    enum class Kind { Replace, InPlace, Descriptor, BlockDevice, TooManyLinks };
    Kind kind = Kind::Replace;
    std::string path;     // Replace and InPlace: the name replaced or opened
    int descriptor = -1;  // Descriptor: the program's own descriptor
    bool exists = false;  // Replace: a regular file stands there, whose mode and owner stay
    struct stat status {};
};

// Follows the links that root or this user owns, each checked on its own, to what
// they lead to; a link somebody else owns is the destination itself.
Destination destinationOf(const std::string& name)
{
    Destination where;
    where.path = name;
    for (int followed = 0;; ++followed) {
        where.descriptor = ownDescriptorNamed(where.path);
        if (where.descriptor >= 0) {
            where.kind = Destination::Kind::Descriptor;
            return where;
        }
        struct stat status {};
        if (::lstat(where.path.c_str(), &status) != 0)
            return where;
        if (S_ISLNK(status.st_mode)) {
            if (status.st_uid != 0 && status.st_uid != ::geteuid())
                return where;
            if (followed == MOST_LINKS_FOLLOWED) {
                where.kind = Destination::Kind::TooManyLinks;
                return where;
            }
            const std::string target = linkText(where.path);
            if (target.empty())
                return where;
            where.path = target.front() == '/' ? target : folderOf(where.path) + target;
            continue;
        }
        if (isDeviceOrFifo(status.st_mode))
            where.kind = Destination::Kind::InPlace;
        else if (S_ISBLK(status.st_mode))
            where.kind = Destination::Kind::BlockDevice;
        else if (S_ISREG(status.st_mode)) {
            where.exists = true;
            where.status = status;
        }
        return where;
    }
}

}  // namespace

ReplacementFile::ReplacementFile(const std::string& destination) : m_destination(destination) {}

ReplacementFile::~ReplacementFile()
{
    discard();
}

bool ReplacementFile::open()
{
    if (m_stream != nullptr)
        return true;
    if (m_destination.empty())
        return false;
    m_failure = 0;
    m_refusal = nullptr;
    const Destination where = destinationOf(m_destination);
    switch (where.kind) {
    case Destination::Kind::Descriptor:
        return openDescriptor(where.descriptor);
    case Destination::Kind::BlockDevice:
        m_refusal = BLOCK_DEVICE_REFUSAL;
        return false;
    case Destination::Kind::TooManyLinks:
        errno = ELOOP;
        fail();
        return false;
    case Destination::Kind::InPlace: {
        bool fallBack = false;
        const bool opened = openInPlace(where.path, fallBack);
        if (!fallBack)
            return opened;
        break;
    }
    case Destination::Kind::Replace:
        break;
    }
    m_replaced = where.path;
    return openReplacement(where.exists, where.status);
}

bool ReplacementFile::openReplacement(bool keepStatus, const struct stat& kept)
{
    std::vector<char> pattern(m_replaced.begin(), m_replaced.end());
    for (const char* c = TEMPORARY_SUFFIX; *c != '\0'; ++c)
        pattern.push_back(*c);
    pattern.push_back('\0');
    // mkstemp creates with O_CREAT | O_EXCL, which never follows a link.
    const int descriptor = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (descriptor < 0) {
        fail();
        return false;
    }
    m_temporaryPath = pattern.data();
    // mkstemp makes the file private. A replaced file keeps who may read it (a
    // capture holds the machine's layout); a new one gets the permissions an
    // ordinary new file of this user would get. The owner comes first, as a
    // change of owner clears the set-id bits.
    bool ready = true;
    if (keepStatus) {
        struct stat made {};
        ready = ::fstat(descriptor, &made) == 0;
        if (ready && (made.st_uid != kept.st_uid || made.st_gid != kept.st_gid))
            ready = ::fchown(descriptor, kept.st_uid, kept.st_gid) == 0;
        ready = ready && ::fchmod(descriptor, kept.st_mode & MODE_BITS) == 0;
    } else {
        ready = ::fchmod(descriptor, NEW_FILE_PERMISSIONS & ~currentUmask()) == 0;
    }
    if (!ready || (m_stream = ::fdopen(descriptor, "w")) == nullptr) {
        fail();
        ::close(descriptor);
        ::unlink(m_temporaryPath.c_str());
        m_temporaryPath.clear();
        return false;
    }
    return true;
}

bool ReplacementFile::openInPlace(const std::string& path, bool& fallBack)
{
    // Never O_CREAT: the name was a device or FIFO a moment ago, and if it has
    // gone since, nothing is made in its place through this path.
    const int descriptor = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0) {
        fail();
        return false;
    }
    struct stat status {};
    if (::fstat(descriptor, &status) != 0 || !isDeviceOrFifo(status.st_mode)) {
        // Swapped for something else since it was looked at; opened without
        // truncating, so it is unharmed, and it is replaced as any file is.
        ::close(descriptor);
        fallBack = true;
        return false;
    }
    if ((m_stream = ::fdopen(descriptor, "w")) == nullptr) {
        fail();
        ::close(descriptor);
        return false;
    }
    m_inPlace = true;
    return true;
}

bool ReplacementFile::openDescriptor(int descriptor)
{
    // The caller's redirection decides where the contents go and whether they are
    // appended; the program writes through a copy and leaves the descriptor open.
    const int access = ::fcntl(descriptor, F_GETFL);
    if (access < 0) {
        fail();
        return false;
    }
    if ((access & O_ACCMODE) == O_RDONLY) {
        // What a write into it would end with.
        errno = EBADF;
        fail();
        return false;
    }
    struct stat status {};
    if (::fstat(descriptor, &status) == 0 && S_ISBLK(status.st_mode)) {
        m_refusal = BLOCK_DEVICE_REFUSAL;
        return false;
    }
    const int copy = ::fcntl(descriptor, F_DUPFD_CLOEXEC, 0);
    if (copy < 0 || (m_stream = ::fdopen(copy, "w")) == nullptr) {
        fail();
        if (copy >= 0)
            ::close(copy);
        return false;
    }
    m_inPlace = true;
    return true;
}

bool ReplacementFile::commitInPlace()
{
    bool written = std::fflush(m_stream) == 0 && std::ferror(m_stream) == 0;
    if (!written)
        fail();
    // A device may report a failed write only when it is closed.
    if (std::fclose(m_stream) != 0 && written) {
        fail();
        written = false;
    }
    m_stream = nullptr;
    m_inPlace = false;
    return written;
}

void ReplacementFile::fail()
{
    // A stream can hold its error flag from an earlier write whose errno was
    // overwritten since; the failure still needs words.
    m_failure = errno != 0 ? errno : EIO;
}

std::string ReplacementFile::failureReason() const
{
    if (m_refusal != nullptr)
        return m_refusal;
    return m_failure == 0 ? std::string() : std::string(std::strerror(m_failure));
}

bool ReplacementFile::commit()
{
    if (m_stream == nullptr)
        return false;
    m_failure = 0;
    m_refusal = nullptr;
    if (m_inPlace)
        return commitInPlace();
    bool written = std::fflush(m_stream) == 0 && std::ferror(m_stream) == 0;
    if (!written)
        fail();
    // Without the sync a crash right after the rename could leave an empty file
    // where the earlier one stood.
    if (written && ::fsync(::fileno(m_stream)) != 0) {
        fail();
        written = false;
    }
    if (std::fclose(m_stream) != 0 && written) {
        fail();
        written = false;
    }
    m_stream = nullptr;
    if (written && std::rename(m_temporaryPath.c_str(), m_replaced.c_str()) != 0) {
        fail();
        written = false;
    }
    if (!written) {
        ::unlink(m_temporaryPath.c_str());
        m_temporaryPath.clear();
        return false;
    }
    m_temporaryPath.clear();
    return true;
}

void ReplacementFile::discard()
{
    if (m_stream != nullptr) {
        std::fclose(m_stream);
        m_stream = nullptr;
    }
    m_inPlace = false;
    if (!m_temporaryPath.empty()) {
        ::unlink(m_temporaryPath.c_str());
        m_temporaryPath.clear();
    }
}
