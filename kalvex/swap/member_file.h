// One member file of a swap file: its blocks on one path, the transfers of
// whole blocks, and the residues that tell the words read back from those
// written.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "kalvex/runtime/base/exceptions.h"

struct km_R03_path;

// A member file's transfer moved less than asked. The warning ("Read Fault\n",
// "Write Fault\n") is not printed where the fault happens, on a path's own
// thread, but with the report and the menu that answer it.
class kmf_R03_transfer_fault : public km_exception {
public:
    kmf_R03_transfer_fault(int32_t code, const char* warning, std::wstring path);
    const char* warning;
};

// A member file that is no longer there when it is to take a new name:
// deleted (by hand, by a program cleaning the folder) while the computation
// held it open. Its words went with its last handle.
class kmf_R03_missing_member : public km_exception {
public:
    explicit kmf_R03_missing_member(std::wstring path);
};

// Bytes [begin, end) of one block.
struct kmf_R03_span {
    std::uint64_t begin = 0;
    std::uint64_t end = 0;
};

// One member file. Names reach the system in the user's character set
// (kmb_STR_w_to_a_heap); blocks are the group's.
// Member files are opened with direct I/O where the file system accepts it,
// buffered otherwise.
class kmf_R03_file {
public:
    kmf_R03_file() = default;
    kmf_R03_file(const kmf_R03_file&) = delete;
    kmf_R03_file& operator=(const kmf_R03_file&) = delete;
    // Flushes, closes and (when delete_on_close) deletes; warns, never throws.
    // A member that is not open is left as it is.
    ~kmf_R03_file();

    // Opens (create = false: existing, read-only) or creates (read-write, an
    // existing file reused) the member and sizes it to blocks x block bytes.
    // Throws km_exception on failure, with the path as wide text.
    void make(km_R03_path& where, const std::wstring& full_name, std::uint64_t block_bytes, std::uint64_t blocks,
              bool create);
    // Positioned transfers of whole blocks; a short transfer is a fault (EIO
    // when the system gave no error number). Nothing for 0 blocks or a member
    // that is not open.
    void read_at(std::uint64_t first_block, std::uint64_t blocks, void* memory);
    void write_at(std::uint64_t first_block, std::uint64_t blocks, const void* memory);
    // The first block of [first_block, first_block + blocks), as it lies in
    // memory after read_at, whose words differ from those this object last
    // wrote there; no_block when every block matches or was not written by
    // this object (a file opened from an earlier run, a block not yet
    // written: nothing is known of their words).
    std::uint64_t first_changed_block(std::uint64_t first_block, std::uint64_t blocks, const void* memory);
    static constexpr std::uint64_t no_block = ~std::uint64_t{0};
    // A read of a block of which the transfer wants the bytes of one span:
    // true when the pieces that hold any of them differ from those this
    // object last wrote there.
    bool wanted_words_changed(std::uint64_t block_index, const void* memory, kmf_R03_span wanted);
    // The pre-read of a block that a write replaces in part. The write
    // keeps the words of the block it does not replace as they are, those
    // that differ from the ones this object wrote included: where a piece
    // not wholly inside one of the replaced spans (merged, sorted) differs,
    // or held suspect bytes already, the bytes it keeps become its suspect
    // bytes (pending_suspects, taken up by the write). A read that wants a
    // suspect byte stops there; the piece's other bytes stay checked (its
    // residue is taken with the suspect bytes as zeros), and once writes
    // have replaced every suspect byte the piece is whole again. Words that
    // a write replaces are never read again.
    void note_kept_words(std::uint64_t block_index, const void* memory, const std::vector<kmf_R03_span>& replaced);
    // Every write of a batch is done: what its pre-reads noted is in the
    // residues now.
    void batch_written();
    // Writes one block in place of the one on disk (a block rebuilt from
    // parity) through a handle of its own opened for writing, as a kept
    // member is open for reading only, syncs it and reads it back into
    // check (block bytes, aligned as every buffer). False when any of that
    // fails (error: the errno of the call that failed) or the block read
    // back differs (error 0); the member stays open as it was.
    bool write_back(std::uint64_t block_index, const void* memory, void* check, int& error);
    // A member of a path flagged failed: named, never opened, never deleted.
    void name_unopened(const std::wstring& full_name, std::uint64_t block_bytes);
    // Its path has just been flagged failed: the member is closed where it
    // stands, without the flush (a dying drive may hang on it, and parity
    // stands in for its words), and from then on neither read, written,
    // renamed nor deleted. Its file stays on the disk for the user to delete.
    void let_go();
    // Closes the member as the destructor does, without deleting it.
    void close_member();
    // Renames to new_name and reopens (read-only when keep, read-write
    // otherwise). Throws km_exception.
    void rename_to(km_R03_path& where, const std::wstring& new_name, bool keep);

    bool open = false;
    // make opened or created the file: it is on the disk, open or not.
    bool made = false;
    std::wstring path;
    std::string narrow;  // path as the file system is given it
    int fd = -1;
    std::uint64_t block = 0;
    bool delete_on_close = true;
    // A read fault of this member has been said to be mended from parity:
    // a file cut short or a failing drive faults in every batch that reads
    // it, and once names it.
    bool read_fault_told = false;
    // The same for a block of it found holding other words than were
    // written and rebuilt from parity: the block stays so on disk, and
    // every read of it until a write replaces it finds it again.
    bool changed_told = false;

private:
    // Per residue index, the block's bytes the pre-reads of a write batch
    // found suspect, until its write is done; and those of the pieces
    // written so.
    std::map<std::uint64_t, std::vector<kmf_R03_span>> pending_suspects;
    std::map<std::uint64_t, std::vector<kmf_R03_span>> suspects;
    // The residue (kmb_HSH_hash_c64, folded to 32 bits) of each piece of
    // each block as this object last wrote it (its suspect bytes as zeros),
    // unknown_residue where it wrote none: pieces_per_block pieces of piece_length bytes, the last of a block
    // shorter when the block is not a multiple. Members are moved in whole
    // blocks only (a partial write reads its first and last blocks and
    // writes them back whole), so each write replaces the residue of every
    // piece it covers. One swap file is transferred by one caller at a time,
    // and within a transfer each member by one thread: no lock.
    std::vector<std::uint32_t> residues;
    std::uint64_t piece_length = 0;
    std::uint64_t pieces_per_block = 1;
    static constexpr std::uint32_t unknown_residue = ~std::uint32_t{0};
    // Kept for good (rename with keep: a checkpoint's saved number, never
    // written again): each block is checked by its next read, the one from
    // which the checkpoint takes the number's own residue, and from then on
    // that residue guards it (the checkpoint refuses a number that no longer
    // matches, and a resume could not use it either).
    bool residues_once = false;

    void open_member(km_R03_path& where, bool writable, bool create);
    // read_at and write_at through handle, the member's own or another
    // open on the same file (write_back's).
    void read_through(int handle, std::uint64_t first_block, std::uint64_t blocks, void* memory);
    void write_through(int handle, std::uint64_t first_block, std::uint64_t blocks, const void* memory);
    std::uint64_t piece_bytes(std::uint64_t k) const;
    // The residue of the piece at bytes, its suspect bytes as zeros.
    std::uint32_t residue_now(std::uint64_t index, const unsigned char* bytes) const;
    // Some suspect byte of the piece lies in wanted.
    bool suspect_within(std::uint64_t index, kmf_R03_span wanted) const;
    // Residue index against the words at bytes (forgotten once checked when
    // residues_once).
    bool piece_changed(std::uint64_t index, const unsigned char* bytes);
};

// How often reserving space failed in this process (the warning is given once).
extern std::uint64_t kmf_R03_fallocate_failures;
