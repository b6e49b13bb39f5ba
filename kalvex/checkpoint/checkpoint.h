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
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class kof_cdi_GFP;
class km_SFP_sfd;
class kxr_Checkpoint;

using kxr_SavedNumber = std::shared_ptr<kof_cdi_GFP>;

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
    // As destroy(): the object files stay for a resume.
    ~kxr_Checkpoint();

    // false: a new checkpoint with its header frame. true: reads, splits,
    // checks the version and the seal; every fault is a fatal stop.
    void load(bool from_file);
    void push_section(std::wstring&& section);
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

    // The program's version text; a file of another version is refused.
    std::wstring version;
    // Where the file lives; empty: the working directory.
    std::wstring folder;

    std::int64_t checkpoint_id = 0;
    std::uint64_t cursor = 1;
    std::vector<std::unique_ptr<kxg_CPR_frame>> frames;
    std::map<std::wstring, kxr_SavedNumber> pool;

private:
    std::wstring path_of(const wchar_t* file_name) const;
};

// The driver protocol's entry and exit: push or re-enter on construction, pop
// on destruction (also when an exception unwinds the driver).
class kxr_DriverFrame {
public:
    kxr_DriverFrame(kxr_Checkpoint& checkpoint, const wchar_t* name, std::int32_t depth = 0);
    ~kxr_DriverFrame();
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
};

// True when name has the form kxr_checkpoint<digits>_<digits>_<word>.ksf with
// a word of letters and digits: the only files a checkpoint may name.
bool kxr_CPT_valid_object_name(const std::wstring& name);
// The object name a step's number gets.
std::wstring kxr_CPT_object_name(std::int64_t checkpoint_id, std::int64_t index, const wchar_t* number_name);
// Writes bytes to path_new, syncs it, renames it over path and syncs the
// folder. Nothing of the old file is touched before the new one is complete;
// false (with errno kept) on any failure, the new file then removed.
bool kxr_CPT_replace_file(const std::string& path_new, const std::string& path,
                          const std::vector<unsigned char>& bytes);
