// The swap-file interfaces the big numbers, the transforms and the radix
// conversion code against: a descriptor (the configured folders and their
// buffers) makes swap files, and a swap file moves strided sets of pieces
// between memory and its member files. The only implementation is the RAID-0 /
// RAID-3 layout of raid_descriptor.h and raid_file.h.
//
// Failures of member files never reach the callers of read and write: they are
// repaired from parity, re-attempted or end the run through the console menus
// (fault_handling.h). Making and renaming files throw km_exception (km_error
// for a rename that cannot be undone).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class km_SFP_sf;
struct kmb_Heap;

class km_SFP_sfd {
public:
    km_SFP_sfd() = default;
    km_SFP_sfd(const km_SFP_sfd&) = delete;
    km_SFP_sfd& operator=(const km_SFP_sfd&) = delete;
    virtual ~km_SFP_sfd() = default;

    // Drops every group and path.
    virtual void reset() = 0;
    // At least one group, and every group has a data path.
    virtual bool is_valid() const = 0;
    virtual void print_settings(std::uint64_t /*bytes_needed*/) const {}
    // Bytes of all path buffers.
    virtual std::uint64_t buffer_size() const { return 0; }
    // Logical bytes of the open swap files, and their highest value so far.
    virtual std::uint64_t disk_usage() const = 0;
    virtual std::uint64_t peak_disk_usage() const = 0;
    // Physical figures are not measured: they warn "Not Implemented Yet" and
    // give the logical ones.
    virtual std::uint64_t disk_usage_physical() const = 0;
    virtual std::uint64_t peak_disk_usage_physical() const = 0;
    // Raises the peak to bytes when it is higher (a resumed run's saved peak).
    virtual void note_disk_usage(std::uint64_t bytes) = 0;
    // io_size from the user's normalized minimum I/O size.
    virtual void set_io_size(std::uint64_t normalized) { io_size = normalized; }
    // Every path's I/O buffer from the heap (null: the C heap); makes the
    // descriptor ready when the configuration is valid.
    virtual void alloc_buffers(kmb_Heap* heap) = 0;
    // One group on the default path (the working directory). Null on success,
    // else the reason.
    virtual const char* configure_default() = 0;
    // The configuration menu; null when the user leaves it with a configuration.
    virtual const char* menu_configure(std::uint64_t /*bytes_needed*/) { return nullptr; }
    // Opens the member files of an existing swap file for reading only.
    virtual km_SFP_sf* open_file(std::uint64_t bytes, const wchar_t* name) = 0;
    // Creates a new swap file of bytes bytes; a null name gives the name
    // "kxr_" + 16 lower-case hexadecimal digits + ".sf", unique among live files.
    // The caller owns the result (destroy it, or km_SFP_sf_discard it).
    virtual km_SFP_sf* create_file(std::uint64_t bytes, const wchar_t* name) = 0;
    km_SFP_sf* open_file_w(std::uint64_t bytes, const wchar_t* name) { return open_file(bytes, name); }

    // The global minimum I/O size in bytes (minIO_global).
    std::uint64_t io_size = 1'048'576;
};

// While it lives, a read of its file that finds the parity of a RAID-3
// group at odds with its words neither asks nor repairs, but notes the rows
// and passes the words on, as read or with the member chosen by
// read_rebuilt rebuilt from the others. Each row of each group noted is a
// unit of its own: parity is kept per block row, so one changed member per
// row and per group is what parity mends, whichever member that is in each.
// Destroying the hold forgets what was noted and chosen; what blame and
// blame_one_of settle stays with the file (on disk, where the member could
// be written again).
class km_SFP_parity_hold {
public:
    km_SFP_parity_hold() = default;
    km_SFP_parity_hold(const km_SFP_parity_hold&) = delete;
    km_SFP_parity_hold& operator=(const km_SFP_parity_hold&) = delete;
    virtual ~km_SFP_parity_hold() = default;

    // The units noted so far: each row at odds with parity of each group,
    // in group order and, within a group, in row order. Unit numbers stay
    // valid while no further read notes more.
    virtual std::size_t units() const = 0;
    // The members unit u may be blamed on: every member of its group, the
    // parity member last (its rebuild leaves the words as read).
    virtual std::size_t members(std::size_t u) const = 0;
    // What rebuilding each member of unit u from the others would change,
    // read from disk again: per member (the parity member's empty), the
    // 8-byte words that would differ, at their logical byte offsets. False
    // when the unit's row cannot be read.
    struct Change {
        std::uint64_t byte;  // logical offset in the file
        std::uint64_t as_read;
        std::uint64_t rebuilt;
    };
    virtual bool changes(std::size_t u, std::vector<std::vector<Change>>& out) = 0;
    // Reads from now on rebuild member k of unit u (below members(u)) in
    // its row.
    virtual void read_rebuilt(std::size_t u, std::size_t k) = 0;
    // Member k of unit u holds other words than were written there: its
    // rebuilt block is written back into it and read back, so that the disk
    // holds the words again, and a warning names its file (once per member
    // file of a hold). Where the member cannot be written, every later read
    // rebuilds it in that row.
    virtual void blame(std::size_t u, std::size_t k) = 0;
    // Of candidates of unit u that each leave the words as the residue wants
    // them, those the file's zeros do not clear. No word lies from logical
    // byte zero_from on, so there a data member reads zeros where parity is
    // at odds with it, unless it is the member that changed: then it reads
    // just what parity finds at odds. The candidates as given when the row
    // cannot be read again. Zeros that one changed member cannot leave (two
    // members read other bytes there, or one reads other bytes than parity
    // finds at odds) say that two or more changed: several, with the
    // members, candidates or not, that read other bytes than zeros there, or
    // every member of the group when fewer than two do.
    struct Told {
        std::vector<std::size_t> members;
        bool several = false;
    };
    virtual Told tell_apart(std::size_t u, const std::vector<std::size_t>& candidates, std::uint64_t zero_from) = 0;
    // Candidates of unit u of which no one can be blamed, each leaving the
    // words as read: a warning lists their files (several: two or more of
    // them changed, as tell_apart found). The words as read are right, so
    // the row's parity is made again from them and written back; where it
    // cannot be, every later read passes the row on as read.
    virtual void blame_one_of(std::size_t u, const std::vector<std::size_t>& candidates, bool several = false) = 0;
};

class km_SFP_sf {
public:
    km_SFP_sf() = default;
    km_SFP_sf(const km_SFP_sf&) = delete;
    km_SFP_sf& operator=(const km_SFP_sf&) = delete;
    // Closes every member file; deletes them unless they were kept.
    virtual ~km_SFP_sf() = default;

    // Renames every member file. keep = true makes them permanent (not deleted
    // when closed) and reopens them read-only; false reopens them read-write,
    // still deleted when closed. An existing file of the new name is replaced.
    virtual void rename(const wchar_t* name, bool keep) = 0;
    // count pieces of length bytes; piece k covers the logical bytes from
    // offset + k * stride on and lies at k * length in memory. stride >= length.
    // Both return when every group has finished; count 0 moves nothing.
    virtual void read(std::uint64_t offset, std::uint64_t stride, std::uint64_t length, std::uint64_t count,
                      void* memory) = 0;
    virtual void write(std::uint64_t offset, std::uint64_t stride, std::uint64_t length, std::uint64_t count,
                       const void* memory) = 0;
    virtual void set_delete_on_close(bool remove) = 0;

    // For a file whose words a residue kept elsewhere can check (a
    // checkpoint's saved number): the hold of its parity mismatches for the
    // time of that check, or null where the file has no parity to hold.
    // Destroy the hold before the file. A dry hold settles nothing: its
    // blame and blame_one_of neither write, nor warn, nor leave a mend (a
    // check that tells what a later start's check of the file will find).
    virtual std::unique_ptr<km_SFP_parity_hold> hold_parity_mismatches(bool /*dry*/ = false) { return nullptr; }
    // The same check, for the reads of the file's life: a read that finds
    // its RAID-3 group's parity at odds with its words where no mend of the
    // file covers them calls check instead of asking, once every group has
    // stopped, on the caller's thread, then reads again. check settles the
    // file through hold_parity_mismatches (a mend that every later read
    // keeps) or ends the run; a mismatch the read meets again goes to the
    // menu. Null: none (every mismatch asks).
    virtual void check_mismatches_by(std::function<void()> /*check*/) {}

    // rename, nothing for a null name.
    void rename_w(const wchar_t* name, bool keep) {
        if (name != nullptr) {
            rename(name, keep);
        }
    }
};

// The normal end of a temporary swap file: its member files are deleted and the
// object destroyed. Nothing for null.
inline void km_SFP_sf_discard(km_SFP_sf* file) {
    if (file != nullptr) {
        file->set_delete_on_close(true);
        delete file;
    }
}
