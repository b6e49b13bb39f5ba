/*
 * Takes the result of a group's transfers as a bit mask, one bit per path, and settles what
 * happens next: rebuild in memory, ask the user, or repeat the batch. The read handlers work on
 * the path buffers, which must already hold the batch, since a lost path is recomputed from the
 * same rows of the others. Parity is one XOR path, so a RAID-3 group can solve for a single
 * unknown path and everything beyond that goes to a menu or a retry. Fault counts and failed marks
 * stay in each path's status between batches, and one recursive lock is held while a warning or
 * menu prints and waits.
 */
#include "kalvex/swap/fault_handling.h"

#include <cstdint>
#include <cstring>
#include <utility>

#include "kalvex/runtime/base/console.h"
#include "kalvex/runtime/base/exceptions.h"
#include "kalvex/swap/raid_file.h"

namespace {

using Word = std::uint64_t;
// Target of every parity sum: the XOR over all paths, parity included, has every bit set. Buffers
// that are zero on every path therefore fail the check, which a plain XOR parity would let pass.
constexpr Word all_ones = ~Word{0};
constexpr const wchar_t* option_prompt = L"option = ";

// The row counts blocks inside the path's buffer, not rows of the member file. Rows lie back to
// back, so with 4096-byte blocks row 3 starts at byte 12288. The result is writable although the
// group is const.
Word* row_words(const km_R03_group& group, std::size_t path, std::uint64_t row) {
    return reinterpret_cast<Word*>(static_cast<unsigned char*>(group.paths[path]->buffer) + row * group.block);
}

// The mask must not be zero, for which the builtin has no defined result; callers test for an
// empty mask or rely on a bit being set. Mask 0b0110 gives path 1, so a menu opened for several
// failed paths names the lowest one.
std::size_t lowest_bit(std::uint64_t mask) {
    return static_cast<std::size_t>(__builtin_ctzll(mask));
}

// The same index serves part.members and group.paths, so a bit of a fault mask picks both the
// buffer and the file name.
const std::wstring& member_name(const km_R03_group_part& part, std::size_t path) {
    return part.members[path]->path;
}

// The Quit of a menu: what it leaves for the next start, then the end. The
// end of input at a menu's prompt stops there the same way, saying the same
// (kmb_ERR_NextStartNote).
[[noreturn]] void quit() {
    kmb_ERR_print_next_start_note();
    kmb_ERR_pause_exit(1);
}

// A fault counted in path p's status; a path flagged failed (a mend that
// could not be written back, whose member parity stands for) stays so.
void count_fault(km_R03_group& group, std::size_t p) {
    // Zero and above is a running count. Adding one to a failed mark would hide the path from
    // first_failed_path, and its buffer would no longer be rebuilt.
    if (group.paths[p]->status >= 0) {
        ++group.paths[p]->status;
    }
}

// Several drives failed in one batch: nothing can be rebuilt, only read again.
bool multiple_faults(km_R03_group& group, const km_R03_group_part& part, const char* who, std::uint64_t mask) {
    // The lock stays held until Enter is pressed, so no other group's menu can come between this
    // report and its prompt.
    std::lock_guard<std::recursive_mutex> hold(kmd_rf2_menu_lock());
    kmb_CON_print(who);
    kmb_CON_print_u64(mask);
    kmb_CON_print("\n");
    kmb_CON_red(true);
    kmb_CON_print("\nI/O Read Faults have been detected in multiple drives.\n");
    kmb_CON_print("The program is not capable of handling multiple simultaneous I/O failures.\n\n");
    kmb_CON_white();
    kmb_CON_print("Files:\n");
    kmb_CON_yellow(true);
    for (std::size_t p = 0; p < group.paths.size(); ++p) {
        // Bit p stands for path p: mask 0b101 lists and counts paths 0 and 2. The shift needs p
        // below 64, which bounds the number of paths in a group.
        if ((mask >> p) & 1) {
            kmb_CON_wprint(member_name(part, p).c_str());
            kmb_CON_print("\n");
            count_fault(group, p);
        }
    }
    kmb_CON_red(true);
    kmb_CON_print("\nThe program will now reattempt the operation...\n\n");
    kmb_CON_white();
    // The number typed is dropped. The prompt only holds the batch until the user has seen the
    // report, and the false that follows makes the caller read again.
    kmb_CON_prompt_number(kmb_CON_press_enter, 0, UINT64_MAX);
    return false;
}

// What was found on path p, which is now rebuilt from parity.
void announce_recovery(km_R03_group& group, const km_R03_group_part& part, std::size_t p,
                       const char* found = "An I/O Read Fault has been detected. Recovering from parity.\n\n") {
    std::lock_guard<std::recursive_mutex> hold(kmd_rf2_menu_lock());
    kmb_CON_warning(found);
    kmb_CON_print("File: ");
    kmb_CON_yellow(true);
    kmb_CON_wprint(member_name(part, p).c_str());
    kmb_CON_white();
    kmb_CON_print("\n\n");
    count_fault(group, p);
}

// What was found on path p, rebuilt from parity: said once per member file
// (told: whether it was), counted every time.
void recover_once(km_R03_group& group, const km_R03_group_part& part, std::size_t p, bool& told,
                  const char* found) {
    // The flag belongs to the member file and outlasts the batch: a drive that faults in 1000
    // batches gives one warning and 1000 counts.
    if (told) {
        count_fault(group, p);
        return;
    }
    told = true;
    announce_recovery(group, part, p, found);
}

// A read fault on path p of a healthy group, which is now rebuilt from
// parity: a file cut short or a failing drive faults in every batch.
void recover_read_fault(km_R03_group& group, const km_R03_group_part& part, std::size_t p) {
    recover_once(group, part, p, part.members[p]->read_fault_told,
                 "An I/O Read Fault has been detected. Recovering from parity.\n\n");
}

// A path that read other words than were written, in a group that can
// rebuild it from the others.
bool repairs_changed(const km_R03_group& group, std::uint64_t failed, std::uint64_t changed) {
    // One parity path can restore one unknown path, so an earlier failed path, a read fault or a
    // second changed path each rule the repair out. The last test looks for a single bit: 0b0100 &
    // 0b0011 is 0 and passes, 0b0110 & 0b0101 is 0b0100 and does not. Zero passes as well, so
    // callers must come with a bit set in changed.
    return group.type == km_R03_raid3 && group.failed == 0 && failed == 0 && (changed & (changed - 1)) == 0;
}

constexpr const char* changed_found =
    "A swap file holds other words than were written to it. Recovering from parity.\n\n";

// Gives -1 when no path carries the failed mark; callers must test for it before using the result
// as an index.
int first_failed_path(const km_R03_group& group) {
    for (std::size_t p = 0; p < group.paths.size(); ++p) {
        if (group.paths[p]->status == km_R03_path_failed) {
            return static_cast<int>(p);
        }
    }
    return -1;
}

// Reached when every path of a healthy group read without error and the sum is still wrong. The
// XOR shows that some path differs but not which, so nothing is rebuilt. Answer 0 returns false
// and the batch is read again; answer 1 does not return.
bool parity_mismatch(const km_R03_group_part& part) {
    std::lock_guard<std::recursive_mutex> hold(kmd_rf2_menu_lock());
    kmb_CON_red(true);
    kmb_CON_print("\nA parity mismatch has been detected.\n");
    kmb_CON_print("This is a serious error because it has not been detected by hardware CRC.\n\n");
    kmb_CON_print("This error cannot be recovered because the program cannot determine\n");
    kmb_CON_print("which of the following files are corrupt:\n");
    kmb_CON_yellow(true);
    for (const auto& member : part.members) {
        kmb_CON_wprint(member->path.c_str());
        kmb_CON_print("\n");
    }
    kmb_CON_white();
    kmb_CON_print("\n\n");
    kmb_CON_print("What do you wish to do?\n\n");
    kmb_CON_yellow(true);
    kmb_CON_print("  0  -  Re-attempt the operation. (This may solve intermittent failures.)\n");
    kmb_CON_print("  1  -  Quit.\n\n");
    kmb_CON_white();
    if (kmb_CON_prompt_number(option_prompt, 0, 1) == 1) {
        quit();
    }
    return false;
}

}  // namespace

// Read without any lock, so a test has to set it before group tasks start.
kmd_rf2_menu_seam_function kmd_rf2_menu_seam = nullptr;

std::recursive_mutex& kmd_rf2_menu_lock() {
    // Signalled on each call, also when the thread already holds the lock:
    // kmd_rf2_write_back_failed followed by its failure menu gives two arrivals. The caller does
    // the locking, after this function has returned.
    if (kmd_rf2_menu_seam != nullptr) {
        kmd_rf2_menu_seam(kmd_rf2_menu_event::arriving);
    }
    // Never destroyed: "Quit" ends the program while a menu holds the lock.
    static std::recursive_mutex* const lock = new std::recursive_mutex;
    return *lock;
}

// Starts from all ones and XORs in each data path. On four bits, data 0011 and 0101 give 1111 ^
// 0011 = 1100, then 1100 ^ 0101 = 1001. The data rows must be complete first, and whatever the
// parity rows held is overwritten.
void kmd_rf2_make_parity(const km_R03_group& group, std::uint64_t first, std::uint64_t rows) {
    const std::size_t parity = group.paths.size() - 1;
    // Rows are contiguous, so one run of words covers them all: 2 rows of 4096 bytes are 1024
    // words. The block size has to be a multiple of eight bytes for the run to end on a row
    // boundary.
    const std::uint64_t words = rows * group.block / sizeof(Word);
    Word* out = row_words(group, parity, first);
    for (std::uint64_t i = 0; i < words; ++i) {
        out[i] = all_ones;
    }
    for (std::size_t p = 0; p < parity; ++p) {
        const Word* in = row_words(group, p, first);
        for (std::uint64_t i = 0; i < words; ++i) {
            out[i] ^= in[i];
        }
    }
}

// The sum of kmd_rf2_make_parity solved for path k: with 0101 lost, 1111 ^ 0011 ^ 1001 gives 0101
// back. All other paths must hold good words for these rows.
void kmd_rf2_rebuild_path(const km_R03_group& group, std::size_t k, std::uint64_t first, std::uint64_t rows) {
    const std::size_t n = group.paths.size();
    // A lost parity path leaves the data complete, so its buffer stays as it is and must not be
    // taken for valid parity afterwards.
    if (group.type != km_R03_raid3 || k + 1 == n) {
        return;
    }
    const std::uint64_t words = rows * group.block / sizeof(Word);
    Word* out = row_words(group, k, first);
    for (std::uint64_t i = 0; i < words; ++i) {
        out[i] = all_ones;
    }
    for (std::size_t p = 0; p < n; ++p) {
        // The output is path k's own buffer; XORing it with itself would clear the partial sum.
        if (p == k) {
            continue;
        }
        const Word* in = row_words(group, p, first);
        for (std::uint64_t i = 0; i < words; ++i) {
            out[i] ^= in[i];
        }
    }
}

bool kmd_rf2_verify_parity(const km_R03_group& group, std::uint64_t first, std::uint64_t rows) {
    const std::size_t n = group.paths.size();
    const std::uint64_t words = rows * group.block / sizeof(Word);
    std::vector<const Word*> in(n);
    for (std::size_t p = 0; p < n; ++p) {
        in[p] = row_words(group, p, first);
    }
    // Goes across the paths word by word, which needs no scratch buffer and can stop at the first
    // wrong word. Zero rows count as a match.
    for (std::uint64_t i = 0; i < words; ++i) {
        Word x = 0;
        for (std::size_t p = 0; p < n; ++p) {
            x ^= in[p][i];
        }
        if (x != all_ones) {
            return false;
        }
    }
    return true;
}

kmd_rf2_answer kmd_rf2_failure_menu(const std::wstring& member, std::int32_t tolerance) {
    std::lock_guard<std::recursive_mutex> hold(kmd_rf2_menu_lock());
    if (kmd_rf2_menu_seam != nullptr) {
        kmd_rf2_menu_seam(kmd_rf2_menu_event::opening);
    }
    kmb_CON_red(true);
    kmb_CON_print("\nA Raid-File operation has failed.\n\n");
    kmb_CON_white();
    kmb_CON_print("Path: ");
    kmb_CON_yellow(true);
    kmb_CON_wprint(member.c_str());
    kmb_CON_white();
    kmb_CON_print("\n\nThis raid group can tolerate ");
    // With no tolerance left, choice 1 is still listed but not accepted, so callers that pass 0
    // never get flag back.
    if (tolerance <= 0) {
        kmb_CON_red(true);
        kmb_CON_print("0");
        kmb_CON_white();
        kmb_CON_print(" more failures. (excluding this one)\n\n");
        kmb_CON_print("What do you wish to do?\n\n");
        kmb_CON_yellow(true);
        kmb_CON_print("  0  -  Re-attempt the operation. (This may solve intermittent failures.)\n");
        kmb_CON_yellow(false);
        kmb_CON_print("  1  -  Flag the drive as failed and continue.\n");
        kmb_CON_print("  2  -  Rebuild the drive on a different path.\n");
    } else {
        kmb_CON_green(true);
        kmb_CON_print("1");
        kmb_CON_white();
        kmb_CON_print(" more failure. (excluding this one)\n\n");
        kmb_CON_print("What do you wish to do?\n\n");
        kmb_CON_yellow(true);
        kmb_CON_print("  0  -  Re-attempt the operation. (This may solve intermittent failures.)\n");
        kmb_CON_print("  1  -  Flag the drive as failed and continue.\n");
        kmb_CON_print("        (This raid group will not be able to tolerate anymore failures.)\n");
        kmb_CON_yellow(false);
        kmb_CON_print("  2  -  Rebuild this drive onto a new path and continue.\n");
        kmb_CON_print("        (Not Implemented Yet)\n");
    }
    kmb_CON_yellow(true);
    kmb_CON_print("  3  -  Quit.\n\n");
    kmb_CON_white();
    // Leaves only by choice 0, by choice 1 while tolerance is above zero, or through quit, which
    // does not return. Any other choice prompts again with the lock still held.
    for (;;) {
        const std::uint64_t choice = kmb_CON_prompt_number(option_prompt, 0, 3);
        if (choice == 0) {
            return kmd_rf2_answer::reattempt;
        }
        if (choice == 1 && tolerance > 0) {
            return kmd_rf2_answer::flag;
        }
        if (choice == 3) {
            quit();
        }
    }
}

bool kmd_rf2_process_raid_la(km_R03_group& group, const km_R03_group_part& part, std::uint64_t rows,
                             std::uint64_t failed) {
    if (group.type == km_R03_raid0) {
        if (failed == 0) {
            return true;
        }
        // Tolerance 0 rules out flag, so this comes out false and the batch is read again, unless
        // the user quits.
        return kmd_rf2_failure_menu(member_name(part, lowest_bit(failed)), 0) == kmd_rf2_answer::flag;
    }
    if (group.type != km_R03_raid3) {
        return true;
    }
    if (failed == 0) {
        if (group.failed == 0) {
            // Only here are all paths, parity included, both present and free of faults, so the
            // sum can be checked.
            return kmd_rf2_verify_parity(group, 0, rows) || parity_mismatch(part);
        }
        // A group already running without a path has that path's rows recomputed after each batch,
        // before the caller uses them. When the missing path is parity, the rebuild does nothing.
        const int lost = first_failed_path(group);
        if (lost >= 0) {
            kmd_rf2_rebuild_path(group, static_cast<std::size_t>(lost), 0, rows);
        }
        return true;
    }
    if (group.failed == 0) {
        if ((failed & (failed - 1)) != 0) {
            return multiple_faults(group, part, "kmd_rf2_process_raid_la(): ret = ", failed);
        }
        const std::size_t p = lowest_bit(failed);
        recover_read_fault(group, part, p);
        // The sum now holds by construction, so verifying it afterwards would tell nothing.
        kmd_rf2_rebuild_path(group, p, 0, rows);
        return true;
    }
    return kmd_rf2_failure_menu(member_name(part, lowest_bit(failed)), 0) == kmd_rf2_answer::flag;
}

namespace {

// The rows the pre-read filled: per chunk its first stripe when the piece
// begins inside it, its last when the piece ends inside it.
template <class Action>
void for_pre_read_rows(const std::vector<kmd_rf2_chunk>& chunks, Action action) {
    // Counts buffer rows over all chunks, which lie one after another. A chunk of 3 rows partial
    // at both ends visits rows 0 and 2; a following chunk of 1 row, also partial at both ends,
    // visits row 3 once.
    std::uint64_t row = 0;
    for (const kmd_rf2_chunk& chunk : chunks) {
        if (chunk.partial_first) {
            action(row);
        }
        // Keeps a one-row chunk that is partial at both ends from being visited twice, while a
        // one-row chunk partial only at its end is still visited.
        if (chunk.partial_last && (chunk.rows > 1 || !chunk.partial_first)) {
            action(row + chunk.rows - 1);
        }
        // Moves past the rows not visited too, since they take up buffer space.
        row += chunk.rows;
    }
}

}  // namespace

// Same decisions as kmd_rf2_process_raid_la, but rebuilding is limited to the rows the pre-read
// filled, one at a time because they need not be adjacent. A clean pre-read of a healthy group
// returns without a parity check.
bool kmd_rf2_process_raid_lp(km_R03_group& group, const km_R03_group_part& part,
                             const std::vector<kmd_rf2_chunk>& chunks, std::uint64_t failed) {
    if (group.type == km_R03_raid0) {
        if (failed == 0) {
            return true;
        }
        return kmd_rf2_failure_menu(member_name(part, lowest_bit(failed)), 0) == kmd_rf2_answer::flag;
    }
    if (group.type != km_R03_raid3) {
        return true;
    }
    if (failed == 0) {
        if (group.failed == 0) {
            return true;
        }
        const int lost = first_failed_path(group);
        if (lost >= 0) {
            for_pre_read_rows(chunks, [&](std::uint64_t row) {
                kmd_rf2_rebuild_path(group, static_cast<std::size_t>(lost), row, 1);
            });
        }
        return true;
    }
    if (group.failed == 0) {
        if ((failed & (failed - 1)) != 0) {
            return multiple_faults(group, part, "kmd_rf2_process_raid_lp(): ret = ", failed);
        }
        const std::size_t p = lowest_bit(failed);
        recover_read_fault(group, part, p);
        for_pre_read_rows(chunks, [&](std::uint64_t row) { kmd_rf2_rebuild_path(group, p, row, 1); });
        return true;
    }
    return kmd_rf2_failure_menu(member_name(part, lowest_bit(failed)), 0) == kmd_rf2_answer::flag;
}

// Prints on every call, without looking at the member's changed_told flag, and counts the fault.
// It rebuilds nothing.
void kmd_rf2_announce_changed(km_R03_group& group, const km_R03_group_part& part, std::size_t p) {
    announce_recovery(group, part, p, changed_found);
}

void kmd_rf2_announce_unblamed(const km_R03_group_part& part, const std::vector<std::size_t>& candidates,
                               kmd_rf2_unblamed which) {
    std::lock_guard<std::recursive_mutex> hold(kmd_rf2_menu_lock());
    // Each enumerator needs a case below: one without it would leave this null when it is printed.
    const char* told = nullptr;
    switch (which) {
        case kmd_rf2_unblamed::one_of:
            told = "They are taken as read. One of these files holds other bytes than were\n"
                   "written, in a place that holds none of the words:\n\n";
            break;
        case kmd_rf2_unblamed::each_of:
            told = "They are taken as read. Each of these files holds other bytes than were\n"
                   "written, in places that hold none of the words:\n\n";
            break;
        case kmd_rf2_unblamed::two_or_more_of:
            told = "They are taken as read. Two or more of these files hold other bytes than\n"
                   "were written, in places that hold none of the words:\n\n";
            break;
    }
    kmb_CON_warning("A parity mismatch has been detected where the words read are known to be right.\n");
    kmb_CON_red(true);
    kmb_CON_print(told);
    kmb_CON_white();
    kmb_CON_print("Files:\n");
    kmb_CON_yellow(true);
    for (const std::size_t p : candidates) {
        kmb_CON_wprint(member_name(part, p).c_str());
        kmb_CON_print("\n");
    }
    kmb_CON_white();
    kmb_CON_print("\n");
}

namespace {

// A changed block of path p rebuilt from parity: its block stays changed
// on disk, and every read of it until a write replaces it finds it again.
void recover_changed(km_R03_group& group, const km_R03_group_part& part, std::size_t p) {
    // Uses a flag of its own, so a member that has had its read fault warning still gets one for
    // changed words.
    recover_once(group, part, p, part.members[p]->changed_told, changed_found);
}

}  // namespace

bool kmd_rf2_repair_changed_la(km_R03_group& group, const km_R03_group_part& part, std::uint64_t rows,
                               std::uint64_t failed, std::uint64_t changed) {
    // False here does not ask for another read, as it does from the fault handlers; nothing has
    // been printed or counted yet.
    if (!repairs_changed(group, failed, changed)) {
        return false;
    }
    const std::size_t p = lowest_bit(changed);
    recover_changed(group, part, p);
    // Every row of the path is recomputed, not just the changed block, because the mask tells the
    // path and not the row.
    kmd_rf2_rebuild_path(group, p, 0, rows);
    return true;
}

bool kmd_rf2_repair_changed_lp(km_R03_group& group, const km_R03_group_part& part,
                               const std::vector<kmd_rf2_chunk>& chunks, std::uint64_t failed, std::uint64_t changed) {
    if (!repairs_changed(group, failed, changed)) {
        return false;
    }
    const std::size_t p = lowest_bit(changed);
    recover_changed(group, part, p);
    for_pre_read_rows(chunks, [&](std::uint64_t row) { kmd_rf2_rebuild_path(group, p, row, 1); });
    return true;
}

kmd_rf2_answer kmd_rf2_write_back_failed(const km_R03_group& group, const km_R03_group_part& part, std::size_t p,
                                         int error) {
    // Held through the menu at the end, which takes it again, so that the explanation and its
    // question stay together.
    std::lock_guard<std::recursive_mutex> hold(kmd_rf2_menu_lock());
    kmb_CON_warning("A block mended from parity could not be written back into its member file:\n");
    kmb_CON_red(true);
    if (error != 0) {
        kmb_CON_print("the write failed (");
        kmb_CON_print(std::strerror(error));
        kmb_CON_print(").\n\n");
    } else {
        kmb_CON_print("the block read back differs from the one written.\n\n");
    }
    kmb_CON_white();
    kmb_CON_print("File: ");
    kmb_CON_yellow(true);
    kmb_CON_wprint(member_name(part, p).c_str());
    kmb_CON_white();
    kmb_CON_print("\n\n");
    kmb_CON_red(true);
    kmb_CON_print("Until it is written, the parity of the saved number stands for that member\n"
                  "file: one more change in the same row of its files cannot be mended.\n");
    kmb_CON_white();
    // Only the answer is passed on: the group is const here, so flagging the path is left to the
    // caller.
    return kmd_rf2_failure_menu(member_name(part, p), group.tolerance());
}

bool kmd_rf2_process_raid_write(km_R03_group& group, const km_R03_group_part& part, std::uint64_t failed) {
    if (failed == 0) {
        return true;
    }
    if (group.type == km_R03_raid0) {
        return kmd_rf2_failure_menu(member_name(part, lowest_bit(failed)), 0) == kmd_rf2_answer::flag;
    }
    if (group.type != km_R03_raid3) {
        return true;
    }
    // Handles one path per call. With failed 0b0110, path 1 is asked about; once it is flagged,
    // 0b0100 remains, so the result is false and the batch is written again. If path 2 fails then
    // too, it gets its own menu with the tolerance the group has by then.
    const std::size_t p = lowest_bit(failed);
    if (kmd_rf2_failure_menu(member_name(part, p), group.tolerance()) == kmd_rf2_answer::reattempt) {
        return false;
    }
    group.flag_failed(*group.paths[p]);
    // Another path failed in the same batch: its blocks were not written, and
    // parity can no longer stand in for them, so the batch is written again
    // (without the flagged path), not taken as done.
    return (failed & ~(std::uint64_t{1} << p)) == 0;
}
