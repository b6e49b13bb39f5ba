#include "script/replacement_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// mkstemp's required suffix; it replaces the six X by a unique part.
constexpr const char* TEMPORARY_SUFFIX = ".XXXXXX";
// What a newly created file gets before the umask, as the C library's fopen gives it.
constexpr mode_t NEW_FILE_PERMISSIONS = 0666;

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

// True when the name is a character device or FIFO, or a link that root or this
// user made to one. Block devices and everything else are replaced as files are.
bool namesDeviceOrFifo(const std::string& name)
{
    struct stat status {};
    if (::lstat(name.c_str(), &status) != 0)
        return false;
    if (isDeviceOrFifo(status.st_mode))
        return true;
    if (!S_ISLNK(status.st_mode) || (status.st_uid != 0 && status.st_uid != ::geteuid()))
        return false;
    return ::stat(name.c_str(), &status) == 0 && isDeviceOrFifo(status.st_mode);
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
    if (namesDeviceOrFifo(m_destination)) {
        bool fallBack = false;
        const bool opened = openInPlace(fallBack);
        if (!fallBack)
            return opened;
    }
    std::vector<char> pattern(m_destination.begin(), m_destination.end());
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
    // mkstemp makes the file private; the finished file should carry the
    // permissions an ordinary new file of this user would get.
    if (::fchmod(descriptor, NEW_FILE_PERMISSIONS & ~currentUmask()) != 0 ||
        (m_stream = ::fdopen(descriptor, "w")) == nullptr) {
        fail();
        ::close(descriptor);
        ::unlink(m_temporaryPath.c_str());
        m_temporaryPath.clear();
        return false;
    }
    return true;
}

bool ReplacementFile::openInPlace(bool& fallBack)
{
    // Never O_CREAT: the name was a device or FIFO a moment ago, and if it has
    // gone since, nothing is made in its place through this path.
    const int descriptor = ::open(m_destination.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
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
    return m_failure == 0 ? std::string() : std::string(std::strerror(m_failure));
}

bool ReplacementFile::commit()
{
    if (m_stream == nullptr)
        return false;
    m_failure = 0;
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
    if (written && std::rename(m_temporaryPath.c_str(), m_destination.c_str()) != 0) {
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
