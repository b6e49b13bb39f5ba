#include <fcntl.h>

#include <algorithm>
#include <cerrno>

#include "kalvex/runtime/base/console.h"
#include "kalvex/runtime/base/exceptions.h"
#include "kalvex/runtime/base/hash.h"
#include "kalvex/runtime/base/heap.h"
#include "kalvex/runtime/base/text.h"
#include "kalvex/swap/member_io.h"
#include "kalvex/swap/raid_file.h"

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

// Blocks are whole multiples of 4,096 bytes in 4,096-aligned buffers.
std::uint64_t block_residue(const unsigned char* bytes, std::uint64_t block_bytes) {
    return kmb_HSH_hash_c64(reinterpret_cast<const std::uint64_t*>(bytes), block_bytes / sizeof(std::uint64_t));
}

}  // namespace

kmf_R03_transfer_fault::kmf_R03_transfer_fault(int32_t code, const char* warning, std::wstring path)
    : km_exception(code, kmb_ERR_code_message(code),
                   kmb_ERR_code_reason(code) != nullptr ? kmb_ERR_code_reason(code) : "", std::move(path)),
      warning(warning) {}

kmf_R03_missing_member::kmf_R03_missing_member(std::wstring path)
    : km_exception(ENOENT, kmb_ERR_code_message(ENOENT),
                   "A swap file of the computation was deleted while the computation used it:", std::move(path)) {}

kmf_R03_file::~kmf_R03_file() {
    kmf_IO& io = kmf_IO_current();
    if (!open) {
        // A member of a path flagged failed is never opened, yet it may be on
        // disk (a saved number the resume could not open there): once it is
        // to go, it goes wherever the path is reachable again, or it would be
        // taken for another computation's saved number. Most such members
        // were never made, so a failure says nothing.
        if (delete_on_close && !narrow.empty()) {
            io.unlink(narrow.c_str());
        }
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
            kmb_CON_wprint(where.dir.empty() ? L"** Default Path **" : where.dir.c_str());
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
    path = full_name;
    narrow = file_system_name(full_name);
    block = block_bytes;
    delete_on_close = true;
    if (block == 0) {
        return;
    }
    residues.assign(blocks, unknown_residue);
    open_member(where, create, create);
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
        const std::int64_t moved = io.pread(fd, bytes + done, piece, start + done);
        if (moved != static_cast<std::int64_t>(piece)) {
            transfer_fault("Read Fault\n", moved, path);
        }
        done += piece;
    }
}

void kmf_R03_file::write_at(std::uint64_t first_block, std::uint64_t blocks, const void* memory) {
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
    const std::uint64_t recorded = first_block < residues.size() ? std::min(blocks, residues.size() - first_block) : 0;
    std::fill_n(residues.begin() + static_cast<std::ptrdiff_t>(first_block), recorded, unknown_residue);
    for (std::uint64_t done = 0; done < total;) {
        const std::uint64_t piece = std::min(total - done, largest_transfer);
        errno = 0;
        const std::int64_t moved = io.pwrite(fd, bytes + done, piece, start + done);
        if (moved != static_cast<std::int64_t>(piece)) {
            transfer_fault("Write Fault\n", moved, path);
        }
        done += piece;
    }
    for (std::uint64_t b = 0; b < recorded; ++b) {
        residues[first_block + b] = block_residue(bytes + b * block, block);
    }
}

std::uint64_t kmf_R03_file::first_changed_block(std::uint64_t first_block, std::uint64_t blocks,
                                                const void* memory) {
    const auto* bytes = static_cast<const unsigned char*>(memory);
    for (std::uint64_t b = 0; b < blocks && first_block + b < residues.size(); ++b) {
        std::uint64_t& written = residues[first_block + b];
        if (written == unknown_residue) {
            continue;
        }
        if (block_residue(bytes + b * block, block) != written) {
            return first_block + b;
        }
        if (residues_once) {
            written = unknown_residue;
        }
    }
    return no_block;
}

void kmf_R03_file::name_unopened(const std::wstring& full_name, std::uint64_t block_bytes, bool remove) {
    open = false;
    path = full_name;
    narrow = file_system_name(full_name);
    block = block_bytes;
    delete_on_close = remove;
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
