// The settings of one computation and the computation while it runs.
//
// kxr_ComputeParameters is what the menus edit: which constant, how many
// digits, where the digit files go, threads, mode, and the memory figures
// derived from these. Its setters keep the derived fields in step (size in
// words, table, I/O and working memory) and refuse what the computation cannot
// take. The dialogues that call them and the compute driver are the front
// end's own functions over these settings (kalvex/runtime/front), which alone
// talks to the user.
//
// kxr_Computation is built from the settings when a computation starts. The
// runs of the constants only read it, allocate from its heap and hand their
// binary result to the digit output; the digit output fills the statistics,
// the compute driver the times.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kalvex/bignum/big_float.h"
#include "kalvex/bignum/mul_interface.h"
#include "kalvex/bignum/swap_float.h"
#include "kalvex/bignum/words.h"
#include "kalvex/swap/raid_descriptor.h"
#include "kalvex/runtime/base/event_log.h"
#include "kalvex/runtime/base/stopwatch.h"

struct kmb_Heap;
class kmb_StatusLine;
class kxr_Constant;
class kxr_Checkpoint;
class kxg_CPR_frame;

class kxr_Computation;

// The digit output of a result lives in the digit layer above this one, which
// registers it here at start-up: hex writes the hexadecimal digits when asked
// for, decimal converts and writes the decimal digits (running the stopwatch
// again for the conversion alone). Unregistered, a result is computed and not
// written.
struct kxr_DigitOutput {
    void (*hex_B)(kxr_Computation& computation, const kob_cdi_GFP& result);
    void (*decimal_B)(kxr_Computation& computation, const kob_cdi_GFP& result);
};
// The same for a result in a swap file.
struct kxr_SwapDigitOutput {
    void (*hex_S)(kxr_Computation& computation, const kof_cdi_GFP& result);
    void (*decimal_S)(kxr_Computation& computation, const kof_cdi_GFP& result);
};

// The digit files an output has completed that still carry their unfinished
// names: a file gets the name a user looks for only once its digits are
// checked, and a check that fails deletes it. Files of an earlier, longer
// split stream in the same folder go when the new stream is named: a reader
// of the folder would otherwise take them for more digits of this one.
struct kxr_HeldDigitFiles {
    struct File {
        std::wstring unfinished;
        std::wstring final_name;
        // Of a compressed file, the residue of the digits its writer was
        // handed (the digit layer's kxr_DigitHash): the read-back finds by it
        // which file of a stream the disk changed.
        std::uint64_t digit_hash = 0;
    };
    // How far the lists reached when an attempt began.
    struct Mark {
        std::size_t files = 0;
        std::size_t stale = 0;
    };

    Mark mark() const { return {files.size(), stale.size()}; }
    // Every held file to its final name, then the stale files removed, each
    // said on the console.
    void name_all();
    // The held files from the mark on deleted, the stale ones from the mark on
    // forgotten (they stay: the digits that would replace them are gone).
    void discard_from(Mark from);
    void discard_all() { discard_from({}); }
    // For a stop after a failed check has deleted the held files: the files
    // named before it, whose digits were checked then and which stay, or
    // that no digit file is kept.
    std::wstring kept_note() const;

    std::vector<File> files;
    std::vector<std::wstring> stale;
    // Final names given so far, in order.
    std::vector<std::wstring> named;
};

// Removes a file of an earlier, longer split stream and says so.
void kxr_remove_stale_digit_file(const std::wstring& path);

// Where the digit files go and what the digit output records beyond the
// running computation: the digit statistics and the hash that the validation
// file reports.
struct kxr_DigitFiles {
    std::wstring path;                 // output folder; empty: the current one
    std::int64_t digits_per_file = 0;  // 0 text, -1 one compressed file, N compressed files of N digits
    km_u64 hex_counts[16] = {};
    km_u64 dec_counts[10] = {};
    // Up to 100 decimal digits ending at the last one, from this position.
    km_u64 last_digits_position = 0;
    char last_digits[101] = {};
    km_u64 binary_hash = 0;            // floor(x * 10^dec) modulo 2^61 - 1
    // Completed files not yet named. The outputs name their own files once
    // their own checks pass, unless caller_names is set: then the caller
    // (the swap-mode run, which checks the saved result after each output)
    // names or discards them.
    kxr_HeldDigitFiles held;
    bool caller_names = false;
};

class kxr_ComputeParameters {
public:
    kxr_ComputeParameters();
    kxr_ComputeParameters(const kxr_ComputeParameters&) = delete;
    kxr_ComputeParameters& operator=(const kxr_ComputeParameters&) = delete;
    ~kxr_ComputeParameters();

    // Every default: Pi, algorithm 0, 50,000,000 digits, RAM mode, one text
    // file in the working directory, one thread per online processor.
    void init();
    // Releases the constant object and the path.
    void destroy();

    // Memory of the tables, the working memory and the I/O buffers for the
    // current size, algorithm and mode. A size no multiplication of this
    // build serves leaves an all-ones working memory: the computation cannot
    // start.
    void update_requirements();

    // Setters: null on success, else the error text the menus print.
    void set_decimal_digits(km_u64 digits);  // no checks
    const char* set_decimal_digits_checked(km_u64 digits);
    const char* set_hex_digits_checked(km_u64 digits);
    const char* set_algorithm(std::uint32_t algorithm_index);
    const char* set_mode(std::uint32_t new_mode);
    const char* set_path(const std::wstring& directory);
    void set_min_io_size(km_u64 bytes);
    const char* set_threads_checked(km_u64 threads);
    // A memory cap for everything (tables, buffers, working memory).
    void set_memory_cap(km_u64 cap);
    void fit_swap_memory();
    void refit();

    // Replaces the constant object (no checks) and brings algorithm, digits
    // and mode into line with it.
    void make_constant(std::int32_t id, std::uint64_t parameter);
    // The checked choice of a constant.
    const char* set_constant(std::int32_t id, std::uint64_t parameter);

    // The "Compute Parameters" frame of a new checkpoint, and the settings
    // read back from it (the constant object made anew).
    void write_checkpoint(kxr_Checkpoint& checkpoint) const;
    void load_checkpoint(kxr_Checkpoint& checkpoint);

private:
    void derive_requirements();

public:
    std::int32_t constant_id = 3;
    std::unique_ptr<kxr_Constant> constant;
    std::uint64_t param = 2;
    std::uint32_t algorithm = 0;
    std::int32_t mode = 0;         // 0 RAM only, 1 swap mode
    km_u64 p = 0;                  // precision in 64-bit words
    km_u64 dec = 0;
    km_u64 hex = 0;                // 0: no hexadecimal output
    std::wstring path;             // empty: the working directory
    std::int64_t digits_per_file = 0;
    km_u64 tds = 1;
    km_u64 minIO = 1'048'576;
    // The swap folders of swap mode; io_size is the global minimum I/O size.
    km_R03_rfd swap_descriptor;
    km_u64 ML = 0;
    km_u64 memTW = 0;
    km_u64 memIO = 0;
    km_u64 Osize = 0;
    km_u64 Msize = 0;
    km_u64 Fsize = 0;
};

// Thresholds of the settings.
inline constexpr km_u64 kxr_default_decimal_digits = 50'000'000;
inline constexpr double kxr_hex_digits_per_decimal = 0.8304820237218407;  // log 10 / log 16
inline constexpr km_u64 kxr_smallest_digits = 100;
inline constexpr km_u64 kxr_smallest_words = 5;
inline constexpr km_u64 kxr_largest_ram_only_digits = 9'999'999;
inline constexpr km_u64 kxr_smallest_swap_digits = 1'000'000;
// Compression needs more digits than this in each base it writes.
inline constexpr km_u64 kxr_largest_uncompressed_digits = 1'048'575;
inline constexpr km_u64 kxr_largest_thread_count = 256;
inline constexpr km_u64 kxr_smallest_min_io = 262'144;

// The setters' refusals of a count, which the menus also give for a line that
// is no number at all.
inline constexpr const char* kxr_digits_out_of_range = "# of digits is out of range";
inline constexpr const char* kxr_threads_out_of_range = "# of threads is out of range";

// The product length in bits the twiddle tables of a computation of p words
// are planned for: both operands of a square of p + 100 words (100 words of
// slack for the guard words of every operation), 64 bits each. The estimate
// of their memory and the driver's allocation both take it from here, so the
// memory shown is the memory allocated.
inline constexpr km_u64 kxr_table_bits(km_u64 p) {
    constexpr km_u64 slack_words = 100;
    constexpr km_u64 bits_per_word = 128;
    return (p + slack_words) * bits_per_word;
}

// The twiddle tables of the build's algorithms for products of up to bits
// bits: their total size (each table 16-byte aligned) and their construction
// into a block of that size, on up to the given number of threads.
km_u64 kxr_table_memory(km_u64 bits);
void kxr_build_tables(km_MULv3::TwiddleTables& tables, void* block, km_u64 bits, km_u64 threads = 1);

// One clock sample of a computation.
struct kxr_ClockSample {
    std::int64_t seconds;
    std::int64_t microseconds;
    std::uint64_t ticks;  // processor time-stamp counter
};

// The brand text of 48 bytes without leading spaces and with runs of spaces
// collapsed, zero-filled to 48 bytes and terminated.
void kxr_normalise_cpu_name(const char raw[48], char name[49]);

class kxr_Computation {
public:
    // Copies the settings, names the run, takes the start time and the first
    // clock sample and reads the machine's figures but the frequency. The
    // driver starts the stopwatch.
    void init(const kxr_ComputeParameters& settings);
    // Sets the counter frequency: one core busy for a sixteenth of a second,
    // so the driver runs it beside the heap commit. It writes no other field.
    void measure_frequency();
    void sample_clock();

    // The two calls every RAM run makes with its result, hexadecimal first.
    void output_hex_B(const kob_cdi_GFP& result);
    void output_decimal_B(const kob_cdi_GFP& result);
    // The same for the swap-mode runs.
    void output_hex_S(const kof_cdi_GFP& result);
    void output_decimal_S(const kof_cdi_GFP& result);

    // Swap mode: takes a checkpoint (the bench times brought up to date, the
    // run-time and event-log frames pushed, the file written, the two frames
    // popped again).
    void checkpoint();
    // The end of a driver's step: a replayed step only stops loading; a step
    // that ran takes a checkpoint.
    void commit_step(kxg_CPR_frame& frame);
    // Pushes the "Run-Time Parameters" and "Event Log" frames.
    void write_runtime();
    // Restores the start date, bench times, peak disk use, checkpoint id and
    // event log of a resumed computation from its last two frames.
    void resume();

    km_u64 p = 0;        // precision in 64-bit words
    km_u64 dec = 0;      // decimal digits asked for
    km_u64 hex = 0;      // hexadecimal digits asked for; 0 when none
    std::int32_t mode = 0;  // 0 RAM only, greater than 0 swap
    km_u64 param = 0;    // n of Sqrt(n) and ArcCoth(n); Pi's reduced-memory flag
    km_u64 threads = 1;

    // Copied from the constant's name operations when the computation starts.
    std::string name_short;
    std::string name;
    std::string algorithm_short;
    std::string algorithm_name;

    // Swap mode: the checkpoint of the run (null in RAM mode) and what every
    // swap-number operation is handed.
    kxr_Checkpoint* saved = nullptr;
    kxr_SwapContext swap{};

    kmb_Heap* heap = nullptr;  // the working heap
    km_u64 memory_bytes = 0;   // its size
    const km_MULv3::TwiddleTables* tables = nullptr;
    kmb_StatusLine* status = nullptr;  // null: no progress line
    kmb_Stopwatch stopwatch;
    kxr_EventLog event_log;

    // Output settings and the digit statistics of the result.
    kxr_DigitFiles files;

    // Filled for the end of the run and the validation file.
    std::wstring time_start;
    std::wstring time_end;
    double total_time = 0;
    std::vector<kxr_ClockSample> samples;
    char cpu_name[49] = {};
    km_u64 logical_cores = 0;
    km_u64 physical_memory = 0;
    km_u64 cpu_frequency = 0;  // hertz of the time-stamp counter

    // Registered by the digit layer; shared by every computation.
    static kxr_DigitOutput digit_output;
    static kxr_SwapDigitOutput digit_output_S;
};
