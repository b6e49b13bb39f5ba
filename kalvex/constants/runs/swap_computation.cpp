// The swap-mode side of the settings record and the running computation: the
// settings in the checkpoint, the taking of checkpoints between the drivers'
// steps, the resume of the run-time figures, and the digit output of a result
// in a swap file.
#include <sys/stat.h>

#include <limits>
#include <string>
#include <utility>

#include "kalvex/checkpoint/checkpoint.h"
#include "kalvex/checkpoint/checkpoint_text.h"
#include "kalvex/checkpoint/swap_settings.h"
#include "kalvex/constants/computation.h"
#include "kalvex/constants/constant.h"
#include "kalvex/runtime/base/exceptions.h"

namespace {

constexpr std::int64_t largest = std::numeric_limits<std::int64_t>::max();

// The event log is a byte text; one character per byte keeps every byte.
std::wstring widen_bytes(const std::string& text) {
    std::wstring wide(text.size(), L'\0');
    for (std::size_t i = 0; i < text.size(); i++) wide[i] = static_cast<unsigned char>(text[i]);
    return wide;
}

std::string narrow_bytes(const std::wstring& text) {
    std::string narrow(text.size(), '\0');
    for (std::size_t i = 0; i < text.size(); i++) narrow[i] = static_cast<char>(text[i] & 0xFF);
    return narrow;
}

// The "Run-Time Parameters" frame of a checkpoint read from its file, the
// first of its closing frames, in the order it is written.
struct RunTimeFigures {
    std::wstring time_start;
    double wall_time = 0;
    double cpu_time = 0;
    std::int64_t peak = 0;
    std::int64_t checkpoint_id = 0;
};
RunTimeFigures run_time_figures(const kxr_Checkpoint& checkpoint) {
    const std::wstring& runtime = checkpoint.frames[checkpoint.frames.size() - kxr_closing_frames]->text;
    RunTimeFigures figures;
    std::size_t at = kxr_CPT_skip_entry(runtime, 0);
    if (at == kxr_CPT_npos) kxr_CPT_corrupted();
    at = kxr_CPT_read_text(runtime, at, figures.time_start);
    at = kxr_CPT_read_double(runtime, at, figures.wall_time);
    at = kxr_CPT_read_double(runtime, at, figures.cpu_time);
    at = kxr_CPT_read_int_in(runtime, at, 0, largest, figures.peak);
    kxr_CPT_read_int_in(runtime, at, 0, largest, figures.checkpoint_id);
    return figures;
}

// The output folder of a resumed run, given as the bytes of its name (the
// current folder when empty).
bool output_folder_exists(const std::string& folder) {
    struct stat status {};
    return folder.empty() || (::stat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode));
}

}  // namespace

void kxr_ComputeParameters::write_checkpoint(kxr_Checkpoint& checkpoint) const {
    std::wstring text;
    kxr_CPT_section_header(text, L"Compute Parameters");
    kxr_CPT_write_int(text, L"constant_id       :", constant_id);
    kxr_CPT_write_int(text, L"param             :", static_cast<std::int64_t>(param));
    kxr_CPT_write_int(text, L"algorithm         :", algorithm);
    kxr_CPT_write_int(text, L"mode              :", mode);
    kxr_CPT_write_int(text, L"p                 :", static_cast<std::int64_t>(p));
    kxr_CPT_write_int(text, L"dec               :", static_cast<std::int64_t>(dec));
    kxr_CPT_write_int(text, L"hex               :", static_cast<std::int64_t>(hex));
    kxr_CPT_write_name(text, L"path              :", path);
    kxr_CPT_write_int(text, L"digits_per_file   :", digits_per_file);
    kxr_CPT_write_int(text, L"tds               :", static_cast<std::int64_t>(tds));
    kxr_CPT_write_int(text, L"minIO             :", static_cast<std::int64_t>(minIO));
    std::wstring after_swap;
    kxr_CPT_write_int(after_swap, L"ML                :", static_cast<std::int64_t>(ML));
    kxr_CPT_write_int(after_swap, L"memTW             :", static_cast<std::int64_t>(memTW));
    kxr_CPT_write_int(after_swap, L"memIO             :", static_cast<std::int64_t>(memIO));
    kxr_CPT_write_int(after_swap, L"Osize             :", static_cast<std::int64_t>(Osize));
    kxr_CPT_write_int(after_swap, L"Msize             :", static_cast<std::int64_t>(Msize));
    kxr_CPT_write_int(after_swap, L"Fsize             :", static_cast<std::int64_t>(Fsize));
    checkpoint.set_settings(std::move(text), swap_descriptor, std::move(after_swap));
    checkpoint.cursor++;
}

void kxr_ComputeParameters::load_checkpoint(kxr_Checkpoint& checkpoint) {
    const std::wstring& text = checkpoint.settings_text();
    std::size_t at = kxr_CPT_skip_entry(text, 0);
    if (at == kxr_CPT_npos) kxr_CPT_corrupted();
    std::int64_t value = 0;
    at = kxr_CPT_read_int_in(text, at, 0, std::numeric_limits<std::int32_t>::max(), value);
    constant_id = static_cast<std::int32_t>(value);
    at = kxr_CPT_read_int_in(text, at, 0, largest, value);
    param = static_cast<std::uint64_t>(value);
    at = kxr_CPT_read_int_in(text, at, 0, std::numeric_limits<std::int32_t>::max(), value);
    algorithm = static_cast<std::uint32_t>(value);
    at = kxr_CPT_read_int_in(text, at, 0, 1, value);
    mode = static_cast<std::int32_t>(value);
    at = kxr_CPT_read_int_in(text, at, 1, largest, value);
    p = static_cast<km_u64>(value);
    at = kxr_CPT_read_int_in(text, at, 1, largest, value);
    dec = static_cast<km_u64>(value);
    at = kxr_CPT_read_int_in(text, at, 0, largest, value);
    hex = static_cast<km_u64>(value);
    kxr_CPT_Folder output = kxr_CPT_read_folder(text, at, output_folder_exists);
    if (output.by_letters) kxr_CPT_print_found_by_letters(output, "output folder", "exists");
    path = std::move(output.path);
    at = output.next;
    at = kxr_CPT_read_int_in(text, at, -1, largest, digits_per_file);
    at = kxr_CPT_read_int_in(text, at, 1, static_cast<std::int64_t>(kxr_largest_thread_count), value);
    tds = static_cast<km_u64>(value);
    at = kxr_CPT_read_int_in(text, at, 0, largest, value);
    minIO = static_cast<km_u64>(value);
    const std::size_t swap_block = at;
    // The folders are judged by the identity their markers carry, taken
    // from this checkpoint: its settings, and the start time and the event
    // log of its closing frames.
    swap_descriptor.identity = checkpoint.computation_identity();
    bool flagged_at_start = false;
    kxr_CPT_Resumed resumed;
    // What this checkpoint is, before the resume takes its closing frames:
    // a folder that holds a later checkpoint's numbers shows it is an older
    // copy.
    if (checkpoint.frames.size() >= kxr_settings_frame + 1 + kxr_closing_frames) {
        resumed.checkpoint_id = run_time_figures(checkpoint).checkpoint_id;
        resumed.named = checkpoint.named_objects();
    }
    at = kxr_CPT_load_swap_settings(text, at, swap_descriptor, &flagged_at_start, &resumed);
    const std::size_t after_swap = at;
    km_u64* sizes[] = {&ML, &memTW, &memIO, &Osize, &Msize, &Fsize};
    for (km_u64* size : sizes) {
        at = kxr_CPT_read_int_in(text, at, 0, largest, value);
        *size = static_cast<km_u64>(value);
    }
    // The constant is made from what was saved, unchecked like the rest: the
    // run it resumes made the same choice.
    const km_u64 saved_ML = ML;
    make_constant(constant_id, param);
    if (static_cast<std::int32_t>(algorithm) >= constant->algorithm_count) kxr_CPT_corrupted();
    constant->check_parameter(p);
    ML = saved_ML;
    checkpoint.set_settings(text.substr(0, swap_block), swap_descriptor, text.substr(after_swap));
    // A path the user flagged at this start (its folder gone) is in the file
    // before the computation goes on.
    if (flagged_at_start) checkpoint.record_flags();
    checkpoint.cursor++;
}

void kxr_Computation::write_runtime() {
    std::wstring text;
    kxr_CPT_section_header(text, L"Run-Time Parameters");
    kxr_CPT_write_entry(text, L"m_time_start      :", time_start);
    kxr_CPT_write_double(text, L"m_bench_wall_time :", stopwatch.m_bench_wall_time);
    kxr_CPT_write_double(text, L"m_bench_cpu_time  :", stopwatch.m_bench_cpu_time);
    kxr_CPT_write_int(text, L"Peak Disk Logical :",
                      static_cast<std::int64_t>(swap.files != nullptr ? swap.files->peak_disk_usage() : 0));
    kxr_CPT_write_int(text, L"checkpoint_id     :", saved->checkpoint_id);
    saved->push_section(std::move(text));
    std::wstring log;
    kxr_CPT_section_header(log, L"Event Log");
    log += widen_bytes(event_log.contents());
    saved->push_section(std::move(log));
}

void kxr_Computation::checkpoint() {
    if (stopwatch.running) {
        // The totals saved must include the time since the last start.
        stopwatch.stop();
        stopwatch.start();
    }
    auto* descriptor = dynamic_cast<km_R03_rfd*>(swap.files);
    // The file of a swap computation must hold the settings it resumes with,
    // its paths' flags among them.
    if (descriptor != nullptr && !saved->holds_settings()) {
        kmb_ERR_assert_fail(kmb_ERR_kind_impossible_result, L"kxr_Computation::checkpoint()",
                            L"The checkpoint holds no settings frame.");
    }
    write_runtime();
    saved->write();
    // The file on disk names the swap paths now: their markers must outlive
    // this run, however it ends, until the checkpoint is removed.
    if (descriptor != nullptr) descriptor->keep_markers(true);
    saved->release_top();
    saved->release_top();
}

void kxr_Computation::commit_step(kxg_CPR_frame& frame) {
    if (frame.loading) {
        frame.loading = false;
    } else {
        checkpoint();
    }
}

void kxr_Computation::resume() {
    if (saved == nullptr || saved->frames.size() < kxr_settings_frame + 1 + kxr_closing_frames) kxr_CPT_corrupted();
    const RunTimeFigures figures = run_time_figures(*saved);
    time_start = figures.time_start;
    stopwatch.m_bench_wall_time = figures.wall_time;
    stopwatch.m_bench_cpu_time = figures.cpu_time;
    if (swap.files != nullptr) swap.files->note_disk_usage(static_cast<std::uint64_t>(figures.peak));
    saved->checkpoint_id = figures.checkpoint_id;

    const std::wstring& log = saved->frames.back()->text;
    const std::size_t body = kxr_CPT_skip_entry(log, 0);
    if (body == kxr_CPT_npos) kxr_CPT_corrupted();
    event_log.append(narrow_bytes(log.substr(body)));
    kxr_EventLog::log(&event_log, "--- Resuming From Checkpoint ---");
    saved->release_top();
    saved->release_top();
}

void kxr_Computation::output_hex_S(const kof_cdi_GFP& result) {
    if (digit_output_S.hex_S != nullptr) digit_output_S.hex_S(*this, result);
}

void kxr_Computation::output_decimal_S(const kof_cdi_GFP& result) {
    if (digit_output_S.decimal_S != nullptr) digit_output_S.decimal_S(*this, result);
}
