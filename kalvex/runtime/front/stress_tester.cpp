#include "kalvex/runtime/front/stress_tester.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <iterator>
#include <limits>
#include <optional>
#include <vector>

#include "kalvex/bignum/algorithm_tables.h"
#include "kalvex/runtime/base/console.h"
#include "kalvex/runtime/base/exceptions.h"
#include "kalvex/runtime/base/hash.h"
#include "kalvex/runtime/base/heap.h"
#include "kalvex/runtime/base/number_format.h"
#include "kalvex/runtime/base/parse_size.h"
#include "kalvex/runtime/base/random_fill.h"
#include "kalvex/runtime/base/status_line.h"
#include "kalvex/runtime/base/stopwatch.h"

kxr_StressFault kxr_stress_fault = nullptr;

namespace {

constexpr std::uint64_t default_seconds_per_test = 120;
// Threads the menu accepts.
constexpr std::uint64_t most_threads = 256;
// The block is aligned to the page, so the operand starts on one.
constexpr std::uint64_t block_alignment = 4096;
// Work areas are rounded up to this many bytes, so every thread's output
// starts 16-byte aligned.
constexpr std::uint64_t area_granule = 16;
// The length search doubles from here.
constexpr std::uint64_t first_length_bound = 256;
// A round lasts at most this many seconds; shorter tests take their own time.
constexpr double longest_round_seconds = 16.0;
// A round in which the threads' counts differ by exactly one, the smaller at
// most most_counts_for_growth, makes the next round longer by 1/32.
constexpr double round_growth = 1.03125;
constexpr std::uint64_t most_counts_for_growth = 31;
// The smallest product length worth testing: an operand of two words (h is
// n / 2 rounded down to an even number), so that a product is computed at all.
constexpr std::uint64_t shortest_length = 4;

// The line of progress that each round rewrites in place.
constexpr std::uint64_t status_line_width = 79;
constexpr double status_line_interval = 1.0;

kmb_StatusLine& stress_status_line() {
    static kmb_StatusLine line(status_line_width, false, status_line_interval);
    return line;
}

std::uint64_t round_up(std::uint64_t bytes, std::uint64_t granule) {
    return (bytes + granule - 1) / granule * granule;
}

// The tests in their fixed order, each with its flag and menu row. The
// algorithms are this build's own objects of the 64-bit multiplication table
// (rows 0 to 3: basecase and Karatsuba, FFT, hybrid NTT, Vector Transform),
// so each test runs with the limits and names this build multiplies with.
struct StressTestRow {
    std::uint32_t kxr_StressTester::*enabled;
    std::size_t table_row;
    const char* number;
    const char* name;
    const char* components;
};

constexpr StressTestRow stress_tests[] = {
    {&kxr_StressTester::BKT_enabled, 0, "   4  ", "BKT (Basic Multiplication)      ", "CPU: Integer            "},
    {&kxr_StressTester::FFT_enabled, 1, "   5  ", "FFT (Fast Fourier Transform)    ", "Memory                  "},
    {&kxr_StressTester::HNT_enabled, 2, "   6  ", "HNT (Hybrid NTT)                ", "CPU + Cache + Memory    "},
    {&kxr_StressTester::VST_enabled, 3, "   7  ", "VST (Vector Transform)          ", "CPU: Floating-Point     "},
};

const kxr_StressAlgorithm& algorithm_of(const StressTestRow& test) {
    const km_MULv3::AlgorithmRow& row = km_MULv3::convolution_tables().multiply_c64.rows.at(test.table_row);
    return static_cast<const kxr_StressAlgorithm&>(*row.algorithm);
}

bool any_enabled(const kxr_StressTester& tester) {
    return std::any_of(std::begin(stress_tests), std::end(stress_tests),
                       [&](const StressTestRow& test) { return tester.*test.enabled != 0; });
}

void set_all(kxr_StressTester& tester, std::uint32_t enabled) {
    for (const StressTestRow& test : stress_tests) {
        tester.*test.enabled = enabled;
    }
}

void print_memory_line(const char* label, std::uint64_t bytes) {
    kmb_CON_print(label);
    kmb_CON_yellow(true);
    kmb_CON_print_u64_commas(bytes, 0);
    kmb_CON_print(" bytes  ( ");
    kmb_CON_print_bytes(bytes, kmb_STR_bytes_round_down);
    kmb_CON_print(" )");
    kmb_CON_white();
    kmb_CON_print("\n");
}

// Returns the lowest option the prompt accepts.
std::uint64_t print_menu(const kxr_StressTester& tester) {
    kmb_CON_purple(true);
    kmb_CON_print("\nComponent Stress Tester\n\n");
    kmb_CON_white();
    kmb_CON_print("Enter # to change option:\n\n");

    kmb_CON_green(true);
    kmb_CON_print("   1  ");
    kmb_CON_white();
    kmb_CON_print("Memory:  ");
    kmb_CON_yellow(true);
    kmb_CON_print_bytes(tester.memory, kmb_STR_bytes_round_down);
    kmb_CON_print("\n");
    kmb_CON_green(true);
    kmb_CON_print("   2  ");
    kmb_CON_white();
    kmb_CON_print("Threads:    ");
    kmb_CON_teal(true);
    kmb_CON_print_u64_commas(tester.threads, 0);
    kmb_CON_print("\n");
    kmb_CON_green(true);
    kmb_CON_print("   3  ");
    kmb_CON_white();
    kmb_CON_print("Time per Test:  ");
    kmb_CON_green(true);
    kmb_CON_print_u64_commas(tester.seconds_per_test, 0);
    kmb_CON_print(" seconds");
    kmb_CON_print("\n\n");
    kmb_CON_white();

    kmb_CON_print("   #  Algorithm to Test               Primary Components      Enable Test?\n");
    for (const StressTestRow& test : stress_tests) {
        kmb_CON_green(true);
        kmb_CON_print(test.number);
        kmb_CON_teal(true);
        kmb_CON_print(test.name);
        kmb_CON_yellow(true);
        kmb_CON_print(test.components);
        if (tester.*test.enabled != 0) {
            kmb_CON_green(true);
            kmb_CON_print("Enabled\n");
        } else {
            kmb_CON_red(true);
            kmb_CON_print("Disabled\n");
        }
    }
    kmb_CON_print("\n");
    kmb_CON_green(true);
    kmb_CON_print("   8  ");
    kmb_CON_yellow(true);
    kmb_CON_print("Enable All\n");
    kmb_CON_green(true);
    kmb_CON_print("   9  ");
    kmb_CON_yellow(true);
    kmb_CON_print("Disable All\n");
    kmb_CON_white();
    kmb_CON_print("\n");

    std::uint64_t lowest = 0;
    if (any_enabled(tester)) {
        kmb_CON_green(true);
        kmb_CON_print("   0  Start Stress-Testing!\n\n");
    } else {
        kmb_CON_red(true);
        kmb_CON_print("      You must select at least one test.\n\n");
        lowest = 1;
    }
    kmb_CON_white();
    return lowest;
}

void print_test_name(const kxr_StressAlgorithm& algorithm) {
    kmb_CON_print(algorithm.name);
    kmb_CON_print(" Test: ");
}

// The memory the shortest test of the cheapest enabled algorithm needs on the
// tester's threads; none enabled needs nothing.
std::uint64_t least_memory_of_a_test(const kxr_StressTester& tester) {
    std::uint64_t least = std::numeric_limits<std::uint64_t>::max();
    bool enabled = false;
    for (const StressTestRow& test : stress_tests) {
        if (tester.*test.enabled == 0) continue;
        enabled = true;
        least = std::min(least, kxr_stress_memory_for(algorithm_of(test), shortest_length, tester.threads).total);
    }
    return enabled ? least : 0;
}

}  // namespace

void kxr_StressTester::init() {
    memory = kmb_SYS_available_memory() / 32 * 31;
    threads = kmb_SYS_processor_count();
    seconds_per_test = default_seconds_per_test;
    set_all(*this, 1);
}

bool kxr_stress_memory_fits(std::uint64_t requested_bytes) {
    const std::uint64_t available = kmb_SYS_available_memory();
    // An unknown amount (0) cannot refuse anything.
    if (available == 0 || requested_bytes <= available) {
        return true;
    }
    kmb_CON_print("\n");
    kmb_CON_red(true);
    kmb_CON_print("Not enough memory: the stress test would ask for more memory than is available.\n");
    kmb_CON_white();
    print_memory_line("Requested:  ", requested_bytes);
    print_memory_line("Available:  ", available);
    return false;
}

kxr_StressMemory kxr_stress_memory_for(const kxr_StressAlgorithm& algorithm, std::uint64_t n,
                                       std::uint64_t threads) {
    kxr_StressMemory memory;
    memory.per_thread = round_up(8 * n + algorithm.get_memory(n, threads), area_granule);
    const std::uint64_t table = algorithm.get_table_size(64 * n);
    memory.total = round_up(table + threads * memory.per_thread + 4 * n, area_granule);
    return memory;
}

std::uint64_t kxr_stress_length_for(const kxr_StressAlgorithm& algorithm, std::uint64_t memory,
                                    std::uint64_t threads) {
    const auto total = [&](std::uint64_t n) { return kxr_stress_memory_for(algorithm, n, threads).total; };

    std::uint64_t hi = first_length_bound;
    for (;;) {
        hi = 2 * hi;
        if (64 * hi > algorithm.limit) {
            hi = algorithm.limit / 64 + 1;
            break;
        }
        if (total(hi) >= memory) {
            break;
        }
    }
    std::uint64_t lo = 0;
    while (hi - lo > 1) {
        const std::uint64_t mid = (lo + hi) / 2;
        if (memory >= total(mid)) {
            lo = mid;
        } else {
            hi = mid;
        }
    }
    // Below the shortest length the operand would be empty and a "Passed"
    // would have tested nothing: that is too little memory, not a test.
    if (lo >= shortest_length && memory >= total(lo)) {
        return lo;
    }
    print_test_name(algorithm);
    kmb_CON_red(true);
    kmb_CON_print("Insufficient memory to run this test.\n");
    kmb_CON_white();
    return 0;
}

void kxr_stress_thread(kmb_Thread& thread) {
    kxr_StressTask& task = *static_cast<kxr_StressTask*>(thread.data);
    task.error = 0;
    task.iterations = 0;
    // The residue is a ring map: the square's residue is the operand's squared.
    const std::uint64_t operand = kmb_HSH_hash_c64(task.X, task.h);
    const std::uint64_t expected = kmb_HSH_mulmod(operand, operand);
    const std::uint64_t product_words = 2 * task.h;
    const kmb_TIM_Stamp start = kmb_TIM_now();
    try {
        while (kmb_TIM_elapsed(start) < task.seconds) {
            task.algorithm->mul(task.tables, task.Y, task.X, task.h, task.X, task.h, task.Y + product_words, 1);
            if (kxr_stress_fault != nullptr) {
                kxr_stress_fault(task.Y, product_words);
            }
            if (kmb_HSH_hash_c64(task.Y, product_words) != expected) {
                task.error = 1;
                break;
            }
            task.iterations++;
        }
    } catch (const std::exception&) {
        // A km_exception or any other failure of the product is a failed test,
        // never a crash of the tester nor a silent pass.
        task.error = 1;
    }
}

kxr_StressOutcome kxr_stress_test(const kxr_StressAlgorithm& algorithm, void* block, std::uint64_t memory,
                                  std::uint64_t threads, std::uint64_t seconds) {
    const std::uint64_t n = kxr_stress_length_for(algorithm, memory, threads);
    if (n == 0) {
        return kxr_StressOutcome::skipped;
    }
    const std::uint64_t h = (n / 2) & ~std::uint64_t{1};
    const kxr_StressMemory sizes = kxr_stress_memory_for(algorithm, n, threads);

    kmb_CON_print("Preparing ");
    kmb_CON_print(algorithm.name);
    kmb_CON_print(" Test...");
    std::memset(block, 0, memory);

    km_MULv3::TwiddleTables tables{};
    auto* X = static_cast<std::uint64_t*>(algorithm.build_table(&tables, 64 * n, block));
    kmb_RND_fill64(X, h, 0);
    unsigned char* const outputs = reinterpret_cast<unsigned char*>(X + h);

    std::vector<kxr_StressTask> tasks(threads);
    std::vector<kmb_Thread> records(threads);
    kmb_StatusLine& status = stress_status_line();
    status.clear();
    double round_seconds = std::min(longest_round_seconds, static_cast<double>(seconds));
    const kmb_TIM_Stamp start = kmb_TIM_now();
    std::uint64_t count = 0;
    bool error = false;

    while (kmb_TIM_elapsed(start) < static_cast<double>(seconds)) {
        print_test_name(algorithm);
        kmb_CON_green(true);
        kmb_CON_print_u64_commas(count, 0);
        kmb_CON_white();
        kmb_CON_print("  Elapsed Time: ");
        kmb_CON_teal(true);
        kmb_TIM_print_seconds(kmb_TIM_elapsed(start));
        kmb_CON_white();

        for (std::uint64_t i = 0; i < threads; i++) {
            tasks[i] = kxr_StressTask{&algorithm, &tables, X,
                                      reinterpret_cast<std::uint64_t*>(outputs + i * sizes.per_thread),
                                      h, round_seconds, 0, 0};
            kmb_THR_fork(records[i], kxr_stress_thread, &tasks[i]);
        }
        for (kmb_Thread& record : records) {
            kmb_THR_wait(record);
        }

        std::uint64_t fewest = tasks[0].iterations;
        std::uint64_t most = tasks[0].iterations;
        for (const kxr_StressTask& task : tasks) {
            error = error || task.error != 0;
            fewest = std::min(fewest, task.iterations);
            most = std::max(most, task.iterations);
        }
        if (most - fewest == 1 && fewest <= most_counts_for_growth) {
            round_seconds *= round_growth;
        }
        status.clear();
        if (error) {
            break;
        }
        count++;
    }

    print_test_name(algorithm);
    if (error) {
        kmb_CON_red(true);
        kmb_CON_print("Failed");
    } else {
        kmb_CON_green(true);
        kmb_CON_print("Passed");
    }
    kmb_CON_white();
    kmb_CON_print("  Test Time: ");
    kmb_CON_teal(true);
    kmb_TIM_print_seconds(kmb_TIM_elapsed(start));
    kmb_CON_wprint(L"\n");
    kmb_CON_white();
    return error ? kxr_StressOutcome::failed : kxr_StressOutcome::passed;
}

bool kxr_StressTester::run(std::uint64_t iteration_limit) {
    // Zeroing a block larger than the free memory would only bring the
    // machine to its knees (or the process to the out-of-memory killer).
    if (!kxr_stress_memory_fits(memory)) {
        kmb_CON_print("Choose a smaller memory limit (option 1).\n");
        return false;
    }
    // When no enabled test fits, every round skips them all at once and the
    // endless loop would only print the skips at full speed, for ever.
    const std::uint64_t least = least_memory_of_a_test(*this);
    if (memory < least) {
        kmb_CON_print("\n");
        kmb_CON_red(true);
        kmb_CON_print("Not enough memory: the memory limit is too small for every enabled test.\n");
        kmb_CON_white();
        print_memory_line("Memory limit:   ", memory);
        print_memory_line("Least needed:   ", least);
        kmb_CON_print("Choose a larger memory limit (option 1).\n");
        return false;
    }
    void* const block = kmb_ALC_alloc(nullptr, memory, block_alignment);
    const kmb_TIM_Stamp start = kmb_TIM_now();
    kmb_CON_print("Starting Continuous Stress-Test...\n\n");

    for (std::uint64_t iteration = 0; iteration < iteration_limit; iteration++) {
        kmb_CON_print("Iteration: ");
        kmb_CON_yellow(true);
        kmb_CON_print_u64_commas(iteration, 0);
        kmb_CON_white();
        kmb_CON_print("  Total Elapsed Time: ");
        kmb_CON_green(true);
        kmb_TIM_print_seconds(kmb_TIM_elapsed(start));
        kmb_CON_wprint(L"\n");
        kmb_CON_white();
        bool tested = false;
        for (const StressTestRow& test : stress_tests) {
            if (this->*test.enabled != 0) {
                tested = kxr_stress_test(algorithm_of(test), block, memory, threads, seconds_per_test) !=
                             kxr_StressOutcome::skipped ||
                         tested;
            }
        }
        kmb_CON_print("\n");
        // Every later round would skip the same tests again.
        if (!tested) {
            kmb_CON_red(true);
            kmb_CON_print("No enabled test fits in the memory limit: the stress test stops.\n");
            kmb_CON_white();
            kmb_CON_print("Choose a larger memory limit (option 1).\n");
            kmb_ALC_free(block);
            return false;
        }
    }
    kmb_ALC_free(block);
    return true;
}

void kxr_menu_stress_tester() {
    kxr_StressTester tester;
    tester.init();
    for (;;) {
        const std::uint64_t lowest = print_menu(tester);
        const std::uint64_t option = kmb_CON_prompt_number(L"option: ", lowest, 9);
        kmb_CON_print("\n");
        switch (option) {
            case 0:
                tester.run();
                break;
            case 1: {
                kmb_CON_wprint(L"Enter a memory limit: (e.g. 768MB, 2.5GB, etc...)");
                kmb_CON_print("\nbytes = ");
                const std::optional<std::uint64_t> requested = kmb_STR_read_size();
                if (requested.has_value() && kxr_stress_memory_fits(*requested)) {
                    tester.memory = *requested;
                } else {
                    kmb_CON_print("The memory limit is unchanged.\n");
                }
                break;
            }
            case 2:
                tester.threads = kmb_CON_prompt_number(L"Threads = ", 1, most_threads);
                break;
            case 3:
                tester.seconds_per_test =
                    kmb_CON_prompt_number(L"Time (seconds) = ", 1, std::numeric_limits<std::uint64_t>::max());
                break;
            case 8:
                set_all(tester, 1);
                break;
            case 9:
                set_all(tester, 0);
                break;
            default: {
                std::uint32_t& enabled = tester.*stress_tests[option - 4].enabled;
                enabled = enabled != 0 ? 0 : 1;
                break;
            }
        }
    }
}
