// A digit file is written under a name of its own, which no reader and no
// user takes for a result, and gets the name it is known by only when it is
// complete. A write that fails (a full disk) or an output that is given up
// deletes the unfinished file, so a truncated file never stands where the
// digits of a computation are looked for.
#pragma once

#include <cstdint>
#include <string>

#include "kalvex/constants/computation.h"
#include "kalvex/runtime/base/exceptions.h"
#include "kalvex/runtime/base/files.h"

namespace DigitIO {

// Appended to a digit file's name while it is written: after the extension,
// so the unfinished file does not even end like a digit file.
inline constexpr const wchar_t* unfinished_suffix = L".unfinished";
// Said with every failed write, after "Error writing to file." and before the
// file's own name.
inline constexpr const char* unfinished_deleted_note =
    "The unfinished digit file was deleted: no digits were kept under this name.";

// A write that failed: the unfinished file is already deleted, so the output
// can be written again once the user has made room.
class WriteFailure : public km_exception {
public:
    using km_exception::km_exception;
};

class UnfinishedFile {
public:
    UnfinishedFile() = default;
    // A file of another kind says so in its failure: deleted_note stands for
    // unfinished_deleted_note.
    explicit UnfinishedFile(const char* deleted_note) : m_deleted_note(deleted_note) {}
    UnfinishedFile(const UnfinishedFile&) = delete;
    UnfinishedFile& operator=(const UnfinishedFile&) = delete;
    UnfinishedFile(UnfinishedFile&& other) noexcept;
    // Discards this object's unfinished file first.
    UnfinishedFile& operator=(UnfinishedFile&& other) noexcept;
    // An unfinished file still open is deleted.
    ~UnfinishedFile();

    // Creates (truncates) path + unfinished_suffix, re-attempting after ENTER
    // until it succeeds. A file already at path stays until finish replaces it.
    void create(const std::wstring& path);
    bool is_open() const { return m_file.stream != nullptr; }
    kmb_File& file() { return m_file; }
    const std::wstring& path() const { return m_path; }

    // All bytes or the failure of fail().
    void write(const void* bytes, std::uint64_t count);
    // The C library's buffer to the file, or the failure of fail().
    void flush();
    // Flushes and closes, then gives the file its name; a failure there is
    // that of fail(). With held, the file keeps its unfinished name and is
    // added to held, whose owner names it once its digits are checked.
    void finish(kxr_HeldDigitFiles* held = nullptr);
    // Deletes the unfinished file (closed without a check); nothing when none
    // is open.
    void discard() noexcept;
    // Discards, then throws the WriteFailure of the current errno: code errno,
    // "Error writing to file.", why (kmb_ERR_write_reason: a full disk says
    // so), the note that the file was deleted and the file's name.
    [[noreturn]] void fail();

private:
    const char* m_deleted_note = unfinished_deleted_note;
    std::wstring m_path;  // the finished name
    kmb_File m_file;      // at the unfinished name while open
};

}  // namespace DigitIO
