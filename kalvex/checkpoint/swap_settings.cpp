#include "kalvex/checkpoint/swap_settings.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <cwchar>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kalvex/checkpoint/checkpoint_notes.h"
#include "kalvex/checkpoint/checkpoint_text.h"
#include "kalvex/checkpoint/swap_stops.h"
#include "kalvex/runtime/base/console.h"
#include "kalvex/runtime/base/exceptions.h"
#include "kalvex/runtime/base/files.h"
#include "kalvex/runtime/base/hash.h"
#include "kalvex/runtime/base/heap.h"
#include "kalvex/runtime/base/text.h"
#include "kalvex/swap/fault_handling.h"
#include "kalvex/swap/member_io.h"
#include "kalvex/swap/raid_descriptor.h"

namespace {

using namespace kxr_swap_stops;

constexpr std::int64_t largest_bytes = std::numeric_limits<std::int64_t>::max();
constexpr const wchar_t* swap_block_title = L"Raid-File 0/3 Settings";
// The event log's line that ends a computation's setting up.
constexpr const char* begin_line = "\tBegin Computation\r\n";

std::size_t skip_line(const std::wstring& text, std::size_t position) {
    const std::size_t end = text.find(L'\n', position);
    if (end == std::wstring::npos) kmb_ERR_fatal("Unexpected end of string.");
    return end + 1;
}

// The bytes of a path's folder as the file system takes them.
std::string name_bytes(const std::wstring& path) {
    char* narrow = kmb_STR_w_to_a_heap(nullptr, path.c_str());
    const std::string bytes = narrow;
    kmb_ALC_free_if(narrow);
    return bytes;
}

// Whether the folder of these bytes holds a marker file. Where the look
// fails otherwise it may: the folder of the bytes themselves is then taken,
// and its judging stops on the look.
bool marker_in(const std::string& folder) {
    std::string path = folder;
    if (!path.empty() && path.back() != '/' && path.back() != '\\') path += '/';
    for (const wchar_t* c = km_R03_marker_name; *c != 0; c++) path += static_cast<char>(*c);
    return ::access(path.c_str(), F_OK) == 0 || !km_R03_not_there(errno);
}

// A look into the folder of a path in use that failed for another reason
// than the folder's not being there: nothing it would have shown is judged.
// Thrown to judge_folders, which answers it by the failure menu for that
// path before anything is written.
struct FailedLook {
    std::wstring dir;
    int error = 0;
};
[[noreturn]] void look_failed(const std::wstring& dir, int error) {
    throw FailedLook{dir, error};
}

// Every look below decides whose a folder is or what it holds: one that
// fails for another reason than the folder's not being there is a
// FailedLook.
bool folder_exists(const std::wstring& dir) {
    const std::string bytes = name_bytes(dir);
    struct stat status {};
    if (::stat(bytes.empty() ? "." : bytes.c_str(), &status) != 0) {
        if (!km_R03_not_there(errno)) look_failed(dir, errno);
        return false;
    }
    return S_ISDIR(status.st_mode);
}

// Whether the folder holds no entry at all: an empty mount point, most often.
bool folder_empty(const std::wstring& dir) {
    const std::string bytes = name_bytes(dir);
    std::vector<std::string> names;
    if (kmf_IO_current().list(bytes.empty() ? "." : bytes.c_str(), names) != 0) {
        if (!km_R03_not_there(errno)) look_failed(dir, errno);
        return false;
    }
    return names.empty();
}

// The saved numbers the folder holds ("kxr_checkpoint*.ksf" files).
std::vector<std::string> saved_numbers_in(const std::wstring& dir) {
    km_R03_saved_look look = km_R03_look_for_saved_numbers(dir);
    if (look.failed()) look_failed(dir, look.error);
    return std::move(look.names);
}

bool holds_saved_numbers(const std::wstring& dir) {
    return !saved_numbers_in(dir).empty();
}

// The folder of a path read from the checkpoint: the one its bytes name; or,
// where that holds no marker, one of its letter forms that holds one
// (kxr_CPT_read_folder).
std::size_t read_folder(const std::wstring& text, std::size_t position, std::wstring& dir) {
    kxr_CPT_Folder folder = kxr_CPT_read_folder(text, position, marker_in);
    if (folder.by_letters) kxr_CPT_print_found_by_letters(folder, "swap path", "holds the path's marker");
    dir = std::move(folder.path);
    return folder.next;
}


// Whether the folder is gone: not there, or holding no entry at all (an
// empty mount point, most often).
Gone folder_gone(const std::wstring& dir) {
    if (!folder_exists(dir)) return Gone::missing;
    return folder_empty(dir) ? Gone::empty : Gone::no;
}

// The marker a path's earlier run left must still be there and name this
// group and path: another folder mounted in its place, or a configuration
// changed by hand, would otherwise be read as the saved numbers' stripes.
// Its absence stops the resume plainly instead of waiting on it.
void check_marker(const std::wstring& dir, std::int64_t group, std::int64_t index, Without without) {
    const km_R03_marker marker = km_R03_read_marker(dir, true);
    if (marker.error != 0) look_failed(dir, marker.error);
    if (!marker.found) {
        // Writing the marker again is the way back only where the saved
        // numbers still are: in any other folder it would make the resume
        // read stripes that are not there.
        const Gone gone = folder_gone(dir);
        if (gone == Gone::missing) {
            if (without == Without::flagged_now) {
                const kmb_ERR_FatalNote note(cannot_go_on_note(without) + L"\n\n" + mount_back_note(without, L"") +
                                                 L"\n\n" + kxr_CPT_drives_back_note(),
                                             kmb_ERR_FatalNote::alone);
                refuse_path(dir, "The folder of the swap path does not exist.");
            }
            const std::wstring cannot_go_on = cannot_go_on_note(without);
            refuse_path_for(dir, "The folder of the swap path does not exist.",
                            (cannot_go_on.empty() ? L"" : cannot_go_on + L"\n\n") + not_there_note());
        }
        // Nothing at all in it: a drive not mounted, whose files come back
        // with it, is far likelier than every file deleted by hand.
        if (gone == Gone::empty) {
            const kmb_ERR_FatalNote note(not_mounted_note(without) + L"\n\n" + kxr_CPT_drives_back_note(),
                                         kmb_ERR_FatalNote::alone);
            refuse_path(dir, "The marker file of the swap path is missing.");
        }
        // Without the saved numbers the folder may be another mounted in its
        // place, or emptied: then they are gone, and giving the computation
        // up is the way left, which the checkpoint's note after it says.
        if (!holds_saved_numbers(dir)) {
            const kmb_ERR_FatalNote note(no_saved_numbers_note() + L"\n\n" + kxr_CPT_drives_back_note(),
                                         kmb_ERR_FatalNote::alone);
            refuse_path(dir, "The marker file of the swap path is missing.");
        }
        refuse_path_for(dir, "The marker file of the swap path is missing.", missing_marker_note(group, index));
    }
    // The run that holds the paths keeps every marker locked while it
    // computes: this computation is alive in another kalvex, and nothing
    // about it may be given up or changed from here.
    if (marker.lock_error == EWOULDBLOCK) {
        const kmb_ERR_FatalNote note(running_note(), kmb_ERR_FatalNote::alone);
        refuse_path(dir, "Another kalvex is running this computation.");
    }
    if (marker.group != group || marker.index != index) {
        refuse_path_for(dir, "Raid Files are in the wrong path.", wrong_path_note());
    }
}

// Whose the checkpoint is in the other working folder the marker names: this
// computation's (a copy of its working folder), another's (begun at its old
// place after the folder was renamed), or a file whose computation cannot be
// read (damaged, cut short, unsealed). Without a way to read it, a copy.
enum class There { copy, another, unreadable };
There checkpoint_there(const std::string& owner, const std::string& identity, const kxr_CPT_Resumed* resumed) {
    const km_R03_identity_reader identity_in = km_R03_identity_reader_set();
    if (resumed == nullptr || identity_in == nullptr) return There::copy;
    const std::string there = identity_in(owner);
    if (there.empty()) return There::unreadable;
    return there == identity ? There::copy : There::another;
}

Judged judge_folder(const std::wstring& dir, const std::string& identity, const kxr_CPT_Resumed* resumed) {
    Judged judged;
    km_R03_claim claim = km_R03_judge_claim(dir, identity);
    if (claim.kind == km_R03_claim::Kind::unlooked) {
        // The working folder its marker names is none of the computation's
        // swap paths: no flag of one stands for it.
        if (claim.owner.empty()) look_failed(dir, claim.error);
        refuse_unlooked_folder(dir, claim.owner, claim.error);
    }
    if (claim.kind == km_R03_claim::Kind::copy) {
        // A file whose computation cannot be read shows neither copy nor
        // other computation: the folder is taken as ours, and the judging of
        // all the folders together decides whether anything shows a later
        // checkpoint of this computation.
        const There there = checkpoint_there(claim.owner, identity, resumed);
        if (there != There::copy) claim.kind = km_R03_claim::Kind::ours;
        judged.unreadable_there = there == There::unreadable;
    } else if (claim.kind == km_R03_claim::Kind::other_owner && !km_R03_read_marker(dir, false).carries_identity) {
        // A marker without an identity is another computation's by the
        // checkpoint in the working folder it names: one that cannot be
        // read shows no computation there.
        judged.unreadable_there = checkpoint_there(claim.owner, identity, resumed) == There::unreadable;
    }
    judged.owner = claim.owner;
    judged.claim = claim.kind;
    switch (claim.kind) {
        case km_R03_claim::Kind::none: judged.gone = folder_gone(dir); break;
        case km_R03_claim::Kind::ours:
        case km_R03_claim::Kind::unlooked: break;
        case km_R03_claim::Kind::copy: judged.gone = Gone::copy; break;
        case km_R03_claim::Kind::running_other: judged.gone = Gone::running; break;
        case km_R03_claim::Kind::other_owner:
        case km_R03_claim::Kind::other_identity:
        case km_R03_claim::Kind::unreadable: judged.gone = Gone::foreign; break;
    }
    return judged;
}

// The checkpoint id in the name of a saved number ("kxr_checkpoint<id>_"),
// -1 for any other name.
std::int64_t saved_number_id(const std::string& name) {
    static constexpr std::string_view prefix = "kxr_checkpoint";
    if (name.size() <= prefix.size() + 4 || name.compare(0, prefix.size(), prefix) != 0 ||
        name.compare(name.size() - 4, 4, ".ksf") != 0) {
        return -1;
    }
    std::int64_t id = 0;
    std::size_t at = prefix.size();
    for (; at < name.size() && std::isdigit(static_cast<unsigned char>(name[at])) != 0; at++) {
        if (id > (std::numeric_limits<std::int64_t>::max() - 9) / 10) return -1;
        id = 10 * id + (name[at] - '0');
    }
    return at > prefix.size() && at < name.size() && name[at] == '_' ? id : -1;
}

// Whether the folder's marker carries this identity, as a run writes it.
bool carries_identity(const std::wstring& dir, const std::string& identity) {
    const km_R03_marker marker = km_R03_read_marker(dir, false);
    return marker.carries_identity && marker.as_written && marker.identity == identity;
}

// A folder that shows this working folder to hold an older copy of the
// checkpoint, with the saved number of a later one that shows it.
struct LaterCheckpoint {
    std::wstring dir;
    Judged judged;
    std::string number;
};

// Saved numbers of a later checkpoint of this computation than the one
// resumed, in folders whose markers carry its identity: the computation
// went on from another copy of its working folder, and this checkpoint is
// the older. A run killed during the step after the checkpoint leaves that
// step's numbers, one id on, beside every number the checkpoint names; only
// where one of those is in none of the folders (the later checkpoint let
// it go) are they a later checkpoint's too.
std::optional<LaterCheckpoint> later_checkpoint(const std::vector<std::pair<std::wstring, Judged>>& ours,
                                                const kxr_CPT_Resumed& resumed, const std::string& identity) {
    std::optional<LaterCheckpoint> next_step;
    std::set<std::wstring> found;
    for (const auto& [dir, judged] : ours) {
        if (!carries_identity(dir, identity)) continue;
        for (const std::string& name : saved_numbers_in(dir)) {
            found.insert(std::wstring(name.begin(), name.end()));
            const std::int64_t id = saved_number_id(name);
            if (id > resumed.checkpoint_id + 1) return LaterCheckpoint{dir, judged, name};
            if (id == resumed.checkpoint_id + 1 && !next_step) next_step = LaterCheckpoint{dir, judged, name};
        }
    }
    const bool own_gone = std::any_of(resumed.named.begin(), resumed.named.end(),
                                      [&found](const std::wstring& name) { return found.count(name) == 0; });
    return own_gone ? next_step : std::nullopt;
}

// One path of the saved block, as the resume takes it back: its line in the
// checkpoint, its saved status, its folder, and what this start found.
struct SavedPath {
    std::size_t line = 0;
    std::int64_t status = 0;
    std::wstring dir;
    // Flagged at this start, its folder gone or another computation's drive.
    bool flag_now = false;
    // Flagged at this start: the working folder of the computation whose
    // drive was found in its place; empty for a folder gone.
    std::string foreign_owner;
    // Flagged at this start where a look into its folder failed.
    bool unlooked = false;
    // In use: neither flagged by an earlier run nor at this start.
    bool in_use() const { return status != km_R03_path_failed && !flag_now; }
};

struct SavedGroup {
    std::int64_t type = 0, block = 0, buffer_blocks = 0, failed = 0;
    std::vector<SavedPath> paths;
    Without without() const {
        const bool flagged = std::any_of(paths.begin(), paths.end(), [](const SavedPath& path) { return path.flag_now; });
        return group_without(type, failed, flagged);
    }
};

struct SavedBlock {
    std::int64_t per_file = 0, total = 0, io_size = 0;
    std::vector<SavedGroup> groups;
    std::size_t end = 0;  // the position after the block's last line
};

// The whole block is judged before any folder is looked at or anything
// announced: a block no run wrote is refused as it is.
SavedBlock judge_block(const std::wstring& text, std::size_t position) {
    SavedBlock saved;
    std::size_t at = skip_line(text, position);
    std::int64_t groups = 0;
    at = kxr_CPT_read_int_in(text, at, 0, static_cast<std::int64_t>(km_R03_max_groups), groups);
    at = kxr_CPT_read_int_in(text, at, 0, largest_bytes, saved.per_file);
    at = kxr_CPT_read_int_in(text, at, 0, largest_bytes, saved.total);
    at = kxr_CPT_read_int_in(text, at, 0, largest_bytes, saved.io_size);
    for (std::int64_t g = 0; g < groups; g++) {
        std::int64_t index = 0, type = 0, paths = 0, failed = 0, block = 0, buffer_blocks = 0;
        at = kxr_CPT_read_int_in(text, at, g, g, index);
        at = kxr_CPT_read_int_in(text, at, km_R03_raid0, km_R03_raid3, type);
        at = kxr_CPT_read_int_in(text, at, 1, static_cast<std::int64_t>(km_R03_max_paths), paths);
        at = kxr_CPT_read_int_in(text, at, 0, paths, failed);
        at = kxr_CPT_read_int_in(text, at, 0, largest_bytes, block);
        at = kxr_CPT_read_int_in(text, at, 0, largest_bytes, buffer_blocks);
        SavedGroup record;
        record.type = type;
        record.block = block;
        record.buffer_blocks = buffer_blocks;
        record.failed = failed;
        std::vector<std::int64_t> flagged;
        for (std::int64_t p = 0; p < paths; p++) {
            std::wstring dir;
            std::int64_t status = 0;
            const std::size_t path_line = at;
            at = kxr_CPT_read_name(text, path_line, dir);
            at = kxr_CPT_read_int(text, at, status);
            if (status < km_R03_path_failed || status > std::numeric_limits<std::int32_t>::max()) {
                const std::string value = std::to_string(status);
                refuse_block("group " + std::to_string(g) + ", path " + std::to_string(p) + ", has the status " +
                                 value + " (\"Status : " + value + "\"), which no run writes:\n"
                                 "-1 flags a path failed, 0 and more count its read faults repaired from parity.",
                             dir);
            }
            if (status == km_R03_path_failed) flagged.push_back(p);
            SavedPath path;
            path.line = path_line;
            path.status = status;
            record.paths.push_back(std::move(path));
        }
        const std::string group_named = "group " + std::to_string(g);
        // A flag needs a path the group can do without: one, in a RAID-3
        // group. No run wrote more.
        const std::int64_t carried = type == km_R03_raid3 ? km_R03_raid3_tolerance : 0;
        if (failed > carried || static_cast<std::int64_t>(flagged.size()) > carried) {
            refuse_block(group_named + (type == km_R03_raid3 ? " (RAID 3) counts " : " (RAID 0) counts ") +
                         failed_paths(std::max<std::int64_t>(failed, static_cast<std::int64_t>(flagged.size()))) +
                         (type == km_R03_raid3 ? ", where its parity stands in for one path at most."
                                               : ", where without parity it cannot go on without any of them."));
        }
        if (failed != static_cast<std::int64_t>(flagged.size())) {
            refuse_block(group_named + " counts " + failed_paths(failed) + " (\"failed : " + std::to_string(failed) +
                         "\"), while " +
                         (flagged.empty() ? std::string("none of its paths is flagged failed")
                                          : "its path " + std::to_string(flagged.front()) +
                                                " is flagged failed (\"Status : -1\")") +
                         ".");
        }
        saved.groups.push_back(std::move(record));
    }
    saved.end = at;
    return saved;
}

// The folders in use, where every one is there and holds neither a marker
// nor a saved number; else none.
std::vector<std::wstring> folders_without_the_computation(const SavedBlock& saved) {
    std::vector<std::wstring> bare;
    for (const SavedGroup& group : saved.groups) {
        for (const SavedPath& path : group.paths) {
            if (!path.in_use()) continue;
            if (!folder_exists(path.dir) || marker_in(name_bytes(path.dir)) || holds_saved_numbers(path.dir)) return {};
            bare.push_back(path.dir);
        }
    }
    return bare;
}

// The paths in use whose folder is there, not judged gone, without its
// marker: more than one stops naming them all, each with its own way back.
void refuse_missing_markers_of(const SavedBlock& saved, const std::vector<std::vector<std::pair<std::size_t, Judged>>>& gone) {
    std::vector<MissingMarker> missing;
    for (std::size_t g = 0; g < saved.groups.size(); g++) {
        for (std::size_t p = 0; p < saved.groups[g].paths.size(); p++) {
            const SavedPath& path = saved.groups[g].paths[p];
            const bool judged_gone =
                std::any_of(gone[g].begin(), gone[g].end(), [p](const auto& entry) { return entry.first == p; });
            if (!path.in_use() || judged_gone || km_R03_read_marker(path.dir, false).found) continue;
            missing.push_back({path.dir, static_cast<std::int64_t>(g), static_cast<std::int64_t>(p),
                               holds_saved_numbers(path.dir)});
        }
    }
    if (missing.size() > 1) refuse_missing_markers(missing);
}

// One judging of every folder in use, the stops first: true where a menu
// was answered, after which all is judged again.
bool judge_once(SavedBlock& saved, const std::string& identity, const kxr_CPT_Resumed* resumed) {
    bool asked = false;
    std::vector<std::vector<std::pair<std::size_t, Judged>>> gone(saved.groups.size());
    // The folders in use that are there as this computation's.
    std::vector<std::pair<std::wstring, Judged>> ours;
    for (std::size_t g = 0; g < saved.groups.size(); g++) {
        const SavedGroup& group = saved.groups[g];
        for (std::size_t p = 0; p < group.paths.size(); p++) {
            if (!group.paths[p].in_use()) continue;
            Judged judged = judge_folder(group.paths[p].dir, identity, resumed);
            if (judged.gone != Gone::no) {
                gone[g].emplace_back(p, std::move(judged));
            } else {
                ours.emplace_back(group.paths[p].dir, std::move(judged));
            }
        }
    }
    // A copy of the working folder stops before anything is offered:
    // flagging a path would leave the other copy's numbers behind. So
    // does a drive that another kalvex computes on now: the way back is
    // this computation's own drive mounted once that run has ended,
    // never ending it, which would lose its work.
    for (std::size_t g = 0; g < saved.groups.size(); g++) {
        for (const auto& [p, judged] : gone[g]) {
            if (judged.gone == Gone::copy) refuse_copied_working_folder(judged);
            if (judged.gone == Gone::running) refuse_running_elsewhere(saved.groups[g].paths[p].dir, judged);
            if (judged.unreadable_there) refuse_unreadable_checkpoint(judged, saved.groups[g].paths[p].dir, {});
        }
    }
    // An older copy of the working folder stops too, before a marker of
    // its folders is taken back or any of the later checkpoint's saved
    // numbers is deleted as unnamed by this one.
    std::optional<LaterCheckpoint> later;
    if (resumed != nullptr && resumed->checkpoint_id >= 0) later = later_checkpoint(ours, *resumed, identity);
    // A checkpoint that cannot be read at the working folder the markers
    // name is left to no guess by age: the resume goes on only where
    // every folder's marker carries this computation's identity and none
    // shows a later checkpoint of it.
    const auto unreadable = std::find_if(ours.begin(), ours.end(),
                                         [](const auto& entry) { return entry.second.unreadable_there; });
    if (unreadable != ours.end()) {
        if (later) refuse_unreadable_checkpoint(unreadable->second, later->dir, later->number);
        for (const auto& [dir, judged] : ours) {
            if (!carries_identity(dir, identity)) refuse_unreadable_checkpoint(unreadable->second, dir, {});
        }
    }
    if (later) refuse_older_copy(later->dir, later->judged, later->number);
    // The stops first, then the markers of every folder that is there,
    // so that no flag offered is dropped by a stop after it.
    for (std::size_t g = 0; g < saved.groups.size(); g++) {
        const SavedGroup& group = saved.groups[g];
        const Without without = group.without();
        if (gone[g].size() > 1) {
            std::vector<std::pair<std::wstring, Judged>> named;
            for (const auto& [p, judged] : gone[g]) named.emplace_back(group.paths[p].dir, judged);
            refuse_gone_folders(named, without);
        }
        if (gone[g].size() == 1 && without != Without::tolerant) {
            const auto& [p, judged] = gone[g].front();
            if (judged.gone == Gone::foreign) refuse_foreign_folder(group.paths[p].dir, judged, without);
            check_marker(group.paths[p].dir, static_cast<std::int64_t>(g), static_cast<std::int64_t>(p), without);
        }
    }
    refuse_missing_markers_of(saved, gone);
    for (std::size_t g = 0; g < saved.groups.size(); g++) {
        const SavedGroup& group = saved.groups[g];
        for (std::size_t p = 0; p < group.paths.size(); p++) {
            const bool judged_gone = std::any_of(gone[g].begin(), gone[g].end(),
                                                 [p](const auto& entry) { return entry.first == p; });
            if (group.paths[p].in_use() && !judged_gone) {
                check_marker(group.paths[p].dir, static_cast<std::int64_t>(g), static_cast<std::int64_t>(p),
                             group.without());
            }
        }
    }
    // One folder gone where its group can do without it: the user
    // chooses, as for a member file that fails; then all is judged again.
    for (std::size_t g = 0; g < saved.groups.size() && !asked; g++) {
        if (gone[g].empty()) continue;
        const auto& [p, judged] = gone[g].front();
        SavedPath& path = saved.groups[g].paths[p];
        if (ask_about_gone_folder(path.dir, judged, km_R03_raid3_tolerance) == kmd_rf2_answer::flag) {
            path.flag_now = true;
            if (judged.gone == Gone::foreign && judged.claim != km_R03_claim::Kind::unreadable) {
                path.foreign_owner = judged.owner;
            }
        }
        asked = true;
    }
    return asked;
}

// A failed look answered as a member file that cannot be opened is, by the
// failure menu with its group's tolerance: flagged, the path is not looked
// into again; on a re-attempt all is judged again.
void answer_failed_look(SavedBlock& saved, const FailedLook& look) {
    for (SavedGroup& group : saved.groups) {
        for (SavedPath& path : group.paths) {
            if (!path.in_use() || path.dir != look.dir) continue;
            if (ask_about_unlooked_folder(look.dir, look.error, group.without()) == kmd_rf2_answer::flag) {
                path.flag_now = true;
                path.unlooked = true;
            }
            return;
        }
    }
    refuse_unlooked_folder(look.dir, {}, look.error);
}

// Runs judge to its end: true. Or answers the first look of it that failed:
// false, and judge runs again.
template <typename Judge>
bool judged_without_failed_look(SavedBlock& saved, const Judge& judge) {
    try {
        judge();
        return true;
    } catch (const FailedLook& look) {
        answer_failed_look(saved, look);
        return false;
    }
}

// Every folder is judged, and every menu answered, before anything is
// written in any of them (a marker taken back, a test file): a stop then
// leaves them all as they were, and a folder that belongs to another
// computation is never touched. A flagged path's folder is never asked
// for again (the drive may be dead, gone, empty or read-only, or back
// again), so neither its marker nor the folder is looked at.
void judge_folders(const std::wstring& text, SavedBlock& saved, const std::string& identity,
                   const kxr_CPT_Resumed* resumed) {
    for (SavedGroup& group : saved.groups) {
        for (SavedPath& path : group.paths) {
            if (path.status == km_R03_path_failed) {
                kxr_CPT_read_name(text, path.line, path.dir);
            } else {
                read_folder(text, path.line, path.dir);
            }
        }
    }
    std::vector<std::wstring> bare;
    while (!judged_without_failed_look(saved, [&] { bare = folders_without_the_computation(saved); })) {
    }
    if (!bare.empty()) refuse_files_gone_everywhere(bare);
    for (bool asked = true; asked;) {
        asked = false;
        if (!judged_without_failed_look(saved, [&] { asked = judge_once(saved, identity, resumed); })) asked = true;
    }
}

// The configuration rebuilt from the block, every folder judged: each path
// in use taken back with its marker, each flagged one kept failed. What
// add_path would refuse and can be told without a write stops first, before
// a test file is made in any folder. Said once all is taken: nothing is
// announced for a resume that stops.
void take_back(SavedBlock& saved, km_R03_rfd& descriptor, bool* flagged_at_start) {
    std::vector<std::wstring> in_use;
    for (const SavedGroup& group : saved.groups) {
        for (const SavedPath& path : group.paths) {
            if (path.in_use()) in_use.push_back(path.dir);
        }
    }
    std::size_t which = 0;
    if (const char* refused = km_R03_refuse_taking_back(in_use, which)) {
        refuse_path_for(in_use[which], refused,
                        std::strcmp(refused, km_R03_not_writable_message) == 0 ? not_writable_note()
                                                                                : unusable_path_note());
    }
    std::vector<std::pair<std::wstring, bool>> runs_without;
    for (std::size_t g = 0; g < saved.groups.size(); g++) {
        SavedGroup& record = saved.groups[g];
        if (descriptor.add_group(static_cast<std::int32_t>(record.type)) != nullptr) kxr_CPT_corrupted();
        km_R03_group& restored = *descriptor.groups[g];
        for (SavedPath& saved_path : record.paths) {
            std::wstring& dir = saved_path.dir;
            if (saved_path.in_use()) {
                if (const char* refused = descriptor.add_path(g, dir, true)) {
                    refuse_path_for(dir, refused,
                                    kmb_FIL_path_writable(nullptr, dir.c_str()) != 0 ? not_writable_note()
                                                                                     : unusable_path_note());
                }
                // The checkpoint being resumed names the path from now on.
                restored.paths.back()->keep_marker = true;
                continue;
            }
            if (saved_path.flag_now && flagged_at_start != nullptr) *flagged_at_start = true;
            auto path = std::make_unique<km_R03_path>();
            path->dir = dir;
            restored.paths.push_back(std::move(path));
            restored.flag_failed(*restored.paths.back());
            km_R03_path& flagged = *restored.paths.back();
            if (saved_path.status == km_R03_path_failed) {
                flagged.left = km_R03_path::Left::earlier;
            } else if (saved_path.unlooked) {
                flagged.left = km_R03_path::Left::unlooked;
            } else if (!saved_path.foreign_owner.empty()) {
                flagged.left = km_R03_path::Left::foreign;
                flagged.foreign_owner = saved_path.foreign_owner;
            } else {
                flagged.left = km_R03_path::Left::gone;
            }
            runs_without.emplace_back(std::move(dir), saved_path.flag_now);
        }
    }
    descriptor.compute_blocks();
    for (std::size_t g = 0; g < saved.groups.size(); g++) {
        km_R03_group& group = *descriptor.groups[g];
        const SavedGroup& record = saved.groups[g];
        // Another block size would read the object files in another order.
        if (static_cast<std::int64_t>(group.block) != record.block) kxr_CPT_corrupted();
        group.buffer_blocks = static_cast<std::uint64_t>(record.buffer_blocks);
        for (std::size_t p = 0; p < record.paths.size(); p++) {
            if (group.paths[p]->status != km_R03_path_failed) {
                group.paths[p]->status = static_cast<std::int32_t>(record.paths[p].status);
            }
        }
    }
    descriptor.buffer_per_file = static_cast<std::uint64_t>(saved.per_file);
    descriptor.buffer_total = static_cast<std::uint64_t>(saved.total);
    descriptor.io_size = static_cast<std::uint64_t>(saved.io_size);
    for (const auto& [dir, at_this_start] : runs_without) say_runs_without(dir, at_this_start);
}

}  // namespace

void kxr_CPT_write_swap_settings(std::wstring& text, const km_R03_rfd& descriptor, bool names_as_kept) {
    text += swap_block_title;
    text += L"\r\n";
    kxr_CPT_write_int(text, L"    files          :", static_cast<std::int64_t>(descriptor.groups.size()));
    kxr_CPT_write_int(text, L"    buffer_per_file:", static_cast<std::int64_t>(descriptor.buffer_per_file));
    kxr_CPT_write_int(text, L"    buffer_total   :", static_cast<std::int64_t>(descriptor.buffer_total));
    kxr_CPT_write_int(text, L"    minIO_global   :", static_cast<std::int64_t>(descriptor.io_size));
    for (std::size_t g = 0; g < descriptor.groups.size(); g++) {
        const km_R03_group& group = *descriptor.groups[g];
        kxr_CPT_write_int(text, L"    Drive:", static_cast<std::int64_t>(g));
        kxr_CPT_write_int(text, L"        type       :", group.type);
        kxr_CPT_write_int(text, L"        files      :", static_cast<std::int64_t>(group.paths.size()));
        kxr_CPT_write_int(text, L"        failed     :", group.failed);
        kxr_CPT_write_int(text, L"        block      :", static_cast<std::int64_t>(group.block));
        kxr_CPT_write_int(text, L"        buffer_L   :", static_cast<std::int64_t>(group.buffer_blocks));
        for (const auto& path : group.paths) {
            if (names_as_kept) {
                kxr_CPT_write_name(text, L"        Path       :", path->dir);
            } else {
                kxr_CPT_write_entry(text, L"        Path       :", path->dir);
            }
            kxr_CPT_write_int(text, L"        Status     :", path->status);
        }
    }
    text += L"\r\n";
}

std::size_t kxr_CPT_load_swap_settings(const std::wstring& text, std::size_t position, km_R03_rfd& descriptor,
                                      bool* flagged_at_start, const kxr_CPT_Resumed* resumed) {
    descriptor.release_groups();
    if (flagged_at_start != nullptr) *flagged_at_start = false;
    SavedBlock saved = judge_block(text, position);
    judge_folders(text, saved, descriptor.identity, resumed);
    take_back(saved, descriptor, flagged_at_start);
    return skip_line(text, saved.end);
}

std::string kxr_CPT_computation_identity(const std::wstring& settings_text, const std::wstring& time_start,
                                         const std::string& event_log) {
    const std::size_t begun = event_log.find(begin_line);
    if (begun == std::string::npos) return std::string();
    const std::size_t first = kxr_CPT_skip_entry(settings_text, 0);
    std::wstring held;
    if (first != kxr_CPT_npos) {
        const std::size_t block = settings_text.find(swap_block_title, first);
        held = settings_text.substr(first, block == std::wstring::npos ? std::wstring::npos : block - first);
    }
    held += L"\n";
    held += time_start;
    held += L"\n";
    const std::size_t head = begun + std::char_traits<char>::length(begin_line);
    for (std::size_t i = 0; i < head; i++) held += static_cast<wchar_t>(static_cast<unsigned char>(event_log[i]));
    // As the checkpoint's seal takes its text: 4 bytes a character.
    std::vector<std::uint32_t> units(held.begin(), held.end());
    char digest[65] = {};
    kmb_SHA256_hex(units.data(), static_cast<std::uint64_t>(units.size()) * 32, digest);
    return std::string(digest, km_R03_identity_digits);
}
