#include "kalvex/checkpoint/swap_settings.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cctype>
#include <cstdint>
#include <cwchar>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "kalvex/checkpoint/checkpoint.h"
#include "kalvex/checkpoint/checkpoint_text.h"
#include "kalvex/runtime/base/console.h"
#include "kalvex/runtime/base/exceptions.h"
#include "kalvex/runtime/base/files.h"
#include "kalvex/runtime/base/heap.h"
#include "kalvex/runtime/base/text.h"
#include "kalvex/swap/fault_handling.h"
#include "kalvex/swap/raid_descriptor.h"

namespace {

constexpr std::int64_t largest_bytes = std::numeric_limits<std::int64_t>::max();
// A marker holds "gg\tp"; more than this is not one.
constexpr std::size_t marker_read_bytes = 101;
constexpr std::int64_t largest_marker_number = 1000000;

std::size_t skip_line(const std::wstring& text, std::size_t position) {
    const std::size_t end = text.find(L'\n', position);
    if (end == std::wstring::npos) kmb_ERR_fatal("Unexpected end of string.");
    return end + 1;
}

[[noreturn]] void refuse_path(const std::wstring& path, const char* reason) {
    kmb_CON_red(true);
    kmb_CON_print("\n\nThe swap path of the unfinished computation cannot be used:\n");
    km_R03_print_dir(path);
    kmb_CON_print("\n");
    kmb_ERR_fatal(reason);
}

// The bytes of a path's folder as the file system takes them.
std::string name_bytes(const std::wstring& path) {
    char* narrow = kmb_STR_w_to_a_heap(nullptr, path.c_str());
    const std::string bytes = narrow;
    kmb_ALC_free_if(narrow);
    return bytes;
}

// Whether the folder of these bytes holds a marker file.
bool marker_in(const std::string& folder) {
    std::string path = folder;
    if (!path.empty() && path.back() != '/' && path.back() != '\\') path += '/';
    for (const wchar_t* c = km_R03_marker_name; *c != 0; c++) path += static_cast<char>(*c);
    return ::access(path.c_str(), F_OK) == 0;
}

bool folder_exists(const std::string& folder) {
    struct stat status {};
    return ::stat(folder.empty() ? "." : folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// What a listing of the folder finds: an entry (other than "." and "..")
// whose name passes the test, none, or nothing because it cannot be listed.
enum class Listing { found, none, unlistable };
template <class Test>
Listing find_entry(const std::string& folder, Test test) {
    DIR* listing = ::opendir(folder.empty() ? "." : folder.c_str());
    if (listing == nullptr) return Listing::unlistable;
    Listing result = Listing::none;
    while (const dirent* entry = ::readdir(listing)) {
        const std::string name = entry->d_name;
        if (name != "." && name != ".." && test(name)) {
            result = Listing::found;
            break;
        }
    }
    ::closedir(listing);
    return result;
}

// Whether the folder holds no entry at all: an empty mount point, most often.
bool folder_empty(const std::string& folder) {
    return find_entry(folder, [](const std::string&) { return true; }) == Listing::none;
}

// Whether the folder holds saved numbers of a computation ("kxr_checkpoint*.ksf").
bool holds_saved_numbers(const std::string& folder) {
    return find_entry(folder, [](const std::string& name) {
               return name.rfind("kxr_checkpoint", 0) == 0 && name.size() > 4 &&
                      name.compare(name.size() - 4, 4, ".ksf") == 0;
           }) == Listing::found;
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

// A swap path the resume cannot use for a cause outside the saved numbers
// (the folder, its marker, its mount): the checkpoint and its files are
// sound, so the note says how to mend the cause and that the next start then
// resumes, and no outer note advises giving the computation up.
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
std::wstring missing_marker_note(std::int64_t group, std::int64_t index) {
    wchar_t tag[32];
    std::swprintf(tag, sizeof tag / sizeof tag[0], L"\"%02lld\", a TAB and \"%lld\"", static_cast<long long>(group),
                  static_cast<long long>(index));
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

// Why a group cannot go on without one more of its paths, as the stops say
// it: no flag is offered for any of these.
enum class Without {
    raid0,           // no parity
    degraded,        // its checkpoint has it run without a flagged path already
    flagged_now,     // another path was flagged at this start, a flag not yet kept
    tolerant,        // a healthy RAID-3 group: it could do without one path
};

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

// The marker is held by a kalvex that computes from another working folder:
// that computation's drive, in this one's place. Ending that run would lose
// its work, and this computation still could not resume from its drive.
[[noreturn]] void refuse_running_elsewhere(const std::wstring& dir, const std::string& other) {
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
    km_R03_print_dir(kmb_STR_path_to_w(other));
    kmb_CON_print("\nThat computation's drive is mounted in this one's place. Nothing in the folder\n"
                  "is written, created or deleted.\n");
    kmb_ERR_fatal("The swap path holds another computation's drive.");
}

// The marker a path's earlier run left must still be there and name this
// group and path: another folder mounted in its place, or a configuration
// changed by hand, would otherwise be read as the saved numbers' stripes.
// Its absence stops the resume plainly instead of waiting on it.
void check_marker(const std::wstring& dir, std::int64_t group, std::int64_t index, Without without) {
    std::wstring folder = dir;
    char* narrow = kmb_STR_w_to_a_heap(nullptr, kmb_STR_path_join(folder, km_R03_marker_name).c_str());
    const std::string path = narrow;
    kmb_ALC_free_if(narrow);
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        // Writing the marker again is the way back only where the saved
        // numbers still are: in any other folder it would make the resume
        // read stripes that are not there.
        const std::string bytes = name_bytes(dir);
        if (!folder_exists(bytes)) {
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
        if (folder_empty(bytes)) {
            const kmb_ERR_FatalNote note(not_mounted_note(without) + L"\n\n" + kxr_CPT_drives_back_note(),
                                         kmb_ERR_FatalNote::alone);
            refuse_path(dir, "The marker file of the swap path is missing.");
        }
        // Without the saved numbers the folder may be another mounted in its
        // place, or emptied: then they are gone, and giving the computation
        // up is the way left, which the checkpoint's note after it says.
        if (!holds_saved_numbers(bytes)) {
            const kmb_ERR_FatalNote note(no_saved_numbers_note() + L"\n\n" + kxr_CPT_drives_back_note(),
                                         kmb_ERR_FatalNote::alone);
            refuse_path(dir, "The marker file of the swap path is missing.");
        }
        refuse_path_for(dir, "The marker file of the swap path is missing.", missing_marker_note(group, index));
    }
    // The run that holds the paths keeps every marker locked while it
    // computes: this computation is alive in another kalvex, and nothing
    // about it may be given up or changed from here.
    if (::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
        ::close(fd);
        const std::string other = km_R03_marker_owner(dir);
        if (!other.empty()) refuse_running_elsewhere(dir, other);
        const kmb_ERR_FatalNote note(running_note(), kmb_ERR_FatalNote::alone);
        refuse_path(dir, "Another kalvex is running this computation.");
    }
    ::flock(fd, LOCK_UN);
    char text[marker_read_bytes + 1] = {};
    const ssize_t length = ::read(fd, text, marker_read_bytes);
    ::close(fd);
    const std::size_t end = length > 0 ? static_cast<std::size_t>(length) : 0;
    // The leading digits are the group, one character later the path's; -1
    // when there are none.
    auto digits = [&](std::size_t& at) {
        std::int64_t value = -1;
        while (at < end && std::isdigit(static_cast<unsigned char>(text[at])) != 0 && value < largest_marker_number) {
            value = 10 * std::max<std::int64_t>(value, 0) + (text[at] - '0');
            at++;
        }
        return value;
    };
    std::size_t at = 0;
    const std::int64_t saved_group = digits(at);
    at++;
    const std::int64_t saved_index = digits(at);
    if (saved_group != group || saved_index != index) {
        refuse_path_for(dir, "Raid Files are in the wrong path.", wrong_path_note());
    }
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

// Why a path's folder cannot be taken back though its marker would be: it
// is not there, it is empty (a drive not mounted, most often), or its
// marker belongs to another computation, which can still be resumed from the
// working folder it names (that computation's drive mounted in this one's
// place: nothing in it is opened for writing, created, renamed or deleted).
// A folder holding other files is none of these: it is judged by its marker.
enum class Gone { no, missing, empty, foreign };
struct Judged {
    Gone gone = Gone::no;
    std::string owner;  // the other computation's working folder
};
Judged judge_folder(const std::wstring& dir) {
    Judged judged;
    judged.owner = km_R03_foreign_owner(dir);
    if (!judged.owner.empty()) {
        judged.gone = Gone::foreign;
        return judged;
    }
    const std::string bytes = name_bytes(dir);
    if (!folder_exists(bytes)) {
        judged.gone = Gone::missing;
    } else if (folder_empty(bytes)) {
        judged.gone = Gone::empty;
    }
    return judged;
}

void print_cause(const Judged& judged) {
    switch (judged.gone) {
        case Gone::missing: kmb_CON_print("The folder of the swap path does not exist."); break;
        case Gone::empty:
            kmb_CON_print("The folder is empty: most often the drive it lives on did not come up, and\n"
                          "the folder is only its mount point.");
            break;
        case Gone::foreign:
            kmb_CON_print("Its marker belongs to another computation, which can still be resumed from\n"
                          "its own working folder:\n");
            kmb_CON_print(judged.owner.c_str());
            kmb_CON_print("\nThat computation's drive is mounted in this one's place (drives mounted by\n"
                          "device name come up in each other's places after a restart, for one).\n"
                          "Nothing in the folder is written, created or deleted.");
            break;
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
    const bool foreign = judged.gone == Gone::foreign;
    {
        const std::lock_guard<std::recursive_mutex> hold(kmd_rf2_menu_lock());
        kmb_CON_red(true);
        kmb_CON_print(foreign ? "\n\nA swap folder of the unfinished computation holds another computation's\ndrive:\n"
                              : "\n\nA swap folder of the unfinished computation is not there:\n");
        kmb_CON_white();
        km_R03_print_dir(dir);
        kmb_CON_print("\n\n");
        kmb_CON_red(true);
        print_cause(judged);
        kmb_CON_white();
        kmb_CON_print(foreign ? "\n\nIts group holds parity: the computation can go on without this path, every\n"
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
    next_start += foreign ? L"While the other computation's drive is there, that start asks again what to do."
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
    std::wstring note = cannot_go_on_note(without);
    if (!note.empty()) note += L"\n\n";
    note += L"Mount this computation's own drive at the path (and the other computation's\n"
            L"drive back at its own place), then start again.";
    if (without == Without::flagged_now) {
        note += L" With this computation's drives of both paths mounted, the flag is not needed.";
    }
    const kmb_ERR_FatalNote kept(mend_path_note(note), kmb_ERR_FatalNote::alone);
    kmb_CON_red(true);
    kmb_CON_print("\n\nThe swap path of the unfinished computation cannot be used:\n");
    km_R03_print_dir(dir);
    kmb_CON_print("\n");
    print_cause(judged);
    kmb_CON_print("\n");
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

// The swap settings block disagrees with itself: no run wrote it. A check
// of one path names its folder too.
[[noreturn]] void refuse_block(const std::string& why, const std::optional<std::wstring>& dir = std::nullopt) {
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

}  // namespace

void kxr_CPT_write_swap_settings(std::wstring& text, const km_R03_rfd& descriptor, bool names_as_kept) {
    text += L"Raid-File 0/3 Settings\r\n";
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
                                      bool* flagged_at_start) {
    descriptor.release_groups();
    if (flagged_at_start != nullptr) *flagged_at_start = false;
    std::size_t at = skip_line(text, position);
    std::int64_t groups = 0, per_file = 0, total = 0, io_size = 0;
    at = kxr_CPT_read_int_in(text, at, 0, static_cast<std::int64_t>(km_R03_max_groups), groups);
    at = kxr_CPT_read_int_in(text, at, 0, largest_bytes, per_file);
    at = kxr_CPT_read_int_in(text, at, 0, largest_bytes, total);
    at = kxr_CPT_read_int_in(text, at, 0, largest_bytes, io_size);
    struct Path {
        std::size_t line;
        std::int64_t status;
    };
    struct Group {
        std::int64_t type, block, buffer_blocks, failed;
        std::vector<Path> paths;
    };
    // The whole block is judged before any folder is looked at or anything
    // announced: a block no run wrote is refused as it is.
    std::vector<Group> saved;
    for (std::int64_t g = 0; g < groups; g++) {
        std::int64_t index = 0, type = 0, paths = 0, failed = 0, block = 0, buffer_blocks = 0;
        at = kxr_CPT_read_int_in(text, at, g, g, index);
        at = kxr_CPT_read_int_in(text, at, km_R03_raid0, km_R03_raid3, type);
        at = kxr_CPT_read_int_in(text, at, 1, static_cast<std::int64_t>(km_R03_max_paths), paths);
        at = kxr_CPT_read_int_in(text, at, 0, paths, failed);
        at = kxr_CPT_read_int_in(text, at, 0, largest_bytes, block);
        at = kxr_CPT_read_int_in(text, at, 0, largest_bytes, buffer_blocks);
        Group record{type, block, buffer_blocks, failed, {}};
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
            record.paths.push_back(Path{path_line, status});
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
        saved.push_back(std::move(record));
    }
    const std::size_t block_end = at;

    // Every folder is judged, and every menu answered, before anything is
    // written in any of them (a marker taken back, a test file): a stop then
    // leaves them all as they were, and a folder that belongs to another
    // computation is never touched. A flagged path's folder is never asked
    // for again (the drive may be dead, gone, empty or read-only, or back
    // again), so neither its marker nor the folder is looked at.
    std::vector<std::vector<std::wstring>> dirs(saved.size());
    std::vector<std::vector<bool>> flag_now(saved.size());
    // By path flagged at this start, the working folder of the computation
    // whose drive was found in its place; empty for a folder gone.
    std::vector<std::vector<std::string>> foreign_now(saved.size());
    for (std::size_t g = 0; g < saved.size(); g++) {
        for (const Path& path : saved[g].paths) {
            std::wstring dir;
            if (path.status == km_R03_path_failed) {
                kxr_CPT_read_name(text, path.line, dir);
            } else {
                read_folder(text, path.line, dir);
            }
            dirs[g].push_back(std::move(dir));
        }
        flag_now[g].assign(saved[g].paths.size(), false);
        foreign_now[g].assign(saved[g].paths.size(), std::string());
    }
    auto without_in = [&](std::size_t g) {
        const bool flagged = std::find(flag_now[g].begin(), flag_now[g].end(), true) != flag_now[g].end();
        return group_without(saved[g].type, saved[g].failed, flagged);
    };
    auto in_use = [&](std::size_t g, std::size_t p) {
        return saved[g].paths[p].status != km_R03_path_failed && !flag_now[g][p];
    };
    for (bool asked = true; asked;) {
        asked = false;
        std::vector<std::vector<std::pair<std::size_t, Judged>>> gone(saved.size());
        for (std::size_t g = 0; g < saved.size(); g++) {
            for (std::size_t p = 0; p < dirs[g].size(); p++) {
                if (!in_use(g, p)) continue;
                Judged judged = judge_folder(dirs[g][p]);
                if (judged.gone != Gone::no) gone[g].emplace_back(p, std::move(judged));
            }
        }
        // The stops first, then the markers of every folder that is there,
        // so that no flag offered is dropped by a stop after it.
        for (std::size_t g = 0; g < saved.size(); g++) {
            const Without without = without_in(g);
            if (gone[g].size() > 1) {
                std::vector<std::pair<std::wstring, Judged>> named;
                for (const auto& [p, judged] : gone[g]) named.emplace_back(dirs[g][p], judged);
                refuse_gone_folders(named, without);
            }
            if (gone[g].size() == 1 && without != Without::tolerant) {
                const auto& [p, judged] = gone[g].front();
                if (judged.gone == Gone::foreign) refuse_foreign_folder(dirs[g][p], judged, without);
                check_marker(dirs[g][p], static_cast<std::int64_t>(g), static_cast<std::int64_t>(p), without);
            }
        }
        for (std::size_t g = 0; g < saved.size(); g++) {
            for (std::size_t p = 0; p < dirs[g].size(); p++) {
                const bool judged_gone = std::any_of(gone[g].begin(), gone[g].end(),
                                                     [p](const auto& entry) { return entry.first == p; });
                if (in_use(g, p) && !judged_gone) {
                    check_marker(dirs[g][p], static_cast<std::int64_t>(g), static_cast<std::int64_t>(p),
                                 without_in(g));
                }
            }
        }
        // One folder gone where its group can do without it: the user
        // chooses, as for a member file that fails; then all is judged again.
        for (std::size_t g = 0; g < saved.size() && !asked; g++) {
            if (gone[g].empty()) continue;
            const auto& [p, judged] = gone[g].front();
            if (ask_about_gone_folder(dirs[g][p], judged, km_R03_raid3_tolerance) == kmd_rf2_answer::flag) {
                flag_now[g][p] = true;
                if (judged.gone == Gone::foreign) foreign_now[g][p] = judged.owner;
            }
            asked = true;
        }
    }

    // Said once all is taken: nothing is announced for a resume that stops.
    std::vector<std::pair<std::wstring, bool>> runs_without;
    for (std::size_t g = 0; g < saved.size(); g++) {
        const Group& record = saved[g];
        if (descriptor.add_group(static_cast<std::int32_t>(record.type)) != nullptr) kxr_CPT_corrupted();
        km_R03_group& restored = *descriptor.groups[g];
        for (std::size_t p = 0; p < record.paths.size(); p++) {
            std::wstring& dir = dirs[g][p];
            if (in_use(g, p)) {
                if (const char* refused = descriptor.add_path(g, dir, true)) {
                    refuse_path_for(dir, refused,
                                    kmb_FIL_path_writable(nullptr, dir.c_str()) != 0 ? not_writable_note()
                                                                                     : unusable_path_note());
                }
                // The checkpoint being resumed names the path from now on.
                restored.paths.back()->keep_marker = true;
                continue;
            }
            if (flag_now[g][p] && flagged_at_start != nullptr) *flagged_at_start = true;
            auto path = std::make_unique<km_R03_path>();
            path->dir = dir;
            restored.paths.push_back(std::move(path));
            restored.flag_failed(*restored.paths.back());
            km_R03_path& flagged = *restored.paths.back();
            if (record.paths[p].status == km_R03_path_failed) {
                flagged.left = km_R03_path::Left::earlier;
            } else if (!foreign_now[g][p].empty()) {
                flagged.left = km_R03_path::Left::foreign;
                flagged.foreign_owner = foreign_now[g][p];
            } else {
                flagged.left = km_R03_path::Left::gone;
            }
            runs_without.emplace_back(std::move(dir), flag_now[g][p]);
        }
    }
    descriptor.compute_blocks();
    for (std::size_t g = 0; g < saved.size(); g++) {
        km_R03_group& group = *descriptor.groups[g];
        // Another block size would read the object files in another order.
        if (static_cast<std::int64_t>(group.block) != saved[g].block) kxr_CPT_corrupted();
        group.buffer_blocks = static_cast<std::uint64_t>(saved[g].buffer_blocks);
        for (std::size_t p = 0; p < saved[g].paths.size(); p++) {
            if (group.paths[p]->status != km_R03_path_failed) {
                group.paths[p]->status = static_cast<std::int32_t>(saved[g].paths[p].status);
            }
        }
    }
    descriptor.buffer_per_file = static_cast<std::uint64_t>(per_file);
    descriptor.buffer_total = static_cast<std::uint64_t>(total);
    descriptor.io_size = static_cast<std::uint64_t>(io_size);
    for (const auto& [dir, at_this_start] : runs_without) say_runs_without(dir, at_this_start);
    return skip_line(text, block_end);
}
