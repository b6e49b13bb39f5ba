#include "kalvex/checkpoint/swap_stops.h"

#include <cstdint>
#include <cstring>
#include <cwchar>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "kalvex/checkpoint/checkpoint_notes.h"
#include "kalvex/checkpoint/checkpoint_text.h"
#include "kalvex/runtime/base/console.h"
#include "kalvex/runtime/base/exceptions.h"
#include "kalvex/runtime/base/text.h"
#include "kalvex/swap/fault_handling.h"
#include "kalvex/swap/raid_descriptor.h"

namespace kxr_swap_stops {

[[noreturn]] void refuse_path(const std::wstring& path, const char* reason) {
    kmb_CON_red(true);
    kmb_CON_print("\n\nThe swap path of the unfinished computation cannot be used:\n");
    km_R03_print_dir(path);
    kmb_CON_print("\n");
    kmb_ERR_fatal(reason);
}


std::wstring mend_path_note(const std::wstring& advice) {
    return advice +
           L"\n\nNothing has been changed: the checkpoint and the computation's files are kept\n"
           L"as they are. Once the swap path is mended, the next start of kalvex in the\n"
           L"working folder resumes the computation from its last checkpoint.";
}

[[noreturn]] void refuse_path_for(const std::wstring& path, const char* reason, const std::wstring& advice) {
    const kmb_ERR_FatalNote note(mend_path_note(advice), kmb_ERR_FatalNote::alone);
    refuse_path(path, reason);
}

std::wstring not_writable_note() {
    return L"A resumed computation writes its swap files in every swap path. If the folder\n"
           L"is on a drive mounted read-only, or its permissions were changed, make it\n"
           L"writable again.";
}

std::wstring unusable_path_note() {
    return L"If another program holds the folder or its marker file \"kxr_SwapPathID.txt\",\n"
           L"end it; if the folder was changed by hand, give it back as it was.";
}

std::wstring wrong_path_note() {
    return L"Its marker file names another path of the computation: the swap folders were\n"
           L"exchanged, renamed or mounted in each other's places. Give each folder back\n"
           L"its name and place.";
}

// The ways back when the marker is gone: the folder not mounted, or only the
// marker deleted (a second computation took the folder over and removed its
// marker at its end) while the saved numbers are still there, which their
// recorded residues check on loading.
// A path's tag as the notes spell it out.
std::wstring tag_words(std::int64_t group, std::int64_t index) {
    wchar_t tag[32];
    std::swprintf(tag, sizeof tag / sizeof tag[0], L"\"%02lld\", a TAB and \"%lld\"", static_cast<long long>(group),
                  static_cast<long long>(index));
    return tag;
}

std::wstring missing_marker_note(std::int64_t group, std::int64_t index) {
    const std::wstring tag = tag_words(group, index);
    std::wstring note =
        L"If the folder is on a drive that is not mounted, mount it and start again.\n"
        L"If only the marker was deleted and the folder still holds the computation's\n"
        L"files \"kxr_checkpoint*.ksf\", write the marker again: a file\n"
        L"\"kxr_SwapPathID.txt\" in this path holding ";
    note += tag;
    note += L" (no line end), then start again. Every saved number is checked against\n"
            L"the residue recorded with it when it is loaded.";
    return note;
}

std::wstring not_there_note() {
    return L"If the folder is on a drive that is not mounted, mount it and start again. If\n"
           L"it was renamed or moved, give it back its name and place, then start again.";
}

Without group_without(std::int64_t type, std::int64_t failed, bool flagged_now) {
    if (type != km_R03_raid3) return Without::raid0;
    if (failed > 0) return Without::degraded;
    return flagged_now ? Without::flagged_now : Without::tolerant;
}

std::wstring cannot_go_on_note(Without without) {
    switch (without) {
        case Without::raid0:
            return L"Its group holds no parity (RAID 0): the computation\n"
                   L"cannot go on without this path.";
        case Without::degraded:
            return L"Its group has gone on without another of its paths\n"
                   L"already: it runs without its flagged path, which is why no flag is offered\n"
                   L"for this one; it cannot go on without this one too.";
        case Without::flagged_now:
            return L"Another path of its group was flagged failed at this\n"
                   L"start: the group cannot go on without this one too, so that flag is not kept\n"
                   L"either (the checkpoint never held it).";
        case Without::tolerant: break;
    }
    return L"";
}

// What brings the computation back where it stopped on a path that its group
// cannot do without: once a flag of this start is dropped, mounting both
// drives is enough, and only where neither can come back is nothing left to
// resume.
std::wstring mount_back_note(Without without, const wchar_t* which) {
    if (without == Without::flagged_now) {
        return std::wstring(L"Mount both drives, this one and that of the path flagged, and start again:\n"
                            L"the computation resumes from its last checkpoint. If only one of them is\n"
                            L"lost for good, mount the other: the next start offers to flag the lost one.\n"
                            L"Only where the files of both are gone can the computation not resume: then\n"
                            L"delete the checkpoint to start afresh, as follows.");
    }
    return std::wstring(which);
}

// Said where the path's group cannot go on without it: a drive not mounted
// is the likelier case, yet the files may really be gone, and then only
// giving the computation up is left, which the checkpoint's note after it
// says how to do (kxr_CPT_drives_back_note): the drive may still come back.
std::wstring not_mounted_note(Without without) {
    return L"The folder is empty. " + cannot_go_on_note(without) + L"\n\n" +
           mount_back_note(without,
                           L"If the drive the folder lives on is not mounted (the folder is only its mount\n"
                           L"point), mount it and start again: the computation resumes from its last\n"
                           L"checkpoint. If this is the drive and the computation's files on it are gone,\n"
                           L"the computation cannot resume: delete the checkpoint to start afresh, as\n"
                           L"follows.");
}

std::wstring no_saved_numbers_note() {
    return L"The folder holds none of the computation's files \"kxr_checkpoint*.ksf\"\n"
           L"either: it is not the folder the computation saved its numbers in. If that\n"
           L"folder is on a drive that is not mounted, mount it and start again; if it was\n"
           L"renamed or moved, give it back its name and place.";
}

std::wstring running_note() {
    return L"Its marker file is held by the kalvex that is computing it now, which keeps\n"
           L"the checkpoint and the swap files up to date. Nothing has been changed here.\n"
           L"Let that run finish; or end it, and start kalvex again in this folder to\n"
           L"resume the computation from its last checkpoint.";
}

// Said once, at the resume, for a path flagged failed: by the run before
// it, or at this start.
void say_runs_without(const std::wstring& path, bool at_this_start) {
    kmb_CON_warning(at_this_start ? "A swap path of the unfinished computation is flagged as failed at this start:"
                                  : "A swap path of the unfinished computation was flagged as failed:");
    kmb_CON_print("\n");
    km_R03_print_dir(path);
    kmb_CON_print(at_this_start
                      ? "\n\nThe computation runs on without it: its group rebuilds that path's blocks\n"
                        "from parity, and the folder is not used again.\n\n"
                      : "\n\nThe computation runs on without it, as it did before it stopped: its group\n"
                        "rebuilds that path's blocks from parity, and the folder is not used again.\n\n");
}

// A working folder a marker names, in its bytes, through the one printer of
// folder names.
void print_folder(const std::string& bytes) {
    km_R03_print_dir(kmb_STR_name_to_w(bytes));
}

// A marker that is not as a run wrote it is most often this computation's
// own, saved by an editor: given back as written, it is taken back.
constexpr const char* as_written_advice =
    "Give the marker back as a run of kalvex wrote it: the file \"kxr_SwapPathID.txt\"\n"
    "in this path holds on its first line the tag (the group's two digits, a TAB\n"
    "and the path's digit), a space and the computation's identity, and on its\n"
    "second line the working folder, with no line end after it (an editor's save\n"
    "adds one at the end: take it away).";

bool not_as_written(const Judged& judged) {
    return judged.gone == Gone::foreign && judged.claim == km_R03_claim::Kind::unreadable;
}

void print_cause(const Judged& judged) {
    if (not_as_written(judged)) {
        // Only a marker as a run wrote it shows whose the folder is.
        kmb_CON_print("Its marker is not as a run of kalvex wrote it (a line end added by an editor,\n"
                      "or a line emptied), so it does not show the folder to be this computation's.\n"
                      "Nothing in the folder is written, created or deleted.");
        return;
    }
    switch (judged.gone) {
        case Gone::missing: kmb_CON_print("The folder of the swap path does not exist."); break;
        case Gone::empty:
            kmb_CON_print("The folder is empty: most often the drive it lives on did not come up, and\n"
                          "the folder is only its mount point.");
            break;
        case Gone::foreign:
            if (judged.claim == km_R03_claim::Kind::other_identity) {
                kmb_CON_print("Its marker belongs to another computation, whose working folder it names\n"
                              "(renamed, moved or not mounted since, it holds no checkpoint that can be seen\n"
                              "now; the computation may still be resumed from it):\n");
                print_folder(judged.owner);
                kmb_CON_print("\n");
            } else {
                kmb_CON_print("Its marker belongs to another computation, which can still be resumed from\n"
                              "its own working folder:\n");
                print_folder(judged.owner);
                kmb_CON_print("\n");
            }
            kmb_CON_print("That computation's drive is mounted in this one's place (drives mounted by\n"
                          "device name come up in each other's places after a restart, for one).\n"
                          "Nothing in the folder is written, created or deleted.");
            break;
        case Gone::copy:
        case Gone::running:
        case Gone::no: break;
    }
}

// The failure menu for a path whose folder is gone at this start, or holds
// another computation's drive, in a group that can go on without it:
// re-attempt checks the folder again (the right drive mounted meanwhile), a
// flag lets the computation go on without it, never touching the folder. A
// Quit, or the end of the input, keeps the checkpoint: the next start asks
// again while the folder is gone.
kmd_rf2_answer ask_about_gone_folder(const std::wstring& dir, const Judged& judged, std::int32_t tolerance) {
    const bool unwritten = not_as_written(judged);
    const bool foreign = judged.gone == Gone::foreign && !unwritten;
    {
        const std::lock_guard<std::recursive_mutex> hold(kmd_rf2_menu_lock());
        kmb_CON_red(true);
        kmb_CON_print(unwritten ? "\n\nA swap folder of the unfinished computation cannot be taken back as it is:\n"
                      : foreign ? "\n\nA swap folder of the unfinished computation holds another computation's\ndrive:\n"
                                : "\n\nA swap folder of the unfinished computation is not there:\n");
        kmb_CON_white();
        km_R03_print_dir(dir);
        kmb_CON_print("\n\n");
        kmb_CON_red(true);
        print_cause(judged);
        kmb_CON_white();
        if (unwritten) {
            kmb_CON_print("\n\n");
            kmb_CON_print(as_written_advice);
        }
        kmb_CON_print(unwritten ? "\n\nIts group holds parity: the computation can go on without this path, every\n"
                                  "block of it rebuilt from the others. Re-attempt checks the folder again, once\n"
                                  "the marker is given back as written. Flagged, the path stays failed for the\n"
                                  "rest of the computation and its folder is not used again: the group gives up\n"
                                  "its redundancy, and a fault in another of its paths cannot be repaired.\n"
                      : foreign ? "\n\nIts group holds parity: the computation can go on without this path, every\n"
                                "block of it rebuilt from the others. Re-attempt checks the folder again, once\n"
                                "this computation's own drive is mounted there. Flagged, the path stays failed\n"
                                "for the rest of the computation and its folder is not used again.\n"
                              : "\n\nIts group holds parity: the computation can go on without this path, every\n"
                                "block of it rebuilt from the others. Re-attempt checks the folder again, once\n"
                                "the drive is mounted. Flagged, the path stays failed for the rest of the\n"
                                "computation and its folder is not used again.\n");
    }
    std::wstring next_start = kmb_ERR_next_start_note();
    if (!next_start.empty()) next_start += L"\n\n";
    next_start += unwritten ? L"While the marker is not as a run wrote it, that start asks again what to do."
                  : foreign ? L"While the other computation's drive is there, that start asks again what to do."
                            : L"While the swap folder is not there, that start asks again what to do.";
    const kmd_rf2_answer answer = [&] {
        const kmb_ERR_NextStartNote note([next_start] { return next_start; });
        return kmd_rf2_failure_menu(km_R03_dir_name(dir), tolerance);
    }();
    return answer;
}

// Said where the group cannot go on without the folder of another
// computation: nothing has been changed in any swap folder, and the right
// drive mounted lets the next start resume.
[[noreturn]] void refuse_foreign_folder(const std::wstring& dir, const Judged& judged, Without without) {
    const bool unwritten = not_as_written(judged);
    std::wstring note = cannot_go_on_note(without);
    if (!note.empty()) note += L"\n\n";
    note += unwritten ? kmb_STR_a_to_w_direct(as_written_advice) + L" Then start again."
                      : L"Mount this computation's own drive at the path (and the other computation's\n"
                        L"drive back at its own place), then start again.";
    if (without == Without::flagged_now && !unwritten) {
        note += L" With this computation's drives of both paths mounted, the flag is not needed.";
    }
    const kmb_ERR_FatalNote kept(mend_path_note(note), kmb_ERR_FatalNote::alone);
    kmb_CON_red(true);
    kmb_CON_print("\n\nThe swap path of the unfinished computation cannot be used:\n");
    km_R03_print_dir(dir);
    kmb_CON_print("\n");
    print_cause(judged);
    kmb_CON_print("\n");
    kmb_ERR_fatal(unwritten ? "The marker file of the swap path is not as a run wrote it."
                            : "The swap path holds another computation's drive.");
}

std::wstring unlooked_note() {
    return mend_path_note(L"Nothing is judged from a look that failed: whose the folder is, and what may\n"
                          L"be deleted or written there, stays unknown. Make the folder readable again\n"
                          L"(its permissions, or its drive), then start again.");
}

// The stop's words before its reason, which it returns: the folder, and the
// working folder its marker names where the look there failed.
std::string print_unlooked(const std::wstring& dir, const std::string& owner, int error) {
    kmb_CON_red(true);
    kmb_CON_print("\n\nThe swap path of the unfinished computation cannot be used:\n");
    km_R03_print_dir(dir);
    kmb_CON_print("\n");
    std::string reason = "The folder of the swap path cannot be looked into: ";
    if (!owner.empty()) {
        kmb_CON_print("Its marker names the working folder of a computation:\n");
        kmb_CON_print_name(kmb_STR_path_to_w(owner));
        kmb_CON_print("\n");
        reason = "The working folder its marker names cannot be looked into: ";
    }
    reason += std::strerror(error);
    reason += ".";
    return reason;
}

[[noreturn]] void refuse_unlooked_folder(const std::wstring& dir, const std::string& owner, int error) {
    const kmb_ERR_FatalNote note(unlooked_note(), kmb_ERR_FatalNote::alone);
    const std::string reason = print_unlooked(dir, owner, error);
    kmb_ERR_fatal(reason.c_str());
}

kmd_rf2_answer ask_about_unlooked_folder(const std::wstring& dir, int error, Without without) {
    const bool tolerant = without == Without::tolerant;
    {
        const std::lock_guard<std::recursive_mutex> hold(kmd_rf2_menu_lock());
        const std::string reason = print_unlooked(dir, {}, error);
        // Set apart as the stop sets it.
        kmb_CON_print("\n\n");
        kmb_CON_red(true);
        kmb_CON_print(reason.c_str());
        kmb_CON_white();
        kmb_CON_print("\n\n");
        if (tolerant) {
            kmb_CON_print("Its group holds parity: the computation can go on without this path, every\n"
                          "block of it rebuilt from the others. Re-attempt looks into the folder again.\n"
                          "Flagged, the path stays failed for the rest of the computation, and nothing\n"
                          "in its folder is written, renamed or deleted again: whose its files are stays\n"
                          "unknown, and they are left as they are.\n");
        } else {
            kmb_CON_print(without == Without::raid0
                              ? "Its group holds no parity (RAID 0): the computation cannot go on without\n"
                                "this path. Re-attempt looks into the folder again.\n"
                              : "Its group goes on without another of its paths already: it cannot go on\n"
                                "without this one too. Re-attempt looks into the folder again.\n");
        }
    }
    // Quit, or the end of the input, is the stop: its way on, and nothing
    // changed anywhere.
    const kmb_ERR_NextStartNote note([] { return unlooked_note(); });
    return kmd_rf2_failure_menu(km_R03_dir_name(dir), tolerant ? km_R03_raid3_tolerance : 0);
}

// The marker is held by a kalvex that computes another computation from its
// own working folder: that computation's drive, in this one's place. Ending
// that run would lose its work, and this computation still could not resume
// from its drive.
[[noreturn]] void refuse_running_elsewhere(const std::wstring& dir, const Judged& judged) {
    const kmb_ERR_FatalNote note(
        mend_path_note(L"Let that computation run on: ending it would lose its work, and this one\n"
                       L"still could not resume from its drive. Mount this computation's own drive at\n"
                       L"the path (and the other computation's drive back at its own place once that\n"
                       L"run has ended), then start again."),
        kmb_ERR_FatalNote::alone);
    kmb_CON_red(true);
    kmb_CON_print("\n\nThe swap path of the unfinished computation cannot be used:\n");
    km_R03_print_dir(dir);
    kmb_CON_print("\nIts marker file is held by a kalvex that is computing another computation now,\n"
                  "from its own working folder:\n");
    print_folder(judged.owner);
    kmb_CON_print("\nThat computation's drive is mounted in this one's place. Nothing in the folder\n"
                  "is written, created or deleted.\n");
    kmb_ERR_fatal("The swap path holds another computation's drive.");
}

// Two or more folders of one group gone at this start: each is named before
// anything is offered, since the group can do without one path at most and a
// flag for the first would be dropped by the stop about the next.
constexpr const char* several_unusable = "Swap folders of one group cannot be used.";
[[noreturn]] void refuse_gone_folders(const std::vector<std::pair<std::wstring, Judged>>& gone, Without without) {
    kmb_CON_red(true);
    kmb_CON_print("\n\nSwap folders of one group of the unfinished computation cannot be used:\n");
    bool empty = false;
    for (const auto& [dir, judged] : gone) {
        kmb_CON_white();
        km_R03_print_dir(dir);
        kmb_CON_print("\n");
        kmb_CON_red(true);
        print_cause(judged);
        kmb_CON_print("\n\n");
        empty = empty || judged.gone == Gone::empty;
    }
    kmb_CON_white();
    std::wstring note = without == Without::tolerant
                            ? L"Their group holds parity for one path only: it cannot go on without more\n"
                              L"than one of them, so no flag is offered."
                            : cannot_go_on_note(without);
    note += L"\n\nMount the drive of every folder named (this computation's own, in its place),\n"
            L"or give each folder back its name and place, then start again: the\n"
            L"computation resumes from its last checkpoint.";
    if (without == Without::tolerant) {
        note += L" With all of them back but one, the\nnext start offers to flag that one.";
    }
    if (empty) {
        note += L"\n\nOnly if the files of an empty folder are gone for good, and the group cannot\n"
                L"do without it, can the computation not resume: then delete the checkpoint to\n"
                L"start afresh, as follows.";
        const kmb_ERR_FatalNote kept(
            L"Nothing has been changed in any swap folder.\n\n" + note + L"\n\n" + kxr_CPT_drives_back_note(),
            kmb_ERR_FatalNote::alone);
        kmb_ERR_fatal(several_unusable);
    }
    const kmb_ERR_FatalNote kept(mend_path_note(note), kmb_ERR_FatalNote::alone);
    kmb_ERR_fatal(several_unusable);
}

// No swap folder holds a marker or a saved number of the computation: not
// a drive that did not come up, most often, but the computation's own end,
// or its later checkpoints, in another working folder, which took them
// away; this checkpoint is then an older copy's. Nothing is changed in any
// swap folder.
[[noreturn]] void refuse_files_gone_everywhere(const std::vector<std::wstring>& dirs) {
    const kmb_ERR_FatalNote kept(
        L"Nothing has been changed in any swap folder. If the computation finished, or\n"
        L"goes on, from another working folder, this checkpoint is left over: delete\n"
        L"\"kalvex Checkpoint File.txt\" in this folder. If the drives did not come up,\n"
        L"mount them and start again: the computation resumes from its last checkpoint.\n\n" +
            kxr_CPT_drives_back_note(),
        kmb_ERR_FatalNote::alone);
    kmb_CON_red(true);
    kmb_CON_print("\n\nNo swap folder of the unfinished computation holds its marker or any of its\n"
                  "saved numbers (\"kxr_SwapPathID.txt\", \"kxr_checkpoint*.ksf\"):\n");
    kmb_CON_white();
    for (const std::wstring& dir : dirs) {
        km_R03_print_dir(dir);
        kmb_CON_print("\n");
    }
    kmb_CON_red(true);
    kmb_CON_print("The computation may have finished, or gone on, from another working folder\n"
                  "(this one is then a copy of it, a backup for one): its end, or its later\n"
                  "checkpoints, took these files away. Or the drives of all these folders did not\n"
                  "come up.\n");
    kmb_CON_white();
    kmb_ERR_fatal("The swap folders hold none of the computation's files.");
}

[[noreturn]] void refuse_missing_markers(const std::vector<MissingMarker>& missing) {
    bool numbers_may_be_gone = false;
    kmb_CON_red(true);
    kmb_CON_print("\n\nThe marker files \"kxr_SwapPathID.txt\" of swap paths of the unfinished\n"
                  "computation are missing:\n");
    for (const MissingMarker& path : missing) {
        kmb_CON_white();
        km_R03_print_dir(path.dir);
        kmb_CON_print("\n");
        kmb_CON_red(true);
        if (path.saved_numbers) {
            kmb_CON_print("It holds the computation's files \"kxr_checkpoint*.ksf\": if only its marker was\n"
                          "deleted, write it again, holding ");
            kmb_CON_print(kmb_STR_w_to_a_direct(tag_words(path.group, path.index)).c_str());
            kmb_CON_print(" (no line end).\n");
        } else {
            numbers_may_be_gone = true;
            kmb_CON_print("It holds none of the computation's files \"kxr_checkpoint*.ksf\" either: it is\n"
                          "not the folder the computation saved its numbers in.\n");
        }
    }
    kmb_CON_white();
    std::wstring note = L"Write each marker again as said, then start again: every saved number is\n"
                        L"checked against the residue recorded with it when it is loaded.";
    if (numbers_may_be_gone) {
        note += L" If a folder\n"
                L"that holds none of them is on a drive that is not mounted, mount it; if it was\n"
                L"renamed or moved, give it back its name and place.";
    }
    const kmb_ERR_FatalNote kept(numbers_may_be_gone ? note + L"\n\n" + kxr_CPT_drives_back_note() : mend_path_note(note),
                                 kmb_ERR_FatalNote::alone);
    kmb_ERR_fatal("The marker files of the swap paths are missing.");
}

// The markers are this computation's, written by a start in another working
// folder that holds its checkpoint too: the working folder was copied (a
// backup), and a resume in either would delete what the other's checkpoint
// still resumes from. Nothing is changed in any swap folder.
[[noreturn]] void refuse_copied_working_folder(const Judged& judged) {
    std::error_code error;
    const std::filesystem::path here = std::filesystem::current_path(error);
    const kmb_ERR_FatalNote kept(
        L"Resume the computation in the working folder that holds its newest checkpoint\n"
        L"(the later \"kalvex Checkpoint File.txt\" of the two), and give the other up:\n"
        L"delete the checkpoint file in that one. Nothing has been changed in any swap\n"
        L"folder, and neither checkpoint has been changed.",
        kmb_ERR_FatalNote::alone);
    kmb_CON_red(true);
    kmb_CON_print("\n\nThis computation's checkpoint is in two working folders: this one,\n");
    kmb_CON_white();
    print_folder(error ? std::string(".") : here.string());
    kmb_CON_print("\n");
    kmb_CON_red(true);
    kmb_CON_print("and the one its swap folders' markers name, where it last ran:\n");
    kmb_CON_white();
    print_folder(judged.owner);
    kmb_CON_print("\n");
    kmb_CON_red(true);
    kmb_CON_print("The working folder was copied (a backup, for one): both copies resume over the\n"
                  "same swap folders, and a resume in one deletes saved numbers that the other's\n"
                  "checkpoint still needs.\n");
    kmb_CON_white();
    kmb_ERR_fatal("The computation's checkpoint is in two working folders.");
}

// "The swap folder <dir> holds <number>", in red but for the two names:
// where a saved number of a later checkpoint was found.
void print_later_number(const std::wstring& dir, const std::string& number) {
    kmb_CON_print("The swap folder\n");
    kmb_CON_white();
    km_R03_print_dir(dir);
    kmb_CON_print("\n");
    kmb_CON_red(true);
    kmb_CON_print("holds ");
    kmb_CON_white();
    kmb_CON_print(number.c_str());
    kmb_CON_red(true);
}

[[noreturn]] void refuse_older_copy(const std::wstring& dir, const Judged& judged, const std::string& number) {
    std::error_code error;
    const std::filesystem::path here = std::filesystem::current_path(error);
    const kmb_ERR_FatalNote kept(
        L"Resume the computation in the working folder that holds its newer checkpoint.\n"
        L"Nothing has been changed in any swap folder, and this checkpoint is kept as it\n"
        L"is.",
        kmb_ERR_FatalNote::alone);
    kmb_CON_red(true);
    kmb_CON_print("\n\nThis working folder holds an older copy of this computation's checkpoint:\n");
    kmb_CON_white();
    print_folder(error ? std::string(".") : here.string());
    kmb_CON_print("\n");
    kmb_CON_red(true);
    print_later_number(dir, number);
    kmb_CON_print(", a saved number of a later checkpoint: the\n"
                  "computation went on from another copy of its working folder, and a resume\n"
                  "from this older one would delete the numbers that the newer one needs.\n");
    if (!judged.owner.empty()) {
        kmb_CON_print("Its swap folders' markers name the working folder where it last ran:\n");
        kmb_CON_white();
        print_folder(judged.owner);
        kmb_CON_print("\n");
    }
    kmb_CON_white();
    kmb_ERR_fatal("This working folder holds an older copy of the computation's checkpoint.");
}

// Another working folder's checkpoint that cannot be read shows neither
// its age nor whose it is: no advice may rest on either, and both files,
// like every swap folder, are left as they are. The ways on keep both: the
// file put back whole; where a later checkpoint of this computation shows,
// that one resumed from wherever its folder went (its start finds no later
// checkpoint than its own, and goes on past the unreadable file); where none
// shows, the file moved out of the way by a user who knows it to be another
// computation's, after which this start judges its folders without it.
[[noreturn]] void refuse_unreadable_checkpoint(const Judged& judged, const std::wstring& dir,
                                               const std::string& number) {
    std::wstring ways =
        L"Nothing has been changed in any swap folder, and neither checkpoint file has\n"
        L"been changed: keep both, since neither can be told the later. Put back a whole\n"
        L"copy of the file that cannot be read (from a backup, for one), then start again.\n";
    ways += number.empty()
                ? L"Or, where that file is another computation's (begun in that folder after this\n"
                  L"computation's working folder was renamed or moved), move it out of that\n"
                  L"folder, keeping it, and start this computation again here."
                : L"Or, where this computation's later checkpoint is in another working folder\n"
                  L"(its working folder renamed or moved, and another computation begun at the\n"
                  L"old place), resume the computation there.";
    const kmb_ERR_FatalNote kept(std::move(ways), kmb_ERR_FatalNote::alone);
    std::string file = judged.owner;
    if (file.empty() || file.back() != '/') file += '/';
    file += kmb_STR_w_to_a_direct(kxr_checkpoint_file_name);
    kmb_CON_red(true);
    kmb_CON_print("\n\nThe working folder that this computation's swap folders' markers name, where\n"
                  "it last ran, holds a checkpoint file whose computation cannot be read:\n");
    kmb_CON_white();
    print_folder(file);
    kmb_CON_print("\n");
    kmb_CON_red(true);
    kmb_CON_print("It is damaged, cut short or not sealed as a run of kalvex seals it, so it does\n"
                  "not show whether it is this computation's (a copy of its working folder) or\n"
                  "another computation's begun there.\n");
    if (!number.empty()) {
        print_later_number(dir, number);
        kmb_CON_print(", a saved number of a later checkpoint of this\n"
                      "computation than this working folder's: a resume from here would lose the\n"
                      "numbers that the later one needs.\n");
    } else {
        kmb_CON_print("The marker of the swap folder\n");
        kmb_CON_white();
        km_R03_print_dir(dir);
        kmb_CON_print("\n");
        kmb_CON_red(true);
        kmb_CON_print("does not carry this computation's identity: the swap folders show neither that\n"
                      "the file is another computation's nor that no later checkpoint of this one is\n"
                      "there.\n");
    }
    kmb_CON_white();
    kmb_ERR_fatal("The checkpoint in the working folder the markers name cannot be read.");
}

// The swap settings block disagrees with itself: no run wrote it. A check
// of one path names its folder too.
[[noreturn]] void refuse_block(const std::string& why, const std::optional<std::wstring>& dir) {
    kmb_CON_red(true);
    kmb_CON_print("\n\nThe swap settings of the checkpoint disagree with themselves:\n");
    kmb_CON_print(why.c_str());
    if (dir.has_value()) {
        kmb_CON_white();
        kmb_CON_print("\nPath: ");
        km_R03_print_dir(*dir);
    }
    kmb_CON_white();
    kxr_CPT_corrupted();
}

std::string failed_paths(std::int64_t count) {
    return std::to_string(count) + (count == 1 ? " failed path" : " failed paths");
}

}  // namespace kxr_swap_stops
