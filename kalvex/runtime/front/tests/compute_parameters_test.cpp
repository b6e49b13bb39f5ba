// The settings record: defaults, the quantities derived from the digit count,
// and the refusals of every setter.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>

#include "kalvex/bignum/algorithm_tables.h"
#include "kalvex/constants/computation.h"
#include "kalvex/constants/constant.h"
#include "kalvex/constants/memory_model.h"
#include "kalvex/constants/series/constant_series.h"
#include "kalvex/constants/series/series_classes.h"
#include "kalvex/digits/output_registration.h"
#include "kalvex/digits/radix_convert.h"
#include "kalvex/runtime/base/threads.h"
#include "kalvex/testing/child_process.h"

namespace {

class Settings : public ::testing::Test {
protected:
    void SetUp() override {
        kxr_register_digit_output();
        settings.init();
    }
    kxr_ComputeParameters settings;
};

TEST_F(Settings, DefaultsArePiInRamToFiftyMillionDigits) {
    EXPECT_EQ(settings.constant_id, 3);
    EXPECT_EQ(settings.constant->get_name_short(), "Pi");
    EXPECT_EQ(settings.constant->algorithm_count, 2);
    EXPECT_EQ(settings.algorithm, 0u);
    EXPECT_EQ(settings.dec, 50'000'000u);
    EXPECT_EQ(settings.hex, 41'524'102u);
    EXPECT_EQ(settings.p, 2'595'258u);
    EXPECT_EQ(settings.mode, 0);
    EXPECT_EQ(settings.digits_per_file, 0);
    EXPECT_TRUE(settings.path.empty());
    EXPECT_EQ(settings.tds, kmb_SYS_processor_count());
    EXPECT_EQ(settings.minIO, 1'048'576u);
    // RAM mode: no I/O buffers, no disk, working memory = the estimate.
    EXPECT_EQ(settings.memIO, 0u);
    EXPECT_EQ(settings.Fsize, 0u);
    EXPECT_EQ(settings.ML, settings.Msize);
    EXPECT_GT(settings.ML, 50'000'000u);
    EXPECT_EQ(settings.Osize, settings.memIO + settings.memTW);
}

TEST_F(Settings, DigitsDeriveHexadecimalDigitsAndWords) {
    const struct {
        std::uint64_t dec, hex, words;
    } rows[] = {
        {100, 84, 7},
        {12'000, 9'966, 624},
        {1'000'000, 830'483, 51'907},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.dec);
        EXPECT_EQ(settings.set_decimal_digits_checked(row.dec), nullptr);
        EXPECT_EQ(settings.hex, row.hex);
        EXPECT_EQ(settings.p, row.words);
    }
}

TEST_F(Settings, DigitCountsOutOfRangeAreRefusedButStored) {
    const char* const out_of_range = "# of digits is out of range";
    EXPECT_STREQ(settings.set_decimal_digits_checked(99), out_of_range);
    EXPECT_EQ(settings.dec, 99u);
    EXPECT_STREQ(settings.set_decimal_digits_checked(settings.constant->get_max_digits() + 1), out_of_range);
    EXPECT_EQ(settings.set_decimal_digits_checked(100), nullptr);
    EXPECT_STREQ(settings.set_hex_digits_checked(40), out_of_range);  // 3 words
}

TEST_F(Settings, SwapModeNeedsTenMillionDigitsToSurviveADigitChange) {
    ASSERT_EQ(settings.set_decimal_digits_checked(10'000'000), nullptr);
    ASSERT_EQ(settings.set_mode(1), nullptr);
    EXPECT_EQ(settings.set_decimal_digits_checked(10'000'000), nullptr);
    EXPECT_EQ(settings.mode, 1);
    EXPECT_EQ(settings.set_decimal_digits_checked(9'999'999), nullptr);
    EXPECT_EQ(settings.mode, 0);
}

TEST_F(Settings, ModeRefusals) {
    EXPECT_STREQ(settings.set_mode(2), "Invalid Mode");
    ASSERT_EQ(settings.set_decimal_digits_checked(999'999), nullptr);
    EXPECT_STREQ(settings.set_mode(1), "Too few digits for swap mode.");
    EXPECT_EQ(settings.mode, 0);
}

TEST_F(Settings, CompressionNeedsMoreThan1048575DigitsInEachBase) {
    const struct {
        const char* name;
        std::uint64_t dec;
        bool kept;
    } rows[] = {
        {"hex 1,048,575", 1'262'610, false},
        {"hex 1,048,576", 1'262'611, true},
        {"dec 1,048,576, hex 870,824", 1'048'576, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        settings.digits_per_file = -1;
        ASSERT_EQ(settings.set_decimal_digits_checked(row.dec), nullptr);
        EXPECT_EQ(settings.digits_per_file, row.kept ? -1 : 0);
    }
    settings.digits_per_file = 2'000'000;
    ASSERT_EQ(settings.set_hex_digits_checked(1'000'000), nullptr);
    EXPECT_EQ(settings.digits_per_file, 0);
}

TEST_F(Settings, HexadecimalDigitsGoTheOtherWayAndZeroDisablesThem) {
    ASSERT_EQ(settings.set_hex_digits_checked(1'000'000), nullptr);
    EXPECT_EQ(settings.hex, 1'000'000u);
    EXPECT_EQ(settings.dec, 1'204'119u);
    EXPECT_EQ(settings.p, 62'502u);
    ASSERT_EQ(settings.set_hex_digits_checked(0), nullptr);
    EXPECT_EQ(settings.hex, 0u);
    EXPECT_EQ(settings.dec, 1'204'119u);
    EXPECT_EQ(settings.p, 62'502u);
}

TEST_F(Settings, MemoryCapBelowTheOverheadFallsBackToTheLeastWorkingMemory) {
    ASSERT_EQ(settings.set_decimal_digits_checked(1'000'000), nullptr);
    const std::uint64_t least = settings.Msize;
    settings.set_memory_cap(settings.Osize / 2);
    EXPECT_EQ(settings.ML, least);
}

TEST_F(Settings, ThreadsAlgorithmAndConstantRefusals) {
    EXPECT_STREQ(settings.set_threads_checked(0), "# of threads is out of range");
    EXPECT_STREQ(settings.set_threads_checked(257), "# of threads is out of range");
    EXPECT_EQ(settings.set_threads_checked(256), nullptr);
    EXPECT_EQ(settings.tds, 256u);
    EXPECT_STREQ(settings.set_algorithm(2), "Invalid Algorithm");
    EXPECT_EQ(settings.set_algorithm(1), nullptr);

    const struct {
        std::int32_t id;
        std::uint64_t parameter;
        const char* error;
    } rows[] = {
        {0, 1, "This is a perfect square."},
        {0, 4, "This is a perfect square."},
        {4, 1, "Parameter out of range"},
        {4, 4'294'967'296, "Parameter out of range"},
        {5, 2'147'483'648, "Parameter out of range"},
        {10, 5, "Invalid constant, or not yet implemented."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.id) + " " + std::to_string(row.parameter));
        EXPECT_STREQ(settings.set_constant(row.id, row.parameter), row.error);
        EXPECT_EQ(settings.constant_id, 3);  // the previous constant stays
    }
    ASSERT_EQ(settings.set_constant(4, 4'294'967'295), nullptr);
    EXPECT_EQ(settings.constant->get_name_short(), "ArcCoth(4294967295)");
    // ArcCoth has one algorithm: the index chosen for Pi falls back to 0.
    EXPECT_EQ(settings.algorithm, 0u);
}

TEST_F(Settings, PathMustBeWritable) {
    kalvex_test::ScratchDirectory folder;
    EXPECT_EQ(settings.set_path(folder.path().wstring()), nullptr);
    EXPECT_EQ(settings.path, folder.path().wstring());
    // The refusal says why: the folder is not there, or the name holds a TAB.
    EXPECT_STREQ(settings.set_path((folder.path() / "missing").wstring()),
                 "Unable to write to path.\n"
                 "The folder does not exist. Create it first, or give the path of a folder\n"
                 "that exists.");
    std::filesystem::create_directory(folder.path() / "with\ttab");
    const char* tabbed = settings.set_path((folder.path() / "with\ttab").wstring());
    ASSERT_NE(tabbed, nullptr);
    EXPECT_EQ(std::string(tabbed).rfind("Unable to write to path.\nThe name holds a TAB,", 0), 0u) << tabbed;
    EXPECT_EQ(settings.path, folder.path().wstring());
    EXPECT_EQ(settings.set_path(L""), nullptr);
    EXPECT_TRUE(settings.path.empty());
}

// The swap-mode conversion's share of the figures, worked out from the
// definitions: the swap plan's RAM levels are the largest number (not below
// four) whose RAM need fits the budget left after the plan's 23,664 bytes;
// each level above them adds its power transform to the disk and its
// multiplication's buffer to the RAM; the scratch file holds the fraction
// window of the full tree. The verification's product is one swap product of
// the odd part of R^N by the fraction's top words.
struct ConversionTerms {
    km_u64 memory;            // the conversion's block
    km_u64 disk;              // its files
    km_u64 product_memory;    // the verification product's RAM
    km_u64 product_transform; // one of its transforms
};

km_u64 round16(km_u64 bytes) { return (bytes + 15) & ~km_u64{15}; }

ConversionTerms conversion_terms(km_u64 N, km_u64 memory, km_u64 io, km_u64 threads) {
    constexpr km_u64 R = 10'000'000'000'000'000'000ULL;
    constexpr km_u64 reserved = 23'664;
    const km_u64 budget = memory > reserved ? memory - reserved : 0;
    const auto ram_need = [](const kmp_CBRv2_ci_btrf_ap& plan, km_u64 n) {
        return plan.work_bytes + plan.transform_bytes + plan.scratch_bytes + plan.table_offset[plan.levels] + 8 * n;
    };
    kmp_CBRv2_ci_btrf_ap plan;
    kmp_CBRv2_ci_btrf_ap_make(plan, nullptr, R, N, threads, threads);
    const int L = plan.levels;
    const km_u64 b = plan.base_size;
    const double k = plan.words_per_digit;
    km_u64 need = ram_need(plan, N);
    int ram_levels = L;
    if (need > budget && L > 4) {
        for (ram_levels = L - 1;; ram_levels--) {
            kmp_CBRv2_ci_btrf_ap_make(plan, nullptr, R, b << ram_levels, threads, threads);
            need = ram_need(plan, b << ram_levels);
            if (need <= budget || ram_levels == 4) break;
        }
    }
    km_u64 tables = plan.table_offset[ram_levels];
    km_u64 largest = 0;
    for (int j = ram_levels; j < L; j++) {
        const km_u64 W = static_cast<km_u64>(static_cast<double>(b << j) * k) + 4;
        const km_u64 G = ((b * 19) << j) >> 6;
        km_MULv3::TransformHolder level;
        km_MULv3::make_ftp_c64(level, 2 * W - G, budget, io, threads, nullptr);
        tables += round16(level.params->transform_bytes);
        largest = std::max(largest, level.params->transform_bytes);
        need = std::max(need, round16(level.params->buffer_bytes));
    }
    const km_u64 scratch = std::max(8 * (plan.fraction_window << (L - plan.ram_levels)), plan.work_bytes);
    const km_u64 index = ((8 * static_cast<km_u64>(static_cast<double>(N) * k) + 63) & ~km_u64{15}) / 8;
    km_MULv3::TransformHolder product;
    km_MULv3::make_ftp_c64(product,
                           static_cast<km_u64>(static_cast<double>(N) * plan.odd_words_per_digit) + index + 4,
                           memory, io, threads, nullptr);
    return {need + reserved, tables + largest + scratch, product.params->buffer_bytes,
            product.params->transform_bytes};
}

// The menu's "Memory Needed" (the least working memory) and "Disk Needed"
// (the disk at the chosen memory) in swap mode are the larger of the
// constant's own phases and the conversion's terms, for several digit
// counts, memory caps and I/O sizes. e and Sqrt(2) convert from w + 100
// words with nothing else on disk.
TEST_F(Settings, SwapFiguresTakeTheConversionTermsOfTheirDefinitions) {
    const struct {
        std::int32_t id;
        std::uint64_t parameter;
        std::uint64_t dec;
        std::uint64_t io;
        std::uint64_t above_least;  // memory cap above the least working memory
    } rows[] = {
        {2, 0, 10'000'000, 1'048'576, 0},
        {2, 0, 30'000'000, 262'144, 64u << 20},
        {0, 2, 10'000'000, 4'194'304, 1u << 30},
        {0, 2, 20'000'000, 1'048'576, 8u << 20},
    };
    int decided_by_conversion = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.dec);
        ASSERT_EQ(settings.set_constant(row.id, row.parameter), nullptr);
        ASSERT_EQ(settings.set_decimal_digits_checked(row.dec), nullptr);
        ASSERT_EQ(settings.set_mode(1), nullptr);
        settings.set_min_io_size(row.io);
        settings.set_memory_cap(settings.Osize + settings.Msize + row.above_least);
        const km_u64 w = settings.p;
        const km_u64 io = settings.swap_descriptor.io_size;
        const km_u64 T = settings.tds;
        const km_u64 N = row.dec / 19 + 3;
        const km_u64 conversion_words = w + 100;
        const auto algorithm = static_cast<std::int32_t>(settings.algorithm);

        // The constant's own phases: with the conversion's sizing unset its
        // terms add nothing.
        const kxr_CBR_Sizing sizing = kxr_CBR_sizing;
        kxr_CBR_sizing.sizes_S = nullptr;
        km_u64 own_least = 0, own_disk = 0, unused = 0;
        settings.constant->get_memory_S(algorithm, w, row.dec, 0, io, T, own_least, unused);
        settings.constant->get_memory_S(algorithm, w, row.dec, settings.ML, io, T, unused, own_disk);
        kxr_CBR_sizing = sizing;

        const ConversionTerms least = conversion_terms(N, 0, io, T);
        const ConversionTerms chosen = conversion_terms(N, settings.ML, io, T);
        const km_u64 memory = std::max({own_least, least.memory, least.product_memory});
        const km_u64 disk = std::max({own_disk, 8 * conversion_words + 2 * chosen.product_transform,
                                      chosen.disk + 8 * (N + conversion_words)});
        EXPECT_EQ(settings.Msize, memory);
        EXPECT_EQ(settings.Fsize, disk);
        if (memory != own_least || disk != own_disk) decided_by_conversion++;
    }
    // The rows are chosen so that the conversion decides some figure.
    EXPECT_GT(decided_by_conversion, 0);
}

// The swap "Disk Needed" of a series constant covers its tail merge as the
// swap files hold it: the block's three numbers at the capacity of the RAM
// block they were summed in, the tail's two at the start's accumulators (or
// w + 100 words once merged), three products of w + 100 words and the two
// transforms of the longest product. A million-digit run of these held up to
// 0.6 MB more than the row sizes alone allow. The Euler-Mascheroni tail merge
// holds a third transform beside its plain products. The conversion's terms
// are left out, as in the test above.
TEST_F(Settings, SwapSeriesDiskHoldsTheTailMergesNumbersAtTheirStoredSize) {
    const struct {
        const char* name;
        std::int32_t id;
        std::int32_t algorithm;
        std::uint64_t dec;
        std::uint64_t above_least;
    } rows[] = {
        {"Zeta3Az1", 6, 1, 1'000'000, 140u << 20},
        {"CatalanLupas", 8, 0, 1'000'000, 140u << 20},
        {"CatalanLupasLeast", 8, 0, 3'000'000, 0},
        {"Zeta3Az1Threads", 6, 1, 2'000'000, 16u << 20},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_EQ(settings.set_constant(row.id, 0), nullptr);
        ASSERT_EQ(settings.set_algorithm(static_cast<std::uint32_t>(row.algorithm)), nullptr);
        ASSERT_EQ(settings.set_decimal_digits_checked(row.dec), nullptr);
        ASSERT_EQ(settings.set_mode(1), nullptr);
        settings.set_memory_cap(settings.Osize + settings.Msize + row.above_least);
        const km_u64 w = settings.p;
        const km_u64 io = settings.swap_descriptor.io_size;
        const km_u64 T = settings.tds;

        const kxr_CBR_Sizing sizing = kxr_CBR_sizing;
        kxr_CBR_sizing.sizes_S = nullptr;
        km_u64 unused = 0, disk = 0;
        settings.constant->get_memory_S(row.algorithm, w, row.dec, settings.ML, io, T, unused, disk);
        kxr_CBR_sizing = sizing;

        const Series_Zeta3_AZ1 zeta3 = kxr_series_zeta3_az1();
        const Series_Catalan_Lupas catalan = kxr_series_catalan_lupas();
        const kx_BSS& series = row.id == 6 ? static_cast<const kx_BSS&>(zeta3) : catalan;
        kx_BSS_Table table;
        table.build(series, w, 1.0);
        const kx_BSS_Chunk& r0 = table.rows.front();
        km_u64 transforms = 0, ram = 0;
        km_MULv3::sizes_f_c64(transforms, ram, (r0.size + r0.end_precision) & ~km_u64{1}, io, T);
        km_u64 block = 0, tail = w + 100;
        for (km_u64 i = 0; i < table.rows.size(); i++) {
            block = std::max(block, series.recursion_memory(table.rows[i].size, 1, T).words);
            tail = std::max(tail, series.get_memory(table, i, T).accumulator_words);
        }
        // The stored block outgrows the row: the term is not the row's.
        EXPECT_GT(block, r0.size);
        const km_u64 merge = transforms + 8 * (3 * (w + 100) + 3 * block + 2 * tail);
        km_u64 division = 0;
        km_MULv3::sizes_f_c64_div(0, w + 100, io, T, ram, division);
        EXPECT_EQ(disk, std::max({merge, division, transforms + 8 * (3 * (w + 100) + 5 * r0.size)}));
    }

    ASSERT_EQ(settings.set_constant(9, 0), nullptr);
    ASSERT_EQ(settings.set_algorithm(1), nullptr);
    ASSERT_EQ(settings.set_decimal_digits_checked(1'000'000), nullptr);
    ASSERT_EQ(settings.set_mode(1), nullptr);
    settings.set_memory_cap(settings.Osize + settings.Msize + (140u << 20));
    const km_u64 w = settings.p;
    const km_u64 io = settings.swap_descriptor.io_size;
    const km_u64 T = settings.tds;
    const kxr_CBR_Sizing sizing = kxr_CBR_sizing;
    kxr_CBR_sizing.sizes_S = nullptr;
    km_u64 unused = 0, disk = 0;
    settings.constant->get_memory_S(1, w, 1'000'000, settings.ML, io, T, unused, disk);
    kxr_CBR_sizing = sizing;
    const auto& euler = dynamic_cast<const kxr_Constant_BrentMcMillan&>(*settings.constant);
    const Series_EulerGamma_BM_AB series = kxr_series_euler_ab(euler.k);
    kx_BSS_Table table;
    table.build(series, w, 1.0);
    const kx_BSS_Chunk& r0 = table.rows.front();
    km_u64 transforms = 0, ram = 0;
    km_MULv3::sizes_f_c64(transforms, ram, (r0.size + r0.end_precision) & ~km_u64{1}, io, T);
    EXPECT_GE(disk, transforms + transforms / 2 + 48 * (r0.size + w + 100));
}

TEST(ProcessorName, LeadingSpacesGoAndRunsOfSpacesCollapse) {
    const struct {
        const char* raw;
        const char* name;
    } rows[] = {
        {"        Some  Brand   CPU @ 3.00GHz", "Some Brand CPU @ 3.00GHz"},
        {"Plain Name", "Plain Name"},
        {"", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.raw);
        char raw[48] = {};
        std::memcpy(raw, row.raw, std::strlen(row.raw));
        char name[49];
        std::memset(name, 'x', sizeof name);
        kxr_normalise_cpu_name(raw, name);
        EXPECT_STREQ(name, row.name);
        for (std::size_t i = std::strlen(row.name); i < sizeof name; i++) EXPECT_EQ(name[i], '\0') << i;
    }
}

}  // namespace
