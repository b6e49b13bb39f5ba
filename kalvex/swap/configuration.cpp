// The swap configuration: groups and paths, the marker file of every path, the
// menus and quick set-ups, and the sweep of leftover swap files.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "kalvex/runtime/base/console.h"
#include "kalvex/runtime/base/files.h"
#include "kalvex/runtime/base/heap.h"
#include "kalvex/runtime/base/number_format.h"
#include "kalvex/runtime/base/text.h"
#include "kalvex/swap/member_io.h"
#include "kalvex/swap/raid_descriptor.h"

namespace {

constexpr const char* too_many_groups = "The maximum number of groups has been exceeded.";
constexpr const char* too_many_paths = "The maximum number of paths per group has been exceeded.";
constexpr const char* not_writable = km_R03_not_writable_message;
constexpr const char* marker_refused = "Unable to create marker file. Are you already using this path?";
constexpr const char* no_group = "Please add a group first.";
// A marker's owner line names a folder path: at most this long. A working
// folder's name may be longer than the system takes in one call (the
// working folder is found past that by walking up), so far more than that.
constexpr std::size_t marker_owner_bytes = 1'048'576;
// The owner line of a working folder whose name holds a line end begins
// with this, the name following with every backslash doubled and every line
// end written as a backslash and an 'n'. A run writes every owner as an
// absolute path, which begins with '/': no plain owner line begins so.
constexpr std::string_view escaped_owner_key = "escaped:";
// A marker is read this far: the tag, the identity, the owner line (escaped,
// each byte may take two) and one byte more, which shows a longer line.
constexpr std::size_t marker_read_bytes =
    km_R03_marker_tag_bytes + 1 + km_R03_identity_digits + 1 + escaped_owner_key.size() + 2 * marker_owner_bytes + 1;
// The tag's numbers are read no further than this.
constexpr std::int64_t largest_marker_number = 1000000;
// A path line holds at most this many characters.
constexpr std::size_t path_capacity = 1024;
// Said alone: the folder was never tried, so nothing is known of whether it
// may be written.
constexpr const char* path_too_long =
    "The path is too long: this question takes at most 1,023 characters. Give a\n"
    "shorter path to the folder (a link to it, for instance).";

std::string narrow_of(const std::wstring& path) {
    char* narrow = kmb_STR_w_to_a_heap(nullptr, path.c_str());
    std::string text = narrow;
    kmb_ALC_free_if(narrow);
    return text;
}

std::string folder_with_slash(const std::wstring& dir) {
    std::string folder = dir.empty() ? std::string(".") : narrow_of(dir);
    if (folder.back() != '/' && folder.back() != '\\') {
        folder += '/';
    }
    return folder;
}

// The folder's marker, opened for reading only: -1 when there is none.
int open_marker(const std::wstring& dir) {
    std::wstring folder = dir;
    const std::string marker = narrow_of(kmb_STR_path_join(folder, km_R03_marker_name));
    return ::open(marker.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
}

// stat of a working folder's path (bytes), also of one longer than the
// system takes in one call: a folder reached by walking down may have such
// a name, and its computation must resume there. Such a path is walked a
// folder at a time; its look fails as stat's would (errno set).
int stat_of_owner(const std::string& path, struct stat* about) {
    if (path.size() < PATH_MAX || path.empty() || path[0] != '/') return ::stat(path.c_str(), about);
    int at = ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
    std::size_t from = 1;
    while (at >= 0) {
        const std::size_t end = path.find('/', from);
        const std::string name = path.substr(from, end == std::string::npos ? std::string::npos : end - from);
        if (end == std::string::npos || path.find_first_not_of('/', end) == std::string::npos) {
            const int result = ::fstatat(at, name.empty() ? "." : name.c_str(), about, 0);
            const int error = errno;
            ::close(at);
            errno = error;
            return result;
        }
        const int next = name.empty() ? ::dup(at) : ::openat(at, name.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        const int error = errno;
        ::close(at);
        errno = error;
        at = next;
        from = end + 1;
    }
    return -1;
}

// The folder named is this run's working folder, under whatever name it
// was reached.
bool is_working_folder(const std::string& folder) {
    struct stat named;
    struct stat working;
    return stat_of_owner(folder, &named) == 0 && ::stat(".", &working) == 0 && named.st_dev == working.st_dev &&
           named.st_ino == working.st_ino;
}

// The working folder an owner line names, and whether the line was the
// escaped form: read back only where it is exactly what km_R03_owner_line
// writes (a name that holds a line end), so that every other line reads as
// its bytes, as it always did.
std::pair<std::string, bool> owner_of(const std::string& line) {
    if (line.compare(0, escaped_owner_key.size(), escaped_owner_key) != 0) return {line, false};
    std::string name;
    for (std::size_t at = escaped_owner_key.size(); at < line.size(); at++) {
        // A line end as it is: an editor's, not the form written.
        if (line[at] == '\n') return {line, false};
        if (line[at] != '\\') {
            name += line[at];
            continue;
        }
        if (++at == line.size() || (line[at] != '\\' && line[at] != 'n')) return {line, false};
        name += line[at] == 'n' ? '\n' : '\\';
    }
    if (name.find('\n') == std::string::npos) return {line, false};
    return {name, true};
}

bool holds_checkpoint(const std::string& owner) {
    return km_R03_look_for_checkpoint(owner).there;
}

// A look of refuse_foreign's that failed: what it looked into and the
// system's reason. The set-ups show it with the refusal; kept here since a
// refusal is a message text, and the configuration changes on the main
// thread only.
struct FailedLook {
    enum class Into { listing, marker, owner };
    Into into = Into::listing;
    std::wstring dir;   // the path given
    std::string owner;  // Into::owner: the working folder its marker names (bytes)
    int error = 0;
};
FailedLook last_failed_look;

const char* refuse_failed_look(FailedLook look) {
    last_failed_look = std::move(look);
    return km_R03_unlooked_message;
}

// A folder that holds saved numbers is never another computation's to take,
// whatever its marker says: a computation given up and one whose working
// folder was renamed, moved or is on a drive not mounted leave the same
// folders. Without saved numbers, what an interrupted computation left is
// judged by its marker. One still locked belongs to a run that is alive;
// one that names an owner folder holding a checkpoint file, to a
// computation that can still be resumed from there. A marker that carries
// an identity is that computation's wherever its working folder went: only
// where that folder is there without a checkpoint is the computation shown
// to have finished or died before its first, and the folder free. A marker
// without an identity (an earlier version's) and without such an owner was
// left by a run that died before it had a checkpoint: the folder is free.
// Each of these is known only from a look that succeeded: a folder whose
// listing, marker or owner folder cannot be read may hold any of them, and
// is refused (km_R03_unlooked_message). Null when the folder is free.
const char* refuse_foreign(const std::wstring& dir) {
    const km_R03_marker marker = km_R03_read_marker(dir, true);
    // A link or a folder in the marker's place is no marker, and is never
    // written through: refused as make_marker refuses it.
    if (marker.error == ELOOP || marker.error == EISDIR) {
        return marker_refused;
    }
    if (marker.error != 0) {
        return refuse_failed_look({FailedLook::Into::marker, dir, {}, marker.error});
    }
    if (marker.found && marker.lock_error != 0) {
        return marker_refused;
    }
    const km_R03_saved_look saved = km_R03_look_for_saved_numbers(dir);
    if (saved.failed()) {
        return refuse_failed_look({FailedLook::Into::listing, dir, {}, saved.error});
    }
    if (saved.holds()) {
        return km_R03_saved_numbers_message;
    }
    if (!marker.found) {
        return nullptr;
    }
    // The working folder the marker names; none when a run died before its
    // first checkpoint.
    const std::string& owner = marker.owner;
    bool finished = false;
    if (!owner.empty()) {
        const km_R03_checkpoint_look checkpoint = km_R03_look_for_checkpoint(owner);
        if (checkpoint.error != 0) {
            return refuse_failed_look({FailedLook::Into::owner, dir, owner, checkpoint.error});
        }
        if (checkpoint.there) {
            return km_R03_foreign_message;
        }
        // An owner folder that cannot be seen (a drive not mounted) proves
        // nothing about its checkpoint.
        struct stat about;
        finished = stat_of_owner(owner, &about) == 0 && S_ISDIR(about.st_mode);
    }
    return marker.carries_identity && !finished ? km_R03_unseen_owner_message : nullptr;
}

// The words of a look into the working folder a marker names that failed;
// the system's reason follows.
constexpr const char* owner_look_failed = "Looking there for its checkpoint failed: ";

void print_reason(int error) {
    kmb_CON_print(std::strerror(error));
    kmb_CON_print(".");
}

// What a folder that holds saved numbers shows of whose they are.
enum class Shows {
    no_marker,           // no marker beside them
    no_folder_named,     // a marker that names no working folder (the tag alone)
    nothing,             // the working folder named holds no checkpoint that can be seen
    unlooked,            // looking there for its checkpoint failed
    its_checkpoint,      // it holds a checkpoint carrying the marker's identity
    another_checkpoint,  // it holds another computation's checkpoint
    unread_checkpoint,   // it holds a checkpoint whose computation cannot be read
    no_identity,         // it holds a checkpoint; the marker carries no identity as a run writes it
};
struct Holder {
    std::wstring dir;
    std::string owner;  // the working folder the marker names (bytes)
    Shows shows = Shows::no_marker;
    int error = 0;      // unlooked: the system's error number
};

Holder judge_holder(const std::wstring& dir) {
    Holder holder;
    holder.dir = dir;
    const km_R03_marker marker = km_R03_read_marker(dir, false);
    if (!marker.found) return holder;
    holder.owner = marker.owner;
    const km_R03_checkpoint_look look =
        holder.owner.empty() ? km_R03_checkpoint_look{} : km_R03_look_for_checkpoint(holder.owner);
    if (holder.owner.empty()) {
        holder.shows = Shows::no_folder_named;
    } else if (look.error != 0) {
        // A look that failed shows nothing either way: not that the
        // computation is elsewhere now.
        holder.shows = Shows::unlooked;
        holder.error = look.error;
    } else if (!look.there) {
        holder.shows = Shows::nothing;
    } else if (!marker.carries_identity || !marker.as_written) {
        holder.shows = Shows::no_identity;
    } else {
        const km_R03_identity_reader identity_in = km_R03_identity_reader_set();
        const std::string there = identity_in != nullptr ? identity_in(holder.owner) : std::string();
        holder.shows = there.empty()                ? Shows::unread_checkpoint
                       : there == marker.identity ? Shows::its_checkpoint
                                                  : Shows::another_checkpoint;
    }
    return holder;
}

const char* shown_words(Shows shows) {
    switch (shows) {
        case Shows::no_marker:
            return "It holds no marker \"kxr_SwapPathID.txt\": nothing in it shows whose they are.";
        case Shows::no_folder_named:
            return "Its marker names no working folder: nothing in it shows whose they are.";
        case Shows::nothing:
            return "Nothing there shows their computation now: the folder may have been renamed\n"
                   "or moved, or its drive may not be mounted yet.";
        case Shows::unlooked: return owner_look_failed;
        case Shows::its_checkpoint:
            return "It holds their computation's checkpoint: resume the computation there.";
        case Shows::another_checkpoint:
            return "It holds the checkpoint of another computation, not of theirs: it is not their\n"
                   "computation's working folder now.";
        case Shows::unread_checkpoint:
            return "It holds a checkpoint whose computation cannot be read: nothing shows it to be\n"
                   "theirs.";
        case Shows::no_identity:
            return "It holds a checkpoint, but their marker carries no identity that shows\n"
                   "whether that checkpoint is of their computation.";
    }
    return "";
}

// The folder a refusal names a path by: the working folder for the default
// path, as the user knows it, not the settings' label.
std::wstring refused_folder(const std::wstring& dir) {
    if (!dir.empty()) return dir;
    char here[PATH_MAX];
    return ::getcwd(here, sizeof here) != nullptr ? kmb_STR_path_to_w(here) : dir;
}

// The refusal of folders that hold saved numbers, each with whose they are
// as far as it shows, then the way on. A set-up names only the paths it was
// given: every other path of their computation, found by the working folder
// its marker names, holds its numbers too, and is named for it as a whole.
// marker_only: a path that holds the marker alone, refused since the working
// folder it names holds a checkpoint.
void warn_holders(const std::vector<Holder>& holders, bool marker_only = false) {
    const bool alone = holders.size() == 1;
    std::string head = marker_only ? km_R03_marker_only_message
                       : alone     ? km_R03_saved_numbers_message
                                   : "These paths hold saved numbers (\"kxr_checkpoint*.ksf\") of interrupted\n"
                                     "computations, which no other run of kalvex takes.";
    head.back() = ':';
    kmb_CON_warning(head.c_str());
    std::vector<std::string> owners;
    std::vector<std::string> resumable;
    for (const Holder& holder : holders) {
        kmb_CON_print("\n");
        km_R03_print_dir(refused_folder(holder.dir));
        kmb_CON_red(true);
        kmb_CON_print("\n");
        if (!holder.owner.empty()) {
            if (std::find(owners.begin(), owners.end(), holder.owner) == owners.end()) owners.push_back(holder.owner);
            kmb_CON_print("Its marker names the working folder of their computation:\n");
            km_R03_print_dir(kmb_STR_path_to_w(holder.owner));
            kmb_CON_red(true);
            kmb_CON_print("\n");
        }
        kmb_CON_print(shown_words(holder.shows));
        if (holder.shows == Shows::unlooked) print_reason(holder.error);
        kmb_CON_print("\n");
        if (holder.shows == Shows::its_checkpoint &&
            std::find(resumable.begin(), resumable.end(), holder.owner) == resumable.end()) {
            resumable.push_back(holder.owner);
        }
    }
    const bool others = !marker_only && !owners.empty();
    if (others) {
        kmb_CON_print(owners.size() == 1
                          ? "Every path whose marker names that working folder holds that computation's\n"
                            "saved numbers too.\n"
                          : "Every path whose marker names one of those working folders holds saved\n"
                            "numbers of that folder's computation too.\n");
    }
    kmb_CON_print(alone ? "\nChoose another path, or resume or finish that computation first, from its\n"
                        : "\nChoose other paths, or resume or finish their computation first, from its\n");
    kmb_CON_print("working folder wherever it is now. Where it was given up, delete\n"
                  "\"kxr_SwapPathID.txt\" and every \"kxr_checkpoint*.ksf\" file in ");
    // No line of the way on passes the 80th column.
    kmb_CON_print(alone && others ? "this path and in\neach of those"
                  : alone         ? "this path"
                  : others        ? "each path named\nabove and in each of those"
                                  : "each path named\nabove");
    if (resumable.empty()) {
        kmb_CON_print(".");
    } else {
        // Only a checkpoint that carries their identity is theirs to delete.
        kmb_CON_print(alone ? ", and \"kalvex Checkpoint File.txt\" in the working folder of their\ncomputation:"
                            : ", and \"kalvex Checkpoint File.txt\" in the working\nfolder of their computation:");
        for (const std::string& owner : resumable) {
            kmb_CON_print("\n");
            km_R03_print_dir(kmb_STR_path_to_w(owner));
            kmb_CON_red(true);
        }
    }
    kmb_CON_white();
}

// Opens, locks and fills the marker. The lock stays while the path is
// configured: a second run that points at the same folder cannot take the
// marker, and so never creates member files over this run's files nor sweeps
// them away. The marker is emptied only once the lock is held.
int make_marker(const std::wstring& dir, std::size_t group, std::size_t index, bool taking_back) {
    std::wstring folder = dir;
    const std::string name = narrow_of(kmb_STR_path_join(folder, km_R03_marker_name));
    const int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        return -1;
    }
    char tag[8];
    const int length = std::snprintf(tag, sizeof tag, "%02u\t%c", static_cast<unsigned>(group % 100),
                                     static_cast<char>('0' + index));
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return -1;
    }
    // The resume found its own tag there; the owner line stays with it.
    if (taking_back) {
        return fd;
    }
    if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, tag, static_cast<std::size_t>(length), 0) != length) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Null, or why the path read cannot be added.
const char* read_path(std::wstring& path) {
    wchar_t line[path_capacity];
    // A cut path would name another folder, or none: it is refused whole.
    if (kmb_CON_read_line(line, path_capacity) >= path_capacity) {
        return path_too_long;
    }
    path = (line[0] == L' ' && line[1] == L'\0') ? std::wstring() : std::wstring(line);
    return nullptr;
}

// The refusal of a folder that could not be looked into: the folder, the
// look that failed with the system's reason, and the way on.
void warn_failed_look(const FailedLook& look) {
    std::string head = km_R03_unlooked_message;
    head.back() = ':';
    kmb_CON_warning(head.c_str());
    kmb_CON_print("\n");
    km_R03_print_dir(refused_folder(look.dir));
    kmb_CON_red(true);
    kmb_CON_print("\n");
    switch (look.into) {
        case FailedLook::Into::listing: kmb_CON_print("Listing the folder failed: "); break;
        case FailedLook::Into::marker: kmb_CON_print("Reading its marker \"kxr_SwapPathID.txt\" failed: "); break;
        case FailedLook::Into::owner:
            kmb_CON_print("Its marker names the working folder of a computation:\n");
            km_R03_print_dir(kmb_STR_path_to_w(look.owner));
            kmb_CON_red(true);
            kmb_CON_print("\n");
            kmb_CON_print(owner_look_failed);
            break;
    }
    print_reason(look.error);
    kmb_CON_print("\n");
    kmb_CON_print(look.into == FailedLook::Into::owner
                      ? "Make that folder readable (its permissions, or its drive), or choose another\npath."
                      : "Make the folder readable (its permissions, or its drive), or choose another\npath.");
    kmb_CON_white();
}

// A refusal as the set-ups show it. A folder refused as another
// computation's is followed by that computation's working folder, from its
// marker, printed as the folder's own bytes: the user then knows which
// computation to resume, or to give up. A path given alone that holds saved
// numbers is refused with what it shows of them.
void warn_refused(const char* message, const std::wstring& dir) {
    if (message == km_R03_unlooked_message) {
        warn_failed_look(last_failed_look);
        return;
    }
    if (message == km_R03_saved_numbers_message) {
        warn_holders({judge_holder(dir)});
        return;
    }
    std::string owner;
    if (message == km_R03_foreign_message) {
        // Its checkpoint is named for deletion only where it carries the
        // marker's identity: another computation may have begun at a renamed
        // one's old place, and the file may be that one's.
        if (const Holder holder = judge_holder(dir); holder.shows != Shows::its_checkpoint) {
            warn_holders({holder}, true);
            return;
        }
        owner = km_R03_foreign_owner(dir);
    } else if (message == km_R03_unseen_owner_message) {
        // As the marker names it: that folder cannot be seen, so no other
        // name of it can be found.
        owner = km_R03_read_marker(dir, false).owner;
    }
    const std::string_view whole = message;
    // The first sentence ends in the working folder, which is named after it.
    const std::size_t first = whole.find(".\n");
    if (owner.empty() || first == std::string_view::npos) {
        kmb_CON_warning(message);
        return;
    }
    std::string head(whole.substr(0, first));
    head += ':';
    const std::string rest(whole.substr(first + 2));
    kmb_CON_warning(head.c_str());
    kmb_CON_print("\n");
    km_R03_print_dir(kmb_STR_path_to_w(owner));
    kmb_CON_red(true);
    kmb_CON_print("\n");
    kmb_CON_print(rest.c_str());
    kmb_CON_white();
}

void pause_after(const char* message, const std::wstring& dir = std::wstring()) {
    if (message != nullptr) {
        warn_refused(message, dir);
        kmb_CON_print("\n\n");
        kmb_CON_prompt_number(kmb_CON_press_enter, 0, UINT64_MAX);
    }
}

}  // namespace

void km_R03_warn_refused(const char* message, const std::wstring& dir) {
    warn_refused(message, dir);
}

km_R03_marker km_R03_read_marker(const std::wstring& dir, bool try_lock) {
    km_R03_marker marker;
    const int fd = open_marker(dir);
    if (fd < 0) {
        if (!km_R03_not_there(errno)) marker.error = errno;
        return marker;
    }
    if (try_lock && ::flock(fd, LOCK_SH | LOCK_NB) != 0) {
        marker.lock_error = errno;
    }
    // As far as the file goes and one byte more, no further than a marker.
    struct stat about {};
    const std::size_t room = ::fstat(fd, &about) == 0 && about.st_size >= 0
                                 ? std::min(static_cast<std::size_t>(about.st_size) + 1, marker_read_bytes)
                                 : marker_read_bytes;
    std::string content(room, '\0');
    const ssize_t length = ::pread(fd, content.data(), room, 0);
    const int read_error = errno;
    // Closed at once: a lock taken goes with it.
    ::close(fd);
    // A marker that cannot be read says nothing of whose the folder is.
    if (length < 0) {
        marker.error = read_error;
        marker.lock_error = 0;
        return marker;
    }
    marker.found = true;
    content.resize(static_cast<std::size_t>(length));
    // The leading digits are the group, one character later the path's.
    auto digits = [&content](std::size_t& at) {
        std::int64_t value = -1;
        while (at < content.size() && std::isdigit(static_cast<unsigned char>(content[at])) != 0 &&
               value < largest_marker_number) {
            value = 10 * std::max<std::int64_t>(value, 0) + (content[at] - '0');
            at++;
        }
        return value;
    };
    std::size_t at = 0;
    marker.group = digits(at);
    at++;
    marker.index = digits(at);
    const std::size_t line = content.find('\n');
    const std::string first = content.substr(0, line);
    marker.names_owner = line != std::string::npos;
    bool escaped = false;
    if (marker.names_owner) std::tie(marker.owner, escaped) = owner_of(content.substr(line + 1));
    marker.carries_identity = first.size() > km_R03_marker_tag_bytes && first[km_R03_marker_tag_bytes] == ' ';
    if (marker.carries_identity) {
        marker.identity = first.substr(km_R03_marker_tag_bytes + 1);
        const bool hex = marker.identity.size() == km_R03_identity_digits &&
                         marker.identity.find_first_not_of("0123456789abcdef") == std::string::npos;
        // A line end an editor added, or a working folder's line emptied,
        // is not the form a run writes. A name that holds a line end is
        // written escaped; an earlier version wrote it as it is, which reads
        // as written where it names this run's working folder (an editor's
        // line end names no folder).
        const bool one_line = marker.owner.find('\n') == std::string::npos;
        marker.as_written = hex && marker.names_owner && !marker.owner.empty() &&
                            (one_line || escaped || is_working_folder(marker.owner)) &&
                            marker.owner.size() < marker_owner_bytes;
    }
    return marker;
}

bool km_R03_saved_number_name(const std::string& name) {
    return name.size() > 17 && name.compare(0, 14, "kxr_checkpoint") == 0 &&
           name.compare(name.size() - 4, 4, ".ksf") == 0;
}

km_R03_saved_look km_R03_look_for_saved_numbers(const std::wstring& dir) {
    km_R03_saved_look look;
    const std::string folder = folder_with_slash(dir);
    std::vector<std::string> names;
    if (kmf_IO_current().list(folder.c_str(), names) != 0) {
        // A folder that is not there holds none; one that cannot be listed
        // may hold any.
        const int error = errno != 0 ? errno : EIO;
        if (!km_R03_not_there(error)) look.error = error;
        return look;
    }
    for (const std::string& name : names) {
        if (!km_R03_saved_number_name(name)) continue;
        struct stat about;
        if (::stat((folder + name).c_str(), &about) != 0) {
            // Gone since the listing (or a link that leads nowhere): none.
            if (km_R03_not_there(errno)) continue;
            look.error = errno;
            look.names.clear();
            return look;
        }
        // Only a file holds a number; a folder of that name, which the
        // advice to delete the files would not free, is none.
        if (S_ISREG(about.st_mode)) look.names.push_back(name);
    }
    return look;
}

km_R03_checkpoint_look km_R03_look_for_checkpoint(const std::string& owner) {
    km_R03_checkpoint_look look;
    struct stat about;
    if (stat_of_owner(owner + "/" + km_R03_owner_checkpoint_name, &about) == 0) {
        look.there = true;
    } else if (!km_R03_not_there(errno)) {
        look.error = errno;
    }
    return look;
}

std::string km_R03_foreign_owner(const std::wstring& dir) {
    const std::string owner = km_R03_marker_owner(dir);
    return !owner.empty() && holds_checkpoint(owner) ? owner : std::string();
}

std::string km_R03_marker_owner(const std::wstring& dir) {
    const std::string owner = km_R03_read_marker(dir, false).owner;
    // The folder named is this run's own (under whatever name it was
    // reached): the marker is this computation's.
    struct stat named;
    struct stat working;
    if (owner.empty() || stat_of_owner(owner, &named) != 0 || ::stat(".", &working) != 0 ||
        (named.st_dev == working.st_dev && named.st_ino == working.st_ino)) {
        return std::string();
    }
    return owner;
}

std::string km_R03_owner_line(const std::string& folder) {
    if (folder.find('\n') == std::string::npos) return folder;
    std::string line(escaped_owner_key);
    for (const char byte : folder) {
        if (byte == '\n') {
            line += "\\n";
        } else {
            if (byte == '\\') line += '\\';
            line += byte;
        }
    }
    return line;
}

km_R03_claim km_R03_judge_claim(const std::wstring& dir, const std::string& identity) {
    km_R03_claim claim;
    const km_R03_marker marker = km_R03_read_marker(dir, true);
    if (marker.error != 0) {
        claim.kind = km_R03_claim::Kind::unlooked;
        claim.error = marker.error;
        return claim;
    }
    if (!marker.found) {
        return claim;
    }
    const bool held = marker.lock_error == EWOULDBLOCK;
    claim.owner = marker.owner;
    claim.kind = km_R03_claim::Kind::ours;
    // Whose the folder is may turn on the checkpoint in the working folder
    // the marker names: where that cannot be looked into, nothing is decided.
    auto owner_unlooked = [&marker, &claim] {
        if (marker.owner.empty()) return false;
        const km_R03_checkpoint_look look = km_R03_look_for_checkpoint(marker.owner);
        if (look.error == 0) return false;
        claim.kind = km_R03_claim::Kind::unlooked;
        claim.owner = marker.owner;
        claim.error = look.error;
        return true;
    };
    if (!marker.carries_identity) {
        if (owner_unlooked()) return claim;
        // No identity: the rule of the markers that carried none.
        claim.owner = km_R03_foreign_owner(dir);
        if (!claim.owner.empty()) {
            claim.kind = km_R03_claim::Kind::other_owner;
        } else if (held) {
            claim.owner = km_R03_marker_owner(dir);
            if (!claim.owner.empty()) claim.kind = km_R03_claim::Kind::running_other;
        }
        return claim;
    }
    // Only the form a run writes shows whose the folder is: a line end an
    // editor added, or a working folder's line emptied, leaves it unproven.
    if (!marker.as_written) {
        claim.kind = km_R03_claim::Kind::unreadable;
        return claim;
    }
    if (owner_unlooked()) return claim;
    if (marker.identity != identity) {
        if (holds_checkpoint(claim.owner)) {
            claim.kind = km_R03_claim::Kind::other_owner;
        } else {
            claim.kind = held ? km_R03_claim::Kind::running_other : km_R03_claim::Kind::other_identity;
        }
        return claim;
    }
    // The computation's own marker from another working folder that still
    // holds a checkpoint: two copies of the working folder, each of which
    // would resume over the same saved numbers.
    struct stat named;
    struct stat working;
    if (holds_checkpoint(claim.owner) && stat_of_owner(claim.owner, &named) == 0 && ::stat(".", &working) == 0 &&
        (named.st_dev != working.st_dev || named.st_ino != working.st_ino)) {
        claim.kind = km_R03_claim::Kind::copy;
    }
    return claim;
}

const char* km_R03_refuse_taking_back(const std::vector<std::wstring>& dirs, std::size_t& which) {
    std::vector<std::pair<dev_t, ino_t>> seen;
    for (which = 0; which < dirs.size(); which++) {
        const std::string folder = dirs[which].empty() ? std::string(".") : narrow_of(dirs[which]);
        struct stat about;
        if (::stat(folder.c_str(), &about) != 0 || ::access(folder.c_str(), W_OK) != 0) {
            return not_writable;
        }
        for (const auto& [device, inode] : seen) {
            if (device == about.st_dev && inode == about.st_ino) {
                return marker_refused;
            }
        }
        seen.emplace_back(about.st_dev, about.st_ino);
        // Tried on a descriptor opened for reading, let go at once.
        const int fd = open_marker(dirs[which]);
        if (fd >= 0) {
            const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
            ::close(fd);
            if (held) {
                return marker_refused;
            }
        }
    }
    return nullptr;
}

const char* km_R03_rfd::refuse_in_use() const {
    return active.empty() ? nullptr : km_R03_in_use_message;
}

const char* km_R03_rfd::add_group(std::int32_t type) {
    if (const char* refused = refuse_in_use()) {
        return refused;
    }
    if (groups.size() >= km_R03_max_groups) {
        return too_many_groups;
    }
    auto group = std::make_unique<km_R03_group>();
    group->type = type;
    groups.push_back(std::move(group));
    // The buffers no longer match the groups until they are allocated again.
    ready = false;
    return nullptr;
}

const char* km_R03_rfd::add_path(std::size_t group_index, const std::wstring& dir, bool taking_back) {
    if (const char* refused = refuse_in_use()) {
        return refused;
    }
    if (group_index >= groups.size()) {
        return no_group;
    }
    km_R03_group& group = *groups[group_index];
    if (group.paths.size() >= km_R03_max_paths) {
        return too_many_paths;
    }
    // Asked before the writable check, whose test file would be written
    // into another computation's folder.
    if (!taking_back) {
        if (const char* foreign = refuse_foreign(dir)) {
            return foreign;
        }
    }
    if (kmb_FIL_path_writable(nullptr, dir.c_str()) != 0) {
        return not_writable;
    }
    struct stat folder;
    if (::stat(dir.empty() ? "." : narrow_of(dir).c_str(), &folder) != 0) {
        return not_writable;
    }
    // Two paths on one folder would put two members of a swap file under one
    // name, each overwriting the other.
    for (const auto& other_group : groups) {
        for (const auto& other : other_group->paths) {
            if (other->device == folder.st_dev && other->inode == folder.st_ino) {
                return marker_refused;
            }
        }
    }
    const int marker = make_marker(dir, group_index, group.paths.size(), taking_back);
    if (marker < 0) {
        return marker_refused;
    }
    auto path = std::make_unique<km_R03_path>();
    path->dir = dir;
    path->marker = marker;
    path->device = folder.st_dev;
    path->inode = folder.st_ino;
    group.paths.push_back(std::move(path));
    ready = false;
    return nullptr;
}

const char* km_R03_rfd::configure_default() {
    if (const char* refused = refuse_in_use()) {
        return refused;
    }
    reset();
    add_group(km_R03_raid0);
    if (const char* message = add_path(0, std::wstring())) {
        reset();
        return message;
    }
    compute_blocks();
    ready = false;
    return nullptr;
}

const char* km_R03_rfd::check_paths() {
    if (const char* refused = refuse_in_use()) {
        return refused;
    }
    if (!is_valid()) {
        return configure_default();
    }
    for (const auto& group : groups) {
        for (const auto& path : group->paths) {
            if (path->status != km_R03_path_failed && kmb_FIL_path_writable(nullptr, path->dir.c_str()) != 0) {
                return not_writable;
            }
        }
    }
    return nullptr;
}

void km_R03_rfd::clear_paths() {
    kmf_IO& io = kmf_IO_current();
    std::vector<std::string> names;
    for (const auto& group : groups) {
        for (const auto& path : group->paths) {
            // The working directory holds the user's own files: never swept.
            if (path->dir.empty()) {
                continue;
            }
            // A path flagged failed is never touched again.
            if (path->status == km_R03_path_failed) {
                continue;
            }
            const std::string folder = folder_with_slash(path->dir);
            if (io.list(folder.c_str(), names) != 0) {
                continue;
            }
            for (const std::string& name : names) {
                const bool swap_name = name.size() > 6 && name.compare(0, 4, "kxr_") == 0 &&
                                       name.compare(name.size() - 3, 3, ".sf") == 0;
                const bool checkpoint_object = name.size() > 17 && name.compare(0, 14, "kxr_checkpoint") == 0;
                if (swap_name && !checkpoint_object) {
                    io.unlink((folder + name).c_str());
                }
            }
        }
    }
}

void km_R03_rfd::quick_paths(std::uint64_t drives, int width, bool group_per_path) {
    auto ask = [width](std::uint64_t i, std::wstring& path) {
        for (;;) {
            kmb_CON_print("Path ");
            if (width > 0) {
                kmb_CON_print_u64_right(i, width);
            } else {
                kmb_CON_print_u64(i);
            }
            kmb_CON_print(":  ");
            const char* message = read_path(path);
            if (message == nullptr) {
                return;
            }
            kmb_CON_warning(message);
            kmb_CON_print("\n\n");
        }
    };
    // Judged together before any is added: every path that holds saved
    // numbers is named in one refusal, every one that cannot be looked into
    // after it, and nothing is written in any folder before them.
    std::vector<std::wstring> paths(drives);
    for (;;) {
        for (std::uint64_t i = 0; i < drives; ++i) {
            ask(i, paths[i]);
        }
        std::vector<Holder> holders;
        std::vector<FailedLook> unlooked;
        for (const std::wstring& path : paths) {
            const char* refused = refuse_foreign(path);
            if (refused == km_R03_saved_numbers_message) {
                holders.push_back(judge_holder(path));
            } else if (refused == km_R03_unlooked_message) {
                unlooked.push_back(last_failed_look);
            }
        }
        if (holders.empty() && unlooked.empty()) {
            break;
        }
        if (!holders.empty()) {
            warn_holders(holders);
            kmb_CON_print("\n");
        }
        for (const FailedLook& look : unlooked) {
            warn_failed_look(look);
            kmb_CON_print("\n");
        }
        kmb_CON_print("\n");
    }
    for (std::uint64_t i = 0; i < drives; ++i) {
        if (group_per_path) {
            add_group(km_R03_raid0);
        }
        for (;;) {
            const char* message = add_path(group_per_path ? i : 0, paths[i]);
            if (message == nullptr) {
                break;
            }
            warn_refused(message, paths[i]);
            kmb_CON_print("\n\n");
            ask(i, paths[i]);
        }
    }
}

void km_R03_rfd::quick_raid0() {
    reset();
    kmb_CON_purple(true);
    kmb_CON_print("Configure RAID 0\n\n");
    kmb_CON_white();
    kmb_CON_print("How many drives? (min = 1, max = ");
    kmb_CON_print_u64(km_R03_max_groups);
    kmb_CON_print(")\n");
    const std::uint64_t drives = kmb_CON_prompt_choice(L"Drives = ", 1, km_R03_max_groups);
    kmb_CON_print("\nEnter the Paths. (SPACE will use the default path.)\n");
    quick_paths(drives, 2, true);
}

void km_R03_rfd::quick_raid3() {
    reset();
    kmb_CON_purple(true);
    kmb_CON_print("Configure RAID 3\n\n");
    kmb_CON_white();
    kmb_CON_print("How many drives? (min = 2, max = ");
    kmb_CON_print_u64(km_R03_max_paths);
    kmb_CON_print(")\n");
    const std::uint64_t drives = kmb_CON_prompt_choice(L"Drives = ", 2, km_R03_max_paths);
    kmb_CON_print("Enter the Paths. (SPACE will use the default path.)\n");
    add_group(km_R03_raid3);
    quick_paths(drives, 0, false);
}

const char* km_R03_rfd::group_menu() {
    if (groups.size() >= km_R03_max_groups) {
        return too_many_groups;
    }
    kmb_CON_purple(true);
    kmb_CON_print("Add a new Group\n\n");
    kmb_CON_white();
    kmb_CON_print("Select Raid Mode:\n\n");
    kmb_CON_print("  0  -  ");
    kmb_CON_green(true);
    kmb_CON_print("RAID 0          ");
    kmb_CON_white();
    kmb_CON_print("( Multiple Drives - No Redundancy. )\n");
    kmb_CON_print("  1  -  ");
    kmb_CON_green(true);
    kmb_CON_print("RAID 3          ");
    kmb_CON_white();
    kmb_CON_print("( Tolerate up to 1 drive failure. )\n");
    kmb_CON_print("  2  -  ");
    kmb_CON_green(true);
    kmb_CON_print("Cancel\n");
    kmb_CON_white();
    kmb_CON_print("\n");
    const std::uint64_t choice = kmb_CON_prompt_choice(L"choice = ", 0, 2);
    if (choice == 2) {
        return nullptr;
    }
    return add_group(static_cast<std::int32_t>(choice));
}

const char* km_R03_rfd::path_menu(std::wstring& path) {
    if (groups.empty()) {
        return no_group;
    }
    kmb_CON_purple(true);
    kmb_CON_print("Add a new Path\n\n");
    kmb_CON_white();
    const std::uint64_t group = kmb_CON_prompt_choice(L"Which Group: ", 0, groups.size() - 1);
    kmb_CON_print("Enter Path. (SPACE will use the default path.)\n");
    kmb_CON_print("Path ");
    kmb_CON_print(":  ");
    if (const char* message = read_path(path)) {
        return message;
    }
    return add_path(group, path);
}

const char* km_R03_rfd::menu_configure(std::uint64_t bytes_needed) {
    if (const char* refused = refuse_in_use()) {
        return refused;
    }
    for (;;) {
        compute_blocks();
        print_settings(bytes_needed);
        kmb_CON_purple(true);
        for (int i = 0; i < 60; ++i) {
            kmb_CON_print("=");
        }
        kmb_CON_print("\n\n");
        kmb_CON_green(true);
        kmb_CON_print("  1  -  Quick Configure:  ");
        kmb_CON_teal(true);
        kmb_CON_print("Default Path Only\n");
        kmb_CON_green(true);
        kmb_CON_print("  2  -  Quick Configure:  ");
        kmb_CON_teal(true);
        kmb_CON_print("RAID 0  ");
        kmb_CON_red(true);
        kmb_CON_print("(No Redundancy)\n");
        kmb_CON_green(true);
        kmb_CON_print("  3  -  Quick Configure:  ");
        kmb_CON_teal(true);
        kmb_CON_print("RAID 3  ");
        kmb_CON_yellow(true);
        kmb_CON_print("(Tolerate 1 Drive Failure)\n\n");
        kmb_CON_white();
        kmb_CON_print("        Manual Configure Hybrid RAID:\n");
        kmb_CON_yellow(true);
        kmb_CON_print("  4  -      Add a new Group\n");
        kmb_CON_print("  5  -      Add a new Drive/Path\n");
        kmb_CON_print("\n");
        kmb_CON_red(true);
        kmb_CON_print("  6  -  Clear All and Start Over\n\n");
        kmb_CON_teal(false);
        kmb_CON_print("  7  -  Save Configuration to a File    (Not Available Yet)\n");
        kmb_CON_print("  8  -  Load Configuration from File    (Not Available Yet)\n");
        kmb_CON_print("\n");
        const bool valid = is_valid();
        if (valid) {
            kmb_CON_green(true);
            kmb_CON_print("  0  -  Done\n\n");
        } else {
            kmb_CON_green(false);
            kmb_CON_print("        The current configuration is invalid.\n\n");
        }
        kmb_CON_white();
        const std::uint64_t choice = kmb_CON_prompt_choice(L"option: ", valid ? 0 : 1, 6);
        kmb_CON_print("\n");
        switch (choice) {
            case 0:
                ready = false;
                return nullptr;
            case 1:
                if (const char* message = configure_default()) {
                    warn_refused(message, std::wstring());
                    kmb_CON_print("\n\n");
                    break;
                }
                return nullptr;
            case 2:
            case 3:
                if (choice == 2) {
                    quick_raid0();
                } else {
                    quick_raid3();
                }
                compute_blocks();
                ready = false;
                return nullptr;
            case 4: pause_after(group_menu()); break;
            case 5: {
                std::wstring path;
                const char* message = path_menu(path);
                pause_after(message, path);
                break;
            }
            default: reset(); break;
        }
    }
}
