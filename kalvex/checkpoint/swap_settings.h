// The swap configuration inside the checkpoint's "Compute Parameters" frame:
// the groups, their layout and every path, so that a resumed computation
// finds its object files striped exactly as they were written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>

class km_R03_rfd;

// What a resume's judging of its folders reads from the checkpoint resumed.
// Whose a checkpoint in another working folder is, it asks the reader the
// program set at its start (km_R03_set_identity_reader).
struct kxr_CPT_Resumed {
    // The checkpoint resumed: its checkpoint_id (-1 where not known) and the
    // object files its frames name.
    std::int64_t checkpoint_id = -1;
    std::set<std::wstring> named;
};

// With names_as_kept (the checkpoint) the paths are written as the bytes the
// file system was given (kxr_CPT_write_name), so that a resume under other
// language settings finds them; without it (a text only to be read), as the
// user gave them.
void kxr_CPT_write_swap_settings(std::wstring& text, const km_R03_rfd& descriptor, bool names_as_kept = false);
// Rebuilds the configuration (each path checked and marked again as a new
// configuration would be); a path that cannot be taken, or a layout that
// comes out different, is a fatal stop naming it. A path of a RAID-3 group
// that can still go on without one, whose folder is gone (missing, or empty
// with no marker), meets the failure menu; flagged there, it is failed from
// now on and flagged_at_start is set, since the file does not hold it yet.
// The next line's position.
// resumed: what the judging of the folders asks of checkpoints, the one
// resumed and others; without it, a checkpoint in another working folder is
// not asked whose it is.
std::size_t kxr_CPT_load_swap_settings(const std::wstring& text, std::size_t position, km_R03_rfd& descriptor,
                                      bool* flagged_at_start = nullptr, const kxr_CPT_Resumed* resumed = nullptr);

// The identity of a computation: a digest of what every checkpoint of it
// holds unchanged, its settings before the swap block (settings_text, the
// "Compute Parameters" frame), its start time and the head of its event log
// up to its first "Begin Computation" (whose times, to the millisecond, tell
// apart two computations of the same settings begun in the same second).
// Its swap markers carry it (km_R03_rfd::identity), so that a resume knows
// its own folders by what travels with it, wherever its working folder is.
// Lower-case hexadecimal; empty while the log holds no such line.
std::string kxr_CPT_computation_identity(const std::wstring& settings_text, const std::wstring& time_start,
                                         const std::string& event_log);
