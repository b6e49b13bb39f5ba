#include "script/replacement_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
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
    std::vector<char> pattern(m_destination.begin(), m_destination.end());
    for (const char* c = TEMPORARY_SUFFIX; *c != '\0'; ++c)
        pattern.push_back(*c);
    pattern.push_back('\0');
    // mkstemp creates with O_CREAT | O_EXCL, which never follows a link.
    const int descriptor = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (descriptor < 0)
        return false;
    m_temporaryPath = pattern.data();
    // mkstemp makes the file private; the finished file should carry the
    // permissions an ordinary new file of this user would get.
    if (::fchmod(descriptor, NEW_FILE_PERMISSIONS & ~currentUmask()) != 0 ||
        (m_stream = ::fdopen(descriptor, "w")) == nullptr) {
        ::close(descriptor);
        ::unlink(m_temporaryPath.c_str());
        m_temporaryPath.clear();
        return false;
    }
    return true;
}

bool ReplacementFile::commit()
{
    if (m_stream == nullptr)
        return false;
    bool written = std::fflush(m_stream) == 0 && std::ferror(m_stream) == 0;
    // Without the sync a crash right after the rename could leave an empty file
    // where the earlier one stood.
    written = ::fsync(::fileno(m_stream)) == 0 && written;
    written = std::fclose(m_stream) == 0 && written;
    m_stream = nullptr;
    if (!written || std::rename(m_temporaryPath.c_str(), m_destination.c_str()) != 0) {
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
    if (!m_temporaryPath.empty()) {
        ::unlink(m_temporaryPath.c_str());
        m_temporaryPath.clear();
    }
}
