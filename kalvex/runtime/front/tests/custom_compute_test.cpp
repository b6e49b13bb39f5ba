// Main-menu entry 3 run the way a user runs it: every constant and algorithm
// computed by the executable through its settings menu, the decimal and
// hexadecimal digit files compared whole with MPFR's digits.
#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <filesystem>
#include <vector>
#include <string>

#include "kalvex/digits/compressed_reader.h"
#include "kalvex/testing/child_process.h"
#include "kalvex/testing/digit_oracle.h"
#include "kalvex/testing/program_runner.h"

namespace {

using kalvex_test::Oracle;
using kalvex_test::oracle_digits;
using kalvex_test::ProgramRun;
using kalvex_test::read_file;
using kalvex_test::run_program;
using kalvex_test::ScratchDirectory;

// Large enough to pass several series leaves, the radix conversion's
// recursion and the threads' splits; small enough for seconds per run.
constexpr std::uint64_t test_digits = 12'000;

std::uint64_t hex_digits_for(std::uint64_t dec) {
    return static_cast<std::uint64_t>(static_cast<double>(dec) * 0.8304820237218407) + 1;
}

struct ConstantCase {
    const char* label;
    int menu_id;
    std::uint64_t parameter;  // 0: the menu asks for none
    int algorithm;
    Oracle oracle;
    const char* file_stem;    // short name, the separator, algorithm short name
};

// File stems: short name + " - Dec - " or " - Hex - " + the algorithm's
// short name; here with "%" for Dec or Hex.
const ConstantCase constant_cases[] = {
    {"Sqrt3", 0, 3, 0, Oracle::sqrt, "Sqrt(3) - % - Newton"},
    {"GoldenRatio", 1, 0, 0, Oracle::golden_ratio, "Golden Ratio - % - Newton"},
    {"EExp1", 2, 0, 0, Oracle::e, "e - % - exp(1)"},
    {"EExpMinus1", 2, 0, 1, Oracle::e, "e - % - exp(-1)"},
    {"PiChudnovsky", 3, 0, 0, Oracle::pi, "Pi - % - Chudnovsky"},
    {"PiRamanujan", 3, 0, 1, Oracle::pi, "Pi - % - Ramanujan"},
    {"ArcCoth7", 4, 7, 0, Oracle::arccoth, "ArcCoth(7) - % - Taylor"},
    {"Log10Machin1", 5, 10, 0, Oracle::log, "Log(10) - % - Machin 1"},
    {"Log10Machin2", 5, 10, 1, Oracle::log, "Log(10) - % - Machin 2"},
    {"Zeta3Formula2", 6, 0, 0, Oracle::zeta3, "Zeta(3) - % - Amdeberhan-Zeiberger 2"},
    {"Zeta3Formula1", 6, 0, 1, Oracle::zeta3, "Zeta(3) - % - Amdeberhan-Zeiberger 1"},
    {"LemniscateGauss", 7, 0, 0, Oracle::lemniscate, "Lemniscate - % - Gauss"},
    {"LemniscateSebah", 7, 0, 1, Oracle::lemniscate, "Lemniscate - % - Sebah"},
    {"CatalanLupas", 8, 0, 0, Oracle::catalan, "Catalan - % - Lupas"},
    {"CatalanHuvent", 8, 0, 1, Oracle::catalan, "Catalan - % - Huvent"},
    {"EulerRefined", 9, 0, 0, Oracle::euler, "Euler's Constant - % - Brent-McMillan (Refined)"},
    {"EulerPlain", 9, 0, 1, Oracle::euler, "Euler's Constant - % - Brent-McMillan"},
};

std::string file_name(const char* stem, const char* radix) {
    std::string name = stem;
    name.replace(name.find('%'), 1, radix);
    return name;
}

// Entry 3: constant, parameter, algorithm, digits, start.
std::string answers(const ConstantCase& c, std::uint64_t digits, const std::string& extra = {}) {
    std::string input = "3\n1\n" + std::to_string(c.menu_id) + "\n";
    if (c.parameter != 0) input += std::to_string(c.parameter) + "\n";
    input += "2\n" + std::to_string(c.algorithm) + "\n";
    input += "3\n" + std::to_string(digits) + "\n";
    input += extra;
    input += "0\n";
    return kalvex_test::answers_for(kalvex_test::sse3_build, input);
}

class CustomCompute : public ::testing::TestWithParam<ConstantCase> {
protected:
    ScratchDirectory directory_;
};

TEST_P(CustomCompute, DigitFilesMatchMpfr) {
    const ConstantCase& c = GetParam();
    const ProgramRun run = run_program(kalvex_test::sse3_build, answers(c, test_digits), directory_.path(), {},
                                       std::chrono::seconds(120));
    ASSERT_EQ(run.exit_status, 0) << run.shown;
    EXPECT_NE(run.shown.find("Result File: Validation - "), std::string::npos) << run.shown;

    const std::string dec = read_file(directory_.path() / (file_name(c.file_stem, "Dec") + ".txt"));
    const std::string hex = read_file(directory_.path() / (file_name(c.file_stem, "Hex") + ".txt"));
    const std::string expected_dec = oracle_digits(c.oracle, c.parameter, 10, test_digits);
    const std::string expected_hex = oracle_digits(c.oracle, c.parameter, 16, hex_digits_for(test_digits));
    EXPECT_TRUE(dec == expected_dec) << "decimal file differs; sizes " << dec.size() << " and " << expected_dec.size();
    EXPECT_TRUE(hex == expected_hex) << "hexadecimal file differs; sizes " << hex.size() << " and "
                                     << expected_hex.size();

    // The last digits on the screen end with the last decimal digits.
    const std::string last_ten = expected_dec.substr(expected_dec.size() - 10);
    EXPECT_NE(run.shown.find(last_ten + "  :  " + "12,000\n"), std::string::npos) << run.shown;
}

INSTANTIATE_TEST_SUITE_P(EveryConstant, CustomCompute, ::testing::ValuesIn(constant_cases),
                         [](const ::testing::TestParamInfo<ConstantCase>& info) { return info.param.label; });

class CustomComputeOutput : public ::testing::Test {
protected:
    ScratchDirectory directory_;
};

// Hexadecimal output disabled: no hexadecimal file, the decimal one intact;
// one thread; an output folder of its own.
TEST_F(CustomComputeOutput, HexDisabledOneThreadIntoAnotherFolder) {
    const std::filesystem::path folder = directory_.path() / "digits";
    std::filesystem::create_directory(folder);
    const ConstantCase& e = constant_cases[2];
    const std::string extra = "4\n0\n5\n1\n6\n" + folder.string() + "\n";
    const ProgramRun run =
        run_program(kalvex_test::sse3_build, answers(e, 10'000, extra), directory_.path(), {}, std::chrono::seconds(120));
    ASSERT_EQ(run.exit_status, 0) << run.shown;
    EXPECT_NE(run.shown.find("Hexadecimal Digits:   Disabled"), std::string::npos);
    EXPECT_NE(run.shown.find("Threads:    1\n"), std::string::npos);
    EXPECT_EQ(read_file(folder / "e - Dec - exp(1).txt"), oracle_digits(Oracle::e, 0, 10, 10'000));
    EXPECT_FALSE(std::filesystem::exists(folder / "e - Hex - exp(1).txt"));
    EXPECT_FALSE(std::filesystem::exists(directory_.path() / "e - Dec - exp(1).txt"));
}

// Compression needs more than 1,048,575 digits in each base: the golden ratio
// is the quickest constant to compute that far.
TEST_F(CustomComputeOutput, CompressedFilesSplitAndWholeHoldTheDigits) {
    constexpr std::uint64_t digits = 1'300'000;
    constexpr std::uint64_t per_file = 1'000'000;
    const ConstantCase& golden = constant_cases[1];
    const std::string extra = "7\n2\n" + std::to_string(per_file) + "\n";
    // Files 2 and 3 of an earlier, longer run: a reader of the folder would
    // take them for more digits of this one, so they must go.
    constexpr int stale_ids[] = {2, 3};
    for (const char* radix_name : {"Dec", "Hex"}) {
        const std::string stem = file_name(golden.file_stem, radix_name);
        std::filesystem::create_directory(directory_.path() / stem);
        for (const int id : stale_ids) {
            kalvex_test::write_file(directory_.path() / stem / (stem + " - " + std::to_string(id) + ".kxd"), "old");
        }
    }
    const ProgramRun run = run_program(kalvex_test::sse3_build, answers(golden, digits, extra), directory_.path(), {},
                                       std::chrono::seconds(120));
    ASSERT_EQ(run.exit_status, 0) << run.shown;
    for (const char* radix_name : {"Dec", "Hex"}) {
        const std::string stem = file_name(golden.file_stem, radix_name);
        for (const int id : stale_ids) {
            // Named as the output names it: relative to the working folder.
            const std::string stale = stem + "/" + stem + " - " + std::to_string(id) + ".kxd";
            EXPECT_FALSE(std::filesystem::exists(directory_.path() / stale)) << stale;
            EXPECT_NE(run.shown.find("Removed a digit file of an earlier, longer run from this folder:\n" + stale +
                                     "\n"),
                      std::string::npos)
                << run.shown;
        }
    }
    EXPECT_NE(run.shown.find("Yes - Compress digits and split them into multiple"), std::string::npos);

    const struct {
        const char* radix_name;
        int radix;
        std::uint64_t count;
    } streams[] = {{"Dec", 10, digits}, {"Hex", 16, hex_digits_for(digits)}};
    for (const auto& s : streams) {
        SCOPED_TRACE(s.radix_name);
        const std::string stem = file_name(golden.file_stem, s.radix_name);
        const std::string expected = oracle_digits(golden.oracle, 0, s.radix, s.count);
        const std::uint64_t files = (s.count + per_file - 1) / per_file;
        std::string read_back;
        for (std::uint64_t id = 0; id < files; id++) {
            const std::filesystem::path path = directory_.path() / stem / (stem + " - " + std::to_string(id) + ".kxd");
            ASSERT_TRUE(std::filesystem::exists(path)) << path;
            KXDFile file(path.wstring());
            EXPECT_EQ(file.radix(), s.radix);
            // Only the last, partial file records the total; full files say "unknown".
            EXPECT_EQ(file.total_digits(), id + 1 == files ? s.count : 0);
            EXPECT_EQ(file.digits_per_file(), per_file);
            EXPECT_EQ(file.file_id(), id);
            // The integer part, the point and the first 50 digits.
            EXPECT_EQ(file.first_digits(), expected.substr(0, expected.find('.') + 1 + 50));
            const std::uint64_t first = id * per_file;
            const std::uint64_t count = std::min(per_file, s.count - first);
            std::string chars(count, '\0');
            std::vector<std::uint64_t> buffer(1 << 16);
            file.read_chars(first, chars.data(), count, buffer.data(), buffer.size(),
                            s.radix == 10 ? kmh_CVN_u64_to_str_dec : kmh_CVN_u64_to_str_hex);
            read_back += chars;
        }
        EXPECT_TRUE(read_back == expected.substr(expected.find('.') + 1)) << "compressed digits differ";
    }
}

}  // namespace

namespace {

// The screen's last digits: K = 0 up to 99 digits, else the multiple of 50
// that leaves 51 to 100 digits; lines of five groups of ten with the position
// of their last digit.
std::string last_digit_lines(const std::string& fraction, std::uint64_t first, std::uint64_t dec) {
    std::string lines;
    std::uint64_t in_line = 0;
    for (std::uint64_t i = first + 1; i <= dec; i++) {
        lines += fraction[i - 1];
        if (++in_line % 10 == 0) lines += ' ';
        if (in_line == 50) {
            std::string position = std::to_string(i);
            if (position.size() > 3) position.insert(position.size() - 3, ",");
            lines += " :  " + position + "\n";
            in_line = 0;
        }
    }
    if (in_line != 0) lines += "\n";
    return lines + "\n";
}

TEST(CustomComputeLastDigits, ShownFromTheRightPosition) {
    const struct {
        std::uint64_t dec;
        std::uint64_t first;
    } rows[] = {{100, 0}, {101, 50}, {1'000, 900}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.dec);
        ScratchDirectory folder;
        const ProgramRun run =
            run_program(kalvex_test::sse3_build, answers(constant_cases[2], row.dec), folder.path());
        ASSERT_EQ(run.exit_status, 0) << run.shown;
        const std::string digits = oracle_digits(Oracle::e, 0, 10, row.dec);
        const std::string fraction = digits.substr(digits.find('.') + 1);
        const std::string expected = "Last Digits:  e\n" + last_digit_lines(fraction, row.first, row.dec) + "Version:";
        EXPECT_NE(run.shown.find(expected), std::string::npos) << expected << "\n----\n" << run.shown;
    }
}

}  // namespace

namespace {

TEST(CustomComputeMenu, RamModeOffersEightOptionsAndShowsDisabledHexDigits) {
    ScratchDirectory folder;
    // 9 is refused in RAM mode; 4 disables the hexadecimal digits; 3 sets
    // 5,000 digits, too few for the compression that 7 offers; the input then
    // ends, which stops the program.
    const std::string input = "3\n9\n4\n0\n3\n5000\n7\n\n";
    const ProgramRun run =
        run_program(kalvex_test::sse3_build, kalvex_test::answers_for(kalvex_test::sse3_build, input), folder.path());
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.shown.find("No swap configuration set."), std::string::npos);
    EXPECT_NE(run.shown.find("  4     Hexadecimal Digits:    Disabled\n"), std::string::npos) << run.shown;
    EXPECT_NE(run.shown.find("  3     Decimal Digits:        5,000\n"), std::string::npos);
    EXPECT_NE(run.shown.find("Computation is too small for compression.\n\nPress ENTER to continue . . ."),
              std::string::npos)
        << run.shown;
    EXPECT_NE(run.shown.find("        Memory Needed:     "), std::string::npos);
    EXPECT_EQ(run.shown.find(" 13     Memory Needed:"), std::string::npos);
}

}  // namespace
