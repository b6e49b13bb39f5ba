/*
 * Checks the component stress tester at three levels: its sizing and test functions called
 * directly, the tester object and its menu, and the finished program. Code that prints, or that
 * could end the process, runs in a child: the string its lambda returns comes back as the result,
 * and its console text is compared once the colours are stripped. The menu and the program are
 * driven by scripted answers, one line for each prompt, so the order of the lines matters.
 * Measured times and the machine's own memory vary, so the expected texts stop before them.
 */
#include "kalvex/runtime/front/stress_tester.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "kalvex/bignum/algorithm_tables.h"
#include "kalvex/runtime/base/exceptions.h"
#include "kalvex/runtime/base/stopwatch.h"
#include "kalvex/testing/child_process.h"
#include "kalvex/testing/program_runner.h"

namespace {

using kalvex_test::count_of;
using kalvex_test::run_in_child;
using kalvex_test::strip_colours;

// The test program's own (SSE3) algorithm objects, by row of the 64-bit table.
const kxr_StressAlgorithm& table_algorithm(std::size_t row) {
    // The table hands out the general algorithm type, and static_cast does not check the downcast:
    // it holds only while the objects in this table really are kxr_StressAlgorithm.
    return static_cast<const kxr_StressAlgorithm&>(*km_MULv3::convolution_tables().multiply_c64.rows.at(row).algorithm);
}
const kxr_StressAlgorithm& basecase() {
    return table_algorithm(0);
}

constexpr std::uint64_t kib = 1024;
constexpr std::uint64_t mib = 1024 * kib;

// ---- Sizing ----------------------------------------------------------------

TEST(StressSizing, LengthIsTheLargestWhoseTestFits) {
    for (std::size_t row = 0; row < 4; row++) {
        const kxr_StressAlgorithm& algorithm = table_algorithm(row);
        for (std::uint64_t threads : {1u, 3u, 8u}) {
            // The list deduces one element type, so the plain number needs its ul suffix to match
            // the 64-bit products beside it. 5,000,000 is not a whole number of KiB, so sizes off
            // the round values are tried too.
            for (std::uint64_t memory : {64 * kib, 1 * mib, 5'000'000ul}) {
                SCOPED_TRACE(std::string(algorithm.long_name) + " threads " + std::to_string(threads) +
                             " memory " + std::to_string(memory));
                const std::uint64_t n = kxr_stress_length_for(algorithm, memory, threads);
                if (n == 0) {
                    // Too little memory for even the shortest test of this
                    // algorithm on these threads: the tester skips it.
                    EXPECT_GT(kxr_stress_memory_for(algorithm, 4, threads).total, memory);
                    continue;
                }
                // Four words is the shortest test, the length the skipped case above is measured
                // with.
                ASSERT_GE(n, 4u);
                const kxr_StressMemory sizes = kxr_stress_memory_for(algorithm, n, threads);
                EXPECT_LE(sizes.total, memory);
                EXPECT_EQ(sizes.per_thread % 16, 0u);
                EXPECT_EQ(sizes.total % 16, 0u);
                // Room for the operand and, per thread, the square and the
                // product's own working memory.
                EXPECT_GE(sizes.per_thread, 8 * n + algorithm.get_memory(n, threads));
                // n counts the 64-bit words of the square, so the square takes 8 * n bytes and the
                // operand, half as long, 4 * n. For n = 432 that is 3,456 and 1,728 bytes. The
                // operand is counted once, beside the shares of all threads.
                EXPECT_GE(sizes.total, threads * sizes.per_thread + 4 * n);
                // The length is the largest one if one word more would break either bound. For the
                // basecase at 432 words, 64 * 433 = 27,712 bits exceeds the limit of 27,648, so
                // the memory for 433 words is not even asked for.
                const bool at_limit = 64 * (n + 1) > algorithm.limit;
                EXPECT_TRUE(at_limit || kxr_stress_memory_for(algorithm, n + 1, threads).total > memory);
            }
        }
    }
}

// 27,648 bits is the basecase limit of this build: 432 words of 64 bits.
TEST(StressSizing, BasecaseStopsAtItsLimitWhateverTheMemory) {
    EXPECT_EQ(basecase().limit, 27'648u);
    // With 2^40 bytes on 4 threads memory cannot be what binds, so the limit alone must give
    // 27,648 / 64 = 432.
    EXPECT_EQ(kxr_stress_length_for(basecase(), std::uint64_t{1} << 40, 4), 432u);
}

TEST(StressSizing, TooLittleMemoryIsReportedAndNothingIsTested) {
    for (std::uint64_t memory : {0ul, 100ul, 500ul}) {
        SCOPED_TRACE(memory);
        const auto run = run_in_child("", [&] {
            // The sizing function prints the message itself when it returns 0; nothing else in the
            // child writes.
            return std::to_string(kxr_stress_length_for(basecase(), memory, 8));
        });
        EXPECT_EQ(run.result, "0");
        // The whole output is compared, so the message must come exactly once.
        EXPECT_EQ(strip_colours(run.output), "BKT Test: Insufficient memory to run this test.\n");
    }
}

// ---- One test ----------------------------------------------------------------

void flip_one_bit(std::uint64_t* product, std::uint64_t words) {
    // Exclusive or changes the word whatever it held, so the product is certain to be wrong. The
    // index is in range for any length of at least one: 432 words give word 216.
    product[words / 2] ^= std::uint64_t{1} << 17;
}

// Stands in for a product routine that throws. The test must turn the exception into a failed
// outcome instead of letting it escape.
void throw_from_product(std::uint64_t*, std::uint64_t) {
    throw km_exception(1, "Redundancy check failed");
}

struct OutcomeCase {
    const char* name;
    // Null leaves the products as they were computed.
    kxr_StressFault fault;
    const char* outcome;
    // Ends before the measured time, which differs from run to run.
    const char* report;
};

TEST(StressTest, EveryProductIsCheckedAndAWrongOneFailsTheTest) {
    const OutcomeCase cases[] = {
        {"correct_products", nullptr, "passed", "BKT Test: Passed  Test Time: "},
        {"one_bit_wrong", flip_one_bit, "failed", "BKT Test: Failed  Test Time: "},
        {"exception_in_product", throw_from_product, "failed", "BKT Test: Failed  Test Time: "},
    };
    for (const OutcomeCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto run = run_in_child("", [&] {
            // The hook is a global. Set in the child, it is gone when the child ends and cannot
            // reach the next case or another test.
            kxr_stress_fault = c.fault;
            const std::uint64_t memory = 1 * mib;
            // aligned_alloc wants a size that is a multiple of the alignment: 1 MiB is 256 * 4096.
            void* block = std::aligned_alloc(4096, memory);
            const kxr_StressOutcome outcome = kxr_stress_test(basecase(), block, memory, 2, 1);
            std::free(block);
            return std::string(outcome == kxr_StressOutcome::passed ? "passed"
                               : outcome == kxr_StressOutcome::failed ? "failed"
                                                                      : "skipped");
        });
        // A failed test is an outcome, not the end of the process: the child exits normally in the
        // throwing case too.
        EXPECT_EQ(run.exit_status, 0);
        EXPECT_EQ(run.result, c.outcome);
        const std::string shown = strip_colours(run.output);
        EXPECT_TRUE(shown.starts_with("Preparing BKT Test...")) << shown;
        EXPECT_NE(shown.find(c.report), std::string::npos) << shown;
        // The expected report contains this text itself, so a single occurrence rules out a second
        // report with another verdict.
        EXPECT_EQ(count_of(shown, "Test Time: "), 1u);
    }
}

// ---- The tester ----------------------------------------------------------------

TEST(StressTester, DefaultsFollowTheMachine) {
    kxr_StressTester tester;
    tester.init();
    const std::uint64_t available = kmb_SYS_available_memory();
    // Taken at nearly the same moment: 31/32 of the available memory.
    EXPECT_NEAR(static_cast<double>(tester.memory), static_cast<double>(available) / 32 * 31,
                static_cast<double>(available) / 64);
    // Agrees with dividing by 32 before multiplying by 31. From 32,000,000,100 bytes that gives
    // 1,000,000,003 * 31 = 31,000,000,093, a multiple of 31; multiplying first would give
    // 31,000,000,096, which is not.
    EXPECT_EQ(tester.memory % 31, 0u);
    EXPECT_EQ(tester.threads, kmb_SYS_processor_count());
    EXPECT_EQ(tester.seconds_per_test, 120u);
    EXPECT_EQ(tester.BKT_enabled + tester.FFT_enabled + tester.HNT_enabled + tester.VST_enabled, 4u);
}

TEST(StressTester, OneIterationRunsTheEnabledTestsInOrder) {
    const auto run = run_in_child("", [] {
        kxr_StressTester tester;
        tester.init();
        // The Vector Transform's test holds its whole table (163,817,728
        // bytes) beside its products.
        tester.memory = 200 * mib;
        tester.threads = 2;
        tester.seconds_per_test = 1;
        tester.FFT_enabled = 0;
        tester.HNT_enabled = 0;
        // The argument limits the run to one round, so that the child returns; false means that
        // the run was refused.
        return std::string(tester.run(1) ? "ran" : "refused");
    });
    EXPECT_EQ(run.result, "ran");
    const std::string shown = strip_colours(run.output);
    EXPECT_TRUE(shown.starts_with("Starting Continuous Stress-Test...\n\nIteration: 0  Total Elapsed Time: 0.0"))
        << shown;
    const std::size_t bkt = shown.find("BKT Test: Passed");
    const std::size_t vst = shown.find("VST Test: Passed");
    // These two must stop the test: npos is the largest value, so a missing VST report would pass
    // the order check below.
    ASSERT_NE(bkt, std::string::npos) << shown;
    ASSERT_NE(vst, std::string::npos) << shown;
    EXPECT_LT(bkt, vst);
    EXPECT_EQ(shown.find("FFT Test"), std::string::npos);
    EXPECT_EQ(shown.find("HNT Test"), std::string::npos);
}

TEST(StressTester, RefusesMoreMemoryThanTheMachineHas) {
    const std::uint64_t available = kmb_SYS_available_memory();
    // Zero stands for unknown. Half as much again would still be zero, and there would be nothing
    // to refuse.
    if (available == 0) {
        GTEST_SKIP() << "the available memory is unknown here";
    }
    const auto run = run_in_child("", [&] {
        kxr_StressTester tester;
        tester.init();
        // The margin of one half keeps the request too large even if some memory is freed before
        // the child looks: 16 GiB available gives a request of 24 GiB.
        tester.memory = available + available / 2;
        return std::string(tester.run(1) ? "ran" : "refused");
    });
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.result, "refused");
    const std::string shown = strip_colours(run.output);
    EXPECT_NE(shown.find("Not enough memory: the stress test would ask for more memory than is available.\n"
                         "Requested:  "),
              std::string::npos)
        << shown;
    EXPECT_NE(shown.find("\nAvailable:  "), std::string::npos);
    EXPECT_EQ(shown.find("Starting Continuous Stress-Test"), std::string::npos);
}

// ---- The menu ------------------------------------------------------------------

std::string menu_shown(const std::string& input) {
    // The menu only leaves through a started test; running out of answers is
    // the end-of-input stop.
    const auto run = run_in_child(input, [] {
        // The answers run out inside this call, so the return below is not expected to be reached;
        // the exit status of 1 checks that.
        kxr_menu_stress_tester();
        return std::string();
    });
    EXPECT_EQ(run.exit_status, 1);
    return strip_colours(run.output);
}

TEST(StressTesterMenu, ScreenAndOptions) {
    // The answers pair up as 2 and 3 for three threads, 3 and 5 for five seconds; the last 5 and 7
    // are options again and toggle two tests.
    const std::string shown = menu_shown("2\n3\n3\n5\n5\n7\n");
    EXPECT_TRUE(shown.starts_with("\nComponent Stress Tester\n\nEnter # to change option:\n\n   1  Memory:  ")) << shown;
    EXPECT_NE(shown.find("   #  Algorithm to Test               Primary Components      Enable Test?\n"
                         "   4  BKT (Basic Multiplication)      CPU: Integer            Enabled\n"
                         "   5  FFT (Fast Fourier Transform)    Memory                  Enabled\n"
                         "   6  HNT (Hybrid NTT)                CPU + Cache + Memory    Enabled\n"
                         "   7  VST (Vector Transform)          CPU: Floating-Point     Enabled\n"
                         "\n"
                         "   8  Enable All\n"
                         "   9  Disable All\n"
                         "\n"
                         "   0  Start Stress-Testing!\n\n"
                         "option: "),
              std::string::npos)
        << shown;
    EXPECT_NE(shown.find("Threads = "), std::string::npos);
    // The menu drawn after the first change: the threads are new and the time still has its
    // default.
    EXPECT_NE(shown.find("   2  Threads:    3\n   3  Time per Test:  120 seconds\n"), std::string::npos);
    EXPECT_NE(shown.find("Time (seconds) = "), std::string::npos);
    EXPECT_NE(shown.find("   3  Time per Test:  5 seconds\n"), std::string::npos);
    // The last menu: FFT and VST toggled off.
    const std::string last = shown.substr(shown.rfind("   #  Algorithm"));
    EXPECT_NE(last.find("   5  FFT (Fast Fourier Transform)    Memory                  Disabled\n"), std::string::npos);
    EXPECT_NE(last.find("   7  VST (Vector Transform)          CPU: Floating-Point     Disabled\n"), std::string::npos);
    EXPECT_NE(last.find("   4  BKT (Basic Multiplication)      CPU: Integer            Enabled\n"), std::string::npos);
}

TEST(StressTesterMenu, StartIsRefusedWithEveryTestDisabled) {
    // 9 disables every test, 0 tries to start, and 8 shows that the menu still takes options after
    // the refusal.
    const std::string shown = menu_shown("9\n0\n8\n");
    const std::size_t refused = shown.find("      You must select at least one test.\n\noption: option: ");
    ASSERT_NE(refused, std::string::npos) << shown;
    // First and last match being the same means one menu after the refusal, the one drawn after
    // the 8; the refusal itself only prompts again.
    EXPECT_EQ(shown.find("Start Stress-Testing!", refused), shown.rfind("Start Stress-Testing!"));
    EXPECT_NE(shown.find("Start Stress-Testing!", refused), std::string::npos);
    EXPECT_EQ(shown.find("Starting Continuous"), std::string::npos);
}

TEST(StressTesterMenu, MemoryLimitIsReadAsASizeAndChecked) {
    const std::string taken = menu_shown("1\n64MB\n");
    EXPECT_NE(taken.find("Enter a memory limit: (e.g. 768MB, 2.5GB, etc...)\nbytes = "), std::string::npos);
    EXPECT_NE(taken.rfind("   1  Memory:  64.0 MiB\n"), std::string::npos) << taken;

    if (kmb_SYS_available_memory() == 0) {
        GTEST_SKIP() << "the available memory is unknown here";
    }
    // Units are powers of 1024, though written MB and PB: 1000 * 2^50 is the byte count expected
    // below, and 64MB is shown as 64.0 MiB.
    const std::string refused = menu_shown("1\n64MB\n1\n1000PB\n");
    EXPECT_NE(refused.find("Not enough memory: the stress test would ask for more memory than is available.\n"
                           "Requested:  1,125,899,906,842,624,000 bytes"),
              std::string::npos)
        << refused;
    EXPECT_NE(refused.find("The memory limit is unchanged.\n"), std::string::npos);
    // Once after the limit is taken and once after the refusal, which must leave it alone.
    EXPECT_EQ(count_of(refused, "   1  Memory:  64.0 MiB\n"), 2u);
}

// ---- The executable ------------------------------------------------------------

// The tester never ends by itself: the run is stopped once the second
// iteration begins, that is after the first round of all four tests.
TEST(StressTesterProgram, FirstRoundOfEveryTestPasses) {
    kalvex_test::ScratchDirectory directory;
    const kalvex_test::Build& build = kalvex_test::sse3_build;
    // After entry 1 of the main menu the answers set 200MB, 2 threads and 1 second, then 0 starts.
    // The last argument is the text at which the run is stopped, which gives the exit status of
    // -1.
    const auto run = kalvex_test::run_program(
        build, kalvex_test::answers_for(build, "1\n1\n200MB\n2\n2\n3\n1\n0\n"), directory.path(), "Iteration: 1  ");
    EXPECT_EQ(run.exit_status, -1) << run.shown;
    const std::size_t second = run.shown.find("Iteration: 1  ");
    ASSERT_NE(second, std::string::npos) << run.shown;
    // Cut here so that reports of the second round cannot stand in for missing ones of the first.
    const std::string first = run.shown.substr(0, second);
    std::size_t previous = first.find("Starting Continuous Stress-Test...\n\nIteration: 0  ");
    ASSERT_NE(previous, std::string::npos);
    for (const char* report : {"BKT Test: Passed", "FFT Test: Passed", "HNT Test: Passed", "VST Test: Passed"}) {
        SCOPED_TRACE(report);
        const std::size_t at = first.find(report);
        ASSERT_NE(at, std::string::npos) << first;
        // Each report must lie behind the one before it, which fixes the order as well as the
        // presence.
        EXPECT_GT(at, previous);
        previous = at;
    }
    EXPECT_EQ(first.find("Failed"), std::string::npos);
}

// A memory limit too small for every enabled test is refused before the
// first round, back at the menu, instead of a loop that skips every test at
// full speed for ever. The run is stopped at the end of its answers.
struct TooLittleMemoryCase {
    const char* name;
    const char* answers;  // after entry 1 of the main menu
};

TEST(StressTesterProgram, MemoryTooSmallForEveryTestIsRefused) {
    // The first case sets the limit to 0 and 4 threads, then starts; the second sets 1KB, switches
    // the basecase off with 4, then starts.
    const TooLittleMemoryCase cases[] = {
        {"NoMemoryAtAll", "1\n0\n2\n4\n0\n"},
        // 1 KiB holds only the basecase test, which is disabled here.
        {"OneKibWithoutBasecase", "1\n1KB\n4\n0\n"},
    };
    const kalvex_test::Build& build = kalvex_test::sse3_build;
    for (const TooLittleMemoryCase& c : cases) {
        SCOPED_TRACE(c.name);
        kalvex_test::ScratchDirectory directory;
        // A program that looped over skipped tests would never read on to the end of its input, so
        // the time limit is what ends the run then.
        const auto run =
            kalvex_test::run_program(build, kalvex_test::answers_for(build, std::string("1\n") + c.answers),
                                     directory.path(), "End of input", std::chrono::seconds(30));
        const std::size_t refused =
            run.shown.find("Not enough memory: the memory limit is too small for every enabled test.\n");
        // Only the start is shown on failure, since such a loop could print without end.
        ASSERT_NE(refused, std::string::npos) << run.shown.substr(0, 4000);
        EXPECT_NE(run.shown.find("Choose a larger memory limit (option 1).\n", refused), std::string::npos);
        EXPECT_EQ(run.shown.find("Starting Continuous Stress-Test"), std::string::npos);
        // The sizing function's own message must not appear either: the refusal takes its place.
        EXPECT_EQ(run.shown.find("Insufficient memory to run this test."), std::string::npos);
        // Back at the menu, which then runs out of answers.
        EXPECT_NE(run.shown.find("Component Stress Tester", refused), std::string::npos);
        EXPECT_NE(run.shown.find("End of input", refused), std::string::npos);
    }
}

}  // namespace
