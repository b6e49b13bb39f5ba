/*
 * Keeps the configuration of the swap folders: groups of paths, the block and buffer sizes derived
 * from them, the marker file held open in each path, and the count of bytes in open swap files.
 * compute_blocks sets the sizes from the groups, alloc_buffers then allocates by them, and
 * is_valid decides whether the result is ready for use. Swap files register and unregister
 * themselves, and reset detaches those still open before it drops the groups. Dropping a group
 * destroys its paths, which closes each marker and deletes or keeps it. flag_failed takes one path
 * out of use while the files stay open.
 */
#include "kalvex/swap/raid_descriptor.h"

#include <unistd.h>

#include <algorithm>
#include <numeric>
#include <utility>

#include "kalvex/runtime/base/console.h"
#include "kalvex/runtime/base/exceptions.h"
#include "kalvex/runtime/base/heap.h"
#include "kalvex/runtime/base/number_format.h"
#include "kalvex/runtime/base/text.h"
#include "kalvex/swap/raid_file.h"

namespace {
// A plain pointer without a lock, so it has to be set before another thread may read it.
km_R03_identity_reader identity_reader = nullptr;
}  // namespace

void km_R03_set_identity_reader(km_R03_identity_reader reader) {
    identity_reader = reader;
}

km_R03_identity_reader km_R03_identity_reader_set() {
    return identity_reader;
}

// For display only: the substitute text is not a folder, so file names are built from dir itself.
std::wstring km_R03_dir_name(const std::wstring& dir) {
    return dir.empty() ? std::wstring(L"** Default Path **") : dir;
}

void km_R03_print_dir(const std::wstring& dir) {
    kmb_CON_print_name(km_R03_dir_name(dir));
}

// A kept or failed path only has its marker closed, another open marker is unlinked and then
// closed, and a path with marker -1 has nothing to close. The buffer is freed in all three cases.
km_R03_path::~km_R03_path() {
    // A path flagged failed keeps its marker where it is: the folder is not
    // touched again.
    if (marker >= 0 && (keep_marker || status == km_R03_path_failed)) {
        ::close(marker);
    } else if (marker >= 0) {
        // Deleted while still locked, so no other run can take the marker over
        // in between and then lose it to this unlink.
        std::wstring folder = dir;
        const std::wstring marker_path = kmb_STR_path_join(folder, km_R03_marker_name);
        char* narrow = kmb_STR_w_to_a_heap(nullptr, marker_path.c_str());
        ::unlink(narrow);
        kmb_ALC_free_if(narrow);
        ::close(marker);
    }
    kmb_ALC_free_if(buffer);
}

// Keeps what follows the last slash, so "/mnt/a/x.sf" is stored as "x.sf" and a name without a
// slash is stored whole. The set absorbs a file noted twice.
void km_R03_path::note_left(const std::wstring& full_name) {
    const std::size_t slash = full_name.rfind(L'/');
    left_files.insert(slash == std::wstring::npos ? full_name : full_name.substr(slash + 1));
}

// Only sets the flag. It takes effect when the path is destroyed, so it must be right before reset
// or release_groups runs.
void km_R03_rfd::keep_markers(bool keep) {
    for (const auto& group : groups) {
        for (const auto& path : group->paths) path->keep_marker = keep;
    }
}

// Writes one run of bytes at offset 4, right behind the tag: a space and the identity where there
// is one, a line end, then the owner line. With 64 identity digits, the owner line starts at byte
// 4 + 1 + 64 + 1 = 70.
void km_R03_rfd::mark_owner(const std::string& folder) {
    // The tag's digits stop at the space, so a run that reads the tag alone
    // reads it as before.
    const std::string line = (identity.empty() ? std::string() : " " + identity) + "\n" + km_R03_owner_line(folder);
    for (const auto& group : groups) {
        for (const auto& path : group->paths) {
            if (path->marker < 0 || path->status == km_R03_path_failed) continue;
            // Behind the tag, which a resume reads and stops at.
            const auto written = ::pwrite(path->marker, line.data(), line.size(), km_R03_marker_tag_bytes);
            // The file is cut only after a complete write. The cut removes the tail that a longer
            // earlier owner line would leave behind the new one.
            if (written == static_cast<ssize_t>(line.size())) {
                [[maybe_unused]] const int cut =
                    ::ftruncate(path->marker, static_cast<off_t>(km_R03_marker_tag_bytes + line.size()));
            }
        }
    }
}

// A RAID-3 group of 4 paths gives 3, and one with a single path gives 0, which is_valid rejects.
// The test for n == 0 keeps the unsigned subtraction from wrapping. An unknown type also gives 0.
std::uint64_t km_R03_group::data_paths() const {
    const std::uint64_t n = paths.size();
    if (type == km_R03_raid0) {
        return n;
    }
    if (type == km_R03_raid3) {
        return n == 0 ? 0 : n - 1;
    }
    return 0;
}

// For RAID 3 this is 1 with no failed path, 0 after one and -1 after two, so a caller has to
// expect a negative value.
std::int32_t km_R03_group::tolerance() const {
    return type == km_R03_raid3 ? km_R03_raid3_tolerance - failed : 0;
}

namespace {

// The slot is built on first use, so it exists whenever a recorder is installed. It is shared by
// every group in the process.
std::function<void(const km_R03_group&)>& flag_recorder() {
    static std::function<void(const km_R03_group&)> record;
    return record;
}

}  // namespace

// Call it once per path, since each call raises the failed count. The path must belong to this
// group.
void km_R03_group::flag_failed(km_R03_path& path) {
    path.status = km_R03_path_failed;
    ++failed;
    // Every open swap file lets go of its member there now, rather than
    // flushing, renaming or deleting it later: from the flag on the folder
    // is not touched again. No transfer runs meanwhile (the path buffers
    // serve one transfer at a time), so no path task holds them.
    std::size_t k = 0;
    // Finds the path's index, because member k of every open file part lies on path k.
    while (k < paths.size() && paths[k].get() != &path) {
        ++k;
    }
    // What it held open there stays, and the marker, kept from now on.
    if (path.marker >= 0) {
        std::wstring folder = path.dir;
        path.note_left(kmb_STR_path_join(folder, km_R03_marker_name));
    }
    for (km_R03_group_part* part : files) {
        if (k < part->members.size()) {
            // The name is noted before let_go, while the member still counts as open.
            if (part->members[k]->open) path.note_left(part->members[k]->path);
            part->members[k]->let_go();
        }
    }
    // Told last, so the recorder sees the new status, the count and the names left behind. The
    // test is needed because calling an empty std::function throws.
    if (flag_recorder()) flag_recorder()(*this);
}

// Recorders nest: each holds the one it replaced, so they must be destroyed in reverse order of
// construction.
km_R03_flag_recorder::km_R03_flag_recorder(std::function<void(const km_R03_group&)> record)
    : replaced(std::exchange(flag_recorder(), std::move(record))) {}

km_R03_flag_recorder::~km_R03_flag_recorder() {
    flag_recorder() = std::move(replaced);
}

km_R03_rfd::~km_R03_rfd() {
    release_groups();
}

// The warning comes before reset, which empties the list it prints. Open files do not stop the
// release.
void km_R03_rfd::release_groups() {
    if (!active.empty()) {
        kmb_CON_red(true);
        kmb_CON_print("\nAttempting to destroy a file descriptor with active allocations.\n\n");
        kmb_CON_white();
        kmb_CON_print("List of Active Allocations:\n");
        kmb_CON_yellow(true);
        for (km_R03_rf* file : active) {
            kmb_CON_wprint(file->file_name().c_str());
            kmb_CON_print("\n");
        }
        kmb_CON_white();
    }
    reset();
}

// The peak is left alone, so it spans configurations. detach must not erase from active, which
// would invalidate the iterator of the loop below.
void km_R03_rfd::reset() {
    ready = false;
    // Files still open outlive their groups: cut them loose, so they neither
    // reach the freed groups nor unregister from a descriptor that is gone.
    for (km_R03_rf* file : active) {
        file->detach();
    }
    active.clear();
    usage = 0;
    for (auto& group : groups) {
        group->files.clear();
    }
    // Runs the path destructors, so markers not flagged to be kept are deleted here.
    groups.clear();
    buffer_total = km_R03_buffer_per_file;
}

bool km_R03_rfd::is_valid() const {
    if (groups.empty()) {
        return false;
    }
    for (const auto& group : groups) {
        if (group->data_paths() == 0) {
            return false;
        }
    }
    return true;
}

std::uint64_t km_R03_rfd::disk_usage_physical() const {
    kmb_CON_warning("Not Implemented Yet");
    return usage;
}

std::uint64_t km_R03_rfd::peak_disk_usage_physical() const {
    kmb_CON_warning("Not Implemented Yet");
    return peak;
}

void km_R03_rfd::note_disk_usage(std::uint64_t bytes) {
    if (bytes > peak) {
        peak = bytes;
    }
}

// With two groups, one RAID 0 and one RAID 3 of 4 paths, 1,000 logical bytes give 500 per group
// and (500 + 2) / 3 = 167 parity bytes. The validity check also rules out both divisions by zero.
std::uint64_t km_R03_rfd::parity_bytes_for(std::uint64_t logical) const {
    if (!is_valid()) {
        return 0;
    }
    const std::uint64_t per_group = logical / groups.size();
    std::uint64_t parity = 0;
    for (const auto& group : groups) {
        if (group->type == km_R03_raid3) {
            // Rounded up as the per-path figure of print_settings is.
            parity += (per_group + group->data_paths() - 1) / group->data_paths();
        }
    }
    return parity;
}

// Two groups with 3 and 4 data paths and a normalized size of 1 MiB give 2 x 1 x 4 = 8 MiB.
std::uint64_t km_R03_rfd::io_size_for(std::uint64_t normalized) const {
    std::uint64_t widest = 1;
    for (const auto& group : groups) {
        widest = std::max(widest, group->data_paths());
    }
    return groups.size() * normalized * widest;
}

void km_R03_rfd::free_buffers() {
    for (auto& group : groups) {
        for (auto& path : group->paths) {
            kmb_ALC_free_if(path->buffer);
            // Cleared so that neither a second call nor the path's destructor frees the buffer
            // again.
            path->buffer = nullptr;
        }
    }
}

// Needs the sizes from compute_blocks. The old buffers go first, so both sets are never held
// together.
void km_R03_rfd::alloc_buffers(kmb_Heap* heap) {
    free_buffers();
    for (auto& group : groups) {
        const std::uint64_t bytes = group->buffer_blocks * group->block;
        for (auto& path : group->paths) {
            // A group that compute_blocks has not sized has zero blocks. Its paths get the shared
            // empty marker value instead of an allocation.
            if (bytes == 0) {
                path->buffer = kmb_ALC_empty;
                continue;
            }
            path->buffer = kmb_ALC_alloc(heap, bytes, km_R03_alignment);
            std::fill_n(static_cast<unsigned char*>(path->buffer), bytes, 0);
        }
    }
    ready = is_valid();
}

// Finds one stripe width that every group's data paths divide into aligned blocks. For 2 and 3
// data paths, lcm(8,192, 12,288) is 24,576; five doublings make it 786,432, giving blocks of
// 393,216 and 262,144 bytes.
void km_R03_rfd::compute_blocks() {
    if (groups.empty()) {
        return;
    }
    std::uint64_t stripe = 1;
    std::uint64_t widest = 1;
    for (const auto& group : groups) {
        const std::uint64_t d = group->data_paths();
        if (d > 0) {
            stripe = std::lcm(stripe, d * km_R03_alignment);
            widest = std::max(widest, d);
        }
    }
    // The widest group has the smallest block, so testing it covers the others. Doubling keeps the
    // stripe divisible by every group's count.
    while (stripe / widest < km_R03_min_block) {
        stripe *= 2;
    }
    buffer_per_file = km_R03_buffer_per_file;
    buffer_total = 0;
    for (auto& group : groups) {
        const std::uint64_t d = group->data_paths();
        if (d == 0) {
            continue;
        }
        group->block = stripe / d;
        // Rounded down to whole blocks: a block of 393,216 bytes gives 170 of them, slightly under
        // 64 MiB. The minimum of 1 keeps a block above the target from yielding no buffer.
        group->buffer_blocks = std::max<std::uint64_t>(1, km_R03_buffer_per_file / group->block);
        // Counts every path, the parity path included, since each has its own buffer.
        buffer_total += group->paths.size() * group->block * group->buffer_blocks;
    }
}

// Register a file once: a second call would add its bytes again, although the set holds it once.
// Its bytes() must stay the same until it unregisters.
void km_R03_rfd::register_file(km_R03_rf* file) {
    active.insert(file);
    usage += file->bytes();
    note_disk_usage(usage);
}

void km_R03_rfd::unregister_file(km_R03_rf* file) {
    // A file that is not in the set, such as one dropped by reset, subtracts nothing, so the
    // unsigned usage cannot wrap.
    if (active.erase(file) != 0) {
        usage -= file->bytes();
    }
}

namespace {

void print_rule() {
    for (int i = 0; i < 60; ++i) {
        kmb_CON_print("=");
    }
    kmb_CON_print("\n");
}

void print_group_lines(const km_R03_group& group, std::uint64_t bytes_per_group) {
    kmb_CON_green(true);
    kmb_CON_print_u64(group.paths.size());
    kmb_CON_white();
    kmb_CON_print(group.paths.size() == 1 ? " drive with " : " drives with ");
    if (group.type == km_R03_raid0) {
        kmb_CON_red(true);
        kmb_CON_print("No Redundancy");
        kmb_CON_white();
        kmb_CON_print(". (no fault tolerance)\n");
    } else if (group.type == km_R03_raid3) {
        kmb_CON_yellow(true);
        kmb_CON_print("Single-Bit Parity");
        kmb_CON_white();
        kmb_CON_print(". (tolerate 1 drive failure)\n");
    }
    const std::uint64_t data = group.data_paths();
    // Left out when no size was asked for, and when there are no data paths to divide by.
    if (bytes_per_group != 0 && data != 0) {
        kmb_CON_green(true);
        kmb_CON_print("    Bytes Needed Per Path :  ");
        kmb_CON_yellow(true);
        kmb_CON_print_bytes(bytes_per_group / data, kmb_STR_bytes_round_up);
        kmb_CON_white();
        kmb_CON_print("\n");
    }
    kmb_CON_print("    Group Block Size: ");
    kmb_CON_teal(true);
    kmb_CON_print_bytes(group.stripe_width(), kmb_STR_bytes_round_down);
    kmb_CON_white();
    kmb_CON_print("\n    File Block Size : ");
    kmb_CON_teal(true);
    kmb_CON_print_bytes(group.block, kmb_STR_bytes_round_down);
    kmb_CON_white();
    kmb_CON_print("\n");
    if (group.paths.empty()) {
        kmb_CON_red(true);
        kmb_CON_print(group.type == km_R03_raid3 ? "        Empty - You must have at least two paths.\n\n"
                                                 : "        Empty - You must have at least one path.\n\n");
        kmb_CON_white();
        return;
    }
    for (std::size_t k = 0; k < group.paths.size(); ++k) {
        const km_R03_path& path = *group.paths[k];
        kmb_CON_print("        Path ");
        kmb_CON_print_u64(k);
        kmb_CON_print(":  ");
        kmb_CON_yellow(true);
        km_R03_print_dir(path.dir);
        if (path.status == 0) {
            kmb_CON_green(true);
            kmb_CON_print("   ( Status: ok )\n");
        } else if (path.status < 0) {
            kmb_CON_red(true);
            kmb_CON_print("   ( Status: Failed )\n");
        } else {
            kmb_CON_yellow(true);
            kmb_CON_print("   ( Status: ");
            kmb_CON_print_u64(path.status);
            kmb_CON_print(path.status == 1 ? " error )\n" : " errors )\n");
        }
        kmb_CON_white();
    }
    kmb_CON_print("\n");
}

}  // namespace

void km_R03_rfd::print_settings(std::uint64_t bytes_needed) const {
    kmb_CON_purple(true);
    kmb_CON_print("\n\n");
    print_rule();
    print_rule();
    print_rule();
    kmb_CON_print("\nCurrent Raid-File Settings\n\n");
    kmb_CON_white();
    kmb_CON_print("Total Groups:  ");
    kmb_CON_green(true);
    kmb_CON_print_u64(groups.size());
    kmb_CON_white();
    kmb_CON_print("\n");
    // Returning here protects the use of groups[0] and the division by the group count below.
    if (groups.empty()) {
        kmb_CON_red(true);
        kmb_CON_print("    Empty - You must have at least one group.\n\n");
        kmb_CON_white();
        return;
    }
    kmb_CON_print("Block Size : ");
    kmb_CON_teal(true);
    // Group 0 can speak for the rest because compute_blocks gives the groups one stripe width: two
    // groups of 786,432 bytes show 1,572,864.
    kmb_CON_print_bytes(groups[0]->stripe_width() * groups.size(), kmb_STR_bytes_round_down);
    kmb_CON_white();
    kmb_CON_print("\nBuffer Size: ");
    kmb_CON_yellow(true);
    kmb_CON_print_bytes(buffer_total, kmb_STR_bytes_round_up);
    kmb_CON_white();
    kmb_CON_print(" ( ~ ");
    kmb_CON_purple(true);
    kmb_CON_print_bytes(buffer_per_file, kmb_STR_bytes_round_down);
    kmb_CON_white();
    kmb_CON_print(" / drive )\n\n");
    const std::uint64_t bytes_per_group = bytes_needed / groups.size();
    for (std::size_t i = 0; i < groups.size(); ++i) {
        kmb_CON_print("Group ");
        kmb_CON_yellow(true);
        kmb_CON_print_u64(i);
        kmb_CON_white();
        kmb_CON_print(":\n    ");
        print_group_lines(*groups[i], bytes_per_group);
        kmb_CON_print("\n");
    }
}
