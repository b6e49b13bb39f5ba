// The swap-file descriptor of kalvex: groups of folders (paths), each group
// striped RAID-0 style ("No Redundancy") or with a parity path ("Single-Bit
// Parity", RAID 3), the block size of each group, one I/O buffer per path and
// the bookkeeping of the swap files open on it.
//
// Layout of a swap file of B bytes over G groups: all groups share one stripe
// width S (data paths x block), rows of G x S logical bytes hold group 0's
// stripe, then group 1's, and so on; within a stripe, data path j holds the
// j-th block. Row r of every path is stored at byte r x block of its member
// file. A RAID-3 group's last path holds the complement of the XOR of the data
// blocks of each row, so the XOR of a whole row is all ones.
//
// The descriptor is changed only on the main thread while no swap file is
// open; the transfer threads read it and touch only their own path buffers and
// the fault counters of their own group.
#pragma once

#include <sys/types.h>

#include <cerrno>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "kalvex/swap/swap_file.h"

class km_R03_rf;
struct km_R03_group_part;

// The limits of the configuration menus.
inline constexpr std::size_t km_R03_max_groups = 64;
inline constexpr std::size_t km_R03_max_paths = 8;
// Every block is a multiple of this, and every buffer aligned to it, so member
// files can be read and written with direct I/O.
inline constexpr std::uint64_t km_R03_alignment = 4096;
// The target of one path's I/O buffer, and the buffer total of a descriptor
// without groups.
inline constexpr std::uint64_t km_R03_buffer_per_file = 67'108'864;
// The block of the group with most data paths is the smallest doubling of the
// common stripe that reaches this.
inline constexpr std::uint64_t km_R03_min_block = 262'144;
// The marker file that names a path's group and index.
inline constexpr const wchar_t* km_R03_marker_name = L"kxr_SwapPathID.txt";
// Its tag "gg\tp": two digits of the group, TAB, the path's digit.
inline constexpr std::size_t km_R03_marker_tag_bytes = 4;

inline constexpr std::int32_t km_R03_raid0 = 0;
inline constexpr std::int32_t km_R03_raid3 = 1;
inline constexpr std::int32_t km_R03_path_failed = -1;
// The paths a RAID-3 group can run without: its parity stands in for one.
inline constexpr std::int32_t km_R03_raid3_tolerance = 1;

// A path's folder as the user's messages name it: the working directory
// ("** Default Path **") where it is empty. The name, for a message that
// prints it itself, and its printer.
std::wstring km_R03_dir_name(const std::wstring& dir);
void km_R03_print_dir(const std::wstring& dir);

// The working folder of another computation that the folder dir belongs to:
// the one its marker names on its second line (mark_owner), where that
// folder holds a checkpoint (so the computation can still be resumed) and is
// not this run's working folder. Empty when the folder is not another's.
// Only reads: a resume asks it before it writes anything in any swap folder.
std::string km_R03_foreign_owner(const std::wstring& dir);
// The working folder the folder dir's marker names on its second line,
// whether or not it holds a checkpoint (a run that computes has none before
// its first), where that is not this run's own: empty where the marker names
// none, or names this one. Only reads.
std::string km_R03_marker_owner(const std::wstring& dir);

// The line of a marker that names the working folder folder (mark_owner):
// its bytes as they are, or, where they hold a line end, which would end
// the line, an escaped form that km_R03_read_marker reads back exactly.
std::string km_R03_owner_line(const std::string& folder);

// The identity of a computation (kxr_CPT_computation_identity), as its
// markers carry it behind the tag: this many lower-case hexadecimal digits.
inline constexpr std::size_t km_R03_identity_digits = 64;

// A path's marker, read whole: "gg\tp", the identity behind the tag where
// the computation had one (" <identity>"), then the working folder on the
// second line (mark_owner). Every judge of whose a folder is reads it here,
// so that each reads the same bytes the same way.
struct km_R03_marker {
    bool found = false;             // there, and opened for reading
    int lock_error = 0;             // where a lock was tried: its errno, 0 when the lock was free
    std::int64_t group = -1;        // the tag's leading digits; -1 where there are none
    std::int64_t index = -1;        // the digits one character after them; -1 where there are none
    bool carries_identity = false;  // the tag is followed by a space on the first line
    std::string identity;           // the rest of the first line after that space
    bool names_owner = false;       // there is a second line
    std::string owner;              // the working folder it names (bytes, to the end of what was read;
                                    // the escaped form read back)
    bool as_written = false;        // identity and working folder in the form a run writes them
    // The look failed for another reason than the marker's not being there
    // (found is false): the system's error number. Nothing may then be
    // judged of whose the folder is.
    int error = 0;
};
// Only reads. With try_lock, a shared lock is tried at once on the marker
// and let go with it: a run that holds its paths keeps them locked.
km_R03_marker km_R03_read_marker(const std::wstring& dir, bool try_lock);

// Whether a look's error number says only that the thing looked for is not
// there (no such file, or a part of the path that is no folder). Every other
// failed look decides nothing of whose a folder is.
inline bool km_R03_not_there(int error) {
    return error == ENOENT || error == ENOTDIR;
}

// Whether a name is a saved number's: "kxr_checkpoint*.ksf", the object files
// that a checkpoint's frames name.
bool km_R03_saved_number_name(const std::string& name);

// What one look into a folder found of saved numbers: the regular files
// named as saved numbers ("kxr_checkpoint*.ksf"; a folder or other entry of
// such a name holds none and may stay), or that the look failed for another
// reason than the folder's not being there (a folder not there holds none).
// Where it failed, nothing it would have found may be judged on: the folder
// is nobody's to take, and nothing in it is deleted.
struct km_R03_saved_look {
    std::vector<std::string> names;  // the saved numbers there, in listing order
    int error = 0;                   // the look failed: the system's error number
    bool failed() const { return error != 0; }
    bool holds() const { return !names.empty(); }
};
// Only reads: lists the folder through the member files' door (kmf_IO) and
// asks the system what each entry of a saved number's name is.
km_R03_saved_look km_R03_look_for_saved_numbers(const std::wstring& dir);

// Whether the working folder of these bytes holds a checkpoint file, as one
// look shows: error 0 and there or not, or the system's error number where
// the look failed otherwise than by the file's or the folder's not being
// there (a folder that cannot be searched, an I/O error).
struct km_R03_checkpoint_look {
    bool there = false;
    int error = 0;
};
km_R03_checkpoint_look km_R03_look_for_checkpoint(const std::string& owner);

// Whose a folder is, by its marker, to the resume of the computation of
// this identity. A marker whose tag carries an identity (mark_owner) is the
// computation's of that identity alone, wherever its working folder went;
// one without (written by an earlier version, or given back by hand as the
// tag alone) is judged by the working folder it names, as
// km_R03_foreign_owner does.
struct km_R03_claim {
    enum class Kind {
        none,             // no marker to read there
        ours,             // this computation's
        other_owner,      // another's: names another working folder that holds a checkpoint
        other_identity,   // another computation's identity, its working folder not seen
        running_other,    // held by a kalvex computing another computation now, before
                          // its first checkpoint: another identity, or none and another
                          // working folder named (km_R03_marker_owner)
        unreadable,       // an identity, but not in the form a run writes
        copy,             // this identity, from another working folder that
                          // holds a checkpoint: the working folder was copied,
                          // where that checkpoint is this computation's too
                          // (which the checkpoint layer reads)
        unlooked,         // a look that decides it failed: the marker could not
                          // be read (owner empty), or the working folder it
                          // names could not be looked into for its checkpoint
    };
    Kind kind = Kind::none;
    std::string owner;  // the working folder the marker names (bytes)
    int error = 0;      // unlooked: the system's error number
};
// Only reads, as km_R03_foreign_owner.
km_R03_claim km_R03_judge_claim(const std::wstring& dir, const std::string& identity);

// The refusals of add_path that a resume can judge for all its folders at
// once without writing anything (a folder its permissions or its mount keep
// from being written, a folder taken twice, a marker another program holds
// locked), so that it stops before a test file is written in any of them.
// Null, or the reason add_path would give, with the index of its folder.
const char* km_R03_refuse_taking_back(const std::vector<std::wstring>& dirs, std::size_t& which);
inline constexpr const char* km_R03_not_writable_message = "This path is not writable.";

struct km_R03_path {
    km_R03_path() = default;
    km_R03_path(const km_R03_path&) = delete;
    km_R03_path& operator=(const km_R03_path&) = delete;
    // Closes the marker (releasing its lock), deletes it unless a checkpoint
    // still names the path or the path was flagged failed, and frees the
    // buffer.
    ~km_R03_path();

    std::wstring dir;      // empty: the working directory ("Default Path")
    int marker = -1;       // the open, locked marker file
    dev_t device = 0;      // identity of the folder, so it is configured once
    ino_t inode = 0;
    // 0 ok, N > 0 read faults repaired from parity, -1 flagged failed (its
    // member files are neither made, read, written nor deleted any more, and
    // nothing else in its folder is touched either).
    std::int32_t status = 0;
    void* buffer = nullptr;  // buffer_blocks x block bytes, 4,096-aligned
    // The folder refused direct I/O and that has been said once.
    bool buffered_noted = false;
    // A checkpoint names this path: its marker outlives the run (also one
    // that an exception ends), so that the resume finds the folder it striped
    // the saved numbers over.
    bool keep_marker = false;

    // What this start knows of the files the computation left in the folder
    // of a path flagged failed, which is not looked at again from the flag on
    // (so the end of the computation names them without a look): listed, for
    // a flag of this start with the folder there; gone, for a folder found
    // gone at this start; foreign, for a folder found holding another
    // computation's drive and flagged at this start (nothing there is this
    // computation's); unlooked, for a folder flagged at this start where a
    // look into it failed (whose its files are is not known); earlier, for a
    // flag of an earlier start.
    enum class Left { listed, gone, foreign, unlooked, earlier };
    Left left = Left::listed;
    // Foreign: the working folder of the computation the folder belongs to.
    std::string foreign_owner;
    // Listed: the names of the files left there, each one the computation
    // held in the folder at the flag (nothing there is deleted after it) or
    // found there after it (a saved number being taken back).
    std::set<std::wstring> left_files;
    // full_name: a file of the computation in this folder that stays there.
    void note_left(const std::wstring& full_name);
};

struct km_R03_group {
    std::int32_t type = km_R03_raid0;
    std::vector<std::unique_ptr<km_R03_path>> paths;
    std::int32_t failed = 0;  // paths flagged failed
    std::uint64_t block = 0;  // bytes; the unit of every member file of the group
    std::uint64_t buffer_blocks = 0;
    std::set<km_R03_group_part*> files;  // this group's parts of the open swap files

    // Paths that hold data: all for RAID 0, all but the parity path for RAID 3.
    std::uint64_t data_paths() const;
    std::uint64_t stripe_width() const { return data_paths() * block; }
    // Further path failures the group survives: km_R03_raid3_tolerance -
    // failed for RAID 3, 0 for RAID 0.
    std::int32_t tolerance() const;
    // Flags one of its paths failed, as the user chooses when a member file
    // fails: the path's status and the group's count change together, since
    // transfers skip the path by its status while the tolerance and the
    // opening of files go by the count. The open swap files let go of their
    // members on the path (kmf_R03_file::let_go),
    // and the flag recorder in force is told.
    void flag_failed(km_R03_path& path);
};

// While one lives, every path flagged failed is told to its function, on the
// thread that flags it (a group's transfer task, or the main thread): the
// checkpoint of the running computation records the flag in its file at
// once, so that a stop right after the flag resumes without the path instead
// of asking for its folder again. Puts back the recorder it replaced.
class km_R03_flag_recorder {
public:
    explicit km_R03_flag_recorder(std::function<void(const km_R03_group&)> record);
    ~km_R03_flag_recorder();
    km_R03_flag_recorder(const km_R03_flag_recorder&) = delete;
    km_R03_flag_recorder& operator=(const km_R03_flag_recorder&) = delete;

private:
    std::function<void(const km_R03_group&)> replaced;
};

class km_R03_rfd final : public km_SFP_sfd {
public:
    km_R03_rfd() = default;
    // As release_groups.
    ~km_R03_rfd() override;

    void reset() override;
    bool is_valid() const override;
    void print_settings(std::uint64_t bytes_needed) const override;
    std::uint64_t buffer_size() const override { return buffer_total; }
    std::uint64_t disk_usage() const override { return usage; }
    std::uint64_t peak_disk_usage() const override { return peak; }
    std::uint64_t disk_usage_physical() const override;
    std::uint64_t peak_disk_usage_physical() const override;
    void note_disk_usage(std::uint64_t bytes) override;
    void set_io_size(std::uint64_t normalized) override { io_size = io_size_for(normalized); }
    void alloc_buffers(kmb_Heap* heap) override;
    const char* configure_default() override;
    const char* menu_configure(std::uint64_t bytes_needed) override;
    km_SFP_sf* open_file(std::uint64_t bytes, const wchar_t* name) override;
    km_SFP_sf* create_file(std::uint64_t bytes, const wchar_t* name) override;

    // The parity the RAID-3 groups' last paths hold beside swap files of
    // logical bytes: each group holds a share of the rows, and its parity
    // path as much as one of its data paths. 0 for RAID 0 only.
    std::uint64_t parity_bytes_for(std::uint64_t logical) const;

    // The global I/O size for a normalized one: groups x normalized x the
    // largest data-path count (at least 1). 0 without groups.
    std::uint64_t io_size_for(std::uint64_t normalized) const;

    // Configuration. Each returns null or the reason it was refused, and each
    // is refused while swap files are open.
    const char* add_group(std::int32_t type);
    // Checks, from looks that succeeded (km_R03_unlooked_message where one
    // failed), that the folder is not in use by another run (its marker is
    // locked), holds no saved numbers "kxr_checkpoint*.ksf" of any
    // computation (km_R03_saved_numbers_message, whatever its marker says),
    // and holds no marker of an interrupted computation that can still be
    // resumed (one naming an owner folder that holds its checkpoint, or one
    // carrying a computation's identity unless the owner folder it names is
    // there without a checkpoint), all before anything is written there;
    // then that it is writable and not configured already (same device and
    // inode); then writes the marker "gg\tp" and keeps it open and locked.
    // taking_back: the resume of the checkpoint that left them, which takes
    // its own marker back as it is.
    const char* add_path(std::size_t group, const std::wstring& dir, bool taking_back = false);
    // Drops every group and path (buffer_total back to 64 MiB); files still
    // open are listed in a warning and detached.
    void release_groups();
    // Block sizes and buffer sizes from the groups (after every change).
    void compute_blocks();
    // Every path's keep_marker: true while a checkpoint names the paths,
    // false once it is removed.
    void keep_markers(bool keep);
    // A computation that checkpoints into folder (absolute) starts on these
    // paths: every marker names it on a second line (and its identity
    // behind the tag, where set), so that a later
    // configuration can tell a folder whose computation can still be resumed
    // (that folder holds its checkpoint file) from one a dead run left.
    void mark_owner(const std::string& folder);
    // The identity of the computation on these paths: where set, mark_owner
    // writes it behind every marker's tag, so that a resume tells the
    // computation's own folders from another's by what they carry.
    std::string identity;
    // Null when usable; builds the default configuration when there is none.
    const char* check_paths();
    // Deletes leftover swap files ("kxr_*.sf", not checkpoint objects) from
    // every configured folder except the working directory.
    void clear_paths();
    // The quick set-ups of the menu (console dialogues). Every path of the
    // set-up is read before any is added: the paths that hold saved numbers
    // are refused together, and all are asked again.
    void quick_raid0();
    void quick_raid3();

    // The I/O performance analysis on this configuration (runtime/front).
    void benchmark_io(std::uint64_t swap_size, std::uint64_t memory, std::uint64_t threads);

    // Called by the swap files.
    void register_file(km_R03_rf* file);
    void unregister_file(km_R03_rf* file);

    std::vector<std::unique_ptr<km_R03_group>> groups;
    std::uint64_t buffer_per_file = 0;
    std::uint64_t buffer_total = km_R03_buffer_per_file;
    std::set<km_R03_rf*> active;
    std::uint64_t usage = 0;
    std::uint64_t peak = 0;
    bool ready = false;

private:
    km_R03_rf* make_file(std::uint64_t bytes, const wchar_t* name, bool create);
    // The quick set-ups' dialogue: drives paths read, all asked again while
    // any holds saved numbers, then each added (to a RAID-0 group of its own
    // made for it, group_per_path, else to group 0), a path refused for
    // another reason asked again alone. width: the columns of the path's
    // number (0: as many as it takes).
    void quick_paths(std::uint64_t drives, int width, bool group_per_path);
    const char* refuse_in_use() const;
    const char* group_menu();
    // The path read, for the refusal shown after it.
    const char* path_menu(std::wstring& path);
    void free_buffers();
};

// The checkpoint layer's reader of the identity of the computation whose
// checkpoint lies in a working folder (empty where none can be read). The
// checkpoint's reading of files sits above this layer: the program sets it
// once where it starts, so that every descriptor (a computation's, the I/O
// analysis's) and every resume judge a folder's saved numbers alike. Null
// until set: every checkpoint found counts as unread.
using km_R03_identity_reader = std::string (*)(const std::string& folder);
void km_R03_set_identity_reader(km_R03_identity_reader reader);
km_R03_identity_reader km_R03_identity_reader_set();

// The refusal every configuration change gives while swap files are open.
// The file whose presence in a marker's owner folder means that its
// computation can still be resumed (the checkpoint's own name).
inline constexpr const char* km_R03_owner_checkpoint_name = "kalvex Checkpoint File.txt";
// A new configuration would take over the folder, and with it the saved
// numbers, of a computation that can still be resumed.
inline constexpr const char* km_R03_foreign_message =
    "This path holds the marker or the saved numbers of another computation,\n"
    "which was interrupted and can still be resumed from its own working folder.\n"
    "Choose another path, or resume and finish that computation first. To give\n"
    "it up, delete its \"kalvex Checkpoint File.txt\", then \"kxr_SwapPathID.txt\"\n"
    "and every \"kxr_checkpoint*.ksf\" file in this path.";
// The same where the marker carries that computation's identity and the
// working folder it names cannot be seen: nothing shows the computation
// given up, and it may be resumed from wherever that folder went.
inline constexpr const char* km_R03_unseen_owner_message =
    "This path holds the marker of another computation, which may still be\n"
    "resumed from the working folder its marker names.\n"
    "That folder cannot be seen now: it was renamed or moved, or its drive is not\n"
    "mounted yet. Choose another path, or resume or finish that computation first,\n"
    "from its working folder wherever it is now. Where it was given up, delete\n"
    "\"kxr_SwapPathID.txt\" and every \"kxr_checkpoint*.ksf\" file in this path.";
// A new computation never takes a folder that holds saved numbers: nothing
// a look at other folders shows tells a computation given up from one whose
// working folder was renamed, moved or is on a drive not mounted yet. The
// set-ups print the whole refusal: whose they are, as far as the folder
// shows it, and the way on.
inline constexpr const char* km_R03_saved_numbers_message =
    "This path holds the saved numbers (\"kxr_checkpoint*.ksf\") of an interrupted\n"
    "computation, which no other run of kalvex takes.";
// The same where a look into the folder failed (its listing, its marker, or
// the working folder its marker names): nothing that failed to be read shows
// the folder free. The set-ups name the folder, the look and the system's
// reason, and say what to do.
inline constexpr const char* km_R03_unlooked_message =
    "This path cannot be looked into, so nothing shows whether it holds the saved\n"
    "numbers (\"kxr_checkpoint*.ksf\") of an interrupted computation, which no other\n"
    "run of kalvex takes.";
// A refusal of add_path's (configure_default's: dir empty, the default path)
// as the set-ups show it: the folder named by its folder, what it shows of
// whose it is or the look that failed with the system's reason, and the way
// on. Any other message alone.
void km_R03_warn_refused(const char* message, const std::wstring& dir);
// The same where the path holds the marker alone and the checkpoint in the
// working folder it names does not show itself to be that marker's.
inline constexpr const char* km_R03_marker_only_message =
    "This path holds the marker (\"kxr_SwapPathID.txt\") of an interrupted computation,\n"
    "which no other run of kalvex takes.";
inline constexpr const char* km_R03_in_use_message =
    "This raid file descriptor is already in use and has active allocations.";
