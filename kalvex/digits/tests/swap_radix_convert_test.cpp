// The swap-mode conversion on real striped files: its digits against GMP's
// and against the RAM conversion's, the files it creates and discards (seen
// through the swap layer's I/O back end), its plan at the edges of the
// levels, its overlap repair walking a top part on disk, and a block too
// small to hold it.
#include "kalvex/digits/swap_radix_convert.h"

#include <fcntl.h>
#include <gmp.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "kalvex/constants/computation.h"
#include "kalvex/digits/decimal_output.h"
#include "kalvex/digits/digit_output.h"
#include "kalvex/digits/swap_output.h"
#include "kalvex/digits/tests/radix_oracle.h"
#include "kalvex/runtime/base/hash.h"
#include "kalvex/runtime/base/heap.h"
#include "kalvex/runtime/base/status_line.h"
#include "kalvex/swap/member_io.h"
#include "kalvex/swap/swap_file.h"
#include "kalvex/testing/child_process.h"
#include "kalvex/testing/digit_oracle.h"
#include "kalvex/testing/swap_support.h"

namespace swap_radix_convert_test {

namespace {

using kalvex_test::decimal_radix;
using kalvex_test::oracle_words;
using kalvex_test::random_fraction;

constexpr km_u64 io_size = 1'048'576;
constexpr km_u64 threads = 2;

// Passes every call to the POSIX back end and notes, in order, each member
// file created ("+name") and deleted ("-name").
class RecordingIO final : public kmf_IO {
public:
    RecordingIO() { kmf_IO_set(this); }
    ~RecordingIO() override { kmf_IO_set(nullptr); }
    RecordingIO(const RecordingIO&) = delete;
    RecordingIO& operator=(const RecordingIO&) = delete;

    int open(const char* path, int flags, mode_t mode) override {
        const int fd = posix_.open(path, flags, mode);
        if (fd >= 0 && (flags & O_CREAT) != 0) note('+', path);
        return fd;
    }
    int allocate(int fd, std::uint64_t bytes) override { return posix_.allocate(fd, bytes); }
    int resize(int fd, std::uint64_t bytes) override { return posix_.resize(fd, bytes); }
    std::int64_t pread(int fd, void* buffer, std::uint64_t bytes, std::uint64_t offset) override {
        return posix_.pread(fd, buffer, bytes, offset);
    }
    std::int64_t pwrite(int fd, const void* buffer, std::uint64_t bytes, std::uint64_t offset) override {
        return posix_.pwrite(fd, buffer, bytes, offset);
    }
    int fsync(int fd) override { return posix_.fsync(fd); }
    int close(int fd) override { return posix_.close(fd); }
    int rename(const char* from, const char* to) override { return posix_.rename(from, to); }
    int unlink(const char* path) override {
        const int result = posix_.unlink(path);
        if (result == 0) note('-', path);
        return result;
    }
    int list(const char* directory, std::vector<std::string>& names) override {
        return posix_.list(directory, names);
    }

    // The events of the conversion's own files (the test's fraction and
    // digits files have names of their own).
    std::vector<std::string> conversion_events() {
        std::lock_guard<std::mutex> hold(lock_);
        std::vector<std::string> kept;
        for (const std::string& e : events_) {
            if (e.compare(1, 8, "kxr_CBR_") == 0 || e.compare(1, 6, "kxr_Ta") == 0 ||
                e.compare(1, 6, "kxr_Tb") == 0) {
                kept.push_back(e);
            }
        }
        return kept;
    }

private:
    void note(char what, const char* path) {
        std::string name(path);
        name = name.substr(name.find_last_of('/') + 1);
        std::lock_guard<std::mutex> hold(lock_);
        events_.push_back(what + name);
    }

    kmf_IO_posix posix_;
    std::mutex lock_;
    std::vector<std::string> events_;
};

// The multiplication tables of the compute driver, for products up to a few
// million bits.
swap_test::Tables& tables() {
    static swap_test::Tables built(1ULL << 26);
    return built;
}

struct SwapRun {
    int result = 0;
    std::vector<km_u64> words;
    km_u64 overlap = 0;
    std::vector<std::string> events;
};

// The conversion of N radix words of the fraction (words below position 0,
// least significant first) in a block of block_bytes, on one RAID 0 folder.
SwapRun convert_swap(const std::vector<km_u64>& fraction, km_u64 R, km_u64 N, km_u64 block_bytes) {
    RecordingIO io;
    SwapRun run;
    {
        swap_test::Swap swap({{km_R03_raid0, 1}}, kalvex_test::Medium::tmpfs, block_bytes, &tables().tables,
                             threads);
        swap.descriptor->io_size = io_size;
        kof_cdi_GFP number = swap_test::from_words(swap, fraction, -static_cast<std::int64_t>(fraction.size()), 1);
        const kof_cdi_GFP f = kxr_CBR_fraction_view(number);
        km_SFP_sf* digits = swap.descriptor->create_file(8 * N, nullptr);
        run.result = kxr_CBR_convert_S(swap.context, R, digits, 8 * N, N, &run.overlap, f);
        run.words.resize(N);
        kof_read_bytes(digits, 0, 8 * N, run.words.data());
        km_SFP_sf_discard(digits);
    }
    run.events = io.conversion_events();
    return run;
}

std::vector<km_u64> convert_ram(const std::vector<km_u64>& fraction, km_u64 R, km_u64 N) {
    const std::int64_t bytes = kxr_CBR_memory_B(R, N, threads);
    std::vector<km_u64> block(static_cast<size_t>(bytes) / 8 + 2);
    std::vector<km_u64> words(N);
    km_u64 overlap = 0;
    const int result = kxr_CBR_convert_B(&tables().tables, R, words.data() + N, N, &overlap,
                                         fraction.data() + fraction.size(), fraction.size(), block.data(), threads,
                                         nullptr);
    EXPECT_EQ(result, 0);
    return words;
}

std::unique_ptr<kmp_CBRv2_ci_btrf_sp> make_plan(km_u64 R, km_u64 N, km_u64 budget) {
    auto plan = std::make_unique<kmp_CBRv2_ci_btrf_sp>();
    EXPECT_EQ(kmp_CBRv2_ci_btrf_sp_make(*plan, nullptr, R, N, budget, io_size, threads), 0);
    return plan;
}

// A block that keeps about ram_levels levels in RAM: the RAM need of those
// levels, raised to what the swap levels' multiplications need (which may
// let one more level into RAM).
km_u64 block_for(km_u64 R, km_u64 N, int ram_levels) {
    const auto full = make_plan(R, N, ~km_u64{0} >> 1);
    km_u64 budget = make_plan(R, full->ram.base_size << ram_levels, ~km_u64{0} >> 1)->ram_need;
    for (;;) {
        const km_u64 need = make_plan(R, N, budget)->ram_need;
        if (need <= budget) return kmp_CBR_swap_plan_bytes + budget;
        budget = need;
    }
}

std::vector<std::string> level_sequence(int ram_levels, int levels) {
    std::vector<std::string> expected = {"+kxr_CBR_table_M.sf"};
    for (int j = ram_levels; j < levels; j++) {
        char name[32];
        std::snprintf(name, sizeof name, "kxr_CBR_table_%02d.sf", j);
        expected.push_back("+kxr_CBR_power.sf");
        if (j > ram_levels) {
            expected.push_back("+kxr_CBR_power_fsqr.sf");
            expected.push_back("-kxr_CBR_power_fsqr.sf");
        }
        expected.push_back(std::string("+") + name);
        expected.push_back("-kxr_CBR_power.sf");
    }
    expected.push_back("+kxr_CBR_scratch.sf");
    return expected;
}

void expect_digits(const SwapRun& run, const std::vector<km_u64>& fraction, km_u64 R, km_u64 N) {
    ASSERT_EQ(run.result, 0);
    EXPECT_TRUE(run.words == oracle_words(fraction, R, N)) << "digits differ from GMP's";
    EXPECT_TRUE(run.words == convert_ram(fraction, R, N)) << "digits differ from the RAM conversion's";
}

TEST(SwapRadixConvert, SwapLevelsMatchGmpAndRamAndFilesLiveAsPlanned) {
    const km_u64 N = 20'000;
    std::mt19937_64 random(51);
    const std::vector<km_u64> fraction = random_fraction(decimal_radix, N, random);
    const int ram_levels = 8;
    const km_u64 block = block_for(decimal_radix, N, ram_levels);
    const auto plan = make_plan(decimal_radix, N, block - kmp_CBR_swap_plan_bytes);
    ASSERT_LT(plan->ram_levels, plan->levels);
    const SwapRun run = convert_swap(fraction, decimal_radix, N, block);
    expect_digits(run, fraction, decimal_radix, N);

    // The tables exist from their build to the conversion's end, the power
    // and its copy for one level, the scratch file for the recursion, and
    // "kxr_Ta.sf" for each swap split, of which the tree has one per node
    // of the swap levels.
    std::vector<std::string> expected = level_sequence(plan->ram_levels, plan->levels);
    const int swap_nodes = (1 << (plan->levels - plan->ram_levels)) - 1;
    for (int i = 0; i < swap_nodes; i++) {
        expected.push_back("+kxr_Ta.sf");
        expected.push_back("-kxr_Ta.sf");
    }
    expected.push_back("-kxr_CBR_scratch.sf");
    expected.push_back("-kxr_CBR_table_M.sf");
    for (int j = plan->ram_levels; j < plan->levels; j++) {
        char name[32];
        std::snprintf(name, sizeof name, "-kxr_CBR_table_%02d.sf", j);
        expected.push_back(name);
    }
    EXPECT_EQ(run.events, expected);
}

struct EdgeCase {
    const char* name;
    km_u64 R;
    km_u64 N;
    int fraction_cut;  // words taken off the fraction's bottom (> 0: shorter than the scratch window)
    bool all_ram;      // a block that holds the whole RAM conversion
};

// L' = L with the tables still saved and the fraction still through the
// scratch file; L <= 4 (no swap levels whatever the budget); a fraction
// much shorter than the scratch window; an odd radix.
const EdgeCase edge_cases[] = {
    {"all_levels_in_ram", decimal_radix, 20'000, 0, true},
    {"four_levels", decimal_radix, 200, 0, false},
    {"short_fraction_swap_levels", decimal_radix, 20'000, 9'000, false},
    {"odd_radix_swap_levels", 12'157'665'459'056'928'801ULL, 20'000, 0, false},
};

TEST(SwapRadixConvert, EdgeCasesMatchGmpAndRam) {
    for (const EdgeCase& c : edge_cases) {
        SCOPED_TRACE(c.name);
        std::mt19937_64 random(7);
        std::vector<km_u64> fraction = random_fraction(c.R, c.N, random);
        fraction.erase(fraction.begin(), fraction.begin() + c.fraction_cut);
        const auto full = make_plan(c.R, c.N, ~km_u64{0} >> 1);
        const km_u64 block = c.all_ram || full->levels <= kmp_CBR_least_ram_levels
                                 ? kmp_CBR_swap_plan_bytes + full->ram_need
                                 : block_for(c.R, c.N, full->levels - 2);
        const auto plan = make_plan(c.R, c.N, block - kmp_CBR_swap_plan_bytes);
        if (c.all_ram || full->levels <= kmp_CBR_least_ram_levels) {
            EXPECT_EQ(plan->ram_levels, plan->levels);
        } else {
            EXPECT_LT(plan->ram_levels, plan->levels);
        }
        const SwapRun run = convert_swap(fraction, c.R, c.N, block);
        expect_digits(run, fraction, c.R, c.N);
        if (plan->ram_levels == plan->levels) {
            const std::vector<std::string> expected = {"+kxr_CBR_table_M.sf", "+kxr_CBR_scratch.sf",
                                                       "-kxr_CBR_scratch.sf", "-kxr_CBR_table_M.sf"};
            EXPECT_EQ(run.events, expected);
        }
    }
}

TEST(SwapRadixConvertPlan, FourLevelsOrFewerNeverSwap) {
    for (km_u64 N : {16ULL, 100ULL, 240ULL}) {
        const auto plan = make_plan(decimal_radix, N, 0);
        EXPECT_LE(plan->levels, kmp_CBR_least_ram_levels) << N;
        EXPECT_EQ(plan->ram_levels, plan->levels) << N;
        EXPECT_EQ(plan->largest_swap_transform, 0u) << N;
    }
    // Five levels and no budget: the RAM levels stop at four.
    const auto plan = make_plan(decimal_radix, 241, 0);
    EXPECT_EQ(plan->levels, 5);
    EXPECT_EQ(plan->ram_levels, kmp_CBR_least_ram_levels);
}

// A fraction just above 1/R: its first digit is 1 and every other digit 0,
// but each truncated fraction lies below it, so the top part at every level
// comes out as 0, R - 1, ..., R - 1 and the low part's 0 carries through all
// of its digits on disk.
TEST(SwapRadixConvert, CarryThroughAWholeTopPartOnDisk) {
    const km_u64 N = 20'000;
    std::vector<km_u64> fraction(static_cast<size_t>(N) + 8);
    mpz_t x, power;
    mpz_inits(x, power, nullptr);
    mpz_ui_pow_ui(power, decimal_radix, 1);
    mpz_set_ui(x, 1);
    mpz_mul_2exp(x, x, 64 * fraction.size());
    mpz_cdiv_q(x, x, power);
    size_t count = 0;
    mpz_export(fraction.data(), &count, -1, 8, 0, 0, x);
    mpz_clears(x, power, nullptr);
    const auto full = make_plan(decimal_radix, N, ~km_u64{0} >> 1);
    const SwapRun run = convert_swap(fraction, decimal_radix, N, block_for(decimal_radix, N, full->levels - 2));
    expect_digits(run, fraction, decimal_radix, N);
    EXPECT_EQ(run.words[N - 1], 1u);
}

// The repair walk on its own, on a top part of 37 digits with a word of the
// next part above it: a carry over all R - 1 digits zeroes them all and
// leaves the word above alone, also when the budget allows 3 words a chunk;
// a borrow over all zeros makes them R - 1; a carry stops at the first digit
// that absorbs it.
TEST(SwapRadixConvert, RepairWalksTheTopPartInChunks) {
    const km_u64 R = decimal_radix;
    const km_u64 t = 37;
    const km_u64 above = 12345;
    struct Case {
        const char* name;
        km_u64 fill;
        km_u64 C;
        km_u64 D;
        km_u64 budget;
        km_u64 absorb_at;  // digit that differs from fill (t: none)
        km_u64 expect_fill;
    };
    const Case cases[] = {
        {"carry_zeroes_all", R - 1, R - 1, 0, 1 << 20, t, 0},
        {"carry_small_budget", R - 1, R - 1, 0, 24, t, 0},
        {"borrow_fills_all", 0, 0, R - 1, 1 << 20, t, R - 1},
        {"carry_absorbed_at_20", R - 1, R - 1, 0, 24, 20, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        swap_test::Swap swap(1 << 20);
        std::vector<km_u64> words(t + 1, c.fill);
        if (c.absorb_at < t) words[c.absorb_at] = 5;
        words[t] = above;
        km_SFP_sf* digits = swap.descriptor->create_file(8 * (t + 1), nullptr);
        kof_write_bytes(digits, 0, 8 * (t + 1), words.data());
        EXPECT_EQ(kmd_CBR_repair_overlap_S(digits, R, 8 * t, t, c.C, c.D, 2 * t, swap.context.buffer, c.budget), 0);
        kof_read_bytes(digits, 0, 8 * (t + 1), words.data());
        km_SFP_sf_discard(digits);
        for (km_u64 i = 0; i < t; i++) {
            if (i < c.absorb_at) {
                EXPECT_EQ(words[i], c.expect_fill) << i;
            } else if (i == c.absorb_at) {
                EXPECT_EQ(words[i], 6u) << i;
            } else {
                EXPECT_EQ(words[i], c.fill) << i;
            }
        }
        EXPECT_EQ(words[t], above);
    }
}

TEST(SwapRadixConvert, RepairRefusesADifferenceBeyondOne) {
    swap_test::Swap swap(1 << 20);
    km_SFP_sf* digits = swap.descriptor->create_file(64, nullptr);
    testing::internal::CaptureStdout();
    EXPECT_EQ(kmd_CBR_repair_overlap_S(digits, decimal_radix, 64, 4, 5, 9, 8, swap.context.buffer, 1 << 20),
              kmp_CBR_overlap_mismatch);
    const std::string shown = testing::internal::GetCapturedStdout();
    km_SFP_sf_discard(digits);
    EXPECT_NE(shown.find("kmd_CBRv2_ci_btrf_S(): Overlap Mismatch"), std::string::npos);
}

// Blocks of at most 23,663 bytes hold no plan; from 23,664 to 23,671 bytes
// they leave a budget of under one word, and just above that less than the
// conversion needs: each is refused before any file exists, never divided by.
TEST(SwapRadixConvert, BlockTooSmallIsRefusedBeforeAnyFile) {
    const km_u64 N = 2'000;
    std::mt19937_64 random(3);
    const std::vector<km_u64> fraction = random_fraction(decimal_radix, N, random);
    for (km_u64 block : {0ULL, 23'663ULL, 23'664ULL, 23'667ULL, 23'671ULL, 23'680ULL, 30'000ULL}) {
        SCOPED_TRACE(block);
        const SwapRun run = convert_swap(fraction, decimal_radix, N, block);
        EXPECT_EQ(run.result, kxr_CBR_does_not_fit);
        EXPECT_TRUE(run.events.empty());
    }
}

// The verification through swap files, in the least budget its product
// runs in (where the powering moves to "kxr_CBR_power.sf" part way) and in a
// large one: the hash of floor(f_top R^N) agrees with that of GMP's digits,
// and every file of it is gone afterwards. Below the least budget it is
// refused as too small, not as a mismatch a re-attempt might cure.
TEST(SwapRadixVerify, HashAgreesWithRamAndGmp) {
    const km_u64 N = 60'000;
    std::mt19937_64 random(11);
    const std::vector<km_u64> fraction = random_fraction(decimal_radix, N, random);
    const std::vector<km_u64> words = oracle_words(fraction, decimal_radix, N);
    const km_u64 expected = kmb_HSH_hash_base_r(decimal_radix, words.data(), N);
    km_MULv3::TransformHolder product;
    km_u64 product_words = 0, least = 0, transform_bytes = 0;
    ASSERT_EQ(kxr_CBR_sizes_S_mul(nullptr, decimal_radix, N, 0, io_size, threads, product, product_words, least,
                                  transform_bytes),
              0);
    for (km_u64 budget : {(least + 15) & ~km_u64{15}, km_u64{64} << 20}) {
        SCOPED_TRACE(budget);
        RecordingIO io;
        km_u64 hash = 0;
        {
            swap_test::Swap swap({{km_R03_raid0, 1}}, kalvex_test::Medium::tmpfs, budget, &tables().tables,
                                 threads);
            swap.descriptor->io_size = io_size;
            kof_cdi_GFP number =
                swap_test::from_words(swap, fraction, -static_cast<std::int64_t>(fraction.size()), 1);
            ASSERT_EQ(kxr_CBR_verify_S(swap.context, decimal_radix, N, kxr_CBR_fraction_view(number), &hash), 0);
        }
        EXPECT_TRUE(hash == expected || hash + 1 == expected || expected + 1 == hash) << hash << " " << expected;
        const std::vector<std::string> events = io.conversion_events();
        // The product: the power's transform, the fraction's, the product
        // in the second's file.
        const std::vector<std::string> product_files = {"+kxr_Ta.sf", "-kxr_CBR_power.sf", "+kxr_Tb.sf",
                                                        "-kxr_Ta.sf", "-kxr_Tb.sf"};
        ASSERT_GE(events.size(), product_files.size() + 1);
        EXPECT_EQ(events.front(), "+kxr_CBR_power.sf");
        EXPECT_TRUE(std::equal(product_files.begin(), product_files.end(), events.end() - 5));
        // The least budget squares the power's last steps through files.
        const bool through_files = std::find(events.begin(), events.end(), "+kxr_CBR_power_fsqr.sf") != events.end();
        EXPECT_EQ(through_files, budget < (km_u64{64} << 20));
    }
}

TEST(SwapRadixVerify, BudgetBelowTheProductIsRefusedAsTooSmall) {
    const km_u64 N = 60'000;
    std::mt19937_64 random(11);
    const std::vector<km_u64> fraction = random_fraction(decimal_radix, N, random);
    km_MULv3::TransformHolder product;
    km_u64 product_words = 0, least = 0, transform_bytes = 0;
    ASSERT_EQ(kxr_CBR_sizes_S_mul(nullptr, decimal_radix, N, 0, io_size, threads, product, product_words, least,
                                  transform_bytes),
              0);
    swap_test::Swap swap({{km_R03_raid0, 1}}, kalvex_test::Medium::tmpfs, least / 2, &tables().tables, threads);
    swap.descriptor->io_size = io_size;
    kof_cdi_GFP number = swap_test::from_words(swap, fraction, -static_cast<std::int64_t>(fraction.size()), 1);
    km_u64 hash = 0;
    EXPECT_EQ(kxr_CBR_verify_S(swap.context, decimal_radix, N, kxr_CBR_fraction_view(number), &hash),
              kxr_CBR_verify_does_not_fit);
}

// The swap-mode decimal output of a result 3.xxx in a working memory of
// memory bytes: a working heap around the block the conversion and the
// verification take, the swap files on one RAID 0 folder.
struct SwapOutput {
    kalvex_test::ScratchDirectory folder;
    swap_test::Swap swap;
    kmb_Heap heap{};
    kxr_Computation computation;
    kxr_DigitFiles files;
    std::vector<km_u64> words;  // the fraction, least significant first, then the integer word 3

    SwapOutput(km_u64 dec, km_u64 memory, std::mt19937_64& random)
        : swap({{km_R03_raid0, 1}}, kalvex_test::Medium::tmpfs, 16, &tables().tables, threads) {
        swap.descriptor->io_size = io_size;
        // The block, and beside it the digits' chunks of the writing.
        heap.init(nullptr, memory + (8u << 20));
        computation.dec = dec;
        computation.threads = threads;
        computation.tables = &tables().tables;
        computation.name_short = "Pi";
        computation.algorithm_short = "Test";
        computation.swap = swap.context;
        computation.heap = &heap;
        computation.memory_bytes = memory;
        files.path = folder.path().wstring();
        words.resize(static_cast<size_t>(static_cast<double>(dec) * 0.0519051 + 4));
        for (auto& w : words) w = random();
        words.back() = 3;
    }
    ~SwapOutput() { heap.destroy(); }
    SwapOutput(const SwapOutput&) = delete;
    SwapOutput& operator=(const SwapOutput&) = delete;

    // Runs the output in a child process (a fatal stop ends only the child).
    kalvex_test::ChildRun run() {
        return kalvex_test::run_in_child("\n", [&] {
            kof_cdi_GFP x = swap_test::from_words(swap, words, -static_cast<std::int64_t>(words.size() - 1), 1);
            kxr_output_decimal_S(computation, files, x);
            return std::to_string(files.binary_hash);
        });
    }

    // "3." and the dec digits of floor(x 10^dec), by GMP.
    std::string expected_file(km_u64 dec) const {
        mpz_t x, power;
        mpz_inits(x, power, nullptr);
        mpz_import(x, words.size(), -1, sizeof(km_u64), 0, 0, words.data());
        mpz_ui_pow_ui(power, 10, dec);
        mpz_mul(x, x, power);
        mpz_tdiv_q_2exp(x, x, 64 * (words.size() - 1));
        std::string text(mpz_sizeinbase(x, 10) + 2, '\0');
        mpz_get_str(text.data(), 10, x);
        text.resize(std::char_traits<char>::length(text.c_str()));
        mpz_clears(x, power, nullptr);
        return "3." + text.substr(1);
    }
};

// The least memory of the conversion and of the verification for dec digits.
struct LeastMemory {
    km_u64 conversion;
    km_u64 verification;
};
LeastMemory least_memory(km_u64 dec) {
    const km_u64 N = dec / 19 + 3;
    LeastMemory least{};
    km_u64 disk = 0;
    EXPECT_EQ(kxr_CBR_sizes_S(decimal_radix, N, 0, io_size, threads, least.conversion, disk), 0);
    km_MULv3::TransformHolder product;
    km_u64 words = 0, transform = 0;
    EXPECT_EQ(kxr_CBR_sizes_S_mul(nullptr, decimal_radix, N, 0, io_size, threads, product, words,
                                  least.verification, transform),
              0);
    return least;
}

TEST(SwapDecimalOutput, DigitsMatchGmpInTheLeastMemory) {
    const km_u64 dec = 1'000'000;
    const LeastMemory least = least_memory(dec);
    std::mt19937_64 random(21);
    SwapOutput out(dec, (std::max(least.conversion, least.verification) + 15) & ~km_u64{15}, random);
    const auto run = out.run();
    ASSERT_EQ(run.exit_status, 0) << kalvex_test::strip_colours(run.output);
    EXPECT_TRUE(kalvex_test::read_file(out.folder.path() / "Pi - Dec - Test.txt") == out.expected_file(dec));
    EXPECT_EQ(kalvex_test::strip_colours(run.output).find("Reattempting"), std::string::npos);
}

// Pi's binary words, converted through swap levels in the least memory, give
// MPFR's decimal digits of Pi.
TEST(SwapDecimalOutput, PiThroughSwapLevelsMatchesMpfr) {
    const km_u64 dec = 1'000'000;
    const LeastMemory least = least_memory(dec);
    const km_u64 memory = (std::max(least.conversion, least.verification) + 15) & ~km_u64{15};
    const auto plan = make_plan(decimal_radix, dec / 19 + 3, memory - kmp_CBR_swap_plan_bytes);
    ASSERT_LT(plan->ram_levels, plan->levels);
    std::mt19937_64 random(24);
    SwapOutput out(dec, memory, random);
    const km_u64 W = out.words.size();
    mpfr_t pi;
    mpfr_init2(pi, static_cast<mpfr_prec_t>(64 * W + 64));
    kalvex_test::oracle_value(pi, kalvex_test::Oracle::pi, 0);
    mpfr_mul_2ui(pi, pi, 64 * (W - 1), MPFR_RNDN);
    mpz_t words;
    mpz_init(words);
    mpfr_get_z(words, pi, MPFR_RNDZ);
    std::fill(out.words.begin(), out.words.end(), 0);
    mpz_export(out.words.data(), nullptr, -1, sizeof(km_u64), 0, 0, words);
    mpz_clear(words);
    mpfr_clear(pi);
    ASSERT_EQ(out.words.back(), 3u);
    const auto run = out.run();
    ASSERT_EQ(run.exit_status, 0) << kalvex_test::strip_colours(run.output);
    EXPECT_TRUE(kalvex_test::read_file(out.folder.path() / "Pi - Dec - Test.txt") ==
                kalvex_test::oracle_digits(kalvex_test::Oracle::pi, 0, 10, dec))
        << "decimal file differs from MPFR's digits";
}

// The conversion prints its own time, once, as in RAM mode: nothing around
// it adds a second.
TEST(SwapDecimalOutput, ConversionTimeIsShownOnce) {
    const km_u64 dec = 1'000'000;
    const LeastMemory least = least_memory(dec);
    std::mt19937_64 random(23);
    SwapOutput out(dec, (std::max(least.conversion, least.verification) + 15) & ~km_u64{15}, random);
    // The program's progress line: without one no time is printed at all.
    kmb_StatusLine line(79, false, 1.0);
    out.computation.status = &line;
    out.computation.swap.status = &line;
    const auto run = out.run();
    const std::string text = kalvex_test::strip_colours(run.output);
    ASSERT_EQ(run.exit_status, 0) << text;
    const std::size_t converting = text.find("Base Converting:");
    const std::size_t writing = text.find("Writing Decimal Digits:", converting);
    ASSERT_NE(writing, std::string::npos) << text;
    const std::string conversion = text.substr(converting, writing - converting);
    int times = 0;
    for (std::size_t at = conversion.find("Time:"); at != std::string::npos; at = conversion.find("Time:", at + 1)) {
        times++;
    }
    EXPECT_EQ(times, 1) << conversion;
}

// Too little memory never improves: the output stops at once with the
// reason, for the conversion and for the verification alike, instead of
// re-attempting.
TEST(SwapDecimalOutput, TooLittleMemoryStopsAtOnceWithTheReason) {
    // A size whose verification needs more than its conversion.
    const km_u64 dec = 1'140'000;
    const LeastMemory least = least_memory(dec);
    ASSERT_LT(least.conversion, least.verification);
    struct Case {
        const char* name;
        km_u64 memory;
    };
    const Case cases[] = {
        {"conversion", least.conversion / 2},
        {"verification", (least.conversion + least.verification) / 2 & ~km_u64{15}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::mt19937_64 random(22);
        SwapOutput out(dec, c.memory, random);
        const auto run = out.run();
        const std::string text = kalvex_test::strip_colours(run.output);
        EXPECT_EQ(run.exit_status, 1) << text;
        EXPECT_NE(text.find("Radix Conversion: the working memory is too small."), std::string::npos) << text;
        EXPECT_EQ(text.find("Reattempting"), std::string::npos) << text;
    }
}

}  // namespace

}  // namespace swap_radix_convert_test
