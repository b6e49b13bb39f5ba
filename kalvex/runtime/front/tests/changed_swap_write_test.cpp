// One write into a working swap file changed on its way to the disk, as a
// failing drive, a controller or a stray write leaves it, through a library
// preloaded into the executable (front/tests/changed_write): a sweep of
// single writes over a swap-mode Pi run at the smallest memory. Each row
// ends as it expects: with a stop that names the changed file and keeps no
// digit file (RAID 0), with the changed block back from parity and MPFR's
// digits (RAID 3), or, where a later write replaces the changed words
// before anything reads them, with MPFR's digits and no word.
// (The run once passed the changed words on: wrong digits, status 0, "Last
// Digits" and a validation file.)
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "kalvex/testing/child_process.h"
#include "kalvex/testing/digit_oracle.h"
#include "kalvex/testing/preload_settings.h"
#include "kalvex/testing/program_runner.h"

namespace changed_swap_write_test {

namespace {

namespace fs = std::filesystem;
using kalvex_test::Oracle;
using kalvex_test::ProgramRun;
using kalvex_test::read_file;
using kalvex_test::ScratchDirectory;

// The smallest size swap mode accepts; with the smallest memory cap every
// phase runs swap levels.
constexpr std::uint64_t digits = 1'000'000;
constexpr std::uint64_t hex_digits = 830'483;
// A limit only against a run that hangs.
constexpr auto run_limit = std::chrono::seconds(600);
constexpr const char* changed_words = "A swap file holds other words than were written to it.";
constexpr const char* parity_mismatch = "A parity mismatch has been detected.";
constexpr const char* repaired = "Recovering from parity.";
constexpr const char* dec_file = "Pi - Dec - Chudnovsky.txt";
constexpr const char* hex_file = "Pi - Hex - Chudnovsky.txt";

// What a row ends with: a stop that names the changed file (RAID 0), a
// repair from parity that names it (RAID 3), or, for words that a later
// write replaces whole before anything reads them, MPFR's digits without a
// word (such rows once stopped all the same).
enum class Outcome { stop, repair, untouched };

// The write changed: the index-th (from 1) into a member file in the folder
// numbered folder, named name or any "kxr_*.sf" when name is null.
struct ChangedWrite {
    const char* name;
    long index;
    int folder;
    Outcome outcome;
    // After a stop, the next start resumes from the checkpoint to MPFR's
    // digits.
    bool resumes = false;
};

struct Layout {
    const char* label;
    int raid;  // quick configuration 2 (RAID 0) or 3 (RAID 3)
    int folders;
    std::vector<ChangedWrite> writes;
};

// The run writes its swap files about 2,300 times in each folder: the series
// to about the 1,700th, the division and the root to the 2,090th, then the
// final product, the conversion and its check. Every row but those left
// untouched changes words that are read again. The writes named first are
// those that once ended in wrong digits with status 0.
const Layout layouts[] = {
    {"Raid0OneFolderDivision",
     2,
     1,
     {{"kxr_div_S.sf", 1, 0, Outcome::stop, true},
      {"kxr_div_T.sf", 8, 0, Outcome::stop},
      {"kxr_div_T.sf", 10, 0, Outcome::stop},
      {nullptr, 255, 0, Outcome::stop}}},
    {"Raid0OneFolderCounted",
     2,
     1,
     {{nullptr, 1024, 0, Outcome::stop},
      {nullptr, 1, 0, Outcome::untouched},
      {nullptr, 601, 0, Outcome::stop},
      {nullptr, 1499, 0, Outcome::stop}}},
    {"Raid0OneFolderNamed",
     2,
     1,
     {{"kxr_Series.sf", 1, 0, Outcome::stop},
      {"kxr_invsqrt_S.sf", 6, 0, Outcome::stop},
      {"kxr_Pi.sf", 7, 0, Outcome::untouched},
      {"kxr_CBR_scratch.sf", 10, 0, Outcome::untouched},
      {"kxr_R.sf", 2, 0, Outcome::stop}}},
    // Writes counted in one folder come from one I/O thread at a time; the
    // third folder holds the parity.
    {"Raid3ThreeFoldersDivision",
     3,
     3,
     {{"kxr_div_S.sf", 1, 0, Outcome::repair},
      {"kxr_div_T.sf", 4, 0, Outcome::repair},
      {"kxr_div_T.sf", 10, 1, Outcome::repair}}},
    {"Raid3ThreeFoldersCounted",
     3,
     3,
     {{nullptr, 1024, 0, Outcome::repair}, {nullptr, 1024, 1, Outcome::repair}, {nullptr, 1024, 2, Outcome::repair}}},
};

// Entry 3: Pi, the digits, four threads, swap mode, the quick configuration
// over the folders, the smallest memory cap, start.
std::string answers(const Layout& layout, const std::vector<fs::path>& folders) {
    std::string input = "3\n1\n3\n3\n" + std::to_string(digits) + "\n5\n4\n8\n2\n";
    input += "10\n" + std::to_string(layout.raid) + "\n" + std::to_string(folders.size()) + "\n";
    for (const fs::path& folder : folders) input += folder.string() + "\n";
    input += "13\n1\n0\n";
    return kalvex_test::answers_for(kalvex_test::sse3_build, input);
}

std::vector<std::string> digit_files_in(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("Pi - ", 0) == 0) names.push_back(name);
    }
    return names;
}

// Each write is a test of its own. A run mostly waits on the disk's direct
// transfers (about 2 s of CPU in a run of 4 to 30 s): a layout's rows in one
// test took up to a minute alone and three to five times that on a loaded
// machine, close to the test time limit, and held one of the test slots all
// that while. One row a test stays far inside the limit and takes turns with
// the tests that compute.
struct Row {
    const Layout* layout;
    const ChangedWrite* write;
};

std::vector<Row> rows() {
    std::vector<Row> all;
    for (const Layout& layout : layouts) {
        for (const ChangedWrite& write : layout.writes) all.push_back({&layout, &write});
    }
    return all;
}

// "Raid0OneFolderDivision_kxr_div_S_1_Folder0", "..._AnySwapFile_1024_Folder2".
std::string row_name(const Row& row) {
    std::string file = row.write->name != nullptr ? row.write->name : "AnySwapFile";
    if (file.size() > 3 && file.compare(file.size() - 3, 3, ".sf") == 0) file.resize(file.size() - 3);
    for (char& c : file) {
        if (std::isalnum(static_cast<unsigned char>(c)) == 0) c = '_';
    }
    return std::string(row.layout->label) + "_" + file + "_" + std::to_string(row.write->index) + "_Folder" +
           std::to_string(row.write->folder);
}

class ChangedSwapWrite : public ::testing::TestWithParam<Row> {
protected:
    void expect_digits(const fs::path& folder) {
        const kalvex_test::OracleTexts expected = oracle_.texts();
        EXPECT_TRUE(read_file(folder / dec_file) == expected.dec) << "decimal file differs";
        EXPECT_TRUE(read_file(folder / hex_file) == expected.hex) << "hexadecimal file differs";
    }

    kalvex_test::OracleTextsMeanwhile oracle_{Oracle::pi, 0, digits, hex_digits};
};

TEST_P(ChangedSwapWrite, EndsWithMpfrDigitsOrStopsNamingTheChangedFile) {
    const Layout& layout = *GetParam().layout;
    const ChangedWrite& write = *GetParam().write;
    const std::string row = std::string(write.name != nullptr ? write.name : "any swap file") + " #" +
                            std::to_string(write.index) + " in folder " + std::to_string(write.folder);
    SCOPED_TRACE(row);
    ScratchDirectory work;
    std::vector<fs::path> folders;
    for (int i = 0; i < layout.folders; i++) {
        folders.push_back(work.path() / ("drive" + std::to_string(i)));
        fs::create_directory(folders.back());
    }
    const fs::path report = work.path() / "changed write";
    ProgramRun run;
    {
        std::vector<std::pair<const char*, std::string>> settings{
            {"KALVEX_CHANGED_WRITE", std::to_string(write.index)},
            {"KALVEX_CHANGED_WRITE_FOLDER", folders[static_cast<std::size_t>(write.folder)].string()},
            {"KALVEX_CHANGED_WRITE_REPORT", report.string()}};
        if (write.name != nullptr) settings.emplace_back("KALVEX_CHANGED_WRITE_NAME", write.name);
        const kalvex_test::PreloadSettings preload(KALVEX_CHANGED_WRITE, std::move(settings));
        run = kalvex_test::run_program(kalvex_test::sse3_build, answers(layout, folders), work.path(), {},
                                       run_limit);
    }
    // The write exists at this size and reached the disk changed.
    const std::string changed = read_file(report);
    ASSERT_FALSE(changed.empty()) << run.shown;
    const std::string changed_file = changed.substr(0, changed.find(' '));
    const std::string changed_folder = changed_file.substr(0, changed_file.rfind('/') + 1);
    std::printf("%s: %s, exit status %d%s\n", layout.label, row.c_str(), run.exit_status,
                run.shown.find(repaired) != std::string::npos ? ", repaired from parity" : "");
    // Before the next run forks: its child would print this again.
    std::fflush(stdout);
    EXPECT_EQ(run.shown.find(parity_mismatch), std::string::npos) << run.shown;
    if (write.outcome != Outcome::stop) {
        EXPECT_EQ(run.exit_status, 0) << run.shown;
        if (run.exit_status != 0) return;
        expect_digits(work.path());
        EXPECT_EQ(run.shown.find(changed_words + std::string("\n")), std::string::npos) << run.shown;
        const std::size_t repair = run.shown.find(repaired);
        if (write.outcome == Outcome::untouched) {
            EXPECT_EQ(repair, std::string::npos) << run.shown;
            return;
        }
        // The changed block came back from parity, its file named once,
        // though every read of the block until a write replaces it
        // mends it again (the name once came up to five times in a row).
        EXPECT_NE(repair, std::string::npos) << run.shown;
        EXPECT_NE(run.shown.find("File: " + changed_folder + "kxr_", repair), std::string::npos) << run.shown;
        EXPECT_EQ(kalvex_test::count_of(run.shown, repaired), 1u) << run.shown;
        return;
    }
    EXPECT_EQ(run.exit_status, 1) << run.shown;
    EXPECT_EQ(run.shown.find("Last Digits"), std::string::npos) << run.shown;
    // No decimal digits are kept. The hexadecimal file of a stop during
    // the conversion stays: written before it, from the result read
    // whole and checked against its residue, it holds MPFR's digits.
    for (const std::string& name : digit_files_in(work.path())) {
        EXPECT_EQ(name, hex_file) << run.shown;
    }
    if (fs::exists(work.path() / hex_file)) {
        EXPECT_TRUE(read_file(work.path() / hex_file) == oracle_.texts().hex) << "hexadecimal file differs";
    }
    // The member file, under the name it has now (a working number that a
    // checkpoint saved since the write has the checkpoint's name).
    const std::size_t stop = run.shown.find(changed_words);
    ASSERT_NE(stop, std::string::npos) << run.shown;
    EXPECT_NE(run.shown.find("Its member file:\n" + changed_folder + "kxr_", stop), std::string::npos)
        << run.shown;
    if (!write.resumes) return;
    ASSERT_TRUE(fs::exists(work.path() / "kalvex Checkpoint File.txt")) << run.shown;
    EXPECT_NE(run.shown.find("The next start of kalvex in that folder resumes the computation from its last\n"
                             "checkpoint",
                             stop),
              std::string::npos)
        << run.shown;
    const ProgramRun resumed =
        kalvex_test::run_program(kalvex_test::sse3_build, kalvex_test::answers_for(kalvex_test::sse3_build, "\n"),
                                 work.path(), {}, run_limit);
    EXPECT_NE(resumed.shown.find("An unfinished computation has been found.\nResuming..."), std::string::npos)
        << resumed.shown;
    ASSERT_EQ(resumed.exit_status, 0) << resumed.shown;
    expect_digits(work.path());
}

INSTANTIATE_TEST_SUITE_P(SweepOfWrites, ChangedSwapWrite, ::testing::ValuesIn(rows()),
                         [](const ::testing::TestParamInfo<Row>& info) { return row_name(info.param); });

}  // namespace

}  // namespace changed_swap_write_test
