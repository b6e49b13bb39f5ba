// What a transfer does when member files fail: repair from the parity of a
// RAID-3 group, re-attempt, flag a drive as failed, or stop, as the user
// chooses. The handlers run on a group's task after its path tasks have been
// joined; their menus and console reads are serialised over all groups by one
// lock, so two failing groups never interleave their questions.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "kalvex/swap/layout.h"

struct km_R03_group;
struct km_R03_group_part;

// Parity over buffer rows [first, first + rows) of the group's path buffers
// (block bytes per row). make_parity writes the last path; rebuild_path
// rewrites path k from all the others (nothing for the parity path itself);
// verify_parity is true when the XOR of every path is all ones everywhere.
void kmd_rf2_make_parity(const km_R03_group& group, std::uint64_t first, std::uint64_t rows);
void kmd_rf2_rebuild_path(const km_R03_group& group, std::size_t k, std::uint64_t first, std::uint64_t rows);
bool kmd_rf2_verify_parity(const km_R03_group& group, std::uint64_t first, std::uint64_t rows);

// What the user chose at a failure menu ("Quit" ends the program there).
enum class kmd_rf2_answer {
    reattempt,  // "0": the operation again
    flag,       // "1": the drive flagged as failed, the group goes on without it
};
// The failure menu for a member file with the group's tolerance: re-attempt,
// or flag the drive as failed and continue (offered only with tolerance 1);
// "3" ends the program with status 1, saying first what the next start does
// (kmb_ERR_NextStartNote), as the end of the input at its prompt does.
kmd_rf2_answer kmd_rf2_failure_menu(const std::wstring& member, std::int32_t tolerance);

// After a read batch of rows rows; failed: bit p when path p's transfer
// failed. True: go on; false: read the batch again.
bool kmd_rf2_process_raid_la(km_R03_group& group, const km_R03_group_part& part, std::uint64_t rows,
                             std::uint64_t failed);
// After the pre-read of the partial first and last stripes of a write batch.
bool kmd_rf2_process_raid_lp(km_R03_group& group, const km_R03_group_part& part,
                             const std::vector<kmd_rf2_chunk>& chunks, std::uint64_t failed);
// After a read batch, or the pre-read of a write batch, in which the paths of
// changed read other words than were written (the blocks' residues no longer
// match). A healthy RAID-3 group where that is one path and no other path
// failed rebuilds it from parity, as for a read fault, and says so: true.
// Otherwise nothing can stand in for those words: false, and the transfer
// stops.
bool kmd_rf2_repair_changed_la(km_R03_group& group, const km_R03_group_part& part, std::uint64_t rows,
                               std::uint64_t failed, std::uint64_t changed);
bool kmd_rf2_repair_changed_lp(km_R03_group& group, const km_R03_group_part& part,
                               const std::vector<kmd_rf2_chunk>& chunks, std::uint64_t failed, std::uint64_t changed);
// The warning for path p of the group, found holding other words than were
// written where parity stands in for it.
void kmd_rf2_announce_changed(km_R03_group& group, const km_R03_group_part& part, std::size_t p);
// The warning for a mismatch between a group's parity and words that are
// known to be right: one of the paths of candidates changed, each of them did,
// or two or more of them did.
enum class kmd_rf2_unblamed { one_of, each_of, two_or_more_of };
void kmd_rf2_announce_unblamed(const km_R03_group_part& part, const std::vector<std::size_t>& candidates,
                               kmd_rf2_unblamed which);
// A block of path p rebuilt from parity (a saved number's mend) that could
// not be written back into its member file, or read back otherwise: a failed
// write. Says so, and why (error: the errno of the call that failed; 0: the
// block read back differs from the one written), and that parity stands for
// the member there, then the failure menu with the group's tolerance:
// re-attempt writes it again; "3" ends the program with status 1.
kmd_rf2_answer kmd_rf2_write_back_failed(const km_R03_group& group, const km_R03_group_part& part, std::size_t p,
                                         int error);
// After a write batch; false: make parity again and write the batch again.
bool kmd_rf2_process_raid_write(km_R03_group& group, const km_R03_group_part& part, std::uint64_t failed);

// Held for every fault menu and its console reads, and by a group task from
// the report of a failed batch through the menu that answers it: recursive,
// so that the menus take it again inside.
std::recursive_mutex& kmd_rf2_menu_lock();

// A seam for tests, null in the program: told when a thread comes for the
// menu lock, before it takes it, and when a failure menu opens, the lock held,
// before anything of it is printed. A test can hold one group's menu there
// until another group's task has come for the lock, so that two groups fail
// together in every run.
enum class kmd_rf2_menu_event { arriving, opening };
using kmd_rf2_menu_seam_function = void (*)(kmd_rf2_menu_event event);
extern kmd_rf2_menu_seam_function kmd_rf2_menu_seam;
