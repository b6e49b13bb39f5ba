/*
 * Keeps a file under a temporary name until finish() closes and renames it, or hands the renaming
 * to the holder of a list. Write and flush errors meet in fail(), which deletes the file and
 * throws. An open stream in m_file marks ownership, so each path that gives the file up also
 * resets m_file.
 */
#include "kalvex/digits/unfinished_file.h"

#include <cerrno>
#include <cstdio>
#include <utility>


namespace DigitIO {

UnfinishedFile::UnfinishedFile(UnfinishedFile&& other) noexcept
    : m_deleted_note(other.m_deleted_note), m_path(std::move(other.m_path)), m_file(other.m_file) {
    // Without this reset the moved-from object's destructor would delete the file now owned here.
    other.m_file = kmb_File{};
}

UnfinishedFile& UnfinishedFile::operator=(UnfinishedFile&& other) noexcept {
    // Discarding first would delete the object's own file on self-assignment.
    if (this == &other) return *this;
    discard();
    m_deleted_note = other.m_deleted_note;
    m_path = std::move(other.m_path);
    m_file = other.m_file;
    other.m_file = kmb_File{};
    return *this;
}

UnfinishedFile::~UnfinishedFile() {
    discard();
}

void UnfinishedFile::create(const std::wstring& path) {
    discard();
    m_path = path;
    kmb_FIL_create(nullptr, m_file, (path + unfinished_suffix).c_str());
}

void UnfinishedFile::write(const void* bytes, std::uint64_t count) {
    if (std::fwrite(bytes, 1, count, m_file.stream) != count) fail();
}

void UnfinishedFile::flush() {
    if (std::fflush(m_file.stream) != 0) fail();
}

void UnfinishedFile::finish(kxr_HeldDigitFiles* held) {
    if (!is_open()) return;
    // The data reach the disk before the name does: a full disk shows here at
    // the latest, while the file is still unfinished.
    flush();
    const std::wstring unfinished = m_file.path;
    kmb_FIL_close(&m_file);
    // Reset before the rename, so the destructor no longer touches the completed file even if
    // naming it throws.
    m_file = kmb_File{};
    if (held != nullptr) {
        held->files.push_back({unfinished, m_path});
        return;
    }
    kmb_FIL_rename(unfinished.c_str(), m_path.c_str());
}

void UnfinishedFile::discard() noexcept {
    if (!is_open()) return;
    kmb_FIL_close_delete(&m_file);
    m_file = kmb_File{};
}

void UnfinishedFile::fail() {
    // Saved first, because closing and deleting the file may change errno.
    const int error = errno;
    discard();
    const char* reason = kmb_ERR_write_reason(error);
    std::string text = reason != nullptr ? std::string(reason) + "\n" : std::string();
    text += m_deleted_note;
    throw WriteFailure(error, "Error writing to file.", std::move(text), m_path);
}

}  // namespace DigitIO
