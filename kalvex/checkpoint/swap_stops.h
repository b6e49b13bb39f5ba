// What the resume of a swap computation says where it cannot take a swap
// path back as it is: the stops, their notes and the failure menu for a
// folder that is gone. Each stop leaves every swap folder as it was.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "kalvex/swap/fault_handling.h"
#include "kalvex/swap/raid_descriptor.h"

namespace kxr_swap_stops {

[[noreturn]] void refuse_path(const std::wstring& path, const char* reason);
// A swap path the resume cannot use for a cause outside the saved numbers
// (the folder, its marker, its mount): the checkpoint and its files are
// sound, so the note says how to mend the cause and that the next start then
// resumes, and no outer note advises giving the computation up.
std::wstring mend_path_note(const std::wstring& advice);
[[noreturn]] void refuse_path_for(const std::wstring& path, const char* reason, const std::wstring& advice);
std::wstring not_writable_note();
std::wstring unusable_path_note();
std::wstring wrong_path_note();
std::wstring missing_marker_note(std::int64_t group, std::int64_t index);
std::wstring not_there_note();

// Why a group cannot go on without one more of its paths, as the stops say
// it: no flag is offered for any of these.
enum class Without {
    raid0,           // no parity
    degraded,        // its checkpoint has it run without a flagged path already
    flagged_now,     // another path was flagged at this start, a flag not yet kept
    tolerant,        // a healthy RAID-3 group: it could do without one path
};
Without group_without(std::int64_t type, std::int64_t failed, bool flagged_now);
std::wstring cannot_go_on_note(Without without);
std::wstring mount_back_note(Without without, const wchar_t* which);
std::wstring not_mounted_note(Without without);
std::wstring no_saved_numbers_note();
std::wstring running_note();

void say_runs_without(const std::wstring& path, bool at_this_start);

// Why a path's folder cannot be taken back though its marker would be: it
// is not there, it is empty (a drive not mounted, most often), or its
// marker belongs to another computation, which can still be resumed from the
// working folder it names (that computation's drive mounted in this one's
// place: nothing in it is opened for writing, created, renamed or deleted).
// A folder holding other files is none of these: it is judged by its marker.
// Another computation's is also a folder whose marker does not show it to
// be this computation's (another identity, a working folder not seen, a
// marker not as a run wrote it). copy: the marker is this computation's,
// from a copy of its working folder that holds a checkpoint too. running:
// another computation's drive, its marker held by the kalvex that computes
// it now, before its first checkpoint.
enum class Gone { no, missing, empty, foreign, copy, running };
struct Judged {
    Gone gone = Gone::no;
    km_R03_claim::Kind claim = km_R03_claim::Kind::none;
    std::string owner;  // the working folder the marker names (bytes)
    // The checkpoint file in the working folder the marker names is one
    // whose computation cannot be read, and the marker is this
    // computation's or carries no identity.
    bool unreadable_there = false;
};

void print_cause(const Judged& judged);
kmd_rf2_answer ask_about_gone_folder(const std::wstring& dir, const Judged& judged, std::int32_t tolerance);
[[noreturn]] void refuse_foreign_folder(const std::wstring& dir, const Judged& judged, Without without);
// This working folder holds an older checkpoint of the computation than
// one it went on from elsewhere: the folder dir holds number, a saved number
// of that later checkpoint.
[[noreturn]] void refuse_older_copy(const std::wstring& dir, const Judged& judged, const std::string& number);
// The checkpoint file in the working folder that judged's marker names is
// one whose computation cannot be read, and the folder dir does not show
// that this computation has no later checkpoint: it holds number, a saved
// number of a later one, or (number empty) its marker does not carry this
// computation's identity.
[[noreturn]] void refuse_unreadable_checkpoint(const Judged& judged, const std::wstring& dir,
                                               const std::string& number);
// A look into the folder of the swap path dir, or (owner not empty, bytes)
// into the working folder its marker names, failed for another reason than
// its not being there: nothing that look would have shown is judged, and
// the resume stops before anything is written.
[[noreturn]] void refuse_unlooked_folder(const std::wstring& dir, const std::string& owner, int error);
// The same look into the folder of the swap path dir itself (its listing, a
// saved number there, its marker) answered by the failure menu, with the
// tolerance its group has left (without: why it has none), as a member file
// that cannot be opened is: the stop's words, then the menu. Re-attempt
// looks again; a flag lets the computation go on without the path, nothing
// in its folder written, renamed or deleted again; Quit, or the end of the
// input, is the stop, with its way on.
kmd_rf2_answer ask_about_unlooked_folder(const std::wstring& dir, int error, Without without);
[[noreturn]] void refuse_running_elsewhere(const std::wstring& dir, const Judged& judged);
[[noreturn]] void refuse_gone_folders(const std::vector<std::pair<std::wstring, Judged>>& gone, Without without);
[[noreturn]] void refuse_copied_working_folder(const Judged& judged);
[[noreturn]] void refuse_files_gone_everywhere(const std::vector<std::wstring>& dirs);
// A path whose folder is there, its marker missing.
struct MissingMarker {
    std::wstring dir;
    std::int64_t group = 0, index = 0;
    bool saved_numbers = false;  // the folder holds files "kxr_checkpoint*.ksf"
};
// Two or more of them: each is named, with its own way back.
[[noreturn]] void refuse_missing_markers(const std::vector<MissingMarker>& missing);
[[noreturn]] void refuse_block(const std::string& why, const std::optional<std::wstring>& dir = std::nullopt);
std::string failed_paths(std::int64_t count);

}  // namespace kxr_swap_stops
