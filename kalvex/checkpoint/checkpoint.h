// The checkpoint of a swap-mode computation: "kalvex Checkpoint File.txt" in
// the working directory, a stack of frames (header, settings, one frame per
// active swap-mode driver, run-time figures, event log) sealed by a SHA-256
// line, and the object files (kxr_checkpoint<id>_<index>_<name>.ksf) of the
// numbers the drivers' frames name.
//
// Driver protocol: a driver opens its frame with kxr_DriverFrame (pushing a
// new one, or re-entering the saved one on resume), skips the steps below the
// saved step, takes the saved step's numbers back in save order, and after
// each later step calls set_step, saves the numbers the next steps need
// (adopt for new ones, running for ones an earlier step saved) and commits.
//
// The file is trusted to name files that are opened and later deleted, so
// reading refuses anything a computation cannot have written: object names
// of any other form, integers that overflow, lengths that disagree with each
// other. A refused file is a fatal stop that has deleted nothing.
//
// The seal covers the file's text, not the object files: a stripe of a RAID 0
// path damaged on disk would be read as good words and end in wrong digits
// reported as right. Every saved number's entry therefore records the residue
// of its words modulo 2^61 - 1. It is checked when the number is loaded on
// resume, and after every later step that read it (when the driver moves to
// its next step, and when the driver returns), always before a checkpoint
// that rests on those reads is written. A mismatch is a fatal stop that names
// the file and keeps the checkpoint.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "kalvex/bignum/swap_float.h"
#include "kalvex/runtime/base/exceptions.h"
#include "kalvex/swap/fault_handling.h"
#include "kalvex/swap/raid_descriptor.h"

class km_SFP_sfd;
class kxr_Checkpoint;

// The places of the frames with a fixed one in the stack: the header, then
// the settings ("Compute Parameters"); the drivers' frames follow, and the
// run-time figures and the event log close a file.
inline constexpr std::size_t kxr_header_frame = 0;
inline constexpr std::size_t kxr_settings_frame = 1;
inline constexpr std::size_t kxr_closing_frames = 2;

// A number saved for a checkpoint, with the residue its entry records.
class kxr_SavedObject : public kof_cdi_GFP {
public:
    kxr_SavedObject() = default;
    explicit kxr_SavedObject(kof_cdi_GFP&& number) : kof_cdi_GFP(std::move(number)) {}

    std::uint64_t residue = 0;  // of the L words from T, modulo 2^61 - 1
};

using kxr_SavedNumber = std::shared_ptr<kxr_SavedObject>;

class kxg_CPR_frame {
public:
    // A new frame at step 0 on top of the stack; cursor rises by one.
    static kxg_CPR_frame* push(kxr_Checkpoint& checkpoint, const wchar_t* name, std::int64_t& step_out,
                               std::int32_t depth);
    // Starts the record of a new step (nothing while loading).
    void set_step(std::int64_t step);
    // Takes the number over (the caller's is left empty), renames its file to
    // the object name of this step and keeps it; the adopted number.
    kof_cdi_GFP* process_GFP_adopt(const wchar_t* number_name, std::int64_t index, kof_cdi_GFP& number);
    // Keeps a number an earlier step saved in this step's record.
    kof_cdi_GFP* process_GFP_running(const kof_cdi_GFP* number);
    // The next saved number of the step being replayed.
    kof_cdi_GFP* process_GFP_loading(km_SFP_sfd& files);
    // Integer entries of a step, in save order among its numbers.
    void save_int(const wchar_t* key, std::int64_t value);
    std::int64_t load_int();
    std::int64_t load_int_in(std::int64_t low, std::int64_t high);
    // Every number of the current step against its recorded residue: a
    // mismatch is the fatal stop that names its file.
    void verify_objects() const;

    kxr_Checkpoint* owner = nullptr;
    bool loading = false;
    const wchar_t* name = nullptr;
    std::int32_t depth = 0;
    std::wstring text;
    std::size_t position = 0;
    std::vector<kxr_SavedNumber> objects;
};

class kxr_Checkpoint {
public:
    kxr_Checkpoint() = default;
    kxr_Checkpoint(const kxr_Checkpoint&) = delete;
    kxr_Checkpoint& operator=(const kxr_Checkpoint&) = delete;
    // As destroy(): the object files stay for a resume. The folder's lock
    // goes with it.
    ~kxr_Checkpoint();

    // Locks the folder the file lives in for as long as this checkpoint
    // lives (nothing when it holds the lock already); false when another
    // kalvex holds it. One file name serves every computation of a folder,
    // and the file is written late (after the first step, long after the
    // start for a Newton iteration) and deleted at the end: two computations
    // in one folder would share it, and the end of either would delete the
    // other's checkpoint. The file itself cannot carry the lock: every write
    // replaces it.
    bool hold_folder();
    // The fatal stop of a start that hold_folder refused, naming the folder;
    // resuming: the start found the checkpoint and would resume it.
    [[noreturn]] void refuse_held_folder(bool resuming) const;
    // Whether the folder the file lives in takes a file: a folder that cannot
    // be written is found before anything is computed, not at the first
    // checkpoint. false leaves errno telling why.
    bool folder_writable() const;
    // The fatal stop of a start whose folder cannot be written (error: why),
    // naming the folder; resuming: the start found the checkpoint there.
    [[noreturn]] void refuse_unwritable_folder(bool resuming, int error) const;
    // The fatal stop of a start that found the file there but could not read
    // it (error: why), naming it: nothing has been written, and the way on
    // keeps it.
    [[noreturn]] void refuse_unreadable_file(int error) const;

    // false: a new checkpoint with its header frame. true: reads, splits,
    // checks the version and the seal; every fault is a fatal stop.
    void load(bool from_file);
    void push_section(std::wstring&& section);
    // The settings frame, written through its own writer: the entries before
    // and after the swap settings block stay as given, and the block is
    // written from the descriptor as it stands at every write of the file
    // (a path flagged failed, or a fault counted on one, changes it while the
    // computation runs, and a resume must find that). A new computation
    // pushes the frame; a resumed one takes the frame read from the file.
    // From then on a path of the descriptor flagged failed is recorded in
    // the file at once (record_flags).
    void set_settings(std::wstring before_swap, const km_R03_rfd& swap, std::wstring after_swap);
    bool holds_settings() const { return settings.has_value(); }
    // The settings frame's text; a checkpoint without one is refused.
    const std::wstring& settings_text() const;
    // Whether the stack holds more than the header and the settings: a
    // checkpoint read from a file, whose closing frames a resume takes.
    bool holds_saved_run() const { return frames.size() > kxr_settings_frame + 1; }
    // The identity of the computation (kxr_CPT_computation_identity) from the
    // frames read from its file: the settings, and the start time and the
    // event log of the closing frames, which a resume takes only later.
    std::string computation_identity() const;
    // The frames of a file's text, pushed in order (none where it holds none).
    void split_frames(const std::wstring& text);
    // The file on disk written again at once, its settings block as the
    // descriptor stands now and every other frame as last written (or read),
    // read back before the rename as every checkpoint is; nothing before the
    // first checkpoint is written, which will hold the flag. A flag kept
    // only until the next checkpoint would be lost by a stop before it: the
    // next start would ask for the folder again, and one gone would refuse
    // every start.
    void record_flags();
    // Writes the file from the stack, then renews the pool.
    void write();
    // Deletes the file and the pooled numbers' object files (a finished run).
    void remove();
    // Forgets everything, keeping the object files on disk.
    void destroy();
    kxg_CPR_frame* enter_frame(const wchar_t* frame_name, std::int64_t& step_out, std::int32_t depth);
    // The object files the frames name, each entry checked (a fatal stop for
    // any that a computation cannot have written).
    std::set<std::wstring> named_objects() const;
    // Object files in the folders that no frame names: left by a run killed
    // between writing a checkpoint and deleting what it replaced. Every
    // entry is checked before anything is deleted.
    void sweep_unnamed_objects(const std::vector<std::wstring>& folders) const;
    // Pops and destroys the top frame; numbers held nowhere else go with it.
    // The cursor is the caller's.
    void release_top();

    // For the fatal stops of a checkpoint that cannot be used (kmb_ERR_FatalNote):
    // the file and its folder, that it is kept, and which files to delete
    // to start afresh.
    std::wstring refusal_note() const;
    // For the stops of a resume that wait for swap drives to come back: the
    // file is kept, and resumed from once they are back; giving it up is
    // only for drives that cannot come back.
    std::wstring drives_back_note() const;
    // For a swap-mode run that an exception ends: what the likeliest cause
    // is, and whether the next start resumes (a checkpoint file is there) or
    // starts over. member_deleted: the exception named a swap file that was
    // deleted while the run used it, which is then the cause.
    std::wstring stopped_run_note(bool member_deleted = false) const;
    // For a stop of a swap-mode run after its result was saved (its digit
    // files or its validation file not kept by the disk): that the checkpoint
    // with the result stays and that the next start in the folder resumes and
    // writes the files again; empty when no checkpoint file is there.
    std::wstring saved_result_note() const;
    // The residue of a saved number's words, recomputed from its file.
    std::uint64_t residue_of(const kof_cdi_GFP& number) const;
    // Where a check reads the number: between steps, or from inside a read
    // of a step (the file's mismatch check), when the swap context's buffer
    // holds the step's own words and the residues go through a buffer of the
    // checkpoint's own.
    enum class Reading { between_steps, within_step };
    // The fatal stop when it differs from the recorded one; its note says
    // what the next start does with the checkpoint, as that start's own
    // check finds it (restart_takes).
    void verify(const kxr_SavedObject& number, Reading reading = Reading::between_steps) const;
    // right: the recomputed residue equals the recorded one, once the member
    // of each row of each RAID-3 group at odds with its parity that holds
    // other words than were saved is found by it and mended from parity, on
    // disk too. several_members: parity is at odds with the words and no one
    // member per row gives the residue.
    enum class Check { right, changed, several_members };
    Check matches(const kxr_SavedObject& number, Reading reading = Reading::between_steps) const;
    // From now on a read of the number in any step that finds its RAID-3
    // parity at odds with its words has them checked as a resume checks
    // them (verify): mended in the member the residue names, or the run
    // stops saying why, its checkpoint kept.
    void guard(kxr_SavedObject& number) const;

    // The program's version text; a file of another version, or of another
    // form of this file (kxr_checkpoint_format), is refused.
    std::wstring version;
    // Where the file lives; empty: the working directory.
    std::wstring folder;
    // The buffer the residues are computed through: the computation's swap
    // context while it runs (no number operation uses the buffer between
    // steps); null, a small buffer of the checkpoint's own.
    const kxr_SwapContext* swap = nullptr;

    std::int64_t checkpoint_id = 0;
    std::uint64_t cursor = 1;
    std::vector<std::unique_ptr<kxg_CPR_frame>> frames;
    std::map<std::wstring, kxr_SavedNumber> pool;

private:
    std::wstring path_of(const wchar_t* file_name) const;
    // The settings frame's text from its pieces and the descriptor as it is.
    std::wstring settings_frame_text() const;
    // Seals the frames' texts and puts the file in place, asking after a
    // second failure in a row as for any failed write.
    void store(const std::vector<std::wstring>& texts);
    // That the checkpoint is kept and the next start resumes from it, or
    // that none has been written yet.
    std::wstring kept_note() const;
    // The checkpoint file's name, then "in the folder" and the folder.
    std::wstring file_in_folder() const;
    std::uint64_t residue_through(const kof_cdi_GFP& number, Reading reading) const;
    std::uint64_t residue_through(km_SFP_sf* file, km_u64 T, km_u64 L, Reading reading) const;
    // matches for the number's words as file holds them; dry: settling
    // nothing (what another start's check of the same files finds).
    Check check_words(km_SFP_sf* file, const kxr_SavedObject& number, Reading reading, bool dry) const;
    // Whether the next start's check of the number takes its words: its
    // files opened anew, as a resume opens them, and checked by the resume's
    // own check, dry. A running computation's own mends of them in memory
    // do not count.
    bool restart_takes(const kxr_SavedObject& number) const;
    // For the stop of a running computation on a saved number that the
    // next start's check takes: the checkpoint is kept, and that start
    // resumes from it.
    std::wstring restart_note() const;
    // The open folder whose lock this checkpoint holds; -1 when none.
    int folder_lock = -1;
    // What the next start does with this checkpoint, for every stop that
    // has no advice of its own, while it is loaded.
    std::optional<kmb_ERR_NextStartNote> next_start;
    struct Settings {
        std::wstring before_swap;
        const km_R03_rfd* swap = nullptr;
        std::wstring after_swap;
    };
    std::optional<Settings> settings;
    // The frames' texts of the file on disk, as last written or read.
    std::vector<std::wstring> written;
    // A flag is recorded from the thread that flags it, while the main
    // thread may write a checkpoint. Taken after the menus' lock
    // (kmd_rf2_menu_lock), never before: a flag is recorded under the menu
    // that made it, so nothing that holds this lock may take the menus'.
    std::mutex storing;
    std::optional<km_R03_flag_recorder> flag_recorder;
    // The folder as an absolute path, for the notes.
    std::wstring shown_folder() const;
};

// The driver protocol's entry and exit: push or re-enter on construction, pop
// on destruction (also when an exception unwinds the driver).
class kxr_DriverFrame {
public:
    kxr_DriverFrame(kxr_Checkpoint& checkpoint, const wchar_t* name, std::int32_t depth = 0);
    // A driver that returns has read its last step's numbers since they were
    // checked: they are checked again (not while an exception unwinds it).
    ~kxr_DriverFrame() noexcept(false);
    kxr_DriverFrame(const kxr_DriverFrame&) = delete;
    kxr_DriverFrame& operator=(const kxr_DriverFrame&) = delete;

    kxg_CPR_frame* operator->() const { return frame; }
    // Step k runs its work (the saved step is below it).
    bool runs(std::int64_t k) const { return k > saved_step; }
    // Step k is the one to replay: its numbers come back from the file.
    bool replays(std::int64_t k) const { return k == saved_step; }

    kxr_Checkpoint& checkpoint;
    kxg_CPR_frame* frame;
    std::int64_t saved_step = 0;

private:
    int exceptions_at_entry;
};

// The form of the file and of its entries; part of the version text written
// into it, so that a file of an earlier form is refused by the version check.
// 2: every saved number's entry records the residue of its words.
inline constexpr int kxr_checkpoint_format = 2;

// The identity of the computation whose checkpoint lies in the working
// folder of these bytes, read from its frames as a resume reads its own;
// empty where no whole, sealed checkpoint file can be read there. Only
// reads: the file may be another computation's.
std::string kxr_CPT_identity_in_folder(const std::string& folder);
// Hands kxr_CPT_identity_in_folder down to the swap layer's judging of
// folders (km_R03_set_identity_reader); called once where the program starts.
void kxr_CPT_register_identity_reader();

// True when name has the form kxr_checkpoint<digits>_<digits>_<word>.ksf with
// a word of letters and digits: the only files a checkpoint may name.
bool kxr_CPT_valid_object_name(const std::wstring& name);
// The object name a step's number gets.
std::wstring kxr_CPT_object_name(std::int64_t checkpoint_id, std::int64_t index, const wchar_t* number_name);
// Writes bytes to path_new, syncs it, reads it back, renames it over path and
// syncs the folder. Nothing of the old file is touched before the new one is
// complete and reads back as written; on any failure the new file is removed:
// failed (errno kept), or read_back_differs (the write reported success, yet
// the file holds other bytes).
enum class kxr_CPT_Replaced { done, failed, read_back_differs };
kxr_CPT_Replaced kxr_CPT_replace_file(const std::string& path_new, const std::string& path,
                                      const std::vector<unsigned char>& bytes);
