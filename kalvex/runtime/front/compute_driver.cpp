// kxr_compute: one computation from finished settings to
// its digit files, timings, last digits and validation file.
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "kalvex/checkpoint/checkpoint.h"
#include "kalvex/checkpoint/swap_settings.h"
#include "kalvex/constants/computation.h"
#include "kalvex/constants/constant.h"
#include "kalvex/runtime/base/build_level.h"
#include "kalvex/runtime/base/console.h"
#include "kalvex/runtime/base/exceptions.h"
#include "kalvex/runtime/base/heap.h"
#include "kalvex/runtime/base/number_format.h"
#include "kalvex/runtime/base/status_line.h"
#include "kalvex/runtime/base/stopwatch.h"
#include "kalvex/runtime/base/text.h"
#include "kalvex/runtime/base/threads.h"
#include "kalvex/runtime/front/compute_driver.h"
#include "kalvex/runtime/front/custom_compute.h"
#include "kalvex/runtime/front/information_screens.h"
#include "kalvex/runtime/front/top_level.h"
#include "kalvex/runtime/front/validation_file.h"
#include "kalvex/swap/raid_descriptor.h"
#include "kalvex/swap/raid_file.h"

namespace {

// The working heap holds the working memory plus 1 MiB and 16 bytes: room for
// the heap's own table and the 16-byte rounding of its base.
constexpr std::uint64_t heap_margin = 1'048'592;
constexpr std::uint64_t table_alignment = 16;
// The AVX build's kernels read the twiddle tables in 32-byte blocks. Their
// block comes from the C heap, outside the working heap and its margin, so
// the wider alignment changes no memory figure. The FFT tables' sizes are
// multiples of 32 bytes, so the tables laid out after them in the block start
// on 32-byte boundaries too.
constexpr std::uint64_t table_block_alignment = 32;
// The status line: 79 columns, redrawn at most once a second.
constexpr std::uint64_t status_width = 79;
constexpr double status_interval = 1.0;

// The twiddle tables of a computation, built on a thread of their own while the
// working heap is committed and the frequency measured: none of the three
// reads anything of the others.
struct DriverTableBuild {
    km_MULv3::TwiddleTables* tables;
    void* block;
    std::uint64_t bits;
    std::uint64_t threads;
};

void driver_table_build_task(kmb_Thread& thread) {
    const auto& build = *static_cast<const DriverTableBuild*>(thread.data);
    kxr_build_tables(*build.tables, build.block, build.bits, build.threads);
}

void driver_frequency_task(kmb_Thread& thread) { static_cast<kxr_Computation*>(thread.data)->measure_frequency(); }

void print_seconds_line(const char* label, double seconds) {
    kmb_CON_green();
    kmb_CON_print(label);
    kmb_CON_yellow();
    kmb_TIM_print_seconds(seconds);
    kmb_CON_wprint(L"\n");
}

// A step below that leaves by an exception must not leave a thread writing
// into the driver's frame.
struct JoinOnExit {
    kmb_Thread* thread = nullptr;
    ~JoinOnExit() {
        if (thread != nullptr) kmb_THR_wait(*thread);
    }
    void wait() {
        if (thread != nullptr) kmb_THR_wait(*thread);
        thread = nullptr;
    }
};

void print_time(const char* label, const std::wstring& time, const char* end) {
    kmb_CON_print(label);
    kmb_CON_yellow();
    kmb_CON_wprint(time.c_str());
    kmb_CON_white();
    kmb_CON_print(end);
}

void warn_if_memory_short(const kxr_ComputeParameters& settings) {
    const std::uint64_t available = kmb_SYS_available_memory();
    if (available != 0 && available < settings.Osize + settings.ML) {
        kmb_CON_warning(
            "Warning:\nThere is insufficient available physical memory to perform this computation.\n\n"
            "Insufficient memory may lead to virtual memory thrashing which can cause severe\n"
            "performance degradation and/or system unresponsiveness.\n\n");
        kxr_wait_for_enter();
        kmb_CON_print("\n\n");
    }
}

// A new computation keeps its checkpoint in fresh; a resumed one brings its own.
kxr_Checkpoint* open_checkpoint(const kxr_ComputeParameters& settings, kxr_Checkpoint& fresh,
                                kxr_Checkpoint* resumed) {
    fresh.version = kxr_checkpoint_version();
    if (resumed != nullptr) return resumed;
    fresh.load(false);
    settings.write_checkpoint(fresh);
    return &fresh;
}

void print_settings(const kxr_ComputeParameters& settings) {
    kmb_CON_print("Constant :  ");
    kxr_print_constant(settings);
    kmb_CON_print("\n");
    kmb_CON_print("Algorithm:  ");
    kxr_print_algorithm(settings);
    kmb_CON_print("\n\n");
    kmb_CON_print("Decimal Digits    :   ");
    kmb_CON_green();
    kmb_CON_print_u64_commas(settings.dec, 0);
    kmb_CON_white();
    kmb_CON_print("\n");
    kmb_CON_print("Hexadecimal Digits:   ");
    kmb_CON_green();
    if (settings.hex == 0) {
        kmb_CON_print("Disabled");
    } else {
        kmb_CON_print_u64_commas(settings.hex, 0);
    }
    kmb_CON_white();
    kmb_CON_print("\n\n");
    kmb_CON_print("Threads:    ");
    kmb_CON_teal();
    kmb_CON_print_u64(settings.tds);
    kmb_CON_white();
    kmb_CON_print("\n");
    kmb_CON_print("Mode   :    ");
    kmb_CON_teal();
    kmb_CON_print(settings.mode == 0 ? "Ram Only" : "Swap Mode");
    kmb_CON_white();
    kmb_CON_print("\n\n");
}

// Every marker names where this computation's checkpoint lives: a second
// computation pointed at these folders is refused for as long as this one
// can be resumed from there. And, once it is known, what the computation
// is, which travels with it wherever its working folder goes: a resume
// takes a folder as its own by that.
void mark_swap_folders(kxr_ComputeParameters& settings, const kxr_Checkpoint& checkpoint,
                       const kxr_Computation& computation) {
    std::error_code error;
    std::string owner = std::filesystem::absolute(".", error).lexically_normal().string();
    while (owner.size() > 1 && owner.back() == '/') owner.pop_back();
    settings.swap_descriptor.identity = kxr_CPT_computation_identity(
        checkpoint.settings_text(), computation.time_start, computation.event_log.contents());
    if (!error) settings.swap_descriptor.mark_owner(owner);
}

// Swap mode without a configuration takes the default path, the working
// folder. Refused there (it holds another computation's saved numbers, or
// cannot be looked into), the run stops with the refusal as the set-ups show
// it, the folder named with what it shows or the look that failed and the
// way on, before anything is written: the write test of the working folder,
// which is that folder, comes after.
void take_default_path(km_R03_rfd& swap) {
    if (swap.is_valid()) return;
    if (const char* refused = swap.check_paths()) {
        kmb_CON_print("\n");
        km_R03_warn_refused(refused, std::wstring());
        kmb_CON_print("\n\n");
        kmb_ERR_pause_exit(1);
    }
    swap.ready = false;
}

void prepare_swap_folders(kxr_ComputeParameters& settings, kxr_Checkpoint& checkpoint,
                          const kxr_Computation& computation, bool resumed) {
    // Stale swap files of an earlier run go before every run, new or
    // resumed; the checkpoint's object files are never matched. A
    // resumed run also drops object files its checkpoint no longer
    // names (a kill between a checkpoint and the deletions it allows).
    settings.swap_descriptor.clear_paths();
    mark_swap_folders(settings, checkpoint, computation);
    if (resumed) {
        std::vector<std::wstring> folders;
        for (const auto& group : settings.swap_descriptor.groups) {
            // A flagged path's folder is never used again, however it is now.
            for (const auto& path : group->paths) {
                if (path->status != km_R03_path_failed) folders.push_back(path->dir);
            }
        }
        checkpoint.sweep_unnamed_objects(folders);
    }
}

// Reserve: the working heap, committed while the frequency is measured
// beside it; the line's figure waits for both.
void reserve_working_memory(const kxr_ComputeParameters& settings, kxr_Computation& computation, kmb_Heap& heap,
                            bool beside_heap, JoinOnExit& frequency_join) {
    kmb_CON_print("Reserving Working Memory...         ");
    kxr_EventLog::log(&computation.event_log, "Reserving Working Memory");
    heap.init(nullptr, settings.ML + heap_margin, beside_heap ? settings.tds - 1 : 1);
    frequency_join.wait();
    kmb_CON_green();
    kxr_print_byte_size(settings.ML + heap_margin);
    kmb_CON_print("\n");
    kmb_CON_white();
}

// Tables: joined where their own thread built them, else built here.
void construct_twiddle_tables(const kxr_ComputeParameters& settings, kxr_Computation& computation,
                              const DriverTableBuild& table_build, bool beside_heap, JoinOnExit& table_join) {
    kmb_CON_print("Constructing Twiddle Tables...      ");
    kxr_EventLog::log(&computation.event_log, "Constructing Twiddle Tables");
    if (beside_heap) {
        table_join.wait();
    } else {
        kxr_build_tables(*table_build.tables, table_build.block, table_build.bits);
    }
    kmb_CON_green();
    kxr_print_byte_size(settings.memTW);
    kmb_CON_print("\n");
    kmb_CON_white();
}

// Buffers: the swap folders' I/O buffers (none in RAM mode).
void allocate_io_buffers(kxr_ComputeParameters& settings, kxr_Computation& computation) {
    kmb_CON_print("Allocating I/O Buffers...           ");
    kxr_EventLog::log(&computation.event_log, "Allocating I/O Buffers");
    if (settings.mode != 0) settings.swap_descriptor.alloc_buffers(nullptr);
    kmb_CON_green(settings.memIO != 0);
    kxr_print_byte_size(settings.memIO);
    kmb_CON_white();
}

// Run: the computation gets its tables, heap and status line (and in swap
// mode its swap context), then the constant's run; the end's time and clock
// sample follow at once.
void run_constant(kxr_ComputeParameters& settings, kxr_Computation& computation,
                  const km_MULv3::TwiddleTables& tables, kmb_Heap& heap, kmb_StatusLine& status,
                  kxr_Checkpoint& checkpoint, kmb_TIM_Stamp started) {
    computation.tables = &tables;
    computation.heap = &heap;
    computation.status = &status;
    if (settings.mode != 0) {
        computation.swap.tables = &tables;
        computation.swap.buffer =
            reinterpret_cast<km_u64*>((heap.base + table_alignment - 1) & ~(table_alignment - 1));
        computation.swap.bytes = settings.ML;
        computation.swap.threads = settings.tds;
        computation.swap.status = &status;
        checkpoint.swap = &computation.swap;
    }

    kmb_CON_print("\n\n");
    kmb_CON_print("Begin Computation:\n\n");
    kxr_EventLog::log(&computation.event_log, "Begin Computation");
    // A new computation's identity is known from here on, before its first
    // checkpoint.
    if (settings.mode != 0 && settings.swap_descriptor.identity.empty()) {
        mark_swap_folders(settings, checkpoint, computation);
    }
    computation.stopwatch.start();
    if (settings.mode == 0) {
        settings.constant->run_B(static_cast<std::int32_t>(settings.algorithm), computation);
    } else {
        settings.constant->run_S(static_cast<std::int32_t>(settings.algorithm), computation);
    }

    const kmb_TIM_Stamp ended = kmb_TIM_now();
    computation.total_time = kmb_TIM_seconds_between(started, ended);
    kmb_TIM_date_text(computation.time_end);
    computation.sample_clock();
    kxr_EventLog::log(&computation.event_log, "End Computation");
}

// Report: times, processor use, the last digits, the system and the
// validation file; the computation seconds.
double report(const kxr_ComputeParameters& settings, const kxr_Computation& computation, char* last_digits,
              bool resumed) {
    kmb_CON_print("\n");
    print_time("Start Time: ", computation.time_start, "\n");
    print_time("End Time:   ", computation.time_end, "\n\n");

    const double wall = computation.stopwatch.m_bench_wall_time;
    const double cpu = computation.stopwatch.m_bench_cpu_time;
    print_seconds_line("Total Computation Time:             ", wall);
    if (resumed) {
        kmb_CON_green();
        kmb_CON_print("Total Time (with output + verify):  ");
        kmb_CON_yellow();
        kmb_CON_print("N/A\n");
    } else {
        print_seconds_line("Total Time (with output + verify):  ", computation.total_time);
    }
    kmb_CON_white();
    kmb_CON_print("\n");

    kmb_CON_print("CPU Utilization:        ");
    kmb_CON_yellow();
    if (cpu > 0) {
        const double utilisation = cpu * 100 / wall;
        kmb_CON_print_g(utilisation);
        kmb_CON_print(" %");
        kmb_CON_white();
        kmb_CON_print("\n");
        kmb_CON_print("Multi-core Efficiency:  ");
        kmb_CON_yellow();
        kmb_CON_print_g(utilisation / static_cast<double>(kmb_SYS_processor_count()));
        kmb_CON_print(" %");
    } else {
        kmb_CON_print("Not Available");
        kmb_CON_white();
        kmb_CON_print("\n");
        kmb_CON_print("Multi-core Efficiency:  ");
        kmb_CON_yellow();
        kmb_CON_print("Not Available");
    }
    kmb_CON_white();
    kmb_CON_print("\n\n");

    kmb_CON_print("Last Digits:  ");
    kxr_print_constant(settings);
    kmb_CON_print("\n");
    kxr_print_last_digits(computation.files.last_digits, settings.dec);
    if (last_digits != nullptr) std::memcpy(last_digits, computation.files.last_digits, 101);

    kxr_print_system_info(computation);

    kxr_ValidationFile validation;
    validation.build(computation, !resumed);
    {
        // A stop while the validation file is written leaves the digit files,
        // checked and named before it, and in swap mode the saved result.
        const std::wstring saved = computation.saved != nullptr ? computation.saved->saved_result_note() : L"";
        const kmb_ERR_FatalNote kept(computation.files.held.kept_note() + (saved.empty() ? L"" : L"\n\n" + saved));
        validation.write();
    }
    return wall;
}

// The folders of the paths flagged failed were left as they were from the
// flag on, whatever the computation had put there: once it has ended, the
// user hears which they are and that nothing in them is needed any more,
// named as far as this start knows them, since the folder is not looked at
// (a dying drive may hang on it).
void say_flagged_leftovers(const km_R03_rfd& descriptor) {
    for (const auto& group : descriptor.groups) {
        for (const auto& path : group->paths) {
            if (path->status != km_R03_path_failed) continue;
            kmb_CON_print("\n");
            kmb_CON_yellow();
            kmb_CON_print("The computation ran on without a swap path flagged failed, whose folder\n"
                          "was not touched again after the flag:\n");
            km_R03_print_dir(path->dir);
            kmb_CON_print("\n");
            if (path->left == km_R03_path::Left::foreign) {
                // Its files are another computation's, which can still be
                // resumed: an invitation to delete them would lose it.
                kmb_CON_print("It holds the drive of another computation, which can still be resumed from\n"
                              "its own working folder:\n");
                km_R03_print_dir(kmb_STR_name_to_w(path->foreign_owner));
                kmb_CON_print("\nNothing in it belongs to this computation: leave it as it is, and mount that\n"
                              "drive back at its own place.\n");
            } else if (path->left == km_R03_path::Left::unlooked) {
                // Nothing shows whose they are: no invitation to delete them.
                kmb_CON_print("It could not be looked into at this start, so nothing shows whose the files\n"
                              "in it are: they were left as they are.\n");
            } else if (path->left == km_R03_path::Left::earlier) {
                // This start never looked there: the drive of another
                // computation may have been flagged in its place.
                kmb_CON_print("Any files an earlier start of the computation left there are no longer\n"
                              "needed, and they may be deleted by hand. Where the marker there\n"
                              "(kxr_SwapPathID.txt) names another working folder on its second line, the\n"
                              "folder holds that computation's drive instead: leave it as it is.\n");
            } else if (path->left == km_R03_path::Left::listed && !path->left_files.empty()) {
                kmb_CON_print("The files the computation left there are no longer needed, and they\n"
                              "may be deleted by hand:\n");
                for (const std::wstring& name : path->left_files) {
                    kmb_CON_print("    ");
                    kmb_CON_print_name(name);
                    kmb_CON_print("\n");
                }
            }
            kmb_CON_white();
        }
    }
}

}  // namespace

void kxr_print_last_digits(const char* digits, std::uint64_t dec) {
    const std::uint64_t first = kxr_last_digits_start(dec);
    std::uint64_t in_line = 0;
    for (std::uint64_t i = first + 1; i <= dec; i++) {
        const char digit[2] = {digits[i - first - 1], '\0'};
        kmb_CON_yellow();
        kmb_CON_print(digit);
        kmb_CON_white();
        in_line++;
        if (in_line % 10 == 0) kmb_CON_wprint(L" ");
        if (in_line == 50) {
            kmb_CON_wprint(L" :  ");
            kmb_CON_green();
            kmb_CON_print_u64_commas(i, 0);
            kmb_CON_white();
            kmb_CON_wprint(L"\n");
            in_line = 0;
        }
    }
    if (in_line != 0) kmb_CON_print("\n");
    kmb_CON_print("\n");
}

std::wstring kxr_checkpoint_version() {
    const std::string version = std::string(kxr_program_version) + " (" + kxr_build_level().build_label + ")";
    return std::wstring(version.begin(), version.end());
}

std::uint64_t kxr_last_digits_start(std::uint64_t dec) {
    return dec <= 99 ? 0 : (dec - 51) / 50 * 50;
}

void kxr_print_system_info(const kxr_Computation& computation) {
    kmb_CON_teal(false);
    kmb_CON_print("Version:          ");
    kmb_CON_print(kxr_program_version);
    kmb_CON_print(" (");
    kmb_CON_print(kxr_build_level().build_label);
    kmb_CON_print(")\n");
    kmb_CON_print("Processor(s):     ");
    kmb_CON_print(computation.cpu_name[0] == '\0' ? "Unable to Detect" : computation.cpu_name);
    kmb_CON_print("\n");
    kmb_CON_print("Logical Cores:    ");
    if (computation.logical_cores == 0) {
        kmb_CON_print("Unable to Detect");
    } else {
        kmb_CON_print_u64_commas(computation.logical_cores, 0);
    }
    kmb_CON_print("\n");
    kmb_CON_print("Physical Memory:  ");
    if (computation.physical_memory == 0) {
        kmb_CON_print("Unable to Detect\n");
    } else {
        kmb_CON_print_u64_commas(computation.physical_memory, 0);
        kmb_CON_print(" ( ");
        kmb_CON_print_bytes(computation.physical_memory, -1);
        kmb_CON_print(" )\n");
    }
    kmb_CON_print("CPU Frequency:    ");
    if (computation.cpu_frequency == 0) {
        kmb_CON_print("Unable to Detect\n");
    } else {
        kmb_CON_print_u64_commas(computation.cpu_frequency, 0);
        kmb_CON_print(" Hz  (frequency may be inaccurate)\n");
    }
    kmb_CON_white();
}

double kxr_compute(kxr_ComputeParameters& settings, char* last_digits, kxr_Checkpoint* resumed) {
    // A swap-mode computation holds its working folder from before anything
    // is asked or changed (a resume took it before reading the file).
    kxr_Checkpoint fresh;
    if (settings.mode != 0 && resumed == nullptr && !fresh.hold_folder()) {
        // Nothing of this computation started: its paths' markers go.
        settings.swap_descriptor.release_groups();
        fresh.refuse_held_folder(false);
    }
    if (settings.mode != 0) take_default_path(settings.swap_descriptor);
    if (settings.mode != 0 && resumed == nullptr && !fresh.folder_writable()) {
        const int error = errno;
        settings.swap_descriptor.release_groups();
        fresh.refuse_unwritable_folder(false, error);
    }
    kof_cdi_GFP::start_computation_warnings();
    kmb_CON_print("\n\n");
    warn_if_memory_short(settings);

    kxr_Checkpoint* checkpoint = open_checkpoint(settings, fresh, resumed);

    const std::uint64_t table_bits = kxr_table_bits(settings.p);
    const std::uint64_t table_bytes = kxr_table_memory(table_bits);
    void* table_block = table_bytes != 0 ? kmb_ALC_alloc(nullptr, table_bytes, table_block_alignment) : nullptr;
    km_MULv3::TwiddleTables tables{};
    // The tables need nothing but the precision, and building them is serial
    // at heart. With two threads or more they are built on a thread of their
    // own from here on, and the counter frequency (one busy core for a
    // sixteenth of a second) is measured on another, both beside the heap
    // commit (bound by page faults), with which they share the thread count.
    DriverTableBuild table_build{&tables, table_block, table_bits, settings.tds};
    kmb_Thread table_thread{};
    kmb_Thread frequency_thread{};
    const bool beside_heap = settings.tds >= 2;
    JoinOnExit table_join;
    if (beside_heap) {
        kmb_THR_fork(table_thread, driver_table_build_task, &table_build);
        table_join.thread = &table_thread;
    }

    kxr_Computation computation;
    computation.init(settings);
    JoinOnExit frequency_join;
    if (beside_heap) {
        kmb_THR_fork(frequency_thread, driver_frequency_task, &computation);
        frequency_join.thread = &frequency_thread;
    } else {
        computation.measure_frequency();
    }
    if (settings.mode != 0) {
        computation.saved = checkpoint;
        computation.swap.files = &settings.swap_descriptor;
    }
    if (resumed != nullptr && checkpoint->holds_saved_run()) computation.resume();

    print_settings(settings);
    if (settings.mode != 0) prepare_swap_folders(settings, *checkpoint, computation, resumed != nullptr);

    const kmb_TIM_Stamp started = kmb_TIM_now();
    print_time("Start Time: ", computation.time_start, "\n\n");

    kmb_Heap heap;
    reserve_working_memory(settings, computation, heap, beside_heap, frequency_join);
    construct_twiddle_tables(settings, computation, table_build, beside_heap, table_join);
    allocate_io_buffers(settings, computation);

    kmb_StatusLine status(status_width, false, status_interval);
    try {
        run_constant(settings, computation, tables, heap, status, *checkpoint, started);
    } catch (const kmf_R03_missing_member&) {
        kxr_note_after_exception(checkpoint->stopped_run_note(true));
        throw;
    } catch (...) {
        // The report of such a stop is the failing operation's own text
        // ("Convergence Failure", a code): it says nothing of the swap files
        // or of the checkpoint that the next start resumes from.
        // Digit files completed but not yet checked go; those named before
        // stay, and the note says so.
        kxr_HeldDigitFiles& held = computation.files.held;
        held.discard_all();
        std::wstring note = settings.mode != 0 ? checkpoint->stopped_run_note() : std::wstring();
        if (!held.named.empty()) note += (note.empty() ? L"" : L"\n\n") + held.kept_note();
        if (!note.empty()) kxr_note_after_exception(note);
        throw;
    }
    const double wall = report(settings, computation, last_digits, resumed != nullptr);

    if (table_block != nullptr) kmb_ALC_free(table_block);
    checkpoint->swap = nullptr;
    heap.destroy();
    if (settings.mode != 0) {
        checkpoint->remove();
        settings.swap_descriptor.keep_markers(false);
        say_flagged_leftovers(settings.swap_descriptor);
    }
    computation.event_log.close();
    return wall;
}
