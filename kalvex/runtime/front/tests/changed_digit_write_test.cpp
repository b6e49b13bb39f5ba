// A write into a digit file changed on its way to the disk (front/tests/
// changed_write, preloaded into the real executable): the file is read back
// before it takes its name, so one changed write is caught and the file
// written again, ending with MPFR's digits; a change on every write stops the
// run with the file named, no file of that output under its final name and no
// validation file. (A changed write once ended with the wrong file under its
// final name, "Last Digits" and status 0.)
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "kalvex/digits/compressed_reader.h"
#include "kalvex/digits/digit_kernels.h"
#include "kalvex/testing/child_process.h"
#include "kalvex/testing/digit_oracle.h"
#include "kalvex/testing/preload_settings.h"
#include "kalvex/testing/program_runner.h"

namespace changed_digit_write_test {

namespace {

namespace fs = std::filesystem;
using kalvex_test::Oracle;
using kalvex_test::ProgramRun;
using kalvex_test::read_file;
using kalvex_test::ScratchDirectory;

constexpr auto run_limit = std::chrono::seconds(300);
constexpr const char* rewritten = "A digit file read back from the disk does not hold the digits computed:\n";
constexpr const char* stopped = "Digit File Mismatch: the disk does not keep the digits written to it.";

enum class Mode { ram, swap };
// 0 a text file, 1 one compressed file, 2 compressed files of a million digits.
enum class Format { text, one_file, split };
constexpr std::uint64_t split_digits = 1'000'000;

struct Constant {
    int menu_id;
    Oracle oracle;
    const char* stem;  // "%" for Dec or Hex
    std::uint64_t digits;
};
// Compressed files take more than 1,048,575 digits in each radix; swap mode
// at least a million: the golden ratio gets there quickest.
const Constant pi{3, Oracle::pi, "Pi - % - Chudnovsky", 10'000};
const Constant golden{1, Oracle::golden_ratio, "Golden Ratio - % - Newton", 1'300'000};
const Constant golden_swap{1, Oracle::golden_ratio, "Golden Ratio - % - Newton", 1'000'000};

struct Row {
    const char* label;
    Mode mode;
    Format format;
    const Constant* constant;
    const char* radix;  // "Dec" or "Hex": the file whose write is changed
    std::uint64_t file_id;  // of a compressed stream
    long write;             // the n-th write into it of 84 bytes or more
    const char* kind;       // null (28 bytes inverted), "bit" or "zeros"
    bool every;             // and every write after it, the second writing's too
};

const Row rows[] = {
    {"RamDecText", Mode::ram, Format::text, &pi, "Dec", 0, 1, nullptr, false},
    {"RamDecTextBit", Mode::ram, Format::text, &pi, "Dec", 0, 1, "bit", false},
    {"RamHexTextZeros", Mode::ram, Format::text, &pi, "Hex", 0, 1, "zeros", false},
    {"RamDecTextEvery", Mode::ram, Format::text, &pi, "Dec", 0, 1, nullptr, true},
    {"RamHexTextEvery", Mode::ram, Format::text, &pi, "Hex", 0, 1, "bit", true},
    // Write 1 is the header, 2 the words.
    {"RamDecOneFileWordsZeros", Mode::ram, Format::one_file, &golden, "Dec", 0, 2, "zeros", false},
    {"RamHexOneFileHeader", Mode::ram, Format::one_file, &golden, "Hex", 0, 1, nullptr, false},
    {"RamDecSplitSecondFileBit", Mode::ram, Format::split, &golden, "Dec", 1, 2, "bit", false},
    {"RamHexSplitFirstFileBit", Mode::ram, Format::split, &golden, "Hex", 0, 2, "bit", false},
    {"SwapHexSplitSecondFileBit", Mode::swap, Format::split, &golden, "Hex", 1, 2, "bit", false},
    {"RamHexSplitEvery", Mode::ram, Format::split, &golden, "Hex", 0, 1, nullptr, true},
    {"SwapDecText", Mode::swap, Format::text, &golden_swap, "Dec", 0, 1, nullptr, false},
    {"SwapHexTextZeros", Mode::swap, Format::text, &golden_swap, "Hex", 0, 1, "zeros", false},
    {"SwapDecTextEvery", Mode::swap, Format::text, &golden_swap, "Dec", 0, 1, "bit", true},
    {"SwapHexOneFileEvery", Mode::swap, Format::one_file, &golden, "Hex", 0, 2, "zeros", true},
    {"SwapDecOneFileWords", Mode::swap, Format::one_file, &golden, "Dec", 0, 2, nullptr, false},
};

std::string stem(const Constant& constant, const std::string& radix) {
    std::string name = constant.stem;
    name.replace(name.find('%'), 1, radix);
    return name;
}

// The final name of the file of that id, relative to the output folder.
std::string file_name(const Row& row, const std::string& radix, std::uint64_t id) {
    const std::string name = stem(*row.constant, radix);
    switch (row.format) {
        case Format::text: return name + ".txt";
        case Format::one_file: return name + " - 0.kxd";
        case Format::split: return name + "/" + name + " - " + std::to_string(id) + ".kxd";
    }
    return {};
}

std::uint64_t hex_digits_for(std::uint64_t dec) {
    return static_cast<std::uint64_t>(static_cast<double>(dec) * 0.8304820237218407) + 1;
}

// Entry 3: the constant, its first algorithm, the digits, two threads, the
// format, in swap mode one folder of RAID 0 and the smallest memory; start.
std::string answers(const Row& row, const fs::path& swap_folder) {
    std::string input = "3\n1\n" + std::to_string(row.constant->menu_id) + "\n2\n0\n3\n" +
                        std::to_string(row.constant->digits) + "\n5\n2\n";
    if (row.format == Format::one_file) input += "7\n1\n";
    if (row.format == Format::split) input += "7\n2\n" + std::to_string(split_digits) + "\n";
    if (row.mode == Mode::swap) input += "8\n2\n10\n2\n1\n" + swap_folder.string() + "\n13\n1\n";
    input += "0\n";
    return kalvex_test::answers_for(kalvex_test::sse3_build, input);
}

// The row's computation run in work, its swap folder work/swap made here,
// with the changed-write library preloaded under settings.
ProgramRun run_changed(const Row& row, const fs::path& work,
                       std::vector<std::pair<const char*, std::string>> settings) {
    const fs::path swap_folder = work / "swap";
    fs::create_directory(swap_folder);
    const kalvex_test::PreloadSettings preload(KALVEX_CHANGED_WRITE, std::move(settings));
    return kalvex_test::run_program(kalvex_test::sse3_build, answers(row, swap_folder), work, {}, run_limit);
}

// Whether the stream of the row's format holds expected ("I.FFFF..."), its
// compressed files read with the test's own reader, their headers whole.
bool holds(const Row& row, const fs::path& folder, const std::string& radix, const std::string& expected) {
    if (row.format == Format::text) return read_file(folder / file_name(row, radix, 0)) == expected;
    const std::size_t point = expected.find('.');
    const std::uint64_t count = expected.size() - point - 1;
    const std::uint64_t per_file = row.format == Format::split ? split_digits : count;
    const std::uint64_t files = (count + per_file - 1) / per_file;
    std::string text = expected.substr(0, point + 1);
    std::vector<std::uint64_t> buffer(1 << 16);
    for (std::uint64_t id = 0; id < files; id++) {
        const fs::path path = folder / file_name(row, radix, id);
        if (!fs::exists(path)) return false;
        KXDFile file(path.wstring());
        // Only the last, partial file records the total (a single file always
        // does, and the reader takes it for its digits per file).
        const std::uint64_t total = id + 1 == files && count % per_file != 0 ? count : 0;
        if (file.radix() != (radix == "Dec" ? 10 : 16) || file.file_id() != id ||
            file.digits_per_file() != per_file ||
            file.total_digits() != (row.format == Format::split ? total : count) ||
            file.first_digits() != expected.substr(0, point + 1 + 50)) {
            return false;
        }
        const std::uint64_t first = id * per_file;
        const std::uint64_t digits = std::min(per_file, count - first);
        std::string chars(digits, '\0');
        file.read_chars(first, chars.data(), digits, buffer.data(), buffer.size(),
                        radix == "Dec" ? kmh_CVN_u64_to_str_dec : kmh_CVN_u64_to_str_hex);
        text += chars;
    }
    return text == expected;
}

// Every file below folder, relative to it.
std::vector<std::string> files_below(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file()) names.push_back(fs::relative(entry.path(), folder).string());
    }
    return names;
}

class ChangedDigitWrite : public ::testing::TestWithParam<Row> {};

TEST_P(ChangedDigitWrite, IsReadBackAndWrittenAgainOrStops) {
    const Row& row = GetParam();
    const std::uint64_t dec = row.constant->digits;
    const std::uint64_t hex = hex_digits_for(dec);
    kalvex_test::OracleTextsMeanwhile oracle(row.constant->oracle, 0, dec, hex);
    ScratchDirectory work;
    const fs::path swap_folder = work.path() / "swap";
    const fs::path report = swap_folder / "changed write";
    const std::string changed_name = fs::path(file_name(row, row.radix, row.file_id)).filename().string();
    std::vector<std::pair<const char*, std::string>> settings{
        {"KALVEX_CHANGED_WRITE", std::to_string(row.write)},
        {"KALVEX_CHANGED_WRITE_NAME", changed_name + ".unfinished"},
        {"KALVEX_CHANGED_WRITE_REPORT", report.string()}};
    if (row.kind != nullptr) settings.emplace_back("KALVEX_CHANGED_WRITE_KIND", row.kind);
    if (row.every) settings.emplace_back("KALVEX_CHANGED_WRITE_EVERY", "1");
    const ProgramRun run = run_changed(row, work.path(), std::move(settings));
    // The write exists and reached the disk changed.
    ASSERT_NE(read_file(report).find(changed_name + ".unfinished"), std::string::npos) << run.shown;
    const std::string changed_file = file_name(row, row.radix, row.file_id);
    // The first reading is said, whatever follows.
    const std::size_t said = run.shown.find(rewritten);
    EXPECT_NE(said, std::string::npos) << run.shown;
    const kalvex_test::OracleTexts expected = oracle.texts();
    const bool decimal = std::string(row.radix) == "Dec";
    std::vector<std::string> validation;
    for (const std::string& name : files_below(work.path())) {
        if (name.rfind("Validation", 0) == 0) validation.push_back(name);
    }
    if (!row.every) {
        EXPECT_EQ(run.exit_status, 0) << run.shown;
        EXPECT_TRUE(holds(row, work.path(), "Dec", expected.dec)) << "decimal file differs";
        EXPECT_TRUE(holds(row, work.path(), "Hex", expected.hex)) << "hexadecimal file differs";
        EXPECT_EQ(validation.size(), 1u) << run.shown;
        // The file is named, in a split stream too, where the folder once was.
        if (said != std::string::npos) {
            EXPECT_EQ(run.shown.find(changed_file + "\n", said), said + std::string(rewritten).size()) << run.shown;
        }
        return;
    }
    EXPECT_EQ(run.exit_status, 1) << run.shown;
    EXPECT_NE(run.shown.find(stopped), std::string::npos) << run.shown;
    EXPECT_EQ(run.shown.find("Last Digits"), std::string::npos) << run.shown;
    EXPECT_TRUE(validation.empty()) << run.shown;
    const std::size_t named = run.shown.find("read back from the disk:\n");
    ASSERT_NE(named, std::string::npos) << run.shown;
    EXPECT_NE(run.shown.find(changed_file + "\n", named), std::string::npos) << run.shown;
    // Nothing under a final name but the hexadecimal files of a decimal
    // stop, checked before and said to stay; no unfinished file.
    std::vector<std::string> digit_files;
    for (const std::string& name : files_below(work.path())) {
        if (name.find(" - Dec - ") != std::string::npos || name.find(" - Hex - ") != std::string::npos) {
            digit_files.push_back(name);
        }
    }
    if (!decimal) {
        EXPECT_TRUE(digit_files.empty()) << digit_files.front();
        EXPECT_NE(run.shown.find("No digit file is kept under its final name."), std::string::npos) << run.shown;
        return;
    }
    // The radix words go as after a failed conversion check.
    EXPECT_FALSE(fs::exists(swap_folder / "kxr_R.sf"));
    ASSERT_EQ(digit_files.size(), 1u) << run.shown;
    EXPECT_EQ(digit_files[0], file_name(row, "Hex", 0));
    EXPECT_NE(run.shown.find("This digit file, whose digits were checked before, stays:\n    " +
                             file_name(row, "Hex", 0) + "\n"),
              std::string::npos)
        << run.shown;
    EXPECT_TRUE(holds(row, work.path(), "Hex", expected.hex)) << "hexadecimal file differs";
}

INSTANTIATE_TEST_SUITE_P(DigitFiles, ChangedDigitWrite, ::testing::ValuesIn(rows),
                         [](const ::testing::TestParamInfo<Row>& info) { return info.param.label; });

// One write into each of the two files of a split stream changed: each file
// is said with its name, both are written again, and the run ends with
// MPFR's digits, in RAM and in swap mode. (One message named the stream's
// folder alone.)
class TwoChangedFilesOfOneStream : public ::testing::TestWithParam<Row> {};

TEST_P(TwoChangedFilesOfOneStream, AreEachSaidAndWrittenAgain) {
    const Row& row = GetParam();
    const std::uint64_t dec = row.constant->digits;
    kalvex_test::OracleTextsMeanwhile oracle(row.constant->oracle, 0, dec, hex_digits_for(dec));
    ScratchDirectory work;
    const fs::path report = work.path() / "swap" / "changed write";
    const ProgramRun run = run_changed(row, work.path(),
                                       {{"KALVEX_CHANGED_WRITE", std::to_string(row.write)},
                                        {"KALVEX_CHANGED_WRITE_EACH", "1"},
                                        {"KALVEX_CHANGED_WRITE_STEM", stem(*row.constant, row.radix) + " - "},
                                        {"KALVEX_CHANGED_WRITE_KIND", row.kind},
                                        {"KALVEX_CHANGED_WRITE_REPORT", report.string()}});
    EXPECT_EQ(run.exit_status, 0) << run.shown;
    const std::string changed = read_file(report);
    std::size_t said = 0;
    for (const std::uint64_t id : {0u, 1u}) {
        const std::string name = file_name(row, row.radix, id);
        ASSERT_NE(changed.find(fs::path(name).filename().string() + ".unfinished"), std::string::npos) << changed;
        said = run.shown.find(rewritten + name + "\n", said);
        EXPECT_NE(said, std::string::npos) << name << "\n" << run.shown;
    }
    EXPECT_EQ(kalvex_test::count_of(run.shown, rewritten), 2u) << run.shown;
    const kalvex_test::OracleTexts expected = oracle.texts();
    EXPECT_TRUE(holds(row, work.path(), "Dec", expected.dec)) << "decimal file differs";
    EXPECT_TRUE(holds(row, work.path(), "Hex", expected.hex)) << "hexadecimal file differs";
}

// Write 2 into each file is its first of digits, after the header.
const Row two_file_rows[] = {
    {"RamHex", Mode::ram, Format::split, &golden, "Hex", 0, 2, "bit", false},
    {"SwapDec", Mode::swap, Format::split, &golden, "Dec", 0, 2, "bit", false},
};

INSTANTIATE_TEST_SUITE_P(DigitFiles, TwoChangedFilesOfOneStream, ::testing::ValuesIn(two_file_rows),
                         [](const ::testing::TestParamInfo<Row>& info) { return info.param.label; });

// Every write into a digit file of a swap-mode run changed: the run stops,
// and the stop says that the result stays saved with the checkpoint and that
// the next start writes the files again; a plain restart then resumes and
// writes MPFR's digits and the validation file. (The stop said nothing of
// the checkpoint, which stayed all the same.)
class ChangedDigitWriteInSwapMode : public ::testing::TestWithParam<Row> {};

TEST_P(ChangedDigitWriteInSwapMode, StopKeepsTheSavedResultForTheNextStart) {
    const Row& row = GetParam();
    const std::uint64_t dec = row.constant->digits;
    kalvex_test::OracleTextsMeanwhile oracle(row.constant->oracle, 0, dec, hex_digits_for(dec));
    ScratchDirectory work;
    const std::string changed_name = fs::path(file_name(row, row.radix, row.file_id)).filename().string();
    std::vector<std::pair<const char*, std::string>> settings{
        {"KALVEX_CHANGED_WRITE", std::to_string(row.write)},
        {"KALVEX_CHANGED_WRITE_NAME", changed_name + ".unfinished"},
        {"KALVEX_CHANGED_WRITE_EVERY", "1"}};
    if (row.kind != nullptr) settings.emplace_back("KALVEX_CHANGED_WRITE_KIND", row.kind);
    const ProgramRun run = run_changed(row, work.path(), std::move(settings));
    EXPECT_EQ(run.exit_status, 1) << run.shown;
    // The folder as the program finds it, every link resolved.
    const std::string kept = "The computed result stays saved with the computation's checkpoint:\n"
                             "    kalvex Checkpoint File.txt\nin the folder\n    " +
                             fs::canonical(work.path()).string() +
                             "\n\nThe next start of kalvex in that folder resumes the computation from it and\n"
                             "writes its digit files and its validation file again.";
    const std::size_t stop = run.shown.find(stopped);
    ASSERT_NE(stop, std::string::npos) << run.shown;
    EXPECT_NE(run.shown.find(kept, stop), std::string::npos) << run.shown;
    ASSERT_TRUE(fs::exists(work.path() / "kalvex Checkpoint File.txt"));

    const ProgramRun restart = kalvex_test::run_program(
        kalvex_test::sse3_build, kalvex_test::answers_for(kalvex_test::sse3_build, "\n"), work.path(), {}, run_limit);
    EXPECT_EQ(restart.exit_status, 0) << restart.shown;
    EXPECT_NE(restart.shown.find("An unfinished computation has been found.\nResuming..."), std::string::npos)
        << restart.shown;
    const kalvex_test::OracleTexts expected = oracle.texts();
    EXPECT_TRUE(holds(row, work.path(), "Dec", expected.dec)) << "decimal file differs";
    EXPECT_TRUE(holds(row, work.path(), "Hex", expected.hex)) << "hexadecimal file differs";
    EXPECT_FALSE(fs::exists(work.path() / "kalvex Checkpoint File.txt"));
    std::size_t validation = 0;
    for (const std::string& name : files_below(work.path())) validation += name.rfind("Validation", 0) == 0;
    EXPECT_EQ(validation, 1u) << restart.shown;
}

const Row swap_every_rows[] = {
    {"SwapDecText", Mode::swap, Format::text, &golden_swap, "Dec", 0, 1, "bit", true},
    {"SwapHexOneFile", Mode::swap, Format::one_file, &golden, "Hex", 0, 2, "zeros", true},
};

INSTANTIATE_TEST_SUITE_P(DigitFiles, ChangedDigitWriteInSwapMode, ::testing::ValuesIn(swap_every_rows),
                         [](const ::testing::TestParamInfo<Row>& info) { return info.param.label; });

// Every write of the validation file of a swap-mode run changed: the stop
// names it and says that the result stays saved with the checkpoint; a plain
// restart resumes and writes the files again, the validation file now kept.
TEST(ChangedValidationWriteInSwapMode, StopKeepsTheSavedResultForTheNextStart) {
    const Row row{"SwapValidation", Mode::swap, Format::text, &golden_swap, "Dec", 0, 1, "bit", true};
    const std::uint64_t dec = row.constant->digits;
    kalvex_test::OracleTextsMeanwhile oracle(row.constant->oracle, 0, dec, hex_digits_for(dec));
    ScratchDirectory work;
    const ProgramRun run = run_changed(row, work.path(),
                                       {{"KALVEX_CHANGED_WRITE", "1"},
                                        {"KALVEX_CHANGED_WRITE_STEM", "Validation - "},
                                        {"KALVEX_CHANGED_WRITE_KIND", "bit"},
                                        {"KALVEX_CHANGED_WRITE_EVERY", "1"}});
    EXPECT_EQ(run.exit_status, 1) << run.shown;
    const std::size_t stop =
        run.shown.find("Validation File Mismatch: the disk does not keep the validation file written to it.");
    ASSERT_NE(stop, std::string::npos) << run.shown;
    EXPECT_NE(run.shown.find("The computed result stays saved with the computation's checkpoint:\n"
                             "    kalvex Checkpoint File.txt\nin the folder\n    " +
                                 fs::canonical(work.path()).string() + "\n",
                             stop),
              std::string::npos)
        << run.shown;
    for (const std::string& name : files_below(work.path())) EXPECT_NE(name.rfind("Validation", 0), 0u) << name;

    const ProgramRun restart = kalvex_test::run_program(
        kalvex_test::sse3_build, kalvex_test::answers_for(kalvex_test::sse3_build, "\n"), work.path(), {}, run_limit);
    EXPECT_EQ(restart.exit_status, 0) << restart.shown;
    EXPECT_NE(restart.shown.find("An unfinished computation has been found.\nResuming..."), std::string::npos)
        << restart.shown;
    EXPECT_TRUE(holds(row, work.path(), "Dec", oracle.texts().dec)) << "decimal file differs";
    std::size_t validation = 0;
    for (const std::string& name : files_below(work.path())) validation += name.rfind("Validation", 0) == 0;
    EXPECT_EQ(validation, 1u) << restart.shown;
    EXPECT_FALSE(fs::exists(work.path() / "kalvex Checkpoint File.txt"));
}

// Every write into the radix words of the swap-mode conversion changed: the
// run stops in the decimal output, and the hexadecimal file written and
// checked before stays under its name, which the stop says. (It used to stay
// unmentioned.)
TEST(ChangedConversionWrite, StopNamesTheHexadecimalFileThatStays) {
    const Row row{"SwapConversion", Mode::swap, Format::text, &golden_swap, "Dec", 0, 1, nullptr, true};
    const std::uint64_t hex = hex_digits_for(row.constant->digits);
    kalvex_test::OracleTextsMeanwhile oracle(row.constant->oracle, 0, row.constant->digits, hex);
    ScratchDirectory work;
    const ProgramRun run = run_changed(row, work.path(),
                                       {{"KALVEX_CHANGED_WRITE", "1"},
                                        {"KALVEX_CHANGED_WRITE_NAME", "kxr_R.sf"},
                                        {"KALVEX_CHANGED_WRITE_EVERY", "1"}});
    EXPECT_EQ(run.exit_status, 1) << run.shown;
    EXPECT_EQ(run.shown.find("Last Digits"), std::string::npos) << run.shown;
    const std::string hex_file = file_name(row, "Hex", 0);
    EXPECT_NE(run.shown.find("This digit file, whose digits were checked before, stays:\n    " + hex_file + "\n"),
              std::string::npos)
        << run.shown;
    EXPECT_TRUE(holds(row, work.path(), "Hex", oracle.texts().hex)) << "hexadecimal file differs";
    EXPECT_FALSE(fs::exists(work.path() / file_name(row, "Dec", 0))) << run.shown;
    for (const std::string& name : files_below(work.path())) EXPECT_NE(name.rfind("Validation", 0), 0u) << name;
}

}  // namespace

}  // namespace changed_digit_write_test
