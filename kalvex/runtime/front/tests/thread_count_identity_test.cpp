// Every constant and algorithm computed through the compute driver with 1, 2,
// 3 and 8 threads: the decimal and hexadecimal digit files are the same bytes
// whatever the thread count, and they hold MPFR's digits. A thread count that
// splits work differently (an odd count leaves unequal halves) must never
// change a digit: a fork that hands its halves overlapping buffers, or a merge
// that takes a half before it is joined, shows up here as a difference between
// two runs of the same computation.
#include <gtest/gtest.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "kalvex/constants/catalogue.h"
#include "kalvex/constants/computation.h"
#include "kalvex/runtime/front/compute_driver.h"
#include "kalvex/constants/series/series_recursion.h"
#include "kalvex/digits/output_registration.h"
#include "kalvex/digits/radix_convert.h"
#include "kalvex/runtime/base/threads.h"
#include "kalvex/testing/child_process.h"
#include "kalvex/testing/digit_oracle.h"

namespace thread_count_identity_test {

namespace fs = std::filesystem;
using kalvex_test::Oracle;

// One size for every constant, where with 8 threads every place that forks
// does fork (the recorded run below also checks the forks it can name):
// - the decimal conversion forks its top min(log2 threads, levels - 8)
//   levels, a level halving the 10^19-radix words until 15 are left: all
//   three levels of 8 threads need 11 levels, more than 15 x 2^10 words
//   (292,000 digits);
// - the hybrid NTT, which the test build's tables take for products of more
//   than 17,409 words, threads its block products beyond 625 ring words
//   and its transforms beyond 15,624 element words (their column passes
//   beyond 3,124), sixteen times below where they began at first, when
//   the last steps of a square root already reached the threaded transforms
//   near 650,000 digits. Newton's steps hand the threads to their products;
// - a series recursion forks ranges of 1,000 terms and more while its task
//   budget (twice the threads) lasts, four levels deep at 8 threads: 8,000
//   terms, where the sparsest series here (Pi by Chudnovsky, 14 digits a
//   term) has 49,000.
// A run takes one core under a second for most constants, 4 to 6 s for
// Euler's constant; MPFR's Euler's constant about 13 s.
constexpr std::uint64_t identity_digits = 700'000;
// One constant again at a size where Newton's last steps run their sums,
// differences, products by a word and copies in pieces on the threads
// (2^17 words and more: 2.53 million digits), and where the decimal
// conversion's first product is followed by a fork. Pi takes a division and
// an inverse square root.
constexpr std::uint64_t long_identity_digits = 2'600'000;

const std::uint64_t identity_thread_counts[] = {1, 2, 3, 8};
// The run that records its forks through the thread-creation seam; the
// others run as shipped, since a test that replaces thread creation may be
// served differently from the program (threads.h). Three threads fork at
// every place eight do, only less deep.
constexpr std::uint64_t recorded_thread_count = 3;

struct IdentityCase {
    const char* label;
    std::int32_t constant_id;
    std::uint64_t parameter;
    std::uint32_t algorithm;
    Oracle oracle;
    // The recursions the constant's series fork in (none for the constants
    // computed by Newton's method alone).
    std::vector<kmb_THR_task> series_tasks;
    std::uint64_t digits = identity_digits;
};

// The label alone in ctest's list and in failure messages.
void PrintTo(const IdentityCase& c, std::ostream* out) { *out << c.label; }

const IdentityCase identity_cases[] = {
    {"Sqrt2", kxr_constant_id_sqrt, 2, 0, Oracle::sqrt, {}},
    {"GoldenRatio", kxr_constant_id_golden_ratio, 0, 0, Oracle::golden_ratio, {}},
    {"EExp1", kxr_constant_id_e, 0, 0, Oracle::e, {Series_E_Taylor::BSR_task}},
    {"EExpMinus1", kxr_constant_id_e, 0, 1, Oracle::e, {Series_E_Taylor::BSR_task}},
    {"PiChudnovsky", kxr_constant_id_pi, 0, 0, Oracle::pi, {kx_BSS_P2B3_Type0::BSR_task}},
    {"PiRamanujan", kxr_constant_id_pi, 0, 1, Oracle::pi, {kx_BSS_P2B3_Type0::BSR_task}},
    {"ArcCoth7", kxr_constant_id_arccoth, 7, 0, Oracle::arccoth, {kx_BSS_P2B3_Type0::BSR_task}},
    {"Log10Machin1", kxr_constant_id_log, 10, 0, Oracle::log, {kx_BSS_P2B3_Type0::BSR_task}},
    {"Log10Machin2", kxr_constant_id_log, 10, 1, Oracle::log, {kx_BSS_P2B3_Type0::BSR_task}},
    {"Zeta3Formula2", kxr_constant_id_zeta3, 0, 0, Oracle::zeta3, {kx_BSS_P2B3_Type0::BSR_task}},
    {"Zeta3Formula1", kxr_constant_id_zeta3, 0, 1, Oracle::zeta3, {kx_BSS_P2B3_Type0::BSR_task}},
    {"LemniscateGauss", kxr_constant_id_lemniscate, 0, 0, Oracle::lemniscate, {kx_BSS_P2B3_Type0::BSR_task}},
    {"LemniscateSebah", kxr_constant_id_lemniscate, 0, 1, Oracle::lemniscate, {kx_BSS_P2B3_Type0::BSR_task}},
    {"CatalanLupas", kxr_constant_id_catalan, 0, 0, Oracle::catalan, {kx_BSS_P2B3_Type0::BSR_task}},
    {"CatalanHuvent", kxr_constant_id_catalan, 0, 1, Oracle::catalan, {kx_BSS_P2B2_BBP::BSR_task}},
    {"EulerRefined", kxr_constant_id_euler_gamma, 0, 0, Oracle::euler,
     {Series_EulerGamma_BM_AB::BSR_task, kx_BSS_P2B3_Type0::BSR_task, kx_BSS_P2B3_Type0::ASR_task}},
    {"EulerPlain", kxr_constant_id_euler_gamma, 0, 1, Oracle::euler,
     {Series_EulerGamma_BM_AB::BSR_task, kx_BSS_P2B3_Type0::BSR_task}},
    {"PiChudnovskyLong", kxr_constant_id_pi, 0, 0, Oracle::pi, {kx_BSS_P2B3_Type0::BSR_task}, long_identity_digits},
};

// The tasks the computation started threads for. Forks happen on many
// threads at once.
std::mutex forked_tasks_mutex;
std::set<kmb_THR_task> forked_tasks;

int record_and_create(pthread_t* handle, const pthread_attr_t* attributes, void* (*entry)(void*), void* thread) {
    {
        const std::lock_guard<std::mutex> lock(forked_tasks_mutex);
        forked_tasks.insert(static_cast<kmb_Thread*>(thread)->task);
    }
    return pthread_create(handle, attributes, entry, thread);
}

// In the child: the computation into the folder; "finished", or in the
// recorded run the forks that were expected and did not happen.
std::string compute_with_threads(const IdentityCase& c, std::uint64_t threads, const fs::path& folder) {
    if (chdir(folder.c_str()) != 0) return "chdir failed";
    kxr_register_digit_output();
    const bool recorded = threads == recorded_thread_count;
    if (recorded) kmb_THR_create_thread = record_and_create;
    kxr_ComputeParameters settings;
    settings.init();
    if (settings.set_constant(c.constant_id, c.parameter) != nullptr || settings.set_algorithm(c.algorithm) != nullptr ||
        settings.set_decimal_digits_checked(c.digits) != nullptr ||
        settings.set_threads_checked(threads) != nullptr) {
        return "settings refused";
    }
    settings.update_requirements();
    kxr_compute(settings, nullptr);
    if (!recorded) return "finished";
    std::string missing;
    if (forked_tasks.count(kmq_CBRv2_ci_btrf_T_task) == 0) missing += " decimal-conversion";
    for (std::size_t i = 0; i < c.series_tasks.size(); i++) {
        if (forked_tasks.count(c.series_tasks[i]) == 0) missing += " series-" + std::to_string(i);
    }
    return missing.empty() ? "finished" : "no fork in" + missing;
}

struct DigitFiles {
    std::string dec;
    std::string hex;
};

// The one file of the folder whose name holds the marker.
std::string file_with(const fs::path& folder, const std::string& marker) {
    std::string found;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().filename().string().find(marker) != std::string::npos) {
            EXPECT_TRUE(found.empty()) << "two files with " << marker;
            found = kalvex_test::read_file(entry.path());
        }
    }
    EXPECT_FALSE(found.empty()) << "no file with " << marker;
    return found;
}

// Where two digit texts part, for a message that points at the fault.
std::string first_difference(const std::string& a, const std::string& b) {
    const auto parted = std::mismatch(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(std::min(a.size(), b.size())),
                                      b.begin());
    return "sizes " + std::to_string(a.size()) + " and " + std::to_string(b.size()) + ", first difference at " +
           std::to_string(parted.first - a.begin());
}

class ThreadCountIdentity : public ::testing::TestWithParam<IdentityCase> {};

TEST_P(ThreadCountIdentity, DigitFilesAreTheSameBytesForEveryThreadCountAndMatchMpfr) {
    const IdentityCase& c = GetParam();
    kxr_ComputeParameters sizes;
    sizes.init();
    ASSERT_EQ(sizes.set_decimal_digits_checked(c.digits), nullptr);
    // Worked out while the runs go on.
    kalvex_test::OracleTextsMeanwhile oracle(c.oracle, c.parameter, c.digits, sizes.hex);
    std::vector<DigitFiles> runs;
    for (const std::uint64_t threads : identity_thread_counts) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        kalvex_test::ScratchDirectory folder;
        // Answers for any stop that waits for ENTER, so that a failure ends
        // the run instead of hanging it.
        const kalvex_test::ChildRun run =
            kalvex_test::run_in_child("\n\n\n", [&] { return compute_with_threads(c, threads, folder.path()); });
        ASSERT_EQ(run.exit_status, 0) << run.output;
        EXPECT_EQ(run.result, "finished") << kalvex_test::strip_colours(run.output);
        runs.push_back({file_with(folder.path(), " - Dec - "), file_with(folder.path(), " - Hex - ")});
    }
    for (std::size_t i = 1; i < runs.size(); i++) {
        SCOPED_TRACE(std::to_string(identity_thread_counts[i]) + " threads against 1");
        EXPECT_TRUE(runs[i].dec == runs[0].dec) << "decimal files differ: " << first_difference(runs[i].dec, runs[0].dec);
        EXPECT_TRUE(runs[i].hex == runs[0].hex) << "hexadecimal files differ: "
                                                << first_difference(runs[i].hex, runs[0].hex);
    }
    const kalvex_test::OracleTexts expected = oracle.texts();
    const std::string& expected_dec = expected.dec;
    const std::string& expected_hex = expected.hex;
    EXPECT_TRUE(runs[0].dec == expected_dec) << "decimal file differs from MPFR: "
                                             << first_difference(runs[0].dec, expected_dec);
    EXPECT_TRUE(runs[0].hex == expected_hex) << "hexadecimal file differs from MPFR: "
                                             << first_difference(runs[0].hex, expected_hex);
}

INSTANTIATE_TEST_SUITE_P(EveryConstant, ThreadCountIdentity, ::testing::ValuesIn(identity_cases),
                         [](const ::testing::TestParamInfo<IdentityCase>& info) { return info.param.label; });

}  // namespace thread_count_identity_test
