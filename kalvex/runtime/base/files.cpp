/*
 * Wraps C streams for wide paths: each path is narrowed for the library call, and an open file
 * keeps its own copy of the wide path. That copy also marks the file as open, so the close
 * functions do nothing once it is released. The "try" functions report failure through their
 * result and errno, while the plain open, create and rename show the problem, wait for ENTER and
 * repeat until they succeed. The rest builds on these: comparing contents, probing a directory,
 * finding a size and moving 16-bit text.
 */
#include "kalvex/runtime/base/files.h"

#include <sys/stat.h>
#include <sys/types.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <limits>
#include <string>
#include <vector>

#include "kalvex/runtime/base/console.h"
#include "kalvex/runtime/base/exceptions.h"
#include "kalvex/runtime/base/heap.h"
#include "kalvex/runtime/base/text.h"

// Opens in this code go through this variable, so replacing it changes the behaviour of all of
// them, the existence test included.
kmb_FIL_fopen_function kmb_FIL_fopen = [](const char* path, const char* mode) { return std::fopen(path, mode); };

namespace {

// A temporary narrow copy of a wide path for one C library call.
class NarrowPath {
public:
    // Owns the narrow text until the end of the scope; copying is deleted because two owners would
    // free it twice.
    NarrowPath(kmb_Heap* heap, const wchar_t* path) : text_(kmb_STR_w_to_a_heap(heap, path)) {}
    ~NarrowPath() { kmb_ALC_free_if(text_); }
    NarrowPath(const NarrowPath&) = delete;
    NarrowPath& operator=(const NarrowPath&) = delete;
    const char* get() const { return text_; }

private:
    char* text_;
};

void pause() { kmb_CON_prompt_number(kmb_CON_press_enter, 0, std::numeric_limits<std::uint64_t>::max()); }

// Why a file could not be created, from the error of the attempt: what the
// user has to change before the re-attempt can succeed.
const char* create_failure_reason(int error) {
    switch (error) {
        case ENOENT:
            return "The folder it goes in does not exist (deleted, renamed, or on a drive that is\n"
                   "not mounted). Create the folder or mount the drive, then press ENTER.";
        case ENOTDIR:
            return "A part of the path is a file, not a folder.";
        case EACCES:
        case EPERM:
            return "Access Denied: this user may not create files there.";
        case EROFS:
            return "The folder is on a file system that may only be read.";
        case ENAMETOOLONG:
            return "The path is too long for the file system.";
        // No error number was recorded, so the report goes out without a reason line.
        case 0:
            return nullptr;
        default:
            if (const char* reason = kmb_ERR_write_reason(error)) return reason;
            return std::strerror(error);
    }
}

// The red re-attempt report of a failed open or create, with the reason
// where one is given, then the pause.
void report_and_pause(const char* what, const wchar_t* path, const char* reason = nullptr) {
    kmb_CON_print("\n");
    kmb_CON_red(true);
    kmb_CON_print(what);
    kmb_CON_print("\n\n");
    kmb_CON_wprint(path);
    kmb_CON_print("\n");
    if (reason != nullptr) {
        kmb_CON_print(reason);
        kmb_CON_print("\n");
    }
    kmb_CON_print("Re-attempting...");
    kmb_CON_print("\n");
    kmb_CON_white();
    pause();
}

// Returns 0 with stream and path set, or 1 with both null and errno telling why the open failed.
int try_with_mode(kmb_Heap* heap, kmb_File& file, const wchar_t* path, const char* mode) {
    file.path = kmb_STR_wdup(heap, path);
    int error = 0;
    {
        NarrowPath narrow(heap, path);
        file.stream = kmb_FIL_fopen(narrow.get(), mode);
        // Read inside the block, because the destructor of the narrow path frees memory and might
        // change errno.
        error = errno;
    }
    if (file.stream != nullptr) return 0;
    // The caller's report says why: the releases must not change the error.
    kmb_ALC_free_if(file.path);
    file.path = nullptr;
    errno = error;
    return 1;
}

void release_path(kmb_File& file) {
    kmb_ALC_free_if(file.path);
    file.path = nullptr;
    file.stream = nullptr;
}

void close_checked(kmb_File& file) {
    // Closing flushes the last buffered bytes, so an error here can mean that data did not reach
    // the file.
    if (std::fclose(file.stream) != 0) kmb_ERR_fatal("Unable to close file.");
    file.stream = nullptr;
}

void remove_path(const wchar_t* path) {
    NarrowPath narrow(nullptr, path);
    std::remove(narrow.get());
}

// Exclusive creation ("x"): fails rather than truncate a file that exists.
constexpr const char* exclusive_create_mode = "wb+x";
// Names tried for the writability probe when a file of the user's already
// carries the plain name: "pathcheck.ksf", then "pathcheck1.ksf" and so on.
constexpr int probe_name_attempts = 100;

// The read-back of kmb_FIL_holds_bytes goes in pieces of this size: the
// memory it takes stays small whatever the file's size.
constexpr std::uint64_t read_piece_bytes = std::uint64_t{1} << 20;

bool readable_at(kmb_File& file, std::uint64_t position) {
    // Seeking past the end succeeds, so only the read of one byte shows whether the position
    // exists. The stream's position is moved by this.
    if (fseeko(file.stream, static_cast<off_t>(position), SEEK_SET) != 0) return false;
    unsigned char byte;
    return std::fread(&byte, 1, 1, file.stream) == 1;
}

}  // namespace

int kmb_FIL_try_open(kmb_Heap* heap, kmb_File& file, const wchar_t* path) {
    return try_with_mode(heap, file, path, "rb");
}

void kmb_FIL_open(kmb_Heap* heap, kmb_File& file, const wchar_t* path) {
    while (kmb_FIL_try_open(heap, file, path) != 0) report_and_pause("Unable to open or create file.", path);
}

int kmb_FIL_try_create(kmb_Heap* heap, kmb_File& file, const wchar_t* path) {
    return try_with_mode(heap, file, path, "wb+");
}

// An existing file is truncated by "wb+". The errno that try_with_mode restored is turned into a
// reason before the report prints anything.
void kmb_FIL_create(kmb_Heap* heap, kmb_File& file, const wchar_t* path) {
    while (kmb_FIL_try_create(heap, file, path) != 0) report_and_pause("Unable to create file.", path, create_failure_reason(errno));
}

void kmb_FIL_close(kmb_File* file) {
    if (file == nullptr || file->path == nullptr) return;
    close_checked(*file);
    release_path(*file);
}

// The path is needed for the removal after the close, so it is released last.
void kmb_FIL_close_remove(kmb_File* file) {
    if (file == nullptr || file->path == nullptr) return;
    close_checked(*file);
    remove_path(file->path);
    release_path(*file);
}

// Unlike kmb_FIL_close_remove, a failing close does not stop the program here: the contents are
// being thrown away.
void kmb_FIL_close_delete(kmb_File* file) {
    if (file == nullptr || file->path == nullptr) return;
    std::fclose(file->stream);
    remove_path(file->path);
    release_path(*file);
}

void kmb_FIL_seek(kmb_File& file, std::uint64_t position) {
    if (fseeko(file.stream, static_cast<off_t>(position), SEEK_SET) != 0) {
        kmb_FIL_print_errno();
        kmb_ERR_fatal("Unable to move file pointer.");
    }
}

// Returns the bytes actually read; fewer than requested means the end of the file or a read error.
std::uint64_t kmb_FIL_read(kmb_File& file, void* buffer, std::uint64_t bytes) {
    return std::fread(buffer, 1, bytes, file.stream);
}

// Tests by opening for reading, so a file this user may not read counts as absent.
bool kmb_FIL_exists(const wchar_t* path) {
    NarrowPath narrow(nullptr, path);
    std::FILE* stream = kmb_FIL_fopen(narrow.get(), "rb");
    if (stream == nullptr) return false;
    std::fclose(stream);
    return true;
}

// True only if the file has exactly these bytes and no more. A file that cannot be opened gives
// false at once, without the prompt. With count 0 only an empty file matches.
bool kmb_FIL_holds_bytes(const wchar_t* path, const void* bytes, std::uint64_t count) {
    kmb_File file;
    if (kmb_FIL_try_open(nullptr, file, path) != 0) return false;
    std::vector<unsigned char> piece(read_piece_bytes);
    const unsigned char* expected = static_cast<const unsigned char*>(bytes);
    bool same = true;
    for (std::uint64_t done = 0; same && done < count;) {
        // The last piece may be shorter: 2.5 MiB is read as 1, 1 and 0.5 MiB. A short read makes
        // the comparison fail before memcmp looks at stale bytes.
        const std::uint64_t n = std::min(count - done, read_piece_bytes);
        same = kmb_FIL_read(file, piece.data(), n) == n && std::memcmp(piece.data(), expected + done, n) == 0;
        done += n;
    }
    unsigned char extra;
    // Nothing may follow what was read.
    if (same) same = kmb_FIL_read(file, &extra, 1) == 0;
    kmb_FIL_close(&file);
    return same;
}

void kmb_FIL_remove(const wchar_t* path) { remove_path(path); }

void kmb_FIL_make_directory(const wchar_t* path) {
    NarrowPath narrow(nullptr, path);
    // The mode is further reduced by the process's umask. A directory that already exists stays as
    // it is.
    mkdir(narrow.get(), 0775);
}

kmb_FIL_rename_function kmb_FIL_rename_call = [](const char* old_path, const char* new_path) {
    return std::rename(old_path, new_path);
};

void kmb_FIL_rename(const wchar_t* old_path, const wchar_t* new_path) {
    NarrowPath old_narrow(nullptr, old_path);
    NarrowPath new_narrow(nullptr, new_path);
    // Repeats until the rename succeeds, so returning means the file has its new name. The user
    // can remove the obstacle during the pause.
    while (kmb_FIL_rename_call(old_narrow.get(), new_narrow.get()) != 0) {
        kmb_CON_warning("Unable to rename file.");
        kmb_CON_print("\n\n");
        kmb_CON_wprint(new_path);
        kmb_CON_print("\n\n");
        kmb_CON_print("Re-attempting...");
        pause();
    }
}

// Returns 0 if a file could be created in the directory and 1 otherwise, also when all the probe
// names are taken. The probe is removed again, and exclusive creation ensures that it was never a
// file of the user's.
int kmb_FIL_path_writable(kmb_Heap* heap, const wchar_t* directory) {
    std::wstring base = directory;
    // An empty directory stays empty, so the probe goes into the current directory and not into
    // the root.
    if (!base.empty() && base.back() != L'\\' && base.back() != L'/') base += L'/';
    for (int attempt = 0; attempt < probe_name_attempts; ++attempt) {
        std::wstring probe = base;
        if (attempt == 0) {
            probe += kmb_FIL_probe_name;
        } else {
            probe += L"pathcheck" + std::to_wstring(attempt) + L".ksf";
        }
        kmb_File file;
        errno = 0;
        if (try_with_mode(heap, file, probe.c_str(), exclusive_create_mode) == 0) {
            kmb_FIL_close_remove(&file);
            return 0;
        }
        // Only a name already taken is worth another name; any other failure
        // says the directory cannot be written.
        if (errno != EEXIST) return 1;
    }
    return 1;
}

// Finds the size by testing which offsets can be read. The upper bound doubles until it is
// unreadable, then halving closes the gap. For 5 bytes, offsets 1, 2 and 4 are readable and 8 is
// not; between 4 and 8, offsets 6 and 5 fail, which leaves hi = 5.
std::uint64_t kmb_FIL_size(const wchar_t* path) {
    kmb_File file;
    kmb_FIL_open(nullptr, file, path);
    std::uint64_t hi = 1;
    while (readable_at(file, hi)) hi *= 2;
    std::uint64_t lo = hi / 2;
    // Throughout the loop hi is unreadable and lo is readable, or 0 and not yet tested. It ends
    // with the two adjacent, so hi is the size.
    while (hi - lo > 1) {
        const std::uint64_t mid = lo + (hi - lo) / 2;
        if (readable_at(file, mid)) {
            lo = mid;
        } else {
            hi = mid;
        }
    }
    // With lo still 0, offset 0 was never tested: a file of one byte gives 1, an empty one 0.
    const std::uint64_t size = (lo != 0 || readable_at(file, 0)) ? hi : 0;
    kmb_FIL_close(&file);
    return size;
}

// Writes two bytes per character, low byte first, with no terminator: L"A" becomes 0x41 0x00. The
// result counts characters, not bytes, so a full write returns the length of the text.
std::uint64_t kmb_FIL_write_text16(kmb_Heap* heap, kmb_File& file, const wchar_t* text) {
    const std::uint64_t length = std::wcslen(text);
    if (length == 0) return 0;
    auto* units = static_cast<unsigned char*>(kmb_ALC_alloc(heap, 2 * length, 0));
    for (std::uint64_t i = 0; i < length; ++i) {
        const auto unit = static_cast<std::uint32_t>(text[i]);
        units[2 * i] = static_cast<unsigned char>(unit & 0xff);
        units[2 * i + 1] = static_cast<unsigned char>((unit >> 8) & 0xff);
    }
    const std::uint64_t written = std::fwrite(units, 1, 2 * length, file.stream);
    kmb_ALC_free(units);
    return written / 2;
}

std::uint64_t kmb_FIL_read_text16(kmb_Heap* heap, kmb_File& file, wchar_t* buffer, std::uint64_t count) {
    // Cleared up front, so after a short read the rest of the buffer is zero and ends the text.
    // When all count characters are read, no zero follows them.
    for (std::uint64_t i = 0; i < count; ++i) buffer[i] = 0;
    if (count == 0) return 0;
    auto* units = static_cast<unsigned char*>(kmb_ALC_alloc(heap, 2 * count, 0));
    const std::uint64_t read = std::fread(units, 1, 2 * count, file.stream);
    // An odd last byte is dropped: 5 bytes read give 2 characters.
    const std::uint64_t characters = read / 2;
    for (std::uint64_t i = 0; i < characters; ++i) {
        buffer[i] = static_cast<wchar_t>(units[2 * i] | (units[2 * i + 1] << 8));
    }
    kmb_ALC_free(units);
    return characters;
}

void kmb_FIL_print_errno() {
    // Saved first, because the console output may itself change errno.
    const int error = errno;
    kmb_CON_wprint(L"errno: ");
    kmb_CON_print_s64(error);
    kmb_CON_wprint(L"\n");
}
