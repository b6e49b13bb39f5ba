#include "kalvex/swap/member_file.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "kalvex/runtime/base/console.h"
#include "kalvex/runtime/base/exceptions.h"
#include "kalvex/runtime/base/hash.h"
#include "kalvex/runtime/base/heap.h"
#include "kalvex/runtime/base/text.h"
#include "kalvex/swap/member_io.h"
#include "kalvex/swap/raid_descriptor.h"

std::uint64_t kmf_R03_fallocate_failures = 0;

namespace {

// One system call moves at most this much.
constexpr std::uint64_t largest_transfer = 1'073'741'824;
// Member files are private to the run that made them.
constexpr mode_t member_mode = 0600;

std::string file_system_name(const std::wstring& path) {
    char* narrow = kmb_STR_w_to_a_heap(nullptr, path.c_str());
    std::string text = narrow;
    kmb_ALC_free_if(narrow);
    return text;
}

// A transfer that moved less than asked, with or without an error number, is
// a fault: the rest of the buffer would otherwise pass for data.
[[noreturn]] void transfer_fault(const char* warning, std::int64_t moved, const std::wstring& path) {
    const int error = (moved < 0 && errno != 0) ? errno : EIO;
    throw kmf_R03_transfer_fault(error, warning, path);
}

// A residue guards at most this much of a block: small enough that a write
// replacing part of a block leaves the residues of the pieces it replaces
// whole unchecked, and that the words a read does not want lie mostly in
// pieces of their own; large enough that the residues (4 bytes each) take
// at most 1/4096 of the data.
constexpr std::uint64_t residue_piece_target = 16'384;
// The residue of a piece modulo 2^61 - 1, folded to 32 bits modulo the
// largest prime below 2^32. One flipped bit moves the residue modulo
// 2^61 - 1 by a power of two, or by 2^61 - 1 less a power of two, and this
// prime divides none of them: every flipped bit is caught. Any other change
// passes with a chance of about 2^-32.
constexpr std::uint64_t residue_fold = 4'294'967'291;

// Pieces are whole words in 8-aligned buffers.
std::uint32_t piece_residue(const unsigned char* bytes, std::uint64_t piece_bytes) {
    const std::uint64_t residue =
        kmb_HSH_hash_c64(reinterpret_cast<const std::uint64_t*>(bytes), piece_bytes / sizeof(std::uint64_t));
    return static_cast<std::uint32_t>(residue % residue_fold);
}

}  // namespace

kmf_R03_transfer_fault::kmf_R03_transfer_fault(int32_t code, const char* warning, std::wstring path)
    : km_exception(code, kmb_ERR_code_report(code), "", std::move(path)),
      warning(warning) {}

kmf_R03_missing_member::kmf_R03_missing_member(std::wstring path)
    : km_exception(ENOENT, kmb_ERR_code_message(ENOENT),
                   "A swap file of the computation was deleted while the computation used it:", std::move(path)) {}

kmf_R03_file::~kmf_R03_file() {
    kmf_IO& io = kmf_IO_current();
    // A member not open belongs to a path flagged failed (or was never made):
    // that folder is not touched again, whatever the member's file left
    // there. The end of the computation names the folder for the user.
    if (!open) {
        return;
    }
    if (io.fsync(fd) != 0) {
        kmb_CON_warning("kmf_R03_file::~kmf_R03_file(): Unable to flush file.");
    }
    if (io.close(fd) != 0) {
        kmb_CON_warning("kmf_R03_file::~kmf_R03_file(): Unable to close file.");
    }
    open = false;
    errno = 0;
    if (delete_on_close && io.unlink(narrow.c_str()) != 0) {
        const int error = errno;
        // Alone, the line read like a crash; the file was only being let go,
        // so nothing the computation still needs is lost.
        kmb_CON_warning("kmf_R03_file::~kmf_R03_file(): Unable to delete file.");
        kmb_CON_print("\nFile: ");
        kmb_CON_yellow(true);
        kmb_CON_print(narrow.c_str());
        kmb_CON_white();
        kmb_CON_print(error == ENOENT ? "\nIt is gone already (deleted by hand?)."
                                      : "\nIt stays on the disk: delete it by hand once the computation has ended.");
        kmb_CON_print("\nThe computation no longer needed this file and goes on.\n\n");
    }
}

void kmf_R03_file::open_member(km_R03_path& where, bool writable, bool create) {
    kmf_IO& io = kmf_IO_current();
    int flags = (writable ? O_RDWR : O_RDONLY) | O_NOFOLLOW | O_CLOEXEC;
    if (create) {
        flags |= O_CREAT;
    }
    errno = 0;
    fd = io.open(narrow.c_str(), flags | O_DIRECT, member_mode);
    if (fd < 0 && errno == EINVAL) {
        // The file system refuses direct I/O (tmpfs on older kernels, some
        // network file systems): the same transfers, buffered.
        fd = io.open(narrow.c_str(), flags, member_mode);
        if (fd >= 0 && !where.buffered_noted) {
            where.buffered_noted = true;
            kmb_CON_yellow(true);
            kmb_CON_print("\nDirect I/O is not supported on this path. Using buffered I/O:\n");
            km_R03_print_dir(where.dir);
            kmb_CON_white();
            kmb_CON_print("\n");
        }
    }
    if (fd < 0) {
        const int error = errno;
        kmb_CON_print(create ? "\nUnable to create file.\n" : "\nUnable to open file.\n");
        kmb_ERR_throw_code(error, std::wstring(path));
    }
    open = true;
}

void kmf_R03_file::make(km_R03_path& where, const std::wstring& full_name, std::uint64_t block_bytes,
                        std::uint64_t blocks, bool create) {
    open = false;
    made = false;
    path = full_name;
    narrow = file_system_name(full_name);
    block = block_bytes;
    delete_on_close = true;
    if (block == 0) {
        return;
    }
    pieces_per_block = std::max<std::uint64_t>(1, block / residue_piece_target);
    const std::uint64_t words = block / sizeof(std::uint64_t);
    piece_length = (words + pieces_per_block - 1) / pieces_per_block * sizeof(std::uint64_t);
    residues.assign(blocks * pieces_per_block, unknown_residue);
    open_member(where, create, create);
    made = true;
    // An empty swap file is allowed; reserving 0 bytes is an error to the system.
    if (!create || blocks == 0) {
        return;
    }
    kmf_IO& io = kmf_IO_current();
    const std::uint64_t bytes = blocks * block;
    if (io.allocate(fd, bytes) == 0) {
        return;
    }
    const int error = errno;
    if (error != EOPNOTSUPP) {
        kmb_CON_warning("fallocate() has failed. Expect performance degradation.\n");
        io.close(fd);
        open = false;
        kmb_ERR_throw_code(error, std::wstring(path));
    }
    if (kmf_R03_fallocate_failures == 0) {
        kmb_CON_print("\n");
        kmb_CON_warning("fallocate() is not supported on this volume.\nExpect performance degradation.");
        kmb_CON_print("\n");
    }
    ++kmf_R03_fallocate_failures;
    // Without a reservation the file must still have its full length, so that
    // blocks not yet written read back as zeros and any short read is a fault.
    if (io.resize(fd, bytes) != 0) {
        const int resize_error = errno;
        io.close(fd);
        open = false;
        kmb_ERR_throw_code(resize_error, std::wstring(path));
    }
}

void kmf_R03_file::read_at(std::uint64_t first_block, std::uint64_t blocks, void* memory) {
    read_through(fd, first_block, blocks, memory);
}

void kmf_R03_file::read_through(int handle, std::uint64_t first_block, std::uint64_t blocks, void* memory) {
    if (blocks == 0) {
        return;
    }
    if (!open) {
        kmb_ERR_throw_code(EBADF, std::wstring(path));
    }
    kmf_IO& io = kmf_IO_current();
    auto* bytes = static_cast<unsigned char*>(memory);
    const std::uint64_t start = first_block * block;
    const std::uint64_t total = blocks * block;
    for (std::uint64_t done = 0; done < total;) {
        const std::uint64_t piece = std::min(total - done, largest_transfer);
        errno = 0;
        const std::int64_t moved = io.pread(handle, bytes + done, piece, start + done);
        if (moved != static_cast<std::int64_t>(piece)) {
            transfer_fault("Read Fault\n", moved, path);
        }
        done += piece;
    }
}

void kmf_R03_file::write_at(std::uint64_t first_block, std::uint64_t blocks, const void* memory) {
    write_through(fd, first_block, blocks, memory);
}

void kmf_R03_file::write_through(int handle, std::uint64_t first_block, std::uint64_t blocks, const void* memory) {
    if (blocks == 0) {
        return;
    }
    if (!open) {
        kmb_ERR_throw_code(EBADF, std::wstring(path));
    }
    kmf_IO& io = kmf_IO_current();
    const auto* bytes = static_cast<const unsigned char*>(memory);
    const std::uint64_t start = first_block * block;
    const std::uint64_t total = blocks * block;
    // A write that fails part way leaves blocks of which nothing is known.
    const std::uint64_t first_piece = first_block * pieces_per_block;
    const std::uint64_t recorded =
        first_piece < residues.size() ? std::min(blocks * pieces_per_block, residues.size() - first_piece) : 0;
    std::fill_n(residues.begin() + static_cast<std::ptrdiff_t>(first_piece), recorded, unknown_residue);
    for (std::uint64_t done = 0; done < total;) {
        const std::uint64_t piece = std::min(total - done, largest_transfer);
        errno = 0;
        const std::int64_t moved = io.pwrite(handle, bytes + done, piece, start + done);
        if (moved != static_cast<std::int64_t>(piece)) {
            transfer_fault("Write Fault\n", moved, path);
        }
        done += piece;
    }
    for (std::uint64_t k = 0; k < recorded; ++k) {
        const std::uint64_t index = first_piece + k;
        if (!suspects.empty() || !pending_suspects.empty()) {
            // What the pre-reads noted is what the block holds now; a piece
            // they did not note was written whole from memory.
            const auto noted = pending_suspects.find(index);
            if (noted != pending_suspects.end() && !noted->second.empty()) {
                suspects[index] = noted->second;
            } else {
                suspects.erase(index);
            }
        }
        const std::uint64_t begin = (k / pieces_per_block) * block + (k % pieces_per_block) * piece_length;
        residues[index] = residue_now(index, bytes + begin);
    }
}

std::uint64_t kmf_R03_file::piece_bytes(std::uint64_t k) const {
    return k + 1 < pieces_per_block ? piece_length : block - k * piece_length;
}

std::uint32_t kmf_R03_file::residue_now(std::uint64_t index, const unsigned char* bytes) const {
    const std::uint64_t k = index % pieces_per_block;
    const std::uint64_t length = piece_bytes(k);
    const auto suspect = suspects.find(index);
    if (suspect == suspects.end()) {
        return piece_residue(bytes, length);
    }
    // The words as they are with the suspect bytes taken as zeros.
    std::vector<std::uint64_t> copy(length / sizeof(std::uint64_t));
    auto* words = reinterpret_cast<unsigned char*>(copy.data());
    std::memcpy(words, bytes, length);
    const std::uint64_t begin = k * piece_length;
    for (const kmf_R03_span& span : suspect->second) {
        const std::uint64_t lo = std::max(span.begin, begin);
        const std::uint64_t hi = std::min(span.end, begin + length);
        if (lo < hi) {
            std::memset(words + (lo - begin), 0, hi - lo);
        }
    }
    return piece_residue(words, length);
}

bool kmf_R03_file::piece_changed(std::uint64_t index, const unsigned char* bytes) {
    std::uint32_t& written = residues[index];
    if (written == unknown_residue) {
        return false;
    }
    if (residue_now(index, bytes) != written) {
        return true;
    }
    if (residues_once) {
        written = unknown_residue;
    }
    return false;
}

bool kmf_R03_file::suspect_within(std::uint64_t index, kmf_R03_span wanted) const {
    const auto suspect = suspects.find(index);
    return suspect != suspects.end() &&
           std::any_of(suspect->second.begin(), suspect->second.end(), [&](const kmf_R03_span& span) {
               return span.begin < wanted.end && wanted.begin < span.end;
           });
}

std::uint64_t kmf_R03_file::first_changed_block(std::uint64_t first_block, std::uint64_t blocks,
                                                const void* memory) {
    const auto* bytes = static_cast<const unsigned char*>(memory);
    for (std::uint64_t b = 0; b < blocks && (first_block + b) * pieces_per_block < residues.size(); ++b) {
        for (std::uint64_t k = 0; k < pieces_per_block; ++k) {
            const std::uint64_t index = (first_block + b) * pieces_per_block + k;
            if (suspect_within(index, {0, block}) || piece_changed(index, bytes + b * block + k * piece_length)) {
                return first_block + b;
            }
        }
    }
    return no_block;
}

bool kmf_R03_file::wanted_words_changed(std::uint64_t block_index, const void* memory, kmf_R03_span wanted) {
    if ((block_index + 1) * pieces_per_block > residues.size() || wanted.begin >= wanted.end) {
        return false;
    }
    const auto* bytes = static_cast<const unsigned char*>(memory);
    const std::uint64_t last = std::min(pieces_per_block, (wanted.end - 1) / piece_length + 1);
    for (std::uint64_t k = wanted.begin / piece_length; k < last; ++k) {
        const std::uint64_t index = block_index * pieces_per_block + k;
        if (suspect_within(index, wanted) || piece_changed(index, bytes + k * piece_length)) {
            return true;
        }
    }
    return false;
}

namespace {

// The bytes of spans that none of removed (sorted, merged) covers.
std::vector<kmf_R03_span> without(const std::vector<kmf_R03_span>& spans, const std::vector<kmf_R03_span>& removed) {
    std::vector<kmf_R03_span> left;
    for (const kmf_R03_span& span : spans) {
        std::uint64_t from = span.begin;
        for (const kmf_R03_span& cut : removed) {
            if (cut.end <= from || cut.begin >= span.end) {
                continue;
            }
            if (cut.begin > from) {
                left.push_back({from, cut.begin});
            }
            from = std::max(from, cut.end);
        }
        if (from < span.end) {
            left.push_back({from, span.end});
        }
    }
    return left;
}

}  // namespace

void kmf_R03_file::note_kept_words(std::uint64_t block_index, const void* memory,
                                   const std::vector<kmf_R03_span>& replaced) {
    if ((block_index + 1) * pieces_per_block > residues.size()) {
        return;
    }
    const auto* bytes = static_cast<const unsigned char*>(memory);
    for (std::uint64_t k = 0; k < pieces_per_block; ++k) {
        const std::uint64_t begin = k * piece_length;
        const std::uint64_t end = begin + piece_bytes(k);
        const bool whole = std::any_of(replaced.begin(), replaced.end(), [&](const kmf_R03_span& span) {
            return span.begin <= begin && end <= span.end;
        });
        if (whole) {
            continue;
        }
        const std::uint64_t index = block_index * pieces_per_block + k;
        const auto suspect = suspects.find(index);
        // Words that differ from those written may lie anywhere the write
        // keeps of the piece.
        std::vector<kmf_R03_span> kept;
        if (piece_changed(index, bytes + begin)) {
            kept = without({{begin, end}}, replaced);
        } else if (suspect != suspects.end()) {
            kept = without(suspect->second, replaced);
        } else {
            continue;
        }
        pending_suspects[index] = std::move(kept);
    }
}

void kmf_R03_file::batch_written() {
    pending_suspects.clear();
}

bool kmf_R03_file::write_back(std::uint64_t block_index, const void* memory, void* check, int& error) {
    error = EBADF;
    if (!open) {
        return false;
    }
    kmf_IO& io = kmf_IO_current();
    const int flags = O_RDWR | O_NOFOLLOW | O_CLOEXEC;
    int writable = io.open(narrow.c_str(), flags | O_DIRECT, member_mode);
    if (writable < 0 && errno == EINVAL) {
        writable = io.open(narrow.c_str(), flags, member_mode);
    }
    if (writable < 0) {
        error = errno;
        return false;
    }
    // Closed on every way out; the member's own handle stays the one it
    // reads through.
    struct Closing {
        kmf_IO& io;
        int handle;
        ~Closing() { io.close(handle); }
    } closing{io, writable};
    // The transfers of whole blocks, residues and all, through the new handle.
    bool done = false;
    try {
        write_through(writable, block_index, 1, memory);
        if (io.fsync(writable) == 0) {
            read_through(writable, block_index, 1, check);
            done = std::memcmp(check, memory, block) == 0;
            error = 0;
        } else {
            error = errno;
        }
    } catch (const km_exception& failure) {
        // A transfer cut short reports an I/O error.
        error = failure.code;
        done = false;
    }
    return done;
}

void kmf_R03_file::name_unopened(const std::wstring& full_name, std::uint64_t block_bytes) {
    open = false;
    path = full_name;
    narrow = file_system_name(full_name);
    block = block_bytes;
    delete_on_close = false;
}

void kmf_R03_file::let_go() {
    delete_on_close = false;
    if (!open) {
        return;
    }
    open = false;
    // A close that fails leaves nothing to mend: the words are parity's now.
    kmf_IO_current().close(fd);
    fd = -1;
}

void kmf_R03_file::close_member() {
    if (!open) {
        return;
    }
    kmf_IO& io = kmf_IO_current();
    if (io.fsync(fd) != 0) {
        kmb_CON_warning("kmf_R03_file::~kmf_R03_file(): Unable to flush file.");
    }
    open = false;
    if (io.close(fd) != 0) {
        const int error = errno;
        kmb_CON_warning("Unable to close file.");
        kmb_ERR_throw_code(error, std::wstring(path));
    }
}

void kmf_R03_file::rename_to(km_R03_path& where, const std::wstring& new_name, bool keep) {
    delete_on_close = !keep;
    residues_once = keep;
    const std::string new_narrow = file_system_name(new_name);
    if (!open) {
        path = new_name;
        narrow = new_narrow;
        return;
    }
    close_member();
    kmf_IO& io = kmf_IO_current();
    if (io.rename(narrow.c_str(), new_narrow.c_str()) != 0) {
        const int error = errno;
        if (error == ENOENT) {
            throw kmf_R03_missing_member(path);
        }
        if (error != EEXIST) {
            throw km_exception(error, "Unable to rename file.", "", path);
        }
        if (io.unlink(new_narrow.c_str()) != 0) {
            throw km_exception(errno, "Unable to rename file because the existing one can't be deleted.", "",
                               new_name);
        }
        if (io.rename(narrow.c_str(), new_narrow.c_str()) != 0) {
            throw km_exception(errno, "Unable to rename file.", "", path);
        }
    }
    path = new_name;
    narrow = new_narrow;
    open_member(where, !keep, false);
}
