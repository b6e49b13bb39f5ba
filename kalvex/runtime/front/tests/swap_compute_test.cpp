// Swap mode run the way a user runs it: the settings menu picks the constant,
// the digits, swap mode, the smallest memory cap and a RAID 0 or RAID 3
// configuration over fresh folders; the digit files are compared whole with
// MPFR's, and afterwards no swap file, object file or checkpoint remains.
// A run killed at a checkpoint resumes at the next start with the same files;
// a damaged checkpoint is refused and leaves every folder as it was.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "kalvex/runtime/base/tests/child_process.h"
#include "kalvex/runtime/front/tests/digit_oracle.h"
#include "kalvex/runtime/front/tests/program_runner.h"

namespace {

namespace fs = std::filesystem;
using kalvex_test::Oracle;
using kalvex_test::oracle_digits;
using kalvex_test::ProgramRun;
using kalvex_test::read_file;
using kalvex_test::run_program;
using kalvex_test::ScratchDirectory;

// The smallest size swap mode accepts; with the smallest memory cap every
// phase runs swap levels.
constexpr std::uint64_t swap_digits = 1'000'000;
constexpr auto run_limit = std::chrono::seconds(240);
const std::string checkpoint_name = "kalvex Checkpoint File.txt";

std::uint64_t hex_digits_for(std::uint64_t dec) {
    return static_cast<std::uint64_t>(static_cast<double>(dec) * 0.8304820237218407) + 1;
}

// Swap folders on tmpfs: the layer falls back to buffered transfers there,
// which keeps the runs short.
class SwapFolders {
public:
    explicit SwapFolders(int count) {
        std::string pattern = "/dev/shm/kalvex-swap-test-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr) std::abort();
        root_ = pattern;
        for (int i = 0; i < count; i++) {
            paths_.push_back(root_ / ("drive" + std::to_string(i)));
            fs::create_directory(paths_.back());
        }
    }
    ~SwapFolders() {
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }
    SwapFolders(const SwapFolders&) = delete;
    SwapFolders& operator=(const SwapFolders&) = delete;

    const std::vector<fs::path>& paths() const { return paths_; }
    const fs::path& root() const { return root_; }

private:
    fs::path root_;
    std::vector<fs::path> paths_;
};

// Every file below the folders with its bytes.
std::map<std::string, std::string> snapshot(const std::vector<fs::path>& roots) {
    std::map<std::string, std::string> files;
    for (const fs::path& root : roots) {
        for (const auto& entry : fs::recursive_directory_iterator(root)) {
            if (entry.is_regular_file()) files[entry.path().string()] = read_file(entry.path());
        }
    }
    return files;
}

std::vector<std::string> names_in(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    return names;
}

// The validation file is UTF-16; its ASCII text is every other byte.
std::string validation_text(const fs::path& folder) {
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("Validation - ", 0) != 0) continue;
        const std::string bytes = read_file(entry.path());
        std::string text;
        for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) text += bytes[i];
        return text;
    }
    return {};
}

struct SwapCase {
    const char* label;
    int menu_id;
    std::uint64_t parameter;  // 0: the menu asks for none
    Oracle oracle;
    const char* file_stem;    // "%" for Dec or Hex
    int raid;                 // quick configuration 2 (RAID 0) or 3 (RAID 3)
    int folders;
};

const SwapCase swap_cases[] = {
    {"Sqrt2Raid0", 0, 2, Oracle::sqrt, "Sqrt(2) - % - Newton", 2, 2},
    {"GoldenRatioRaid3", 1, 0, Oracle::golden_ratio, "Golden Ratio - % - Newton", 3, 3},
    {"EExpMinus1Raid0", 2, 0, Oracle::e, "e - % - exp(-1)", 2, 2},
    {"PiRamanujanRaid0", 3, 0, Oracle::pi, "Pi - % - Ramanujan", 2, 2},
    {"ArcCoth7Raid0", 4, 7, Oracle::arccoth, "ArcCoth(7) - % - Taylor", 2, 2},
    {"Log10Machin1Raid0", 5, 10, Oracle::log, "Log(10) - % - Machin 1", 2, 2},
};
// Killed at every checkpoint (stride 1), or at every stride-th one where a
// run has too many to take one at a time in a test.
struct ResumeCase {
    SwapCase run;
    int stride;
};
const ResumeCase resumed_cases[] = {
    {{"EExp1Raid0", 2, 0, Oracle::e, "e - % - exp(1)", 2, 2}, 1},
    {{"PiChudnovskyRaid0", 3, 0, Oracle::pi, "Pi - % - Chudnovsky", 2, 2}, 1},
    {{"LemniscateGaussRaid0", 7, 0, Oracle::lemniscate, "Lemniscate - % - Gauss", 2, 2}, 25},
};

std::string file_name(const char* stem, const char* radix) {
    std::string name = stem;
    name.replace(name.find('%'), 1, radix);
    return name + ".txt";
}

// Entry 3: constant, digits, four threads, swap mode, the quick
// configuration over the folders, the smallest memory cap, start.
std::string answers(const SwapCase& c, const SwapFolders& folders) {
    std::string input = "3\n1\n" + std::to_string(c.menu_id) + "\n";
    if (c.parameter != 0) input += std::to_string(c.parameter) + "\n";
    // The second algorithms: exp(-1) and Ramanujan's.
    const std::string stem = c.file_stem;
    if (stem.find("exp(-1)") != std::string::npos || stem.find("Ramanujan") != std::string::npos) {
        input += "2\n1\n";
    }
    input += "3\n" + std::to_string(swap_digits) + "\n5\n4\n8\n2\n";
    input += "10\n" + std::to_string(c.raid) + "\n" + std::to_string(folders.paths().size()) + "\n";
    for (const fs::path& path : folders.paths()) input += path.string() + "\n";
    input += "13\n1\n0\n";
    return kalvex_test::answers_for(kalvex_test::sse3_build, input);
}

class SwapFixture : public ::testing::Test {
protected:
    void expect_digits_of(const SwapCase& c) {
        const std::string dec = read_file(directory_.path() / file_name(c.file_stem, "Dec"));
        const std::string hex = read_file(directory_.path() / file_name(c.file_stem, "Hex"));
        EXPECT_TRUE(dec == oracle_digits(c.oracle, c.parameter, 10, swap_digits)) << "decimal file differs";
        EXPECT_TRUE(hex == oracle_digits(c.oracle, c.parameter, 16, hex_digits_for(swap_digits)))
            << "hexadecimal file differs";
    }

    // Nothing of the run remains but its digit and validation files.
    void expect_nothing_left(const SwapFolders& folders) {
        for (const fs::path& path : folders.paths()) EXPECT_TRUE(names_in(path).empty()) << path;
        EXPECT_FALSE(fs::exists(directory_.path() / checkpoint_name));
        EXPECT_FALSE(fs::exists(directory_.path() / "kalvex Checkpoint File (new).txt"));
    }

    ScratchDirectory directory_;
};

class SwapCompute : public SwapFixture, public ::testing::WithParamInterface<SwapCase> {};

TEST_P(SwapCompute, DigitFilesMatchMpfrAndNothingStays) {
    const SwapCase& c = GetParam();
    SwapFolders folders(c.folders);
    const ProgramRun run = run_program(kalvex_test::sse3_build, answers(c, folders), directory_.path(), {}, run_limit);
    ASSERT_EQ(run.exit_status, 0) << run.shown;
    EXPECT_NE(run.shown.find("Mode   :    Swap Mode"), std::string::npos) << run.shown;
    expect_digits_of(c);
    expect_nothing_left(folders);
    // The swap files' peak is reported, and nothing of it remains.
    const std::string validation = validation_text(directory_.path());
    EXPECT_NE(validation.find("Logical Disk Usage:    "), std::string::npos) << validation;
    EXPECT_EQ(validation.find("Logical Disk Usage:    0 bytes"), std::string::npos) << validation;
}

INSTANTIATE_TEST_SUITE_P(Constants, SwapCompute, ::testing::ValuesIn(swap_cases),
                         [](const ::testing::TestParamInfo<SwapCase>& info) { return info.param.label; });

// The kill points come from a library preloaded into the executable.
class KillPoint {
public:
    KillPoint(const char* variable, int checkpoint) : variable_(variable) {
        setenv("LD_PRELOAD", KALVEX_KILL_POINTS, 1);
        setenv(variable, std::to_string(checkpoint).c_str(), 1);
    }
    ~KillPoint() {
        unsetenv("LD_PRELOAD");
        unsetenv(variable_);
    }
    KillPoint(const KillPoint&) = delete;
    KillPoint& operator=(const KillPoint&) = delete;

private:
    const char* variable_;
};

class SwapResume : public SwapFixture {
protected:
    // The first run, killed right after its stride-th checkpoint is in place.
    void run_until_killed(const SwapCase& c, const SwapFolders& folders, int stride = 1) {
        KillPoint kill("KALVEX_KILL_AFTER_CHECKPOINT", stride);
        const ProgramRun run =
            run_program(kalvex_test::sse3_build, answers(c, folders), directory_.path(), {}, run_limit);
        ASSERT_EQ(run.exit_status, -1) << run.shown;
        ASSERT_TRUE(fs::exists(directory_.path() / checkpoint_name));
    }

    ProgramRun restart() {
        return run_program(kalvex_test::sse3_build, kalvex_test::answers_for(kalvex_test::sse3_build, "\n"),
                           directory_.path(), {}, run_limit);
    }
};

// Every run is killed right after its first checkpoint, so the chain of
// restarts passes every checkpoint of the computation once; one restart is
// killed instead while it writes its checkpoint, before the new file
// replaces the old one. The last restart finishes.
class SwapResumeChain : public SwapResume, public ::testing::WithParamInterface<ResumeCase> {};

TEST_P(SwapResumeChain, KilledCheckpointAfterCheckpointResumesWithTheSameFiles) {
    const SwapCase& c = GetParam().run;
    const int stride = GetParam().stride;
    SwapFolders folders(c.folders);
    run_until_killed(c, folders, stride);
    constexpr int write_kill_run = 3;
    // More restarts than checkpoints means a restart made no progress.
    constexpr int most_restarts = 40;
    int restarts = 0;
    for (;; restarts++) {
        ASSERT_LT(restarts, most_restarts);
        const bool during_write = restarts == write_kill_run;
        KillPoint kill(during_write ? "KALVEX_KILL_BEFORE_CHECKPOINT" : "KALVEX_KILL_AFTER_CHECKPOINT", stride);
        const ProgramRun run = restart();
        EXPECT_NE(run.shown.find("An unfinished computation has been found.\nResuming..."), std::string::npos)
            << run.shown;
        if (run.exit_status == 0) break;
        ASSERT_EQ(run.exit_status, -1) << run.shown;
        if (during_write) {
            EXPECT_TRUE(fs::exists(directory_.path() / "kalvex Checkpoint File (new).txt"));
        }
    }
    EXPECT_GT(restarts, write_kill_run);
    expect_digits_of(c);
    expect_nothing_left(folders);
    const std::string validation = validation_text(directory_.path());
    EXPECT_NE(validation.find("(since last checkpoint)"), std::string::npos) << validation;
    EXPECT_NE(validation.find("Disabled due to checkpoint restart"), std::string::npos) << validation;
}

TEST_F(SwapResume, KilledAfterTheCheckpointResumesWithTheSameFiles) {
    const SwapCase& c = swap_cases[0];
    SwapFolders folders(c.folders);
    run_until_killed(c, folders);
    const ProgramRun run = restart();
    ASSERT_EQ(run.exit_status, 0) << run.shown;
    EXPECT_NE(run.shown.find("An unfinished computation has been found.\nResuming..."), std::string::npos);
    // The saved root is only written out: no Newton iteration runs again.
    EXPECT_EQ(run.shown.find("InvSqrt..."), std::string::npos);
    EXPECT_NE(run.shown.find("Total Time (with output + verify):  N/A"), std::string::npos);
    expect_digits_of(c);
    expect_nothing_left(folders);
    const std::string validation = validation_text(directory_.path());
    EXPECT_NE(validation.find("(since last checkpoint)"), std::string::npos) << validation;
    EXPECT_NE(validation.find("Disabled due to checkpoint restart"), std::string::npos) << validation;
    EXPECT_NE(validation.find("--- Resuming From Checkpoint ---"), std::string::npos) << validation;
}

INSTANTIATE_TEST_SUITE_P(Constants, SwapResumeChain, ::testing::ValuesIn(resumed_cases),
                         [](const ::testing::TestParamInfo<ResumeCase>& info) { return info.param.run.label; });

// A RAM-mode run never writes a checkpoint: the first write would be
// killed before its rename.
TEST_F(SwapResume, RamModeRunWritesNoCheckpoint) {
    KillPoint kill("KALVEX_KILL_BEFORE_CHECKPOINT", 1);
    const std::string input = "3\n1\n0\n2\n3\n20000\n0\n";
    const ProgramRun run = run_program(kalvex_test::sse3_build, kalvex_test::answers_for(kalvex_test::sse3_build, input),
                                       directory_.path(), {}, run_limit);
    ASSERT_EQ(run.exit_status, 0) << run.shown;
    EXPECT_NE(run.shown.find("Mode   :    Ram Only"), std::string::npos) << run.shown;
    EXPECT_FALSE(fs::exists(directory_.path() / checkpoint_name));
    EXPECT_FALSE(fs::exists(directory_.path() / "kalvex Checkpoint File (new).txt"));
}

TEST_F(SwapResume, DamagedCheckpointIsRefusedAndNothingChanges) {
    const SwapCase& c = swap_cases[0];
    SwapFolders folders(c.folders);
    run_until_killed(c, folders);
    // One digit of the saved number's length changed (UTF-16 text: every
    // other byte), then the same file with its seal recomputed would still
    // have to name the same objects; the plain change must fail the seal.
    const fs::path file = directory_.path() / checkpoint_name;
    std::string bytes = read_file(file);
    const std::string key = "    L   :\t";
    std::string narrow;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) narrow += bytes[i];
    const std::size_t at = narrow.find(key);
    ASSERT_NE(at, std::string::npos);
    char& digit = bytes[2 * (at + key.size())];
    digit = digit == '1' ? '2' : '1';
    kalvex_test::write_file(file, bytes);

    const auto before = snapshot({directory_.path(), folders.root()});
    const ProgramRun run = restart();
    EXPECT_EQ(run.exit_status, 1) << run.shown;
    EXPECT_NE(run.shown.find("Checksum Mismatch. Checkpoint file is corrupted."), std::string::npos) << run.shown;
    EXPECT_EQ(snapshot({directory_.path(), folders.root()}), before);
}

}  // namespace
