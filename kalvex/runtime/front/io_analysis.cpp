/*
 * Measures how a swap-file configuration performs and turns the figures into advice. The menu
 * gathers sizes, threads and the configuration in a loop; starting hands them to benchmark_io,
 * which allocates one working block and uses it for the sequential passes, the strided passes and
 * then a test that transfers files while another thread multiplies. The order matters, since the
 * strided ratios are relative to the sequential write rate. The results travel in one record, from
 * which the notes are chosen at the end. A stop action removes the files if the program is ended
 * midway.
 */
#include "kalvex/runtime/front/io_analysis.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "kalvex/constants/computation.h"
#include "kalvex/mul/vst/v1/table.h"
#include "kalvex/mul/vst/v1/timed_multiply.h"
#include "kalvex/runtime/base/console.h"
#include "kalvex/runtime/base/exceptions.h"
#include "kalvex/runtime/base/heap.h"
#include "kalvex/runtime/base/number_format.h"
#include "kalvex/runtime/base/parse_size.h"
#include "kalvex/runtime/base/status_line.h"
#include "kalvex/runtime/base/stopwatch.h"
#include "kalvex/runtime/base/text.h"
#include "kalvex/runtime/base/threads.h"
#include "kalvex/swap/raid_descriptor.h"
#include "kalvex/swap/raid_file.h"

namespace {

// Each measurement step doubles its size until it takes this long.
constexpr double long_enough_seconds = 8;
// doubling_steps doubles before it measures, so the two starting values are half of the first
// step: 32 MiB for a sequential pass and 16 pieces for a strided one, unless the limit is lower.
constexpr std::uint64_t first_sequential_bytes = 16'777'216;
constexpr std::uint64_t first_strided_count = 8;
constexpr std::uint64_t default_normalized_io = 1'048'576;
constexpr std::uint64_t largest_thread_count = 256;
// Used both as the number of rounds and, through kxr_overlap_plan, as a bound on the blocks of one
// multiplication. Raising it can lengthen the test in both ways, and it enlarges the files.
constexpr std::uint64_t overlapped_passes = 2;
// Rate colours: below 128 MiB/s red, below 256 MiB/s yellow; above 2 GiB/s a
// sequential rate is hard to believe.
constexpr double slow_rate = 134'217'728;
constexpr double fair_rate = 268'435'456;
constexpr double unbelievable_rate = 2'147'483'648;

constexpr const wchar_t* benchmark_file_name = L"kxr_benchtest.sf";

// The result of unlink is ignored, because a folder that has no such file is a normal case during
// the clean-up. The narrow copy of the path belongs to this function and is freed here.
void unlink_in(const std::wstring& dir, const wchar_t* name) {
    std::wstring folder = dir;
    char* narrow = kmb_STR_w_to_a_heap(nullptr, kmb_STR_path_join(folder, name).c_str());
    ::unlink(narrow);
    kmb_ALC_free_if(narrow);
}

// A stop inside the analysis (a "Quit" at the menu of a full disk) ends the
// program there: the benchmark file (whose members may not even be known to
// a swap file yet, while it is being made), the test's files and the markers
// would stay in the folders, where nothing takes them up again. A marker a
// checkpoint names stays, and the folder of a path flagged failed is not
// touched again.
void remove_analysis_files(const km_R03_rfd& descriptor) {
    for (const auto& group : descriptor.groups) {
        for (const auto& path : group->paths) {
            if (path->status == km_R03_path_failed) continue;
            unlink_in(path->dir, benchmark_file_name);
            if (path->marker >= 0 && !path->keep_marker) unlink_in(path->dir, km_R03_marker_name);
        }
    }
    for (const km_R03_rf* file : descriptor.active) {
        for (const auto& part : file->group_parts()) {
            for (std::size_t k = 0; k < part->members.size(); k++) {
                // Members are matched to the paths of their group by index. A part without a
                // group, or a member beyond the last path, has no flag to look up and counts as
                // not flagged; both tests have to come before paths[k] is read.
                const bool flagged = part->group != nullptr && k < part->group->paths.size() &&
                                     part->group->paths[k]->status == km_R03_path_failed;
                if (!flagged && !part->members[k]->narrow.empty()) ::unlink(part->members[k]->narrow.c_str());
            }
        }
    }
}

void print_bytes_yellow(std::uint64_t bytes) {
    kmb_CON_yellow(true);
    kmb_CON_print_bytes(bytes, kmb_STR_bytes_round_down);
    kmb_CON_white();
}

// The rate is cut to whole bytes per second. The trailing spaces separate the rates of successive
// steps, which share one console line.
void print_rate(double rate, char colour) {
    kmb_CON_set_colour(colour);
    kmb_CON_print_bytes(static_cast<std::uint64_t>(rate), kmb_STR_bytes_round_down);
    kmb_CON_print("/s  ");
    kmb_CON_white();
}

// Moves count pieces of length bytes, whose starts lie stride apart in the file from offset on,
// and returns the elapsed seconds. Nothing but the transfer lies between the two clock readings,
// so callers fill the buffer beforehand and print afterwards.
double timed_transfer(km_SFP_sf& file, bool writing, std::uint64_t offset, std::uint64_t stride,
                      std::uint64_t length, std::uint64_t count, unsigned char* memory) {
    const kmb_TIM_Stamp start = kmb_TIM_now();
    if (writing) {
        file.write(offset, stride, length, count, memory);
    } else {
        file.read(offset, stride, length, count, memory);
    }
    return kmb_TIM_elapsed(start);
}

// The measurement steps of a pass: the size doubles from first, up to limit,
// until a step takes long enough or the limit is reached. step(size) returns
// its seconds.
template <class Step>
void doubling_steps(std::uint64_t first, std::uint64_t limit, Step step) {
    std::uint64_t size = first;
    for (;;) {
        // The clamp makes the last possible step exactly limit: from 8 with a limit of 100 the
        // steps are 16, 32, 64 and 100. A limit of 0 gives a size of 0, for which step is not
        // called and the loop ends at once.
        size = std::min(2 * size, limit);
        const double seconds = size > 0 ? step(size) : 0;
        if (size >= limit || seconds >= long_enough_seconds) {
            return;
        }
    }
}

double sequential_pass(km_SFP_sf& file, bool writing, unsigned char* block, std::uint64_t W) {
    if (W == 0) {
        return 0;
    }
    // Filling the block touches its pages before the clock starts, so the cost of first use is not
    // counted as disk time.
    std::memset(block, writing ? 0x55 : 0x66, W);
    double rate = 0;
    doubling_steps(first_sequential_bytes, W, [&](std::uint64_t s) {
        // A step of s bytes starts at offset s and ends at 2s, so while the size doubles the steps
        // cover adjacent ranges: 32 to 64 MiB, then 64 to 128 MiB. The file must therefore hold 2W
        // bytes, which benchmark_io ensures by capping W at half the swap size.
        const double seconds = timed_transfer(file, writing, s, s, s, 1, block);
        // The floor of a microsecond prevents a division by zero when a transfer is too quick for
        // the clock. The rate that remains after the loop is that of the last and largest step.
        rate = s / std::max(seconds, 1e-6);
        print_rate(rate, rate < slow_rate ? 'R' : rate < fair_rate ? 'Y' : 'G');
        if (rate > unbelievable_rate) {
            kmb_CON_teal(true);
            kmb_CON_print("WTF?!?!");
            kmb_CON_white();
        }
        return seconds;
    });
    return rate;
}

// Transfers pieces of io bytes spread over the swap file and returns the last rate divided by
// reference. The caller must make sure that io is not 0 and not above W, or one of the two
// divisions below has a zero divisor. Under that condition the sequential write pass has run as
// well, so reference is above 0.
double strided_pass(km_SFP_sf& file, bool writing, unsigned char* block, std::uint64_t W, std::uint64_t swap_size,
                    std::uint64_t io, double reference) {
    const std::uint64_t N = W / io;
    // As W is at most half of swap_size, stride is at least twice io and the pieces leave gaps: a
    // W of 1 GiB, an io of 1 MiB and a file of 2 GiB give 1,024 pieces 2 MiB apart. The last piece
    // still ends inside the file. A step with fewer pieces covers just the front part of it.
    const std::uint64_t stride = swap_size / N;
    std::memset(block, writing ? 0x77 : 0x88, N * io);
    double ratio = 0;
    doubling_steps(first_strided_count, N, [&](std::uint64_t c) {
        const double seconds = timed_transfer(file, writing, 0, stride, io, c, block);
        const double rate = c * io / std::max(seconds, 1e-6);
        ratio = rate / reference;
        // Green spans 0.25 to 0.5, the band around the ratio of 3 to 1 that the notes call
        // optimal. The bounds are the ones kxr_print_io_notes uses and have to change together
        // with them.
        print_rate(rate, ratio < 0.125 ? 'R' : ratio < 0.25 ? 'Y' : ratio <= 0.5 ? 'G' : 't');
        return seconds;
    });
    return ratio;
}

// The Vector Transform's transform length for the test: from the first
// length on, growing by a 256th each step, the length whose parameters take
// the most working memory within W; the search ends past the longest
// transform.
constexpr std::uint64_t first_transform_bits = 1'024;
constexpr std::uint64_t transform_growth = 256;

std::uint64_t largest_transform_bits(std::uint64_t W, std::uint64_t io, std::uint64_t threads) {
    std::uint64_t kept = first_transform_bits;
    std::uint64_t largest_need = 0;
    // The loop has no bound of its own and relies on the constructor throwing for a length it
    // cannot take. The lengths run 1,024, 1,028, 1,032 and so on, since 1,024 / 256 is 4; starting
    // at 256 or more keeps the increment from being 0.
    for (std::uint64_t bits = first_transform_bits;; bits += bits / transform_growth) {
        try {
            const km_VST::ftp_t parameters(nullptr, bits, W, io, threads);
            // The need may fall again as the length grows, so the maximum is kept instead of the
            // last value. The strict comparison keeps the shortest of several lengths with the
            // same need.
            if (parameters.buffer_bytes > largest_need) {
                largest_need = parameters.buffer_bytes;
                kept = bits;
            }
        } catch (const km_exception&) {
            return kept;
        }
    }
}

// The kernel-set table the transforms run on, from the C heap; freed when the
// test ends.
class VstTable {
public:
    // Works out the size without allocating, so that benchmark_io can set the amount aside before
    // it chooses its block. The size code must be the one the constructor uses, or the amount set
    // aside would differ from the amount taken.
    static std::uint64_t bytes() {
        km_VST::table_d plan;
        plan.size_levels(km_VST::table_size_code);
        return plan.table_bytes;
    }
    // The plan has to be sized first, because that sets table_bytes for the allocation; build then
    // fills the memory. The plan itself is dropped, and tables_ is what gives the transforms
    // access to the result.
    VstTable() {
        km_VST::table_d plan;
        plan.size_levels(km_VST::table_size_code);
        memory_ = kmb_ALC_alloc(nullptr, plan.table_bytes, 16);
        plan.build(memory_);
        tables_.vst_table = memory_;
    }
    ~VstTable() { kmb_ALC_free(memory_); }
    // The object owns memory_, and a copy would free the same memory a second time.
    VstTable(const VstTable&) = delete;
    VstTable& operator=(const VstTable&) = delete;
    const km_MULv3::TwiddleTables* tables() const { return &tables_; }

private:
    void* memory_ = nullptr;
    km_MULv3::TwiddleTables tables_{};
};

// Shifting out the trailing zero bits leaves the odd factor: 12 gives 3 and 16 gives 1. Zero is
// handled apart, as __builtin_ctzll is undefined for it.
std::uint64_t odd_part(std::uint64_t n) { return n == 0 ? 0 : n >> __builtin_ctzll(n); }

}  // namespace

// Plans four equal regions at the bottom of W and the work areas at its top. As blocks is at most
// fitting, four regions plus the areas do not exceed W, and overlapped_test relies on that when it
// places its pointers. If W is too small, the early return comes before W - areas could wrap
// round, and the caller repeats the comparison to recognise that case.
kxr_OverlapPlan kxr_overlap_plan(const km_VST::ftp_t& parameters, const km_VST::Context& context, std::uint64_t W,
                                 std::uint64_t threads, std::uint64_t passes) {
    kxr_OverlapPlan plan;
    plan.areas = parameters.work_area() + parameters.inner_area();
    plan.scratch = parameters.chunk_area();
    if (W < plan.areas + plan.scratch) {
        return plan;
    }
    const int k = parameters.memory_levels;
    plan.packed_words = 3 * context.element_size / 4;
    const std::uint64_t fitting = (W - plan.areas) / 16 / (4 * plan.packed_words);
    // Shifting down and up again keeps blocks a multiple of 2^k. With passes = 2 and k = 3, a
    // fitting of 100 gives t = 2 and 16 blocks, 13 gives t = 1 and 8 blocks, and 7 gives no block
    // at all, which the caller has to check.
    const std::uint64_t t = std::min(passes << k, fitting) >> k;
    // A whole multiple of the odd part of the thread count splits the
    // sub-transforms evenly over the threads.
    const std::uint64_t v = odd_part(threads);
    // For 12 threads v is 3, so a t of 8 drops to 6. When t is smaller than v the multiple would
    // be 0, and the next line keeps t itself: 2 stays 2.
    const std::uint64_t even = v == 0 ? 0 : v * (t / v);
    plan.blocks = (even != 0 ? even : t) << k;
    plan.region = plan.packed_words * 16 * plan.blocks;
    return plan;
}

namespace {

// Returns the transform time divided by the I/O time while both run side by side: 6 seconds of
// multiplying against 12 seconds of transfers give 0.5, and a value above 1 means that the disks
// finish first. W is rounded down to the alignment, so the layout stays inside the block at base.
double overlapped_test(km_R03_rfd& descriptor, unsigned char* base, std::uint64_t W, std::uint64_t threads,
                       kmb_StatusLine& status) {
    W &= ~(km_R03_alignment - 1);
    const std::uint64_t bits = largest_transform_bits(W, descriptor.io_size, threads);
    // Declared before the parameters so that it is destroyed after them; they and the context are
    // both made from its memory.
    const VstTable table;
    const km_VST::ftp_t parameters(table.tables(), bits, W, descriptor.io_size, threads);
    const km_VST::Context* context =
        km_VST::kernel_context(table.tables()->vst_table, parameters.prime_count, parameters.odd_factor);
    if (context == nullptr) {
        kmb_ERR_assert_fail(kmb_ERR_kind_invalid_parameters, L"Overlapped VST-I/O Ratio", L"");
    }
    const kxr_OverlapPlan plan = kxr_overlap_plan(parameters, *context, W, threads, overlapped_passes);
    if (W < plan.areas + plan.scratch) {
        kmb_ERR_fatal("Overlapped VST-I/O Ratio: the working memory is too small for the test.");
    }
    if (plan.blocks == 0) {
        kmb_ERR_assert_fail(kmb_ERR_kind_impossible_result, L"Overlapped VST-I/O Ratio", L"no block fits");
    }
    const std::uint64_t m = plan.region;
    // Clears the four regions, which also touches their pages before anything is timed.
    std::memset(base, 0, 4 * m);
    // The first two regions serve the file transfers, the other two and the areas at the top of W
    // serve the multiplication. The parts do not overlap, so both sides can work at the same time
    // without a lock.
    unsigned char* first = base;
    unsigned char* second = base + m;
    km_VST::TimedMultiplyTask task{&parameters,
                                   context,
                                   reinterpret_cast<km_VST::packed128*>(base + 2 * m),
                                   reinterpret_cast<km_VST::packed128*>(base + 3 * m),
                                   reinterpret_cast<km_VST::f64x2*>(base + W - plan.areas),
                                   plan.blocks,
                                   threads,
                                   0};

    const std::uint64_t file_bytes = overlapped_passes * 2 * m;
    std::unique_ptr<km_SFP_sf> file1(descriptor.create_file(file_bytes, nullptr));
    std::unique_ptr<km_SFP_sf> file2(descriptor.create_file(file_bytes, nullptr));
    for (std::uint64_t i = 0; i < overlapped_passes; ++i) {
        StatusLabels labels(&status);
        // The text is pushed without drawing and the percentage draws the line, so both appear in
        // one go.
        labels.push("Preparing... ", 'G', kmb_StatusLine::draw_never);
        labels.push_percent(static_cast<std::int64_t>(i), overlapped_passes, 'G', kmb_StatusLine::draw_now);
        file1->write(i * m, m, m, 1, first);
        // The timed loop reads the second file without writing it, so its ranges have to be filled
        // here.
        file2->write(i * m, m, m, 1, first);
    }
    double transform_seconds = 0;
    double io_seconds = 0;
    for (std::uint64_t i = 0; i < overlapped_passes; ++i) {
        StatusLabels labels(&status);
        labels.push("Testing... ", 'G', kmb_StatusLine::draw_never);
        labels.push_percent(static_cast<std::int64_t>(i), overlapped_passes, 'G', kmb_StatusLine::draw_now);
        kmb_Thread thread{};
        // The thread starts before the clock, and the clock is read before the wait, so io_seconds
        // covers the three transfers but not the time spent waiting for the multiplication. The
        // task reports its own time: its seconds may be read, and the task used for the next
        // round, only after the wait.
        kmb_THR_fork_nl(thread, km_VST::timed_multiply_task, &task);
        const kmb_TIM_Stamp start = kmb_TIM_now();
        file1->write(i * m, m, m, 1, first);
        file1->read(i * m, m, m, 1, first);
        file2->read(i * m, m, m, 1, second);
        io_seconds += kmb_TIM_elapsed(start);
        kmb_THR_wait(thread);
        transform_seconds += task.seconds;
    }
    // release() hands the file over to the discard call, so the unique_ptr does not delete it as
    // well. Up to this point the unique_ptr covers an exit by exception.
    km_SFP_sf_discard(file1.release());
    km_SFP_sf_discard(file2.release());
    return transform_seconds / std::max(io_seconds, 1e-6);
}

void print_menu_line(const char* number, const char* label) {
    kmb_CON_green(true);
    kmb_CON_print(number);
    kmb_CON_white();
    kmb_CON_print(label);
}

std::uint64_t read_size(const char* prompt) {
    kmb_CON_print(prompt);
    kmb_CON_print("\nbytes = ");
    const std::uint64_t size = kmb_STR_parse_size();
    kmb_CON_print("\n\n");
    return size;
}

}  // namespace

void km_R03_rfd::benchmark_io(std::uint64_t swap_size, std::uint64_t memory, std::uint64_t threads) {
    // The transform test's table (some 50 MiB) comes out of the memory the
    // user set, as the I/O buffers do, so that the analysis holds no more.
    const std::uint64_t table_bytes = VstTable::bytes();
    // The comparison comes before the subtraction because the values are unsigned and would wrap.
    // Half the swap size is the other limit, since the sequential steps reach up to 2W into the
    // file: a swap file of 1 GiB holds W to 512 MiB however much memory there is.
    const std::uint64_t W = std::min(memory > table_bytes ? memory - table_bytes : 0, swap_size / 2);
    kmb_CON_print("\n\nI/O Performance Analysis:\n\n");
    kmb_CON_purple(true);
    kmb_CON_print("Note that this may take a while depending on your hardware configuration.\n\n");
    kmb_CON_white();
    kmb_CON_print("Working Memory:     ");
    print_bytes_yellow(W);
    kmb_CON_print("\nSwap-file Size:     ");
    print_bytes_yellow(swap_size);
    kmb_CON_print("\nMin I/O Size:       ");
    print_bytes_yellow(io_size);
    kmb_CON_print("\nComputation Threads:    ");
    kmb_CON_yellow(true);
    kmb_CON_print_u64(threads);
    kmb_CON_white();
    kmb_CON_print("\n\n");

    // With a W of 0 there is no block; the sequential passes then return 0 and the strided ones
    // are skipped before they would use it.
    auto* block = W == 0 ? nullptr : static_cast<unsigned char*>(kmb_ALC_alloc(nullptr, W, 16));
    kxr_IoMeasurement measured{};
    kmb_StatusLine status(79, false, 1);
    // Registered before create_file, so that a stop while the benchmark file is being made is
    // covered, and alive until the function returns, so that the files of the overlapped test are
    // covered too.
    const kmb_ERR_StopAction leave_nothing([this] { remove_analysis_files(*this); });
    {
        std::unique_ptr<km_SFP_sf> file(create_file(swap_size, benchmark_file_name));
        // The label stays on the screen while its pass runs, and the rates of
        // its steps follow it on the same line.
        const auto pass = [&](const char* label, auto body) {
            kmb_CON_print(label);
            const double value = body();
            kmb_CON_print("\n");
            return value;
        };
        measured.sequential_write = pass("Sequential Write:         ",
                                         [&] { return sequential_pass(*file, true, block, W); });
        measured.sequential_read = pass("Sequential Read:          ",
                                        [&] { return sequential_pass(*file, false, block, W); });
        // Fewer than one I/O-sized piece fits in the working memory: no
        // stride can be formed, so the strided passes are left out.
        measured.strided_measured = io_size != 0 && W / io_size != 0;
        const auto strided = [&](bool writing) {
            if (!measured.strided_measured) {
                kmb_CON_yellow(true);
                kmb_CON_print("Skipped: the working memory is smaller than the Min I/O Size.");
                kmb_CON_white();
                return 0.0;
            }
            return strided_pass(*file, writing, block, W, swap_size, io_size, measured.sequential_write);
        };
        measured.strided_write = pass("Threshold Strided Write:  ", [&] { return strided(true); });
        measured.strided_read = pass("Threshold Strided Read:   ", [&] { return strided(false); });
        kmb_CON_print("\n");
        // Given up before the overlapped test creates its own two files, so that the three do not
        // need disk space at the same time.
        km_SFP_sf_discard(file.release());
    }
    // The label comes before the test, like the passes' labels. The test
    // draws its stages on the status line, which starts each draw by wiping
    // the console line, so the label is kept at the bottom of the line while
    // the test runs and drawn alone once it ends, for the ratio to follow it.
    const char* overlapped_label = "Overlapped VST-I/O Ratio: ";
    kmb_CON_print(overlapped_label);
    {
        StatusLabels labels(&status);
        labels.push(overlapped_label, 'W', kmb_StatusLine::draw_never);
        measured.overlapped = overlapped_test(*this, block, W, threads, status);
        // Has to come before the closing brace, while labels still keeps the text on the status
        // line.
        status.redraw(kmb_StatusLine::draw_now);
    }
    const double R = measured.overlapped;
    // The bounds 0.5 and 0.875 are also those of the first note, so the colour and the advice
    // agree.
    kmb_CON_set_colour(R < 0.5 ? 'R' : R < 0.875 ? 'Y' : 'G');
    kmb_CON_print_g(R);
    kmb_CON_print("\n");
    kmb_CON_white();
    kmb_ALC_free_if(block);
    kxr_print_io_notes(measured);
}

namespace {

void print_more_drives_advice() {
    kmb_CON_white();
    kmb_CON_print("    I/O bandwidth can be increased in a number of ways:\n");
    kmb_CON_print("      - Add more drives in parallel. This is the obvious way.\n");
    kmb_CON_print("        Many machines have 4 or more drives just to run this program!\n");
    kmb_CON_print("      - Defragment the drives.\n");
    kmb_CON_print("      - Use empty drives. Empty and freshly formatted drives perform best.\n\n");
}

void print_ratio_times(double value, char colour) {
    kmb_CON_set_colour(colour);
    kmb_CON_print_g(value);
    kmb_CON_print("x");
    kmb_CON_white();
}

}  // namespace

// Picks the advice from the measured ratios. noted records that a remark on the overall or the
// strided bandwidth was printed, and it holds back both the praise for fast disks and the closing
// "None". An overlapped ratio from 0.875 to 2 gets no remark.
void kxr_print_io_notes(const kxr_IoMeasurement& measured) {
    kmb_CON_print("\nNotes:\n\n");
    bool noted = false;
    const double R = measured.overlapped;
    if (R < 0.875) {
        noted = true;
        const bool poor = R < 0.5;
        kmb_CON_set_colour(poor ? 'R' : 'Y');
        kmb_CON_print(poor ? "  - The overall I/O bandwidth is very poor compared to the CPU performance.\n"
                           : "  - The overall I/O speed is unable to keep up with the CPU(s).\n");
        kmb_CON_white();
        kmb_CON_print("    The I/O throughput is ");
        // The ratio is transform time over I/O time, so its inverse is the slowdown: 0.4 is shown
        // as 2.5x.
        print_ratio_times(1 / R, 'R');
        kmb_CON_print(" slower than the CPU throughput.\n");
        kmb_CON_yellow(true);
        kmb_CON_print(poor ? "    Computations utilizing disk will be severely starved by disk access.\n"
                           : "    Large computations will be significantly slowed down by disk access.\n");
        print_more_drives_advice();
        if (poor) {
            kmb_CON_print("\n");
        }
    }
    const double Sw = measured.strided_write;
    const double Sr = measured.strided_read;
    if (measured.strided_measured) {
        // One low ratio is enough for this warning, while the opposite advice below needs both
        // above 0.5. So 0.2 and 0.6 warn, and 0.6 and 0.4 print nothing.
        if (Sw < 0.25 || Sr < 0.25) {
            noted = true;
            if (Sw < 0.125 || Sr < 0.125) {
                kmb_CON_red(true);
                kmb_CON_print("  - The threshold non-sequential I/O bandwidth is too low.\n");
                kmb_CON_yellow(true);
                kmb_CON_print("    This may severely degrade performance for large computations that\n");
            } else {
                kmb_CON_yellow(true);
                kmb_CON_print("  - The threshold non-sequential I/O bandwidth is somewhat low.\n");
                kmb_CON_print("    This may result in sub-optimal performance for large computations that\n");
            }
            kmb_CON_print("    require much disk space.\n");
            kmb_CON_white();
            kmb_CON_print("    The optimal ratio between sequential/non-sequential I/O is about 3 to 1.\n");
            kmb_CON_print("    It is recommended to increase the \"Min I/O Size\" setting and re-run\n");
            kmb_CON_print("    this benchmark.\n\n");
        } else if (Sw > 0.5 && Sr > 0.5) {
            noted = true;
            kmb_CON_yellow(true);
            kmb_CON_print("  - Your threshold non-sequential I/O bandwidth is very high.\n");
            kmb_CON_print("    This may cause sub-optimal algorithm selection for large computations.\n");
            kmb_CON_white();
            kmb_CON_print("    The optimal ratio between sequential/non-sequential I/O is about 3 to 1.\n");
            kmb_CON_print("    It is recommended to decrease the \"Min I/O Size\" setting and re-run\n");
            kmb_CON_print("    this benchmark.\n\n");
        }
    }
    // Praise is printed just when nothing came before it, so a fast overall result does not follow
    // a strided remark that asks for a change.
    if (!noted && R > 2) {
        noted = true;
        kmb_CON_green(true);
        kmb_CON_print("  - The overall I/O speed is much faster than the CPU(s).\n");
        kmb_CON_white();
        kmb_CON_print("    The I/O throughput is ");
        print_ratio_times(R, 'G');
        kmb_CON_print(" faster than the CPU throughput.\n");
        kmb_CON_yellow(true);
        kmb_CON_print("    Either your CPU(s) suck, or you have an awesome disk configuration.\n");
        kmb_CON_print("    Expect swap computations to be mostly limited by CPU rather than I/O.\n");
        kmb_CON_green(true);
        kmb_CON_print("    This is a good thing. So nothing needs to be done. :)\n\n");
        kmb_CON_white();
    }
    // Does not look at noted, so it can follow any of the other notes. It takes strictly more than
    // double: 900 against 400 MiB/s is reported, 800 against 400 is not. "None" hangs on the else
    // branch and so cannot appear together with it.
    if (measured.sequential_read > 2 * measured.sequential_write) {
        kmb_CON_yellow(true);
        kmb_CON_print("  - Your write bandwidth is significantly lower than your read bandwidth.\n");
        kmb_CON_white();
        kmb_CON_print("    It is recommended to examine your storage configuration if you are\n");
        kmb_CON_print("    expecting balanced read/write speeds.\n\n");
    } else if (!noted) {
        kmb_CON_green(true);
        kmb_CON_print("    None - Your system seems to be very well balanced. :)\n\n");
        kmb_CON_white();
    }
}

// Loops until option 0 has run one analysis. The settings are locals, so the next visit starts
// from the defaults again.
void kxr_menu_io_analysis() {
    const std::uint64_t available = kmb_SYS_available_memory();
    auto descriptor = std::make_unique<km_R03_rfd>();
    // Dividing first keeps the product from overflowing. The memory becomes 31/32 of what is
    // available and the swap file exactly twice that: 32 GiB available give 31 GiB and 62 GiB. At
    // this ratio the memory, not half the swap size, decides the working size.
    std::uint64_t swap_size = available / 32 * 62;
    std::uint64_t memory = available / 32 * 31;
    std::uint64_t threads = kmb_SYS_processor_count();
    std::uint64_t normalized_io = default_normalized_io;
    descriptor->io_size = default_normalized_io;
    for (;;) {
        // Tested on each turn, because option 2 can lower the memory and option 6 can change
        // buffer_total. It keeps the subtraction at the start from wrapping and leaves at least
        // buffer_total for the work: with buffers of 256 MiB, 300 MiB are raised to 512 MiB.
        if (memory < 2 * descriptor->buffer_total) {
            memory = 2 * descriptor->buffer_total;
            kmb_CON_yellow(true);
            kmb_CON_print("The memory is raised to ");
            kmb_CON_print_bytes(memory, kmb_STR_bytes_round_down);
            kmb_CON_print(": the analysis needs at least twice the I/O buffers of the swap-file\nconfiguration.\n\n");
            kmb_CON_white();
        }
        kmb_CON_purple(true);
        kmb_CON_print("I/O Performance Analysis:\n\n");
        kmb_CON_white();
        kmb_CON_print("Enter # to change option:\n\n");
        print_menu_line("   1  ", "Swap file Size:  ");
        print_bytes_yellow(swap_size);
        kmb_CON_print("\n");
        print_menu_line("   2  ", "Memory:          ");
        print_bytes_yellow(memory);
        kmb_CON_print("\n");
        print_menu_line("   3  ", "Threads:    ");
        kmb_CON_teal(true);
        kmb_CON_print_u64(threads);
        kmb_CON_white();
        kmb_CON_print("\n\n");
        print_menu_line("   4  ", "Normalized Min I/O Size:    ");
        print_bytes_yellow(normalized_io);
        kmb_CON_print("\n      Global     Min I/O Size:    ");
        print_bytes_yellow(descriptor->io_size);
        kmb_CON_print("\n\n");
        print_menu_line("   5  ", "View Swap-File Configuration\n");
        print_menu_line("   6  ", "Change Swap-File Configuration\n");
        kmb_CON_print("\n");
        const bool valid = descriptor->is_valid();
        if (valid) {
            kmb_CON_green(true);
            kmb_CON_print("   0  Start I/O Performance Analysis!\n\n");
        } else {
            kmb_CON_red(true);
            kmb_CON_print("      Cannot start: Please set the Swap-File configuration.\n\n");
        }
        kmb_CON_white();
        // An invalid configuration moves the lower bound to 1, which puts option 0 out of reach,
        // so the switch need not test again. The numbers 7 to 9 are accepted but end in the
        // default case and just show the menu again.
        const std::uint64_t choice = kmb_CON_prompt_number(L"option: ", valid ? 0 : 1, 9);
        switch (choice) {
            case 0:
                // The buffers are taken off the memory that is passed on, and benchmark_io takes
                // off the table, so that buffers, table and working block together fit the figure
                // shown in the menu.
                descriptor->alloc_buffers(nullptr);
                descriptor->benchmark_io(swap_size, memory - descriptor->buffer_total, threads);
                return;
            case 1: swap_size = read_size("Enter a memory limit: (e.g. 768MB, 2.5GB, etc...)"); break;
            case 2: memory = read_size("Enter a memory limit: (e.g. 768MB, 2.5GB, etc...)"); break;
            case 3: threads = kmb_CON_prompt_number(L"Threads = ", 1, largest_thread_count); break;
            case 4:
                // A size of 0 would leave the strided passes without a piece
                // size; the settings' own floor applies here too.
                normalized_io = std::max(read_size("Select Normalized MinIO size"), kxr_smallest_min_io);
                descriptor->set_io_size(normalized_io);
                break;
            case 5:
                descriptor->print_settings(swap_size);
                kmb_CON_prompt_number(kmb_CON_press_enter, 0, UINT64_MAX);
                kmb_CON_print("\n\n");
                break;
            case 6:
                descriptor->menu_configure(swap_size);
                // The configuration may have changed, so the normalized size is applied again to
                // bring the global one into line with it.
                descriptor->set_io_size(normalized_io);
                break;
            default: break;
        }
    }
}
