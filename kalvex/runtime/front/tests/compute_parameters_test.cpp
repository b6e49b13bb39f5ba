// The settings record: defaults, the quantities derived from the digit count,
// and the refusals of every setter.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "kalvex/constants/computation.h"
#include "kalvex/constants/constant.h"
#include "kalvex/digits/output_registration.h"
#include "kalvex/runtime/base/tests/child_process.h"
#include "kalvex/runtime/base/threads.h"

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
    EXPECT_STREQ(settings.set_path((folder.path() / "missing").wstring()), "Unable to write to path.");
    EXPECT_EQ(settings.path, folder.path().wstring());
    EXPECT_EQ(settings.set_path(L""), nullptr);
    EXPECT_TRUE(settings.path.empty());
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
