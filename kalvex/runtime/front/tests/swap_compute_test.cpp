// Swap mode run the way a user runs it: the settings menu picks the constant,
// the digits, swap mode, the smallest memory cap (a few MiB above it where
// the smallest takes minutes) and a RAID 0 or RAID 3 configuration over fresh
// folders; the digit files are compared whole with MPFR's (Zeta(3): a series
// of its own, see the oracle), and afterwards no swap file, object file or
// checkpoint remains.
// A run killed at a checkpoint resumes at the next start with the same files;
// a damaged checkpoint is refused and leaves every folder as it was.
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "kalvex/swap/raid_descriptor.h"
#include "kalvex/testing/child_process.h"
#include "kalvex/testing/digit_oracle.h"
#include "kalvex/testing/mount_namespace.h"
#include "kalvex/testing/preload_settings.h"
#include "kalvex/testing/program_runner.h"

namespace swap_compute_test {

namespace {

namespace fs = std::filesystem;
using kalvex_test::Oracle;
using kalvex_test::ProgramRun;
using kalvex_test::read_file;
using kalvex_test::run_program;
using kalvex_test::shown_size_bound;
using kalvex_test::ScratchDirectory;

// The smallest size swap mode accepts; with the smallest memory cap every
// phase runs swap levels.
constexpr std::uint64_t swap_digits = 1'000'000;
// A limit only against a run that hangs: loaded machines take far longer
// than an idle one.
constexpr auto run_limit = std::chrono::seconds(600);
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

// While a run goes on, every few milliseconds: the bytes the files in the
// swap folders hold (markers left out), the least the run can have stored in
// them (each member file takes whole blocks of its folder, so it stores more
// than all but its last block), and the peak resident memory of the
// program, once run_program has named its process through started(). The
// largest of each is kept. Only the program's own status is read: walking
// every process of the machine each time costs about as much CPU as the run
// itself, and would count the oracle's process as well.
class RunSampler {
public:
    explicit RunSampler(const std::vector<fs::path>& folders)
        : thread_([this, folders] {
              while (!stop_.load()) {
                  std::uint64_t bytes = 0;
                  std::uint64_t stored = 0;
                  for (const fs::path& folder : folders) {
                      std::error_code error;
                      for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
                          if (it->path().filename() == "kxr_SwapPathID.txt") continue;
                          std::error_code gone;
                          const std::uintmax_t size = fs::file_size(it->path(), gone);
                          if (gone) continue;
                          bytes += size;
                          stored += size > km_R03_min_block ? size - km_R03_min_block : 0;
                      }
                  }
                  disk_peak_ = std::max(disk_peak_, bytes);
                  stored_peak_ = std::max(stored_peak_, stored);
                  memory_peak_ = std::max(memory_peak_, peak_resident(program_.load()));
                  std::this_thread::sleep_for(std::chrono::milliseconds(2));
              }
          }) {}
    ~RunSampler() { stop(); }
    RunSampler(const RunSampler&) = delete;
    RunSampler& operator=(const RunSampler&) = delete;

    // For run_program's started: the process whose memory is sampled.
    std::function<void(pid_t)> started() {
        return [this](pid_t pid) { program_.store(pid); };
    }
    void stop() {
        stop_.store(true);
        if (thread_.joinable()) thread_.join();
    }
    // Read after stop().
    std::uint64_t disk_peak() const { return disk_peak_; }
    std::uint64_t stored_peak() const { return stored_peak_; }
    std::uint64_t memory_peak() const { return memory_peak_; }

private:
    // VmHWM of the process, in bytes; 0 before it is known, once it has ended,
    // or when the id is no longer a child of this process.
    static std::uint64_t peak_resident(pid_t pid) {
        if (pid <= 0) return 0;
        std::ifstream status("/proc/" + std::to_string(pid) + "/status");
        const std::string parent = std::to_string(getpid());
        std::string line;
        bool child = false;
        std::uint64_t kib = 0;
        // "Key:\tvalue" lines; the name line may hold spaces.
        while (std::getline(status, line)) {
            const std::size_t tab = line.find('\t');
            if (tab == std::string::npos) continue;
            const std::string key = line.substr(0, tab);
            if (key == "PPid:") child = line.substr(tab + 1) == parent;
            if (key == "VmHWM:") kib = std::strtoull(line.c_str() + tab + 1, nullptr, 10);
        }
        return child ? 1024 * kib : 0;
    }

    std::atomic<bool> stop_{false};
    std::atomic<pid_t> program_{0};
    std::uint64_t disk_peak_ = 0;
    std::uint64_t stored_peak_ = 0;
    std::uint64_t memory_peak_ = 0;
    std::thread thread_;
};

// A plain count with comma separators after label in text.
std::uint64_t count_after(const std::string& text, const std::string& label) {
    const std::size_t at = text.find(label);
    if (at == std::string::npos) return 0;
    std::uint64_t value = 0;
    for (std::size_t i = at + label.size(); i < text.size() && (std::isdigit(static_cast<unsigned char>(text[i])) != 0 || text[i] == ','); i++) {
        if (text[i] != ',') value = 10 * value + static_cast<std::uint64_t>(text[i] - '0');
    }
    return value;
}

struct SwapCase {
    const char* label;
    int menu_id;
    std::uint64_t parameter;  // 0: the menu asks for none
    Oracle oracle;
    const char* file_stem;    // "%" for Dec or Hex
    int raid;                 // quick configuration 2 (RAID 0) or 3 (RAID 3)
    int folders;
    int algorithm = 0;        // index in the constant's algorithm menu
    // The memory cap as the menu takes it; "1" is below every minimum, which
    // the settings raise to the smallest cap.
    const char* memory_cap = "1";
    std::uint64_t digits = swap_digits;
    // RAID-3 groups of folders / groups folders each, made one by one in the
    // configuration menu (1: the quick configuration of raid).
    int groups = 1;
};

const SwapCase swap_cases[] = {
    {"Sqrt2Raid0", 0, 2, Oracle::sqrt, "Sqrt(2) - % - Newton", 2, 2},
    {"GoldenRatioRaid3", 1, 0, Oracle::golden_ratio, "Golden Ratio - % - Newton", 3, 3},
    {"EExpMinus1Raid0", 2, 0, Oracle::e, "e - % - exp(-1)", 2, 2, 1},
    {"PiRamanujanRaid0", 3, 0, Oracle::pi, "Pi - % - Ramanujan", 2, 2, 1},
    {"ArcCoth7Raid0", 4, 7, Oracle::arccoth, "ArcCoth(7) - % - Taylor", 2, 2},
    {"Log10Machin1Raid0", 5, 10, Oracle::log, "Log(10) - % - Machin 1", 2, 2},
    {"Log3Machin2Raid3", 5, 3, Oracle::log, "Log(3) - % - Machin 2", 3, 3, 1},
    {"LemniscateSebahRaid0", 7, 0, Oracle::lemniscate, "Lemniscate - % - Sebah", 2, 2, 1},
    // 4 MiB above the smallest cap: at the smallest these two run minutes of
    // small swap blocks; here their series still run swap blocks.
    {"CatalanHuventRaid3", 8, 0, Oracle::catalan, "Catalan - % - Huvent", 3, 3, 1, "146MB"},
    {"EulerPlainRaid0", 9, 0, Oracle::euler, "Euler's Constant - % - Brent-McMillan", 2, 2, 1, "146MB"},
    // A cap 4 MiB above the smallest: at the smallest these two take minutes
    // of series blocks; here the series still runs swap blocks, with 4 and
    // 16 checkpoints.
    {"Zeta3Az1Raid0", 6, 0, Oracle::zeta3, "Zeta(3) - % - Amdeberhan-Zeiberger 1", 2, 2, 1, "146MB"},
    {"CatalanLupasRaid0", 8, 0, Oracle::catalan, "Catalan - % - Lupas", 2, 2, 0, "146MB"},
};
// Killed at every checkpoint (stride 1), or at every stride-th one where a
// run has too many to take one at a time in a test. The restart numbered
// write_kill_run is killed while it writes its checkpoint instead; a run
// with few checkpoints needs it early, before the resumes reach the output.
struct ResumeCase {
    SwapCase run;
    int stride;
    int write_kill_run = 3;
};
// Caps a few MiB above the smallest (142 MiB over two folders) keep the chains
// short: Zeta(3) at 147 MiB still sums its series in two swap blocks, so its
// four checkpoints are one of each kind (the tail's block and merge steps,
// the division, the result); Log(2) at 146 MiB checkpoints each of its three
// terms' divisions and the running sum before the next term.
const ResumeCase resumed_cases[] = {
    {{"EExp1Raid0", 2, 0, Oracle::e, "e - % - exp(1)", 2, 2}, 1},
    {{"PiChudnovskyRaid0", 3, 0, Oracle::pi, "Pi - % - Chudnovsky", 2, 2}, 1},
    {{"LemniscateGaussRaid0", 7, 0, Oracle::lemniscate, "Lemniscate - % - Gauss", 2, 2}, 25},
    {{"Log2Machin1Raid0", 5, 2, Oracle::log, "Log(2) - % - Machin 1", 2, 2, 0, "146MB"}, 1, 1},
    {{"Zeta3Az2Raid0", 6, 0, Oracle::zeta3, "Zeta(3) - % - Amdeberhan-Zeiberger 2", 2, 2, 0, "147MB"}, 1, 1},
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
    if (c.algorithm != 0) input += "2\n" + std::to_string(c.algorithm) + "\n";
    input += "3\n" + std::to_string(c.digits) + "\n5\n4\n8\n2\n";
    if (c.groups > 1) {
        // Cleared, the groups added, then each path into its group.
        input += "10\n6\n";
        for (int g = 0; g < c.groups; g++) input += "4\n1\n";
        const std::size_t per_group = folders.paths().size() / static_cast<std::size_t>(c.groups);
        for (std::size_t p = 0; p < folders.paths().size(); p++) {
            input += "5\n" + std::to_string(p / per_group) + "\n" + folders.paths()[p].string() + "\n";
        }
        input += "0\n";
    } else {
        input += "10\n" + std::to_string(c.raid) + "\n" + std::to_string(folders.paths().size()) + "\n";
        for (const fs::path& path : folders.paths()) input += path.string() + "\n";
    }
    input += "13\n" + std::string(c.memory_cap) + "\n0\n";
    return kalvex_test::answers_for(kalvex_test::sse3_build, input);
}

class SwapFixture : public ::testing::Test {
protected:
    // MPFR's texts of the case, worked out while the test runs the program;
    // started before any thread of the test's own.
    void start_oracle(const SwapCase& c) {
        oracle_.emplace(c.oracle, c.parameter, c.digits, hex_digits_for(c.digits));
    }

    void expect_digits_of(const SwapCase& c) {
        if (!oracle_) start_oracle(c);
        const kalvex_test::OracleTexts expected = oracle_->texts();
        const std::string dec = read_file(directory_.path() / file_name(c.file_stem, "Dec"));
        const std::string hex = read_file(directory_.path() / file_name(c.file_stem, "Hex"));
        EXPECT_TRUE(dec == expected.dec) << "decimal file differs";
        EXPECT_TRUE(hex == expected.hex) << "hexadecimal file differs";
    }

    // Nothing of the run remains but its digit and validation files.
    void expect_nothing_left(const SwapFolders& folders) {
        for (const fs::path& path : folders.paths()) EXPECT_TRUE(names_in(path).empty()) << path;
        EXPECT_FALSE(fs::exists(directory_.path() / checkpoint_name));
        EXPECT_FALSE(fs::exists(directory_.path() / "kalvex Checkpoint File (new).txt"));
    }

    // A case begun: MPFR's texts of it started, and fresh swap folders for it.
    SwapFolders start_case(const SwapCase& c) {
        start_oracle(c);
        return SwapFolders(c.folders);
    }

    // The run ended with MPFR's digits, and nothing of it remains but its digit
    // and validation files.
    void expect_digits_and_nothing_left(const SwapCase& c, const SwapFolders& folders) {
        expect_digits_of(c);
        expect_nothing_left(folders);
    }

    ScratchDirectory directory_;
    std::optional<kalvex_test::OracleTextsMeanwhile> oracle_;
};

class SwapCompute : public SwapFixture, public ::testing::WithParamInterface<SwapCase> {};

TEST_P(SwapCompute, DigitFilesMatchMpfrAndNothingStays) {
    const SwapCase& c = GetParam();
    SwapFolders folders = start_case(c);
    RunSampler sampler(folders.paths());
    const ProgramRun run =
        run_program(kalvex_test::sse3_build, answers(c, folders), directory_.path(), {}, run_limit, sampler.started());
    sampler.stop();
    ASSERT_EQ(run.exit_status, 0) << run.shown;
    EXPECT_NE(run.shown.find("Mode   :    Swap Mode"), std::string::npos) << run.shown;
    expect_digits_and_nothing_left(c, folders);
    // The swap files' peak is reported, and nothing of it remains.
    const std::string validation = validation_text(directory_.path());
    EXPECT_NE(validation.find("Logical Disk Usage:    "), std::string::npos) << validation;
    EXPECT_EQ(validation.find("Logical Disk Usage:    0 bytes"), std::string::npos) << validation;
    // Neither the peak the swap files reported nor what the folders held
    // passes the disk the settings screen said the run needs. The figure
    // counts the bytes the run stores; the folders also hold the rest of
    // each member file's last block (every folder of these quick
    // configurations has blocks of the smallest size), which at a million
    // digits comes to a seventh of the whole.
    const std::uint64_t disk_needed = shown_size_bound(run.shown, "Disk Needed:       ");
    ASSERT_NE(disk_needed, 0u) << run.shown;
    EXPECT_GT(sampler.disk_peak(), 0u);
    EXPECT_LE(sampler.stored_peak(), disk_needed) << run.shown;
    // The program's resident peak stays within the memory the screen said it
    // needs (tables, I/O buffers and working memory), beside the fixed
    // footprint of the executable itself.
    constexpr std::uint64_t program_footprint = 32u << 20;
    const std::uint64_t memory_needed = shown_size_bound(run.shown, "Memory Needed:     ");
    ASSERT_NE(memory_needed, 0u) << run.shown;
    EXPECT_GT(sampler.memory_peak(), 0u);
    EXPECT_LE(sampler.memory_peak(), memory_needed + program_footprint) << run.shown;
    EXPECT_LE(count_after(validation, "Logical Disk Usage:    "), disk_needed) << validation;
    // The swap configuration the run used, every folder named.
    EXPECT_NE(validation.find("Raid-File 0/3 Settings"), std::string::npos) << validation;
    for (const fs::path& path : folders.paths()) {
        EXPECT_NE(validation.find("Path       :\t" + path.string()), std::string::npos) << validation;
    }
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

// Settings of the preloaded library for the runs started while it lives.
class PreloadSettings {
public:
    explicit PreloadSettings(std::vector<std::pair<const char*, std::string>> settings)
        : settings_(std::move(settings)) {
        setenv("LD_PRELOAD", KALVEX_KILL_POINTS, 1);
        for (const auto& [name, value] : settings_) setenv(name, value.c_str(), 1);
    }
    ~PreloadSettings() {
        unsetenv("LD_PRELOAD");
        for (const auto& setting : settings_) unsetenv(setting.first);
    }
    PreloadSettings(const PreloadSettings&) = delete;
    PreloadSettings& operator=(const PreloadSettings&) = delete;

private:
    std::vector<std::pair<const char*, std::string>> settings_;
};

// The kill points' settings of a run in which every write into the saved
// numbers of folder fails (EIO), once one of them is changed on disk after a
// checkpoint; kill_after (where not 0): the run is killed right after that
// many checkpoint files put in place after the change, the flag's own
// rewrite of the file first.
std::vector<std::pair<const char*, std::string>> failing_write_back(const fs::path& folder, int kill_after) {
    std::vector<std::pair<const char*, std::string>> settings = {{"KALVEX_DAMAGE_FOLDER", folder.string()},
                                                                 {"KALVEX_DAMAGE_SUFFIX", "_SeriesQ.ksf"},
                                                                 {"KALVEX_DAMAGE_MODE", "bit"},
                                                                 {"KALVEX_FAIL_WRITE_BACK", "eio"},
                                                                 {"KALVEX_FAIL_WRITE_BACK_TIMES", "1000000"}};
    if (kill_after != 0) settings.emplace_back("KALVEX_KILL_AFTER_DAMAGE_CHECKPOINTS", std::to_string(kill_after));
    return settings;
}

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

    // Restarts until one finishes: the first single_steps restarts are killed
    // right after their first checkpoint, restart write_kill_run instead
    // while it writes its first checkpoint (before the new file replaces the
    // old one), every other one after its stride-th. Each must say it
    // resumes. Answers the number of restarts that were killed.
    int restart_until_finished(int stride, int write_kill_run, int single_steps = 0) {
        // More restarts than this means a restart made no progress.
        constexpr int most_restarts = 40;
        int restarts = 0;
        for (;; restarts++) {
            if (restarts >= most_restarts) {
                ADD_FAILURE() << "no restart finished";
                return restarts;
            }
            const bool during_write = restarts == write_kill_run;
            const int after = during_write || restarts < single_steps ? 1 : stride;
            KillPoint kill(during_write ? "KALVEX_KILL_BEFORE_CHECKPOINT" : "KALVEX_KILL_AFTER_CHECKPOINT", after);
            const ProgramRun run = restart();
            EXPECT_NE(run.shown.find("An unfinished computation has been found.\nResuming..."), std::string::npos)
                << run.shown;
            if (run.exit_status == 0) return restarts;
            EXPECT_EQ(run.exit_status, -1) << run.shown;
            if (run.exit_status != -1) return restarts;
            if (during_write) {
                EXPECT_TRUE(fs::exists(directory_.path() / "kalvex Checkpoint File (new).txt"));
            }
        }
    }

    // A restart while folder is a read-only mount, in a mount namespace of
    // a child's own. Where no such mount can be made the test cannot run: it
    // fails, saying why.
    void restart_with_read_only(const fs::path& folder, ProgramRun& run) {
        const auto child = kalvex_test::run_in_child("", [&]() -> std::string {
            std::string refused = kalvex_test::private_mounts();
            if (refused.empty()) refused = kalvex_test::read_only(folder);
            if (!refused.empty()) return "cannot run: " + refused;
            const ProgramRun restarted = restart();
            return std::to_string(restarted.exit_status) + "\n" + restarted.shown;
        });
        ASSERT_NE(child.result.rfind("cannot run: ", 0), 0u) << child.result;
        run.exit_status = std::stoi(child.result.substr(0, child.result.find('\n')));
        run.shown = child.result.substr(child.result.find('\n') + 1);
    }

    // A run in which every write into the saved numbers of folder flagged
    // fails (EIO), once one of them is changed on disk after a checkpoint:
    // the write-back menu is answered 1, "Flag the drive as failed and
    // continue". kill_after: the run is killed right after the first
    // checkpoint file put in place after the change; stop_text: as soon as
    // the screen shows it.
    ProgramRun run_flagged_at_write_back(const SwapCase& c, const SwapFolders& folders, const fs::path& flagged,
                                         bool kill_after, const std::string& stop_text = {}) {
        const PreloadSettings failing(failing_write_back(flagged, kill_after ? 1 : 0));
        return run_program(kalvex_test::sse3_build, answers(c, folders) + "1\n", directory_.path(), stop_text,
                           run_limit);
    }

    // The checkpoint's ASCII text (it is UTF-16: every other byte).
    std::string checkpoint_text() const {
        const std::string bytes = read_file(directory_.path() / checkpoint_name);
        std::string narrow;
        for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) narrow += bytes[i];
        return narrow;
    }

    void expect_resume_marks() const {
        const std::string validation = validation_text(directory_.path());
        EXPECT_NE(validation.find("(since last checkpoint)"), std::string::npos) << validation;
        EXPECT_NE(validation.find("Disabled due to checkpoint restart"), std::string::npos) << validation;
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
    SwapFolders folders = start_case(c);
    run_until_killed(c, folders, stride);
    const int write_kill_run = GetParam().write_kill_run;
    EXPECT_GT(restart_until_finished(stride, write_kill_run), write_kill_run)
        << "the chain ended before its checkpoints did: does the memory cap still force swap levels?";
    expect_digits_and_nothing_left(c, folders);
    expect_resume_marks();
}

// Euler-Mascheroni by the refined formula: its series C needs Q^2 and R + Q^2,
// made with the sums of the series A and B, so a run killed right after the
// sums are saved (the division A/B runs next) must find them in that
// checkpoint. The first run is killed inside the series A and B, its restart
// right after the sums' checkpoint; the restarts after it pass the series
// C's and the ArcCoth terms' checkpoints, one killed during a write.
// At 4 MiB above the smallest cap the series A and B still run swap blocks
// and range steps, and the run takes 128 checkpoints instead of 670; only
// the tail blocks inside the ArcCoth terms are gone.
const SwapCase euler_refined{"EulerRefinedRaid0", 9, 0, Oracle::euler,
                             "Euler's Constant - % - Brent-McMillan (Refined)", 2, 2, 0, "146MB"};
// Checkpoints a fresh run takes inside the series A and B before the first
// kill, and up to the one that saves the sums (counted from such a run; the
// test says so when it moves); nine follow that one.
constexpr int euler_inside_series_ab = 40;
constexpr int euler_sums_saved = 119;
constexpr int euler_later_stride = 2;

TEST_F(SwapResume, EulerRefinedResumedDuringTheDivisionKeepsTheSeriesCInputs) {
    SwapFolders folders = start_case(euler_refined);
    run_until_killed(euler_refined, folders, euler_inside_series_ab);
    {
        KillPoint kill("KALVEX_KILL_AFTER_CHECKPOINT", euler_sums_saved - euler_inside_series_ab);
        const ProgramRun run = restart();
        ASSERT_EQ(run.exit_status, -1) << run.shown;
    }
    // The driver's step that saves the sums, with the series C's inputs.
    const std::string saved = checkpoint_text();
    const std::string driver = "==> kxf_EulerGamma_BM_S()\r\n\r\nDepth:\t0\r\nStep:\t1\r\n";
    ASSERT_NE(saved.find(driver), std::string::npos) << "the sums' checkpoint moved\n" << saved;
    for (const char* name : {"_SeriesT.ksf", "_SeriesQ.ksf", "_S.ksf", "_R.ksf"}) {
        EXPECT_NE(saved.find(name), std::string::npos) << name << "\n" << saved;
    }
    // The series C's inputs saved with A/B, then the series C's own sums.
    constexpr int single_steps = 2;
    constexpr int write_kill_run = 2;
    EXPECT_GT(restart_until_finished(euler_later_stride, write_kill_run, single_steps), write_kill_run);
    expect_digits_and_nothing_left(euler_refined, folders);
    expect_resume_marks();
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
    expect_digits_and_nothing_left(c, folders);
    const std::string validation = validation_text(directory_.path());
    EXPECT_NE(validation.find("(since last checkpoint)"), std::string::npos) << validation;
    EXPECT_NE(validation.find("Disabled due to checkpoint restart"), std::string::npos) << validation;
    EXPECT_NE(validation.find("--- Resuming From Checkpoint ---"), std::string::npos) << validation;
}

// The output folder deleted while the run was stopped: the resume cannot
// create its first digit file there, and each re-attempt says why; the input
// ends at the pause, which stops the run with its checkpoint kept. Made
// again, the folder takes MPFR's digits at the next start. (The re-attempts
// once named the file alone, with no reason.)
TEST_F(SwapResume, OutputFolderDeletedBeforeTheResumeIsSaidAtEachReattempt) {
    const SwapCase& c = swap_cases[0];
    SwapFolders folders(c.folders);
    const fs::path out = directory_.path() / "out";
    fs::create_directory(out);
    std::string input = answers(c, folders);
    // The output folder, before the final "0" that starts the run.
    input.insert(input.size() - 2, "6\n" + out.string() + "\n");
    {
        KillPoint kill("KALVEX_KILL_AFTER_CHECKPOINT", 1);
        const ProgramRun killed = run_program(kalvex_test::sse3_build, input, directory_.path(), {}, run_limit);
        ASSERT_EQ(killed.exit_status, -1) << killed.shown;
    }
    fs::remove_all(out);
    const ProgramRun refused = run_program(kalvex_test::sse3_build,
                                           kalvex_test::answers_for(kalvex_test::sse3_build, "\n\n"),
                                           directory_.path(), {}, run_limit);
    EXPECT_EQ(refused.exit_status, 1) << refused.shown;
    const std::string reattempt = "Unable to create file.\n\n" + (out / file_name(c.file_stem, "Hex")).string() +
                                  ".unfinished\nThe folder it goes in does not exist (deleted, renamed, or on a "
                                  "drive that is\nnot mounted). Create the folder or mount the drive, then press "
                                  "ENTER.\nRe-attempting...\n";
    EXPECT_EQ(kalvex_test::count_of(refused.shown, reattempt), 2u) << refused.shown;
    ASSERT_TRUE(fs::exists(directory_.path() / checkpoint_name));

    fs::create_directory(out);
    const ProgramRun run = restart();
    ASSERT_EQ(run.exit_status, 0) << run.shown;
    if (!oracle_) start_oracle(c);
    const kalvex_test::OracleTexts expected = oracle_->texts();
    EXPECT_TRUE(read_file(out / file_name(c.file_stem, "Dec")) == expected.dec) << "decimal file differs";
    EXPECT_TRUE(read_file(out / file_name(c.file_stem, "Hex")) == expected.hex) << "hexadecimal file differs";
    expect_nothing_left(folders);
}

// A run killed while it converts its result to decimal, with its power
// tables on disk, resumes from its last checkpoint to the same digit files;
// the conversion's files of the killed run do not outlive the restart.
TEST_F(SwapResume, KilledDuringTheConversionResumesWithTheSameFiles) {
    const SwapCase& c = swap_cases[3];
    SwapFolders folders(c.folders);
    // The tables are built and the fraction goes to the scratch file next.
    const ProgramRun killed =
        run_program(kalvex_test::sse3_build, answers(c, folders), directory_.path(), "Converting...  ", run_limit);
    ASSERT_EQ(killed.exit_status, -1) << killed.shown;
    ASSERT_TRUE(fs::exists(directory_.path() / checkpoint_name));
    bool tables_left = false;
    for (const fs::path& path : folders.paths()) {
        for (const std::string& name : names_in(path)) tables_left = tables_left || name.rfind("kxr_CBR_table_", 0) == 0;
    }
    EXPECT_TRUE(tables_left) << "the run was not killed during the conversion";
    const ProgramRun run = restart();
    ASSERT_EQ(run.exit_status, 0) << run.shown;
    EXPECT_NE(run.shown.find("An unfinished computation has been found.\nResuming..."), std::string::npos);
    // The conversion's and the verification's stages, as the status line
    // shows them at once.
    for (const char* stage : {"Squaring...    ", "Converting...  ", "Powering...   ", "Hashing Power...  ",
                              "Multiplying...    ", "Hashing Binary... "}) {
        EXPECT_NE(run.shown.find(stage), std::string::npos) << stage;
    }
    expect_digits_and_nothing_left(c, folders);
}

// A square root takes a single checkpoint, which holds the finished root. A
// run killed while it writes that checkpoint leaves only the "(new)" file
// and its swap files: nothing resumes, and the same settings start over in
// the same folders. That run, killed right after the checkpoint, resumes to
// the digit files without iterating again. The cap is 6 MiB above the
// smallest over three folders (206 MiB): what is tested is where the runs
// stop, and at the smallest cap each run spends seconds in swap levels that
// the plain square-root row already passes through.
TEST_F(SwapResume, SqrtKilledWritingItsOnlyCheckpointStartsOverThenResumes) {
    const SwapCase c{"Sqrt3Raid3", 0, 3, Oracle::sqrt, "Sqrt(3) - % - Newton", 3, 3, 0, "212MB"};
    SwapFolders folders(c.folders);
    {
        KillPoint kill("KALVEX_KILL_BEFORE_CHECKPOINT", 1);
        const ProgramRun run =
            run_program(kalvex_test::sse3_build, answers(c, folders), directory_.path(), {}, run_limit);
        ASSERT_EQ(run.exit_status, -1) << run.shown;
    }
    ASSERT_FALSE(fs::exists(directory_.path() / checkpoint_name));
    ASSERT_TRUE(fs::exists(directory_.path() / "kalvex Checkpoint File (new).txt"));
    run_until_killed(c, folders);
    const ProgramRun run = restart();
    ASSERT_EQ(run.exit_status, 0) << run.shown;
    EXPECT_NE(run.shown.find("An unfinished computation has been found.\nResuming..."), std::string::npos);
    EXPECT_EQ(run.shown.find("InvSqrt..."), std::string::npos);
    expect_digits_and_nothing_left(c, folders);
    expect_resume_marks();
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

// A resumed run finds each swap path by its marker: a marker gone, one that
// names another group, or the folder itself gone or emptied, stops the resume
// with the path named and the reason, and the folders stay as they were (the
// markers of paths already taken back too). Writing the marker again is
// advised only where the saved numbers still are. (A folder that was not
// there, or held none of them, was once called one whose marker is missing,
// to be written again.) Giving the computation up is advised only where the
// folder holds none of them, which may be gone; elsewhere the stop says that
// the next start resumes once the path is mended.
enum class PathChange { marker_deleted, marker_rewritten, folder_emptied, folder_left_empty, folder_removed };
struct MarkerCase {
    const char* label;
    PathChange change;
    const char* marker_text;  // of a rewritten marker
    const char* message;
    const char* advice;       // how to get the run back, null: no marker to write
    // The saved numbers may be gone with the folder's files: the stop also
    // says how to give the computation up. Else the cause lies outside them,
    // and the stop says that the next start resumes once it is mended.
    bool numbers_may_be_gone = false;
};
const MarkerCase marker_cases[] = {
    {"Missing", PathChange::marker_deleted, nullptr, "The marker file of the swap path is missing.",
     "write the marker again: a file\n\"kxr_SwapPathID.txt\" in this path holding \"01\", a TAB and \"0\""},
    {"OfAnotherGroup", PathChange::marker_rewritten, "00\t0", "Raid Files are in the wrong path.", nullptr},
    {"FolderEmptied", PathChange::folder_emptied, nullptr, "The marker file of the swap path is missing.",
     "The folder holds none of the computation's files \"kxr_checkpoint*.ksf\"\n"
     "either: it is not the folder the computation saved its numbers in.", true},
    {"FolderRemoved", PathChange::folder_removed, nullptr, "The folder of the swap path does not exist.",
     "If the folder is on a drive that is not mounted, mount it and start again."},
    // Nothing at all left in it: a drive not mounted, or its files gone. A
    // RAID-0 group cannot go on without it, so the stop says both ways: mount
    // it, or give the computation up. (It once said only to mount it, at
    // every start, even where the files really were deleted.)
    {"FolderLeftEmpty", PathChange::folder_left_empty, nullptr, "The marker file of the swap path is missing.",
     "If the drive the folder lives on is not mounted (the folder is only its mount\n"
     "point), mount it and start again: the computation resumes from its last\n"
     "checkpoint. If this is the drive and the computation's files on it are gone,\n"
     "the computation cannot resume: delete the checkpoint to start afresh",
     true},
};

class SwapMarker : public SwapResume, public ::testing::WithParamInterface<MarkerCase> {};

TEST_P(SwapMarker, ResumeStopsNamingThePathAndChangesNothing) {
    const MarkerCase& m = GetParam();
    const SwapCase& c = swap_cases[0];
    SwapFolders folders(c.folders);
    run_until_killed(c, folders);
    // The second group's only path: the first path is taken back before it.
    const fs::path& folder = folders.paths()[1];
    const fs::path marker = folder / "kxr_SwapPathID.txt";
    ASSERT_TRUE(fs::exists(marker));
    switch (m.change) {
        case PathChange::marker_deleted: fs::remove(marker); break;
        case PathChange::marker_rewritten: kalvex_test::write_file(marker, m.marker_text); break;
        // Emptied of the computation's files; a file of another kind keeps
        // it from looking like the mount point of a drive not mounted.
        case PathChange::folder_emptied:
            for (const std::string& name : names_in(folder)) fs::remove(folder / name);
            kalvex_test::write_file(folder / "notes.txt", "not a file of the computation");
            break;
        case PathChange::folder_left_empty:
            for (const std::string& name : names_in(folder)) fs::remove(folder / name);
            break;
        case PathChange::folder_removed: fs::remove_all(folder); break;
    }
    const auto before = snapshot({directory_.path(), folders.root()});
    const ProgramRun run = restart();
    EXPECT_EQ(run.exit_status, 1) << run.shown;
    EXPECT_NE(run.shown.find(m.message), std::string::npos) << run.shown;
    EXPECT_NE(run.shown.find(folder.string()), std::string::npos) << run.shown;
    if (m.advice != nullptr) {
        EXPECT_NE(run.shown.find(m.advice), std::string::npos) << run.shown;
    }
    if (m.change != PathChange::marker_deleted) {
        EXPECT_EQ(run.shown.find("write the marker again"), std::string::npos) << run.shown;
    }
    // And how to give the computation up instead, where that may be the way
    // left; else that the next start resumes.
    EXPECT_EQ(run.shown.find("To give up the computation and start afresh, delete this file") != std::string::npos,
              m.numbers_may_be_gone)
        << run.shown;
    EXPECT_EQ(run.shown.find("the next start of kalvex in the\nworking folder resumes the computation") !=
                  std::string::npos,
              !m.numbers_may_be_gone)
        << run.shown;
    EXPECT_EQ(snapshot({directory_.path(), folders.root()}), before);
}

INSTANTIATE_TEST_SUITE_P(Markers, SwapMarker, ::testing::ValuesIn(marker_cases),
                         [](const ::testing::TestParamInfo<MarkerCase>& info) { return info.param.label; });

// What a swap-mode run shows while it computes, on the screen a user reads
// (colours gone, every carriage-return redraw taken into account): the
// series' first line keeps its term count, each block of the tail-first sum
// is shown by its percentage and number, as in RAM mode, the stages of the
// drivers under their labels, and the base conversion ends with its time.
struct ProgressCase {
    SwapCase run;
    bool swap_blocks;  // the cap leaves blocks of the series to sum in swap files
    std::vector<const char*> labels;  // status labels the run shows, in this order
};

const ProgressCase progress_cases[] = {
    {{"PiChudnovskyRaid0", 3, 0, Oracle::pi, "Pi - % - Chudnovsky", 2, 2},
     true,
     {"Finalizing: Q * Qn: ", "Finalizing: Q * Qd: ", "Finalizing: Q - P: ", "Hashing A: ", "Hashing B: ",
      "Hashing C: "}},
    {{"PiRamanujanRaid0", 3, 0, Oracle::pi, "Pi - % - Ramanujan", 2, 2, 1},
     true,
     {"Finalizing: Q * Qn: ", "Finalizing: Q * Qd: ", "Finalizing: Q + P: ", "Hashing A: ", "Hashing B: ",
      "Hashing C: "}},
    // The evaluation of one series: a factor of Q added, then Q scaled.
    {{"Zeta3Az1Raid0", 6, 0, Oracle::zeta3, "Zeta(3) - % - Amdeberhan-Zeiberger 1", 2, 2, 1, "146MB"},
     true,
     {"Finalizing: Q * Qn: ", "Finalizing: P + Q: ", "Finalizing: Q * Qd: "}},
    // Q itself added.
    {{"ArcCoth7Raid0", 4, 7, Oracle::arccoth, "ArcCoth(7) - % - Taylor", 2, 2},
     true,
     {"Finalizing: P + Q: ", "Finalizing: Q * Qd: "}},
    // One range recursion, no tail and no finishing labels.
    {{"EExpMinus1Raid0", 2, 0, Oracle::e, "e - % - exp(-1)", 2, 2, 1}, false, {}},
};

// A block of the tail-first sum as its status line shows it while a range of
// the block is summed in RAM: "Summing: <percent>%  ( <block> ) " and the
// path of halves down to that range, which ends in ":".
struct ShownBlock {
    std::uint64_t percent;
    std::uint64_t block;
};

std::optional<ShownBlock> shown_block(const std::string& state) {
    const std::string stage = "Summing: ";
    if (state.rfind(stage, 0) != 0) return std::nullopt;
    std::size_t at = stage.size();
    auto number = [&](std::uint64_t& value) {
        const std::size_t first = at;
        value = 0;
        for (; at < state.size() && (std::isdigit(static_cast<unsigned char>(state[at])) != 0 || state[at] == ','); at++) {
            if (state[at] != ',') value = 10 * value + static_cast<std::uint64_t>(state[at] - '0');
        }
        return at > first;
    };
    auto text = [&](const std::string& piece) {
        if (state.compare(at, piece.size(), piece) != 0) return false;
        at += piece.size();
        return true;
    };
    ShownBlock shown{};
    if (!number(shown.percent) || !text("%  ( ") || !number(shown.block) || !text(" ) ")) return std::nullopt;
    while (at < state.size() && (state[at] == '0' || state[at] == '1')) at++;
    if (!text(":")) return std::nullopt;
    return shown;
}

void PrintTo(const ProgressCase& c, std::ostream* out) { *out << c.run.label; }

class SwapProgress : public SwapFixture, public ::testing::WithParamInterface<ProgressCase> {};

TEST_P(SwapProgress, ShowsBlocksStagesLabelsAndTheConversionTime) {
    const ProgressCase& c = GetParam();
    SwapFolders folders(c.run.folders);
    const ProgramRun run = run_program(kalvex_test::sse3_build, answers(c.run, folders), directory_.path(), {}, run_limit);
    ASSERT_EQ(run.exit_status, 0) << run.shown;
    const kalvex_test::Screen screen = kalvex_test::screen_of(run.shown);
    std::string lines;
    for (const std::string& line : screen.lines) lines += line + "\n";

    // The series' first line as the user reads it at the end: its term count
    // right after it.
    const std::string stage = "Summing Series...  ";
    const auto series_line = std::find_if(screen.lines.begin(), screen.lines.end(),
                                          [&](const std::string& line) { return line.rfind(stage, 0) == 0; });
    const std::string terms = " terms";
    EXPECT_TRUE(series_line != screen.lines.end() && count_after(*series_line, stage) > 0 &&
                series_line->size() > terms.size() &&
                series_line->compare(series_line->size() - terms.size(), terms.size(), terms) == 0)
        << "no line \"" << stage << "<terms> terms\"\n" << lines;

    // The tail is summed from its last block to block 0: the blocks shown
    // count down to 0 while the share of terms done only grows.
    std::vector<ShownBlock> blocks;
    for (const std::string& state : screen.drawn) {
        if (const auto block = shown_block(state)) blocks.push_back(*block);
    }
    if (c.swap_blocks) {
        EXPECT_FALSE(blocks.empty()) << "no block shown with its percentage";
        for (std::size_t i = 1; i < blocks.size(); i++) {
            EXPECT_LE(blocks[i].block, blocks[i - 1].block) << i;
            EXPECT_GE(blocks[i].percent, blocks[i - 1].percent) << i;
        }
        if (!blocks.empty()) {
            EXPECT_EQ(blocks.back().block, 0u);
            EXPECT_LT(blocks.back().percent, 100u);
        }
    } else {
        EXPECT_TRUE(blocks.empty()) << run.shown;
    }

    // Every label of the drivers' stages drawn, in order (a label alone on
    // the line shows no trailing blank).
    std::size_t from = 0;
    for (const char* label : c.labels) {
        const std::string text = kalvex_test::trimmed_right(label);
        const auto drawn = std::find_if(screen.drawn.begin() + static_cast<std::ptrdiff_t>(from), screen.drawn.end(),
                                        [&](const std::string& state) { return state.rfind(text, 0) == 0; });
        if (drawn == screen.drawn.end()) {
            ADD_FAILURE() << "\"" << label << "\" not shown in order";
            continue;
        }
        from = static_cast<std::size_t>(drawn - screen.drawn.begin());
    }

    // The conversion, which may take most of a swap run, leaves its time on
    // the screen before the digits are written.
    const auto converting = std::find(screen.lines.begin(), screen.lines.end(), "Base Converting:");
    const auto writing = std::find_if(converting, screen.lines.end(), [](const std::string& line) {
        return line.rfind("Writing Decimal Digits:", 0) == 0;
    });
    ASSERT_NE(writing, screen.lines.end()) << lines;
    EXPECT_TRUE(std::any_of(converting, writing,
                            [](const std::string& line) { return line.rfind("Time:    ", 0) == 0; }))
        << "no time of the base conversion\n" << lines;
}

INSTANTIATE_TEST_SUITE_P(Constants, SwapProgress, ::testing::ValuesIn(progress_cases),
                         [](const ::testing::TestParamInfo<ProgressCase>& info) { return info.param.run.label; });

// The end of a computation that ran without a flagged path names its folder
// and says that what it holds may go. That folder still holds its marker:
// nothing there was touched after the flag. Every other folder is empty.
void expect_flagged_folder_left(const std::string& shown, const SwapFolders& folders, const fs::path& flagged) {
    const std::size_t named = shown.find("was not touched again after the flag:\n" + flagged.string() + "\n");
    EXPECT_NE(named, std::string::npos) << shown;
    EXPECT_NE(shown.find("may be deleted by hand", named), std::string::npos) << shown;
    EXPECT_TRUE(fs::exists(flagged / "kxr_SwapPathID.txt")) << flagged;
    for (const fs::path& path : folders.paths()) {
        if (path != flagged) {
            EXPECT_TRUE(names_in(path).empty()) << path;
        }
    }
}

// A working swap file deleted by hand while the run holds it open, found
// when the run gives it a saved number's name: its words went with its last
// handle. RAID 3 takes its drive as failed and goes on from parity to MPFR's
// digits, leaving that folder as it was from then on; RAID 0 stops with a report that names the file, and the checkpoint
// before it is kept (the run once ended in "Uncaught std exception" and a
// note that blamed a change on disk).
const SwapCase deleted_cases[] = {
    {"Raid0", 3, 0, Oracle::pi, "Pi - % - Chudnovsky", 2, 2},
    {"Raid3", 3, 0, Oracle::pi, "Pi - % - Chudnovsky", 3, 3},
};

class SwapFileDeleted : public SwapResume, public ::testing::WithParamInterface<SwapCase> {
protected:
    // Deletes the first working file of the first data path (on RAID 3 its
    // blocks must then come from parity) written after the first checkpoint.
    ProgramRun run_deleting(const SwapCase& c, const SwapFolders& folders) {
        PreloadSettings remove({{"KALVEX_REMOVE_WRITTEN_FOLDER", folders.paths().front().string()},
                                {"KALVEX_REMOVE_WRITTEN_SUFFIX", ".sf"},
                                {"KALVEX_REMOVE_WRITTEN_AFTER", "1"}});
        return run_program(kalvex_test::sse3_build, answers(c, folders), directory_.path(), {}, run_limit);
    }
};

TEST_P(SwapFileDeleted, IsNamedAndStopsOnRaid0OrIsRebuiltFromParityOnRaid3) {
    const SwapCase& c = GetParam();
    SwapFolders folders = start_case(c);
    const ProgramRun run = run_deleting(c, folders);
    const fs::path& deleted_folder = folders.paths().front();
    const bool raid3 = c.raid == 3;
    EXPECT_EQ(run.shown.find("Uncaught std exception"), std::string::npos) << run.shown;
    const std::string heading = raid3 ? "A swap file was deleted while the computation used it. Its drive is taken\n"
                                              "as failed: this raid group goes on without it, recovering from parity.\n\n"
                                              "File: "
                                            : "Error Code: 2\nFile Does Not Exist\n"
                                              "A swap file of the computation was deleted while the computation used it:\n";
    const std::size_t at = run.shown.find(heading + deleted_folder.string() + "/kxr_");
    ASSERT_NE(at, std::string::npos) << run.shown;
    EXPECT_EQ(run.shown.substr(run.shown.find('\n', at + heading.size()) - 3, 3), ".sf") << run.shown.substr(at, 300);
    if (raid3) {
        ASSERT_EQ(run.exit_status, 0) << run.shown;
        expect_digits_of(c);
        expect_flagged_folder_left(run.shown, folders, deleted_folder);
        EXPECT_FALSE(fs::exists(directory_.path() / checkpoint_name));
        return;
    }
    EXPECT_EQ(run.exit_status, 1) << run.shown;
    EXPECT_NE(run.shown.find("The computation stopped because the swap file named above was deleted while\n"
                             "the computation used it, and no parity can stand in for its words.\n\n"
                             "Its checkpoint is kept:\n"),
              std::string::npos)
        << run.shown;
    EXPECT_EQ(run.shown.find("changed on disk"), std::string::npos) << run.shown;
    EXPECT_EQ(run.shown.find("Writing Decimal Digits"), std::string::npos) << run.shown;
    EXPECT_TRUE(fs::exists(directory_.path() / checkpoint_name));
}

INSTANTIATE_TEST_SUITE_P(WorkingFiles, SwapFileDeleted, ::testing::ValuesIn(deleted_cases),
                         [](const ::testing::TestParamInfo<SwapCase>& info) { return info.param.label; });

// A damaged checkpoint is refused at every start; the refusal names the file
// and its folder and says which files to delete to start afresh, also when
// the file is cut short. Nothing changes on disk.
TEST_F(SwapResume, DamagedCheckpointNamesItselfAndTheFilesToDelete) {
    const SwapCase& c = swap_cases[0];
    SwapFolders folders(c.folders);
    run_until_killed(c, folders);
    const fs::path file = directory_.path() / checkpoint_name;
    const std::string good = read_file(file);
    struct Row {
        const char* name;
        std::string bytes;
        const char* message;
    };
    // A digit of the saved digit count (UTF-16: every other byte).
    const std::string key = "dec               :\t";
    const std::size_t at = checkpoint_text().find(key);
    ASSERT_NE(at, std::string::npos);
    std::string changed = good;
    char& digit = changed[2 * (at + key.size())];
    digit = digit == '1' ? '2' : '1';
    const Row rows[] = {
        {"changed digit", changed, "Checksum Mismatch. Checkpoint file is corrupted."},
        {"cut short", good.substr(0, good.size() / 2), "The checkpoint file is cut short: it ends before its seal."},
    };
    for (const Row& row : rows) {
        kalvex_test::write_file(file, row.bytes);
        const auto before = snapshot({directory_.path(), folders.root()});
        const ProgramRun run = restart();
        EXPECT_EQ(run.exit_status, 1) << row.name << run.shown;
        EXPECT_NE(run.shown.find(row.message), std::string::npos) << row.name << run.shown;
        const std::string note = "The checkpoint of the unfinished computation cannot be used:\n    " +
                                 checkpoint_name + "\nin the folder\n    " + directory_.path().string() + "\n";
        EXPECT_NE(run.shown.find(note), std::string::npos) << row.name << run.shown;
        EXPECT_NE(run.shown.find("To give up the computation and start afresh, delete this file, then the\n"
                                 "files \"kxr_checkpoint*.ksf\" and \"kxr_SwapPathID.txt\" in every swap path"),
                  std::string::npos)
            << row.name << run.shown;
        EXPECT_EQ(snapshot({directory_.path(), folders.root()}), before) << row.name;
    }
}

// A saved number's member file damaged on disk the way a failing drive or a
// stray write does it, through the preloaded library: right after the
// checkpoint that saves Pi's series (its division reads them next), or
// between a run killed at that checkpoint and its resume. On RAID 0 nothing
// can repair it: the run must stop naming the file, keep its checkpoint and
// write no digits (an unchecked run wrote wrong digits and exited 0). On
// RAID 3 a member file cut to nothing comes back from parity and the digits
// are right; the run says once that it was mended from parity, and which
// file, where it once printed an exception report for every batch that read
// the cut file.
struct DamageCase {
    const char* label;
    int raid;
    int folders;
    const char* mode;  // KALVEX_DAMAGE_MODE
    bool between_runs;
};
const DamageCase damage_cases[] = {
    {"Raid0MidRun", 2, 2, "flip", false},
    {"Raid0BetweenRuns", 2, 2, "flip", true},
    {"Raid3MidRun", 3, 3, "truncate", false},
    {"Raid3BetweenRuns", 3, 3, "truncate", true},
};
constexpr const char* damaged_number = "_SeriesQ.ksf";

class DamagePoint : public PreloadSettings {
public:
    DamagePoint(const fs::path& folder, const char* mode, bool kill, const char* number = damaged_number)
        : PreloadSettings({{"KALVEX_DAMAGE_FOLDER", folder.string()},
                           {"KALVEX_DAMAGE_SUFFIX", number},
                           {"KALVEX_DAMAGE_MODE", mode},
                           {"KALVEX_KILL_AFTER_DAMAGE", kill ? "1" : "0"}}) {}
};

class SwapDamage : public SwapResume, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(SwapDamage, DamagedSavedNumberStopsOnRaid0AndIsRepairedOnRaid3) {
    const DamageCase& d = GetParam();
    const SwapCase c{d.label, 3, 0, Oracle::pi, "Pi - % - Chudnovsky", d.raid, d.folders};
    SwapFolders folders = start_case(c);
    const fs::path& damaged_folder = folders.paths().back();
    ProgramRun run;
    {
        DamagePoint damage(damaged_folder, d.mode, d.between_runs);
        run = run_program(kalvex_test::sse3_build, answers(c, folders), directory_.path(), {}, run_limit);
    }
    if (d.between_runs) {
        ASSERT_EQ(run.exit_status, -1) << run.shown;
        run = restart();
        EXPECT_NE(run.shown.find("An unfinished computation has been found.\nResuming..."), std::string::npos)
            << run.shown;
    }
    if (d.raid == 3) {
        ASSERT_EQ(run.exit_status, 0) << run.shown;
        const std::string recovering = "An I/O Read Fault has been detected. Recovering from parity.\n\nFile: ";
        const std::size_t told = run.shown.find(recovering);
        ASSERT_NE(told, std::string::npos) << run.shown;
        EXPECT_EQ(run.shown.find(recovering, told + 1), std::string::npos) << run.shown;
        const std::size_t named = told + recovering.size();
        const fs::path file = run.shown.substr(named, run.shown.find('\n', named) - named);
        EXPECT_EQ(file.parent_path(), damaged_folder) << run.shown;
        EXPECT_TRUE(file.string().ends_with(damaged_number)) << run.shown;
        EXPECT_EQ(run.shown.find("Exception Encountered"), std::string::npos) << run.shown;
        expect_digits_and_nothing_left(c, folders);
        return;
    }
    EXPECT_EQ(run.exit_status, 1) << run.shown;
    EXPECT_NE(run.shown.find("Checksum Mismatch. A saved number of the checkpoint is corrupted."), std::string::npos)
        << run.shown;
    EXPECT_NE(run.shown.find(damaged_number), std::string::npos) << run.shown;
    EXPECT_EQ(run.shown.find("Writing Decimal Digits"), std::string::npos) << run.shown;
    EXPECT_FALSE(fs::exists(directory_.path() / file_name(c.file_stem, "Dec")));
    // The checkpoint and the damaged number's files stay for the user to see.
    EXPECT_TRUE(fs::exists(directory_.path() / checkpoint_name));
    bool object_kept = false;
    for (const std::string& name : names_in(damaged_folder)) {
        if (name.ends_with(damaged_number)) object_kept = true;
    }
    EXPECT_TRUE(object_kept);
}

INSTANTIATE_TEST_SUITE_P(SavedNumbers, SwapDamage, ::testing::ValuesIn(damage_cases),
                         [](const ::testing::TestParamInfo<DamageCase>& info) { return info.param.label; });

// A resume that mends a saved number says so and names the one member file
// it rebuilt from parity: a file of the changed folder holding that number.
void expect_mended_from_parity(const std::string& shown, const fs::path& changed_folder, const char* number) {
    const std::size_t mended =
        shown.find("A swap file holds other words than were written to it. Recovering from parity.");
    ASSERT_NE(mended, std::string::npos) << shown;
    const std::size_t file = shown.find("File: ", mended);
    ASSERT_NE(file, std::string::npos) << shown;
    const std::string named = shown.substr(file + 6, shown.find('\n', file) - file - 6);
    EXPECT_EQ(fs::path(named).parent_path(), changed_folder) << shown;
    EXPECT_TRUE(named.ends_with(number)) << named;
}

// One bit of a saved number flipped by the preloaded library in a member
// file, at its byte at (-1: a third into the file), and, where second_folder
// is given, one in that member's file too, at its byte second_at; kill: the
// run is killed right after the change.
class BitFlipPoint : public PreloadSettings {
public:
    BitFlipPoint(const fs::path& folder, const char* number, long at, bool kill,
                 const fs::path* second_folder = nullptr, long second_at = 0)
        : PreloadSettings(settings_for(folder, number, at, kill, second_folder, second_at)) {}

private:
    using Settings = std::vector<std::pair<const char*, std::string>>;

    static Settings settings_for(const fs::path& folder, const char* number, long at, bool kill,
                                 const fs::path* second_folder, long second_at) {
        Settings settings = {{"KALVEX_DAMAGE_FOLDER", folder.string()},
                             {"KALVEX_DAMAGE_SUFFIX", number},
                             {"KALVEX_DAMAGE_MODE", "bit"},
                             {"KALVEX_KILL_AFTER_DAMAGE", kill ? "1" : "0"}};
        if (at >= 0) settings.emplace_back("KALVEX_DAMAGE_AT", std::to_string(at));
        if (second_folder != nullptr) {
            settings.emplace_back("KALVEX_DAMAGE_ALSO_FOLDER", second_folder->string());
            settings.emplace_back("KALVEX_DAMAGE_ALSO_AT", std::to_string(second_at));
        }
        return settings;
    }
};

// Two members changed where no one member's rebuild gives the saved residue:
// the run stops saying so, before any digits, and the checkpoint stays.
void expect_stopped_on_two_changed_members(const ProgramRun& run, const fs::path& working_folder) {
    EXPECT_EQ(run.exit_status, 1) << run.shown;
    EXPECT_NE(run.shown.find("Checksum Mismatch. A saved number of the checkpoint is corrupted."), std::string::npos)
        << run.shown;
    EXPECT_NE(run.shown.find("More than one of its member files holds other words than were saved"),
              std::string::npos)
        << run.shown;
    EXPECT_EQ(run.shown.find("Writing Decimal Digits"), std::string::npos) << run.shown;
    EXPECT_TRUE(fs::exists(working_folder / checkpoint_name));
}

// One bit of a saved number flipped in one member file of a RAID-3 group
// between a run killed at the checkpoint that saves it and its resume.
// Parity shows that the group's words disagree, not which member changed;
// the residue saved with the number does: the member whose rebuild from the
// others gives it back. The resume mends that member from parity, names its
// file and ends with MPFR's digits (it once stopped at the parity-mismatch
// menu, which lists every member and offers only to read again or quit).
class SwapBitFlip : public SwapResume, public ::testing::WithParamInterface<std::size_t> {};

TEST_P(SwapBitFlip, Raid3ResumeMendsTheMemberTheSavedResidueNames) {
    const SwapCase c{"Raid3BitFlip", 3, 0, Oracle::pi, "Pi - % - Chudnovsky", 3, 3};
    SwapFolders folders = start_case(c);
    const fs::path& changed_folder = folders.paths()[GetParam()];
    ProgramRun run;
    {
        DamagePoint damage(changed_folder, "bit", true);
        run = run_program(kalvex_test::sse3_build, answers(c, folders), directory_.path(), {}, run_limit);
    }
    ASSERT_EQ(run.exit_status, -1) << run.shown;
    run = restart();
    EXPECT_NE(run.shown.find("An unfinished computation has been found.\nResuming..."), std::string::npos)
        << run.shown;
    ASSERT_EQ(run.exit_status, 0) << run.shown;
    EXPECT_EQ(run.shown.find("A parity mismatch has been detected."), std::string::npos) << run.shown;
    ASSERT_NO_FATAL_FAILURE(expect_mended_from_parity(run.shown, changed_folder, damaged_number));
    expect_digits_and_nothing_left(c, folders);
}

INSTANTIATE_TEST_SUITE_P(SavedNumbers, SwapBitFlip, ::testing::Values(std::size_t{0}, std::size_t{2}),
                         [](const ::testing::TestParamInfo<std::size_t>& info) {
                             return std::string(info.param == 2 ? "ParityMember" : "DataMember");
                         });

// The first checkpoint's P1 of Pi, a number smaller than one block of a data
// member (its 7,315 words lie in the first of a block of 262,144 bytes; its
// file's room reaches into the second). One bit of it changed on disk
// between a run killed at that checkpoint and its resume, where the number
// has words (first member) or has none (the first member past its words,
// the second member, the parity member beside words of the first only).
// Rebuilding a member that holds none of the changed words gives the residue
// back as well as leaving them as read, so the residue alone cannot tell
// which member changed; the zeros past the words can. The resume once
// stopped at the parity-mismatch menu for every change but the first; it
// must take the words, name the member that changed and end with MPFR's
// digits. Two members changed at once stop the resume, saying so.
struct SmallNumberFlip {
    const char* label;
    std::size_t folder;  // the member changed
    long at;             // its byte changed
    long also_at;        // a second change in the parity member (-1: none)
};
const SmallNumberFlip small_number_flips[] = {
    {"FirstMemberWords", 0, 4096, -1},
    {"FirstMemberPastItsWords", 0, 200'000, -1},
    {"SecondMember", 1, 131'072, -1},
    {"ParityMember", 2, 4096, -1},
    {"FirstMemberWordsAndParity", 0, 4096, 8192},
};
constexpr const char* small_number = "_P1.ksf";
void PrintTo(const SmallNumberFlip& flip, std::ostream* out) { *out << flip.label; }

class SmallNumberBitFlip : public SwapResume, public ::testing::WithParamInterface<SmallNumberFlip> {};

TEST_P(SmallNumberBitFlip, Raid3ResumeTakesWordsThatGiveTheResidueAndNamesTheMember) {
    const SmallNumberFlip& flip = GetParam();
    const SwapCase c{"Raid3SmallNumberBitFlip", 3, 0, Oracle::pi, "Pi - % - Chudnovsky", 3, 3};
    SwapFolders folders = start_case(c);
    const fs::path& changed_folder = folders.paths()[flip.folder];
    ProgramRun run;
    {
        const BitFlipPoint damage(changed_folder, small_number, flip.at, true,
                                  flip.also_at >= 0 ? &folders.paths()[2] : nullptr, flip.also_at);
        run = run_program(kalvex_test::sse3_build, answers(c, folders), directory_.path(), {}, run_limit);
    }
    ASSERT_EQ(run.exit_status, -1) << run.shown;
    run = restart();
    EXPECT_NE(run.shown.find("An unfinished computation has been found.\nResuming..."), std::string::npos)
        << run.shown;
    EXPECT_EQ(run.shown.find("cannot determine"), std::string::npos) << run.shown;
    if (flip.also_at >= 0) {
        expect_stopped_on_two_changed_members(run, directory_.path());
        return;
    }
    ASSERT_EQ(run.exit_status, 0) << run.shown;
    ASSERT_NO_FATAL_FAILURE(expect_mended_from_parity(run.shown, changed_folder, small_number));
    expect_digits_and_nothing_left(c, folders);
}

INSTANTIATE_TEST_SUITE_P(SavedNumbers, SmallNumberBitFlip, ::testing::ValuesIn(small_number_flips),
                         [](const ::testing::TestParamInfo<SmallNumberFlip>& info) { return info.param.label; });

// A saved number changed on disk while the run that saved it goes on: bits
// of member files flipped right after the checkpoint that saves it, before
// the next step reads it (the output, for the result). Parity shows only
// that the group's words disagree; the running program holds what a resume
// holds, the residue recorded with the number, and settles the change the
// way a resume does. One member changed: it is mended from parity, its file
// named, and the run ends with MPFR's digits (it once showed the
// parity-mismatch menu instead, whose re-attempt showed it again and whose
// quit said nothing of the checkpoint, while a restart mended the same
// change). Two members changed past the words, in one row of four folders:
// the words are right and the warning names both files (a resume once
// named two other members instead). Two changed where no one member's
// rebuild gives the
// residue: the run stops saying what a resume says, and that the checkpoint
// is kept. Pi's SeriesQ, read next by the division, holds 415,296 bytes of
// words: all of the first member's block of 262,144 and the second's up to
// its byte 153,152.
enum class FlipOutcome { mended, both_named, stops };
struct RunningFlip {
    const char* label;
    SwapCase run;
    const char* number;  // the saved number changed
    std::size_t folder;  // the member changed
    long at;             // its byte changed (-1: a third into the file)
    int also_folder;     // a second member changed (-1: none)
    long also_at;
    FlipOutcome outcome;
    bool between_runs = false;  // changed after a kill at that checkpoint, before the resume
};
const SwapCase pi_over_three{"Raid3RunningFlip", 3, 0, Oracle::pi, "Pi - % - Chudnovsky", 3, 3};
const SwapCase pi_over_four{"Raid3FourFoldersRunningFlip", 3, 0, Oracle::pi, "Pi - % - Chudnovsky", 3, 4};
const RunningFlip running_flips[] = {
    {"SeriesDataMemberBeforeTheDivision", pi_over_three, "_SeriesQ.ksf", 0, -1, -1, 0, FlipOutcome::mended},
    {"SeriesParityMemberBeforeTheDivision", pi_over_three, "_SeriesQ.ksf", 2, -1, -1, 0, FlipOutcome::mended},
    {"SeriesMemberPastTheWords", pi_over_three, "_SeriesQ.ksf", 1, 200'000, -1, 0, FlipOutcome::mended},
    {"ResultDuringTheOutput", pi_over_three, "_Pi.ksf", 0, -1, -1, 0, FlipOutcome::mended},
    {"EOverFourFoldersDuringTheOutput", {"Raid3FourFoldersRunningFlip", 2, 0, Oracle::e, "e - % - exp(1)", 3, 4},
     "_T.ksf", 1, -1, -1, 0, FlipOutcome::mended},
    {"TwoMembersPastTheWordsInOneRowOfFour", pi_over_four, "_SeriesQ.ksf", 1, 200'000, 2, 4096,
     FlipOutcome::both_named},
    {"TwoMembersPastTheWordsInOneRowOfFourOnResume", pi_over_four, "_SeriesQ.ksf", 1, 200'000, 2, 4096,
     FlipOutcome::both_named, true},
    {"SeriesDataMemberAndParity", pi_over_three, "_SeriesQ.ksf", 0, -1, 2, 4096, FlipOutcome::stops},
};
void PrintTo(const RunningFlip& flip, std::ostream* out) { *out << flip.label; }

class RunningBitFlip : public SwapResume, public ::testing::WithParamInterface<RunningFlip> {};

TEST_P(RunningBitFlip, Raid3RunSettlesAChangedSavedNumberAsAResumeDoes) {
    const RunningFlip& flip = GetParam();
    const SwapCase& c = flip.run;
    SwapFolders folders = start_case(c);
    const fs::path& changed_folder = folders.paths()[flip.folder];
    ProgramRun run;
    {
        const BitFlipPoint damage(changed_folder, flip.number, flip.at, flip.between_runs,
                                  flip.also_folder >= 0 ? &folders.paths()[flip.also_folder] : nullptr, flip.also_at);
        // The menu would wait for ever: the run is stopped where it shows.
        run = run_program(kalvex_test::sse3_build, answers(c, folders), directory_.path(), "cannot determine",
                          run_limit);
    }
    if (flip.between_runs) {
        ASSERT_EQ(run.exit_status, -1) << run.shown;
        run = restart();
        EXPECT_NE(run.shown.find("An unfinished computation has been found.\nResuming..."), std::string::npos)
            << run.shown;
    } else {
        EXPECT_EQ(run.shown.find("An unfinished computation has been found."), std::string::npos) << run.shown;
    }
    EXPECT_EQ(run.shown.find("cannot determine"), std::string::npos) << run.shown;
    if (flip.outcome == FlipOutcome::stops) {
        expect_stopped_on_two_changed_members(run, directory_.path());
        EXPECT_NE(run.shown.find("It is kept as it is"), std::string::npos) << run.shown;
        // The advice to give the computation up holds: no start can use the
        // checkpoint, as the next one finds.
        EXPECT_NE(run.shown.find("To give up the computation and start afresh, delete this file"), std::string::npos)
            << run.shown;
        run = restart();
        expect_stopped_on_two_changed_members(run, directory_.path());
        EXPECT_NE(run.shown.find("To give up the computation and start afresh, delete this file"), std::string::npos)
            << run.shown;
        return;
    }
    ASSERT_EQ(run.exit_status, 0) << run.shown;
    if (flip.outcome == FlipOutcome::mended) {
        ASSERT_NO_FATAL_FAILURE(expect_mended_from_parity(run.shown, changed_folder, flip.number));
    } else {
        const std::size_t warned = run.shown.find("Each of these files holds other bytes than were\nwritten");
        ASSERT_NE(warned, std::string::npos) << run.shown;
        const std::string listed = run.shown.substr(warned, run.shown.find("\n\n", run.shown.find("Files:", warned)) - warned);
        for (std::size_t p = 0; p < folders.paths().size(); ++p) {
            const bool changed = p == flip.folder || static_cast<int>(p) == flip.also_folder;
            EXPECT_EQ(listed.find(folders.paths()[p].string() + "/") != std::string::npos, changed) << p << listed;
        }
    }
    expect_digits_and_nothing_left(c, folders);
}

INSTANTIATE_TEST_SUITE_P(SavedNumbers, RunningBitFlip, ::testing::ValuesIn(running_flips),
                         [](const ::testing::TestParamInfo<RunningFlip>& info) { return info.param.label; });

// Whether a line "File: <folder>/<name>" names a member file of folder
// holding number, after the mend's warning.
bool names_member_of(const std::string& shown, const fs::path& folder, const char* number) {
    const std::string mended = "A swap file holds other words than were written to it. Recovering from parity.";
    const std::string file = "File: " + folder.string() + "/";
    for (std::size_t at = shown.find(file, shown.find(mended)); at != std::string::npos; at = shown.find(file, at + 1)) {
        const std::size_t end = shown.find('\n', at);
        if (shown.substr(at, end - at).ends_with(number)) return true;
    }
    return false;
}

// One bit flipped in one member file of a saved number, by the preloaded
// library, right after the checkpoint that saves it (a running mend), or
// between a run killed there and its resume (a mend on resume). The run is
// killed as soon as it says that it mends the member from parity: the
// member file on disk then holds the saved words again, byte for byte as
// before the change (the library keeps a copy of it). A second member of
// the same number changed after that, in the same row or in another, is
// again one member's change: the restart mends it and ends with MPFR's
// digits. (The mend was once made in memory only: the second change made
// two bad members on disk, and every restart refused the checkpoint.)
struct SecondChange {
    const char* label;
    SwapCase run;
    const char* number;
    std::size_t folder;  // the first change: the member, its byte (-1: a third into it)
    long at;
    std::size_t second_folder;  // the change after the mend, its byte
    long second_at;
    bool on_resume;
};
const SwapCase pi_two_million_over_three{"Raid3TwoMillion", 3, 0, Oracle::pi, "Pi - % - Chudnovsky", 3, 3, 0,
                                         "1", 2'000'000};
const SwapCase pi_two_million_over_four{"Raid3TwoMillionFourFolders", 3, 0, Oracle::pi, "Pi - % - Chudnovsky", 3, 4, 0,
                                        "1", 2'000'000};
// At 2,000,000 digits Pi's SeriesQ holds 830,528 bytes of words: a row of
// the first member's block (262,144 bytes) and the second's, then, in row
// 1, the first member's block and 44,096 bytes of the second's over three
// folders; over four, 44,096 bytes of the first member's block in row 1.
constexpr long second_row = 262'144;
const SecondChange second_changes[] = {
    {"ThreeFoldersSameRow", pi_over_three, "_SeriesQ.ksf", 0, -1, 1, 4096, false},
    {"FourFoldersSameRow", pi_over_four, "_SeriesQ.ksf", 0, -1, 1, 4096, false},
    {"ThreeFoldersAnotherRow", pi_two_million_over_three, "_SeriesQ.ksf", 0, second_row + 4096, 1, 4096, false},
    {"ThreeFoldersMendedOnResume", pi_over_three, "_SeriesQ.ksf", 0, -1, 1, 4096, true},
};
void PrintTo(const SecondChange& change, std::ostream* out) { *out << change.label; }

class MendWrittenBack : public SwapResume, public ::testing::WithParamInterface<SecondChange> {};

void flip_bit(const fs::path& file, long at) {
    std::string bytes = read_file(file);
    ASSERT_LT(static_cast<std::size_t>(at), bytes.size()) << file;
    bytes[static_cast<std::size_t>(at)] = static_cast<char>(bytes[static_cast<std::size_t>(at)] ^ 0x10);
    kalvex_test::write_file(file, bytes);
}

// The member file of folder that holds number.
fs::path member_of(const fs::path& folder, const char* number) {
    for (const std::string& name : names_in(folder)) {
        if (name.ends_with(number)) return folder / name;
    }
    return {};
}

TEST_P(MendWrittenBack, KilledRightAfterTheMendASecondMemberChangedIsMendedAgain) {
    const SecondChange& change = GetParam();
    const SwapCase& c = change.run;
    SwapFolders folders = start_case(c);
    const fs::path& changed_folder = folders.paths()[change.folder];
    const fs::path before = directory_.path() / "member before the change";
    constexpr const char* mend_said = "other words than were written to it. Recovering from parity.";
    ProgramRun run;
    {
        std::vector<std::pair<const char*, std::string>> settings = {
            {"KALVEX_DAMAGE_FOLDER", changed_folder.string()},
            {"KALVEX_DAMAGE_SUFFIX", change.number},
            {"KALVEX_DAMAGE_MODE", "bit"},
            {"KALVEX_DAMAGE_KEEP", before.string()},
            {"KALVEX_KILL_AFTER_DAMAGE", change.on_resume ? "1" : "0"}};
        if (change.at >= 0) settings.emplace_back("KALVEX_DAMAGE_AT", std::to_string(change.at));
        const PreloadSettings damage(std::move(settings));
        run = run_program(kalvex_test::sse3_build, answers(c, folders), directory_.path(), mend_said, run_limit);
    }
    if (change.on_resume) {
        ASSERT_EQ(run.exit_status, -1) << run.shown;
        run = run_program(kalvex_test::sse3_build, kalvex_test::answers_for(kalvex_test::sse3_build, "\n"),
                          directory_.path(), mend_said, run_limit);
        EXPECT_NE(run.shown.find("An unfinished computation has been found.\nResuming..."), std::string::npos)
            << run.shown;
    }
    ASSERT_EQ(run.exit_status, -1) << run.shown;
    ASSERT_NE(run.shown.find(mend_said), std::string::npos) << run.shown;
    // The disk holds the saved words again.
    const fs::path member = member_of(changed_folder, change.number);
    ASSERT_FALSE(member.empty());
    const std::string kept = read_file(before);
    ASSERT_FALSE(kept.empty());
    EXPECT_TRUE(read_file(member) == kept) << member;
    fs::remove(before);

    const fs::path& second_folder = folders.paths()[change.second_folder];
    ASSERT_NO_FATAL_FAILURE(flip_bit(member_of(second_folder, change.number), change.second_at));
    run = restart();
    EXPECT_NE(run.shown.find("An unfinished computation has been found.\nResuming..."), std::string::npos)
        << run.shown;
    ASSERT_EQ(run.exit_status, 0) << run.shown;
    EXPECT_TRUE(names_member_of(run.shown, second_folder, change.number)) << run.shown;
    expect_digits_and_nothing_left(c, folders);
}

INSTANTIATE_TEST_SUITE_P(SavedNumbers, MendWrittenBack, ::testing::ValuesIn(second_changes),
                         [](const ::testing::TestParamInfo<SecondChange>& info) { return info.param.label; });

// One bit of Pi's SeriesQ flipped in its first member file, by the preloaded
// library, right after the checkpoint that saves it (a running mend) or
// between a run killed there and its resume (a mend on resume); the write
// of the mend back into that member then goes wrong as on a failing drive:
// it fails, is lost, is cut short, or reaches the disk changed. That is a
// failed write: the run names the member, says that the number's parity
// now stands for it, and asks what to do as for any failed write. The
// re-attempt, the drive well again, lands the mend, so the member on disk
// holds the saved words again (the library keeps a copy of it); a Quit
// says that the next start resumes, and that start, the drive well again,
// lands it. A second change, in the second member of the same row, is then
// one member's change again: the restart mends it and ends with MPFR's
// digits. Flagging the drive instead lets the run go on without it to
// MPFR's digits. (The mend once stayed in memory without a word: the
// member stayed changed on disk, and the second change made every start
// refuse the checkpoint.)
enum class WriteBackAnswer { reattempt, quit, flag };
struct FailedWriteBack {
    const char* label;
    const char* fault;  // KALVEX_FAIL_WRITE_BACK
    bool on_resume;
    WriteBackAnswer answer = WriteBackAnswer::reattempt;
};
const FailedWriteBack failed_write_backs[] = {
    {"FailsOnResume", "eio", true},
    {"FailsWhileRunning", "eio", false},
    {"LostOnResume", "lost", true},
    {"LostWhileRunning", "lost", false},
    {"ShortOnResume", "short", true},
    {"ShortWhileRunning", "short", false},
    {"ChangedOnResume", "changed", true},
    {"ChangedWhileRunning", "changed", false},
    {"FailsOnResumeQuit", "eio", true, WriteBackAnswer::quit},
    {"FailsWhileRunningQuit", "eio", false, WriteBackAnswer::quit},
    {"FailsWhileRunningDriveFlagged", "eio", false, WriteBackAnswer::flag},
};
void PrintTo(const FailedWriteBack& row, std::ostream* out) { *out << row.label; }

class WriteBackFails : public SwapResume, public ::testing::WithParamInterface<FailedWriteBack> {
protected:
    // The warning names a member file of folder holding number, says what
    // the number now rests on, and the failure menu after it names the same
    // file and offers the flag. Answers where the menu is shown.
    static std::size_t expect_failed_write_told(const ProgramRun& run, const fs::path& folder, const char* number,
                                                const char* cause) {
        const std::size_t told = run.shown.find("could not be written back into its member file");
        EXPECT_NE(told, std::string::npos) << run.shown;
        if (told == std::string::npos) return told;
        // The cause, as the system gave it or as the read back found it.
        EXPECT_EQ(run.shown.find(cause, told), run.shown.find(':', told) + 2) << run.shown;
        const std::size_t file = run.shown.find("File: ", told);
        EXPECT_NE(file, std::string::npos) << run.shown;
        if (file == std::string::npos) return file;
        const std::string named = run.shown.substr(file + 6, run.shown.find('\n', file) - file - 6);
        EXPECT_EQ(fs::path(named).parent_path(), folder) << run.shown;
        EXPECT_TRUE(named.ends_with(number)) << named;
        EXPECT_NE(run.shown.find("parity of the saved number stands for that member\nfile: one more change in the "
                                 "same row of its files cannot be mended.",
                                 told),
                  std::string::npos)
            << run.shown;
        const std::size_t menu = run.shown.find("A Raid-File operation has failed.\n\nPath: " + named + "\n", told);
        EXPECT_NE(menu, std::string::npos) << run.shown;
        if (menu == std::string::npos) return menu;
        EXPECT_NE(run.shown.find("  1  -  Flag the drive as failed and continue.", menu), std::string::npos)
            << run.shown;
        return menu;
    }
};

TEST_P(WriteBackFails, IsAFailedWriteThatTheMenuAnswers) {
    const FailedWriteBack& row = GetParam();
    const SwapCase& c = pi_over_three;
    SwapFolders folders = start_case(c);
    const fs::path& changed_folder = folders.paths()[0];
    const fs::path before = directory_.path() / "member before the change";
    constexpr const char* mend_said = "other words than were written to it. Recovering from parity.";
    const std::vector<std::pair<const char*, std::string>> change = {
        {"KALVEX_DAMAGE_FOLDER", changed_folder.string()},
        {"KALVEX_DAMAGE_SUFFIX", "_SeriesQ.ksf"},
        {"KALVEX_DAMAGE_MODE", "bit"},
        {"KALVEX_DAMAGE_KEEP", before.string()},
        {"KALVEX_KILL_AFTER_DAMAGE", row.on_resume ? "1" : "0"}};
    // A drive well again after the first write, or failing for good.
    const std::vector<std::pair<const char*, std::string>> fault = {
        {"KALVEX_FAIL_WRITE_BACK", row.fault},
        {"KALVEX_FAIL_WRITE_BACK_TIMES", row.answer == WriteBackAnswer::reattempt ? "1" : "1000000"}};
    // The menu's answer follows what a run asks before it; a Quit waits for
    // ENTER.
    const std::string answer = row.answer == WriteBackAnswer::reattempt ? "0\n"
                               : row.answer == WriteBackAnswer::quit    ? "3\n\n"
                                                                        : "1\n";
    // The run that stops where the mend is said to be made, the disk then
    // holding what the mend wrote.
    const std::string stop = row.answer == WriteBackAnswer::flag ? std::string() : mend_said;
    ProgramRun run;
    if (row.on_resume) {
        {
            const PreloadSettings damage(change);
            run = run_program(kalvex_test::sse3_build, answers(c, folders), directory_.path(), {}, run_limit);
        }
        ASSERT_EQ(run.exit_status, -1) << run.shown;
        const PreloadSettings failing(fault);
        run = run_program(kalvex_test::sse3_build, kalvex_test::answers_for(kalvex_test::sse3_build, "\n" + answer),
                          directory_.path(), stop, run_limit);
        EXPECT_NE(run.shown.find("An unfinished computation has been found.\nResuming..."), std::string::npos)
            << run.shown;
    } else {
        std::vector<std::pair<const char*, std::string>> settings = change;
        settings.insert(settings.end(), fault.begin(), fault.end());
        const PreloadSettings damage(std::move(settings));
        run = run_program(kalvex_test::sse3_build, answers(c, folders) + answer, directory_.path(), stop, run_limit);
        EXPECT_EQ(run.shown.find("An unfinished computation has been found."), std::string::npos) << run.shown;
    }
    const std::string fault_kind = row.fault;
    const char* cause = fault_kind == "eio" || fault_kind == "short" ? "the write failed (Input/output error)."
                                                           : "the block read back differs from the one written.";
    const std::size_t menu = expect_failed_write_told(run, changed_folder, "_SeriesQ.ksf", cause);
    ASSERT_NE(menu, std::string::npos);
    if (row.answer == WriteBackAnswer::flag) {
        ASSERT_EQ(run.exit_status, 0) << run.shown;
        fs::remove(before);
        expect_digits_of(c);
        expect_flagged_folder_left(run.shown, folders, changed_folder);
        EXPECT_FALSE(fs::exists(directory_.path() / checkpoint_name));
        return;
    }
    const fs::path member = member_of(changed_folder, "_SeriesQ.ksf");
    ASSERT_FALSE(member.empty());
    if (row.answer == WriteBackAnswer::quit) {
        EXPECT_EQ(run.exit_status, 1) << run.shown;
        const std::size_t quit = run.shown.find("  3  -  Quit.", menu);
        ASSERT_NE(quit, std::string::npos) << run.shown;
        EXPECT_NE(run.shown.find("Its checkpoint is kept:", quit), std::string::npos) << run.shown;
        EXPECT_NE(run.shown.find("The next start of kalvex in that folder resumes", quit), std::string::npos)
            << run.shown;
        EXPECT_EQ(run.shown.find("delete this file"), std::string::npos) << run.shown;
        run = run_program(kalvex_test::sse3_build, kalvex_test::answers_for(kalvex_test::sse3_build, "\n"),
                          directory_.path(), mend_said, run_limit);
        EXPECT_NE(run.shown.find("An unfinished computation has been found.\nResuming..."), std::string::npos)
            << run.shown;
        EXPECT_EQ(run.shown.find("could not be written back"), std::string::npos) << run.shown;
        ASSERT_NE(run.shown.find(mend_said), std::string::npos) << run.shown;
    } else {
        ASSERT_NE(run.shown.find(mend_said, menu), std::string::npos) << run.shown;
    }
    ASSERT_EQ(run.exit_status, -1) << run.shown;
    // The mend is on disk: the saved words again.
    const std::string kept = read_file(before);
    ASSERT_FALSE(kept.empty());
    EXPECT_TRUE(read_file(member) == kept) << member;
    fs::remove(before);

    ASSERT_NO_FATAL_FAILURE(flip_bit(member_of(folders.paths()[1], "_SeriesQ.ksf"), 4096));
    run = restart();
    EXPECT_NE(run.shown.find("An unfinished computation has been found.\nResuming..."), std::string::npos)
        << run.shown;
    ASSERT_EQ(run.exit_status, 0) << run.shown;
    EXPECT_TRUE(names_member_of(run.shown, folders.paths()[1], "_SeriesQ.ksf")) << run.shown;
    expect_digits_and_nothing_left(c, folders);
}

INSTANTIATE_TEST_SUITE_P(SavedNumbers, WriteBackFails, ::testing::ValuesIn(failed_write_backs),
                         [](const ::testing::TestParamInfo<FailedWriteBack>& info) { return info.param.label; });

// A drive flagged as failed at the write-back menu (every write into the
// saved numbers of folder 0 fails with EIO), the run killed right after the
// next checkpoint, then a restart given only the ENTER that starts the
// resume. The checkpoint holds the path as failed, and the resume runs on
// without it to MPFR's digits, asking nothing, whatever became of the
// folder: kept as it was, deleted (the drive died), emptied (another
// drive mounted in its place) or read-only. (The checkpoint said every
// path was well: the resume asked again at the failure menu, exit 1 at end
// of input, and a deleted or empty folder refused every start for good.)
enum class FlaggedFolder { kept, removed, emptied, read_only };
struct FlaggedDriveRow {
    const char* label;
    FlaggedFolder folder;
};
const FlaggedDriveRow flagged_drive_rows[] = {
    {"FolderKept", FlaggedFolder::kept},
    {"FolderRemoved", FlaggedFolder::removed},
    {"FolderEmptied", FlaggedFolder::emptied},
    {"FolderReadOnly", FlaggedFolder::read_only},
};
void PrintTo(const FlaggedDriveRow& row, std::ostream* out) { *out << row.label; }

class FlaggedDriveResume : public SwapResume, public ::testing::WithParamInterface<FlaggedDriveRow> {};

TEST_P(FlaggedDriveResume, ResumesDegradedWithoutTheFlaggedFolder) {
    const FlaggedDriveRow& row = GetParam();
    const SwapCase& c = pi_over_three;
    SwapFolders folders = start_case(c);
    const fs::path& flagged = folders.paths()[0];
    // "Flag the drive as failed and continue" at the write-back menu.
    ProgramRun run = run_flagged_at_write_back(c, folders, flagged, true);
    ASSERT_EQ(run.exit_status, -1) << run.shown;
    ASSERT_NE(run.shown.find("could not be written back into its member file"), std::string::npos) << run.shown;
    // The checkpoint written after the flag says so, in the fields it has.
    const std::string saved = checkpoint_text();
    EXPECT_NE(saved.find("Path       :\t" + flagged.string() + "\r\n        Status     :\t-1\r\n"),
              std::string::npos)
        << saved;
    EXPECT_NE(saved.find("failed     :\t1\r\n"), std::string::npos) << saved;

    switch (row.folder) {
        case FlaggedFolder::kept:
        case FlaggedFolder::read_only:
            break;
        case FlaggedFolder::removed:
            fs::remove_all(flagged);
            break;
        case FlaggedFolder::emptied:
            fs::remove_all(flagged);
            fs::create_directory(flagged);
            break;
    }
    if (row.folder == FlaggedFolder::read_only) {
        ASSERT_NO_FATAL_FAILURE(restart_with_read_only(flagged, run));
    } else {
        run = restart();
    }
    EXPECT_NE(run.shown.find("An unfinished computation has been found.\nResuming..."), std::string::npos)
        << run.shown;
    ASSERT_EQ(run.exit_status, 0) << run.shown;
    EXPECT_EQ(run.shown.find("A Raid-File operation has failed."), std::string::npos) << run.shown;
    EXPECT_EQ(kalvex_test::count_of(run.shown, "was flagged as failed"), 1u) << run.shown;
    EXPECT_NE(run.shown.find("flagged as failed:\n" + flagged.string() + "\n"), std::string::npos) << run.shown;
    expect_digits_of(c);
    EXPECT_FALSE(fs::exists(directory_.path() / checkpoint_name));
    for (std::size_t p = 1; p < folders.paths().size(); p++) {
        EXPECT_TRUE(names_in(folders.paths()[p]).empty()) << folders.paths()[p];
    }
    // The folder given up is not brought back.
    if (row.folder == FlaggedFolder::removed) {
        EXPECT_FALSE(fs::exists(flagged));
    }
}

INSTANTIATE_TEST_SUITE_P(WriteBackMenu, FlaggedDriveResume, ::testing::ValuesIn(flagged_drive_rows),
                         [](const ::testing::TestParamInfo<FlaggedDriveRow>& info) { return info.param.label; });

// The first lines of a log of file calls, enough to see what they were.
std::string first_calls(const std::string& log) {
    constexpr std::size_t shown_lines = 20;
    std::size_t end = 0;
    for (std::size_t line = 0; line < shown_lines && end != std::string::npos; line++) {
        end = log.find('\n', end == 0 ? 0 : end + 1);
    }
    return std::to_string(kalvex_test::count_of(log, "\n")) + " calls, the first:\n" + log.substr(0, end);
}

// The run of FlaggedDriveResume watched by the folder calls library: from the
// moment the write-back into folder 0 failed (the menu's flag answers it) no
// file call of the program names that folder, neither in the run nor in the
// restart that finishes the computation, and the end names the folder as one
// whose leftover files may be deleted by hand. (The run went on deleting the
// members of the swap files it let go there, "kxr_Series.sf" and
// "kxr_div_RN.sf" among them, and of older saved numbers, and its marker at
// the end; the restart made some sixty unlink calls there.)
TEST_F(SwapResume, FlaggedFolderIsNotTouchedAgainByTheRunOrItsRestart) {
    const SwapCase& c = pi_over_three;
    SwapFolders folders = start_case(c);
    const fs::path& flagged = folders.paths()[0];
    const fs::path run_calls = directory_.path() / "calls of the run";
    const fs::path restart_calls = directory_.path() / "calls of the restart";
    ProgramRun run;
    {
        // The watcher first, so that it sees the program's calls before the
        // kill points fail them.
        // The kill after the checkpoint that follows the flag's own rewrite.
        std::vector<std::pair<const char*, std::string>> settings = failing_write_back(flagged, 2);
        settings.emplace_back("KALVEX_FOLDER_CALLS_FOLDER", flagged.string());
        settings.emplace_back("KALVEX_FOLDER_CALLS_LOG", run_calls.string());
        const kalvex_test::PreloadSettings failing(KALVEX_FOLDER_CALLS ":" KALVEX_KILL_POINTS, std::move(settings));
        run = run_program(kalvex_test::sse3_build, answers(c, folders) + "1\n", directory_.path(), {}, run_limit);
    }
    ASSERT_EQ(run.exit_status, -1) << run.shown;
    ASSERT_NE(run.shown.find("A Raid-File operation has failed."), std::string::npos) << run.shown;
    const std::string calls = read_file(run_calls);
    // The watcher saw the folder used up to the failure, and the failure.
    const std::size_t failure = calls.find("pwrite failed\t" + flagged.string() + "/");
    ASSERT_NE(failure, std::string::npos) << first_calls(calls);
    EXPECT_GT(kalvex_test::count_of(calls.substr(0, failure), "open\t" + flagged.string() + "/"), 0u);
    const std::string after_flag = calls.substr(calls.find('\n', failure) + 1);
    EXPECT_TRUE(after_flag.empty()) << first_calls(after_flag);

    {
        const kalvex_test::PreloadSettings watching(KALVEX_FOLDER_CALLS,
                                                    {{"KALVEX_FOLDER_CALLS_FOLDER", flagged.string()},
                                                     {"KALVEX_FOLDER_CALLS_LOG", restart_calls.string()}});
        run = restart();
    }
    EXPECT_NE(run.shown.find("An unfinished computation has been found.\nResuming..."), std::string::npos)
        << run.shown;
    ASSERT_EQ(run.exit_status, 0) << run.shown;
    EXPECT_FALSE(fs::exists(restart_calls)) << first_calls(read_file(restart_calls));
    expect_digits_of(c);
    expect_flagged_folder_left(run.shown, folders, flagged);
    EXPECT_FALSE(fs::exists(directory_.path() / checkpoint_name));
}

// One write into "kalvex Checkpoint File (new).txt" changed on its way to the
// disk (one bit, or zeros), the call reporting success, by the preloaded
// write-changing library, and the run killed right after that checkpoint's
// rename, by the kill points. The file is read back before it replaces the
// last one and written again: the next start resumes to MPFR's digits.
// (The changed file replaced the last checkpoint: every start refused it,
// "Checksum Mismatch. Checkpoint file is corrupted.", and the previous one
// was gone.)
struct ChangedCheckpointWrite {
    const char* label;
    const char* kind;  // KALVEX_CHANGED_WRITE_KIND
};
const ChangedCheckpointWrite changed_checkpoint_writes[] = {{"OneBit", "bit"}, {"Zeros", "zeros"}};
void PrintTo(const ChangedCheckpointWrite& row, std::ostream* out) { *out << row.label; }

class CheckpointReadBack : public SwapResume, public ::testing::WithParamInterface<ChangedCheckpointWrite> {};

TEST_P(CheckpointReadBack, ChangedWriteOfTheNewFileIsWrittenAgainAndTheNextStartResumes) {
    const ChangedCheckpointWrite& row = GetParam();
    const SwapCase& c = pi_over_three;
    SwapFolders folders = start_case(c);
    // The second checkpoint: a previous one is there to lose.
    constexpr int changed_checkpoint = 2;
    const fs::path report = folders.root() / "changed write";
    const std::string both = std::string(KALVEX_KILL_POINTS) + ":" + KALVEX_CHANGED_WRITE;
    ProgramRun run;
    {
        const kalvex_test::PreloadSettings preload(
            both.c_str(), {{"KALVEX_CHANGED_WRITE", std::to_string(changed_checkpoint)},
                           {"KALVEX_CHANGED_WRITE_KIND", row.kind},
                           {"KALVEX_CHANGED_WRITE_FOLDER", fs::canonical(directory_.path()).string()},
                           {"KALVEX_CHANGED_WRITE_NAME", "kalvex Checkpoint File (new).txt"},
                           {"KALVEX_CHANGED_WRITE_REPORT", report.string()},
                           {"KALVEX_KILL_AFTER_CHECKPOINT", std::to_string(changed_checkpoint)}});
        run = run_program(kalvex_test::sse3_build, answers(c, folders), directory_.path(), {}, run_limit);
    }
    ASSERT_FALSE(read_file(report).empty()) << run.shown;
    ASSERT_EQ(run.exit_status, -1) << run.shown;
    EXPECT_NE(run.shown.find("The file read back differs from the one written."), std::string::npos) << run.shown;
    run = restart();
    EXPECT_NE(run.shown.find("An unfinished computation has been found.\nResuming..."), std::string::npos)
        << run.shown;
    ASSERT_EQ(run.exit_status, 0) << run.shown;
    expect_digits_and_nothing_left(c, folders);
}

INSTANTIATE_TEST_SUITE_P(NewCheckpointFile, CheckpointReadBack, ::testing::ValuesIn(changed_checkpoint_writes),
                         [](const ::testing::TestParamInfo<ChangedCheckpointWrite>& info) { return info.param.label; });

// Two members of a saved number changed at once, in rows apart or in RAID-3
// groups apart, by the preloaded library: right after the checkpoint that
// saves it (the run reads it next) or between a run killed there and its
// resume. Parity is kept per row of each group, and each row has one
// changed member: each is rebuilt from its own parity, the residue decides,
// and the run names both files and ends with MPFR's digits. (Both once
// stopped the run and every restart for good: "More than one of its member
// files holds other words than were saved".) Over two groups of two folders
// Pi's SeriesQ at 1,000,000 digits fills the first group's stripe of its
// row (262,144 bytes) and 153,152 bytes of the second's.
struct ApartChange {
    const char* label;
    SwapCase run;
    std::size_t folder;
    long at;
    std::size_t also_folder;
    long also_at;
    bool between_runs;
};
const SwapCase pi_over_two_groups{"Raid3TwoGroups", 3, 0, Oracle::pi, "Pi - % - Chudnovsky", 3, 4, 0, "1",
                                  swap_digits, 2};
const ApartChange apart_changes[] = {
    {"RowsApartOnResumeOverFour", pi_two_million_over_four, 0, second_row + 4096, 2, 4096, true},
    {"RowsApartRunningOverFour", pi_two_million_over_four, 0, second_row + 4096, 2, 4096, false},
    {"RowsApartRunningOverThree", pi_two_million_over_three, 0, second_row + 4096, 1, 4096, false},
    {"GroupsApartOnResume", pi_over_two_groups, 0, 4096, 2, 4096, true},
    {"GroupsApartRunning", pi_over_two_groups, 0, 4096, 2, 4096, false},
};
void PrintTo(const ApartChange& change, std::ostream* out) { *out << change.label; }

class ChangesApart : public SwapResume, public ::testing::WithParamInterface<ApartChange> {};

TEST_P(ChangesApart, EachRowOfEachGroupIsRebuiltFromItsOwnParity) {
    const ApartChange& change = GetParam();
    const SwapCase& c = change.run;
    SwapFolders folders = start_case(c);
    ProgramRun run;
    {
        const BitFlipPoint damage(folders.paths()[change.folder], "_SeriesQ.ksf", change.at, change.between_runs,
                                  &folders.paths()[change.also_folder], change.also_at);
        run = run_program(kalvex_test::sse3_build, answers(c, folders), directory_.path(), "cannot determine",
                          run_limit);
    }
    if (change.between_runs) {
        ASSERT_EQ(run.exit_status, -1) << run.shown;
        run = restart();
        EXPECT_NE(run.shown.find("An unfinished computation has been found.\nResuming..."), std::string::npos)
            << run.shown;
    }
    EXPECT_EQ(run.shown.find("cannot determine"), std::string::npos) << run.shown;
    ASSERT_EQ(run.exit_status, 0) << run.shown;
    EXPECT_TRUE(names_member_of(run.shown, folders.paths()[change.folder], "_SeriesQ.ksf")) << run.shown;
    EXPECT_TRUE(names_member_of(run.shown, folders.paths()[change.also_folder], "_SeriesQ.ksf")) << run.shown;
    expect_digits_and_nothing_left(c, folders);
}

INSTANTIATE_TEST_SUITE_P(SavedNumbers, ChangesApart, ::testing::ValuesIn(apart_changes),
                         [](const ::testing::TestParamInfo<ApartChange>& info) { return info.param.label; });

// After a running mend of a saved number written back, a second member of
// it changes while the run goes on (through the preloaded library, right
// after the write-back, before the step's check reads the number again):
// in words of the same row, in the zeros past the words (four folders), or
// in the parity member past the words (three folders). Each is again one
// member's change: the check mends it, names the file and the run ends
// with MPFR's digits. (The first mend was once made in memory only, and
// barred any second one: the change in the zeros stopped the run, telling
// the user to delete a checkpoint that the next start resumed, and the
// change of parity brought up the parity-mismatch menu, which said nothing
// of the checkpoint.)
struct LiveSecondChange {
    const char* label;
    SwapCase run;
    std::size_t folder;  // the member changed after the first mend, its byte
    long at;
};
const LiveSecondChange live_second_changes[] = {
    {"WordsOfTheSameRow", pi_over_three, 1, 4096},
    {"ZerosPastTheWordsOverFour", pi_over_four, 1, 200'000},
    {"ParityPastTheWordsOverThree", pi_over_three, 2, 200'000},
};
void PrintTo(const LiveSecondChange& change, std::ostream* out) { *out << change.label; }

class SecondChangeWhileRunning : public SwapResume, public ::testing::WithParamInterface<LiveSecondChange> {};

TEST_P(SecondChangeWhileRunning, IsMendedAsTheFirstWas) {
    const LiveSecondChange& change = GetParam();
    const SwapCase& c = change.run;
    SwapFolders folders = start_case(c);
    const fs::path report = directory_.path() / "second change";
    ProgramRun run;
    {
        const PreloadSettings damage({{"KALVEX_DAMAGE_FOLDER", folders.paths()[0].string()},
                                      {"KALVEX_DAMAGE_SUFFIX", "_SeriesQ.ksf"},
                                      {"KALVEX_DAMAGE_MODE", "bit"},
                                      {"KALVEX_KILL_AFTER_DAMAGE", "0"},
                                      {"KALVEX_DAMAGE_AGAIN_FOLDER", folders.paths()[change.folder].string()},
                                      {"KALVEX_DAMAGE_AGAIN_AT", std::to_string(change.at)},
                                      {"KALVEX_DAMAGE_AGAIN_ON_WRITE", "1"},
                                      {"KALVEX_DAMAGE_AGAIN_REPORT", report.string()}});
        run = run_program(kalvex_test::sse3_build, answers(c, folders), directory_.path(), "cannot determine",
                          run_limit);
    }
    // The first mend was written back, and the second change made after it.
    EXPECT_FALSE(read_file(report).empty()) << run.shown;
    fs::remove(report);
    EXPECT_EQ(run.shown.find("cannot determine"), std::string::npos) << run.shown;
    EXPECT_EQ(run.shown.find("delete this file"), std::string::npos) << run.shown;
    ASSERT_EQ(run.exit_status, 0) << run.shown;
    EXPECT_TRUE(names_member_of(run.shown, folders.paths()[0], "_SeriesQ.ksf")) << run.shown;
    EXPECT_TRUE(names_member_of(run.shown, folders.paths()[change.folder], "_SeriesQ.ksf")) << run.shown;
    expect_digits_and_nothing_left(c, folders);
}

INSTANTIATE_TEST_SUITE_P(SavedNumbers, SecondChangeWhileRunning, ::testing::ValuesIn(live_second_changes),
                         [](const ::testing::TestParamInfo<LiveSecondChange>& info) { return info.param.label; });

// A computation killed at a checkpoint whose resume finds a swap folder it
// cannot use, for a cause outside the saved numbers: the folder made
// read-only (a read-only mount, in a mount namespace of the test's own),
// moved away, exchanged with another swap folder of the computation, or an
// empty folder in its place (the mount point of a drive that did not come
// up; it once got the advice to delete the checkpoint as well). The
// stop names the cause and says that the next start resumes once it is
// mended; it never advises deleting the checkpoint (a user who did so threw a
// good computation away). Given back, the folder lets the next start resume
// to MPFR's digits. (A folder missing or empty meets the RAID-3 group's
// failure menu first; the end of the input there is the stop.)
struct UnusableFolder {
    const char* label;
    const char* cause;  // the stop's own words for it
};
const UnusableFolder unusable_folders[] = {
    {"ReadOnly", "is not writable"},
    {"Missing", "The folder of the swap path does not exist."},
    {"Exchanged", "Raid Files are in the wrong path."},
    {"EmptyMountPoint", "The folder is empty: most often the drive it lives on did not come up"},
};
void PrintTo(const UnusableFolder& row, std::ostream* out) { *out << row.label; }

class SwapFolderUnusable : public SwapResume, public ::testing::WithParamInterface<UnusableFolder> {};

TEST_P(SwapFolderUnusable, StopsNamingTheCauseAndResumesOnceItIsMended) {
    const UnusableFolder& row = GetParam();
    const SwapCase& c = pi_over_three;
    SwapFolders folders = start_case(c);
    run_until_killed(c, folders, 2);
    const fs::path& folder = folders.paths()[1];
    const fs::path away = folders.root() / "moved away";
    const std::string label = row.label;
    ProgramRun run;
    if (label == "ReadOnly") {
        ASSERT_NO_FATAL_FAILURE(restart_with_read_only(folder, run));
    } else {
        const fs::path& other = folders.paths()[0];
        fs::rename(folder, away);
        if (label == "Exchanged") {
            fs::rename(other, folder);
            fs::rename(away, other);
        }
        if (label == "EmptyMountPoint") fs::create_directory(folder);
        run = restart();
        if (label == "Exchanged") {
            fs::rename(other, away);
            fs::rename(folder, other);
        }
        // Mounted again: the drive's files are back in place.
        if (label == "EmptyMountPoint") fs::remove(folder);
        fs::rename(away, folder);
    }
    EXPECT_EQ(run.exit_status, 1) << run.shown;
    EXPECT_NE(run.shown.find(row.cause), std::string::npos) << run.shown;
    EXPECT_NE(run.shown.find("resumes the computation"), std::string::npos) << run.shown;
    EXPECT_EQ(run.shown.find("delete this file"), std::string::npos) << run.shown;
    EXPECT_EQ(run.shown.find("Begin Computation:"), std::string::npos) << run.shown;
    EXPECT_TRUE(fs::exists(directory_.path() / checkpoint_name));
    run = restart();
    EXPECT_NE(run.shown.find("An unfinished computation has been found.\nResuming..."), std::string::npos)
        << run.shown;
    ASSERT_EQ(run.exit_status, 0) << run.shown;
    expect_digits_and_nothing_left(c, folders);
}

INSTANTIATE_TEST_SUITE_P(BeforeAResume, SwapFolderUnusable, ::testing::ValuesIn(unusable_folders),
                         [](const ::testing::TestParamInfo<UnusableFolder>& info) { return info.param.label; });

// A healthy RAID-3 computation killed right after a checkpoint, and one of
// its swap folders gone at the restart: removed (the drive died while the
// machine was off) or an empty folder in its place (a drive not mounted,
// or one whose files are gone). The parity holds all the group needs, so
// the restart meets the failure menu, naming the folder and the cause:
// - answered 1 (flag), the run goes on without the path to MPFR's digits,
//   says once that it does, and never makes the folder again;
// - flagged, and the restart killed right after the flag: the checkpoint
//   holds it at once, and the next start resumes degraded, asking nothing;
// - re-attempted, it checks the folder again and asks again; the end of the
//   input then keeps the checkpoint, saying that the next start asks again,
//   and that start, the folder back, resumes to MPFR's digits.
// (Every start once stopped on the folder for good, exit 1: "The folder of
// the swap path does not exist", or "The folder is empty ... Mount the
// drive", though the parity could stand in for it.)
enum class GoneFolder { removed, emptied };
enum class GoneAnswer { flag, flag_then_killed, reattempt_then_end_of_input };
struct GoneAtAStart {
    const char* label;
    GoneFolder folder;
    GoneAnswer answer;
};
const GoneAtAStart gone_at_a_start[] = {
    {"RemovedFlagged", GoneFolder::removed, GoneAnswer::flag},
    {"EmptiedFlagged", GoneFolder::emptied, GoneAnswer::flag},
    {"RemovedFlaggedThenKilled", GoneFolder::removed, GoneAnswer::flag_then_killed},
    {"EmptiedFlaggedThenKilled", GoneFolder::emptied, GoneAnswer::flag_then_killed},
    {"RemovedReattemptedThenEndOfInput", GoneFolder::removed, GoneAnswer::reattempt_then_end_of_input},
};
void PrintTo(const GoneAtAStart& row, std::ostream* out) { *out << row.label; }

class SwapFolderGoneAtAStart : public SwapResume, public ::testing::WithParamInterface<GoneAtAStart> {};

TEST_P(SwapFolderGoneAtAStart, MeetsTheFailureMenuAndAFlagGoesOnWithoutIt) {
    const GoneAtAStart& row = GetParam();
    const SwapCase& c = pi_over_three;
    SwapFolders folders = start_case(c);
    run_until_killed(c, folders, 2);
    const fs::path& gone = folders.paths()[0];
    const fs::path away = folders.root() / "moved away";
    fs::rename(gone, away);
    if (row.folder == GoneFolder::emptied) fs::create_directory(gone);
    const char* cause = row.folder == GoneFolder::removed
                            ? "The folder of the swap path does not exist."
                            : "The folder is empty: most often the drive it lives on did not come up";
    const std::string menu = "A Raid-File operation has failed.\n\nPath: " + gone.string() + "\n";
    const std::string input = row.answer == GoneAnswer::reattempt_then_end_of_input ? "\n0\n0\n" : "\n1\n";
    ProgramRun run;
    {
        // The first checkpoint file put in place after the flag.
        std::optional<KillPoint> kill;
        if (row.answer == GoneAnswer::flag_then_killed) kill.emplace("KALVEX_KILL_AFTER_CHECKPOINT", 1);
        run = run_program(kalvex_test::sse3_build, kalvex_test::answers_for(kalvex_test::sse3_build, input),
                          directory_.path(), {}, run_limit);
    }
    EXPECT_NE(run.shown.find("An unfinished computation has been found.\nResuming..."), std::string::npos)
        << run.shown;
    const std::size_t named = run.shown.find("A swap folder of the unfinished computation is not there:\n" +
                                             gone.string() + "\n\n" + cause);
    EXPECT_NE(named, std::string::npos) << run.shown;
    EXPECT_NE(run.shown.find(menu, named), std::string::npos) << run.shown;
    EXPECT_NE(run.shown.find("This raid group can tolerate 1 more failure."), std::string::npos) << run.shown;
    EXPECT_EQ(run.shown.find("delete this file"), std::string::npos) << run.shown;
    if (row.answer == GoneAnswer::reattempt_then_end_of_input) {
        // Asked again after each re-attempt, the folder still gone.
        EXPECT_EQ(kalvex_test::count_of(run.shown, menu), 3u) << run.shown;
        EXPECT_EQ(run.exit_status, 1) << run.shown;
        EXPECT_NE(run.shown.find("End of input"), std::string::npos) << run.shown;
        const std::size_t kept = run.shown.find("Its checkpoint is kept:\n    " + checkpoint_name);
        EXPECT_NE(kept, std::string::npos) << run.shown;
        EXPECT_NE(run.shown.find("While the swap folder is not there, that start asks again what to do.", kept),
                  std::string::npos)
            << run.shown;
        EXPECT_EQ(run.shown.find("Begin Computation:"), std::string::npos) << run.shown;
        EXPECT_FALSE(fs::exists(gone));
        ASSERT_TRUE(fs::exists(directory_.path() / checkpoint_name));
        fs::rename(away, gone);
        run = restart();
        ASSERT_EQ(run.exit_status, 0) << run.shown;
        EXPECT_EQ(run.shown.find("A Raid-File operation has failed."), std::string::npos) << run.shown;
        expect_digits_and_nothing_left(c, folders);
        return;
    }
    EXPECT_EQ(kalvex_test::count_of(run.shown, menu), 1u) << run.shown;
    if (row.answer == GoneAnswer::flag_then_killed) {
        ASSERT_EQ(run.exit_status, -1) << run.shown;
        // The file in place holds the flag.
        const std::string saved = checkpoint_text();
        EXPECT_NE(saved.find("Path       :\t" + gone.string() + "\r\n        Status     :\t-1\r\n"),
                  std::string::npos)
            << saved;
        EXPECT_NE(saved.find("failed     :\t1\r\n"), std::string::npos) << saved;
        run = restart();
        EXPECT_EQ(run.shown.find("A Raid-File operation has failed."), std::string::npos) << run.shown;
        EXPECT_EQ(kalvex_test::count_of(run.shown, "was flagged as failed:\n" + gone.string() + "\n"), 1u)
            << run.shown;
    } else {
        EXPECT_EQ(kalvex_test::count_of(run.shown, "is flagged as failed at this start:\n" + gone.string() + "\n"),
                  1u)
            << run.shown;
    }
    ASSERT_EQ(run.exit_status, 0) << run.shown;
    expect_digits_of(c);
    EXPECT_FALSE(fs::exists(directory_.path() / checkpoint_name));
    for (std::size_t p = 1; p < folders.paths().size(); p++) {
        EXPECT_TRUE(names_in(folders.paths()[p]).empty()) << folders.paths()[p];
    }
    // The folder given up is not made again, nor filled.
    if (row.folder == GoneFolder::removed) {
        EXPECT_FALSE(fs::exists(gone));
    } else {
        EXPECT_TRUE(names_in(gone).empty()) << gone;
    }
}

INSTANTIATE_TEST_SUITE_P(RaidThree, SwapFolderGoneAtAStart, ::testing::ValuesIn(gone_at_a_start),
                         [](const ::testing::TestParamInfo<GoneAtAStart>& info) { return info.param.label; });

// A drive flagged as failed at the write-back menu (every write into the
// saved numbers of folder 0 fails with EIO), the run killed as soon as the
// flag is said to be in the checkpoint, before the next checkpoint, and the
// folder removed: the restart, given only the ENTER that starts the resume,
// goes on without it to MPFR's digits. (The flag was written only with the
// next checkpoint: killed before it, the file held the path as healthy, and
// every start stopped on the folder gone.)
TEST_F(SwapResume, FlagAtTheWriteBackMenuIsInTheCheckpointAtOnce) {
    const SwapCase& c = pi_over_three;
    SwapFolders folders = start_case(c);
    const fs::path& flagged = folders.paths()[0];
    ProgramRun run =
        run_flagged_at_write_back(c, folders, flagged, false, "The checkpoint now records the swap path as failed");
    ASSERT_EQ(run.exit_status, -1) << run.shown;
    ASSERT_NE(run.shown.find("could not be written back into its member file"), std::string::npos) << run.shown;
    fs::remove_all(flagged);
    run = restart();
    EXPECT_NE(run.shown.find("An unfinished computation has been found.\nResuming..."), std::string::npos)
        << run.shown;
    ASSERT_EQ(run.exit_status, 0) << run.shown;
    EXPECT_EQ(run.shown.find("A Raid-File operation has failed."), std::string::npos) << run.shown;
    EXPECT_EQ(kalvex_test::count_of(run.shown, "was flagged as failed:\n" + flagged.string() + "\n"), 1u)
        << run.shown;
    expect_digits_of(c);
    EXPECT_FALSE(fs::exists(directory_.path() / checkpoint_name));
    EXPECT_FALSE(fs::exists(flagged));
}

// A drive flagged as failed at the write-back menu, the run killed at the
// first checkpoint file after it, then a member of a saved number the
// checkpoint names changed in a second folder of the group: parity stands
// in for the flagged path alone, so the restart stops on the damaged
// number. The stop names the swap paths that hold its files, the two left,
// not the flagged one, which holds none. (It said "Its swap files (one in
// every swap path) were changed on disk", sending the user to the flagged
// folder too.)
TEST_F(SwapResume, DamagedNumberOfADegradedGroupNamesThePathsThatHoldItsFiles) {
    const SwapCase& c = pi_over_three;
    SwapFolders folders = start_case(c);
    const fs::path& flagged = folders.paths()[0];
    // "Flag the drive as failed and continue" at the write-back menu.
    ProgramRun run = run_flagged_at_write_back(c, folders, flagged, true);
    ASSERT_EQ(run.exit_status, -1) << run.shown;
    const std::string saved = checkpoint_text();
    ASSERT_NE(saved.find("Status     :\t-1\r\n"), std::string::npos) << saved;
    const std::string file_key = "    file:\t";
    const std::size_t named = saved.find(file_key);
    ASSERT_NE(named, std::string::npos) << saved;
    const std::string number =
        saved.substr(named + file_key.size(), saved.find('\r', named) - named - file_key.size());
    ASSERT_NO_FATAL_FAILURE(flip_bit(folders.paths()[1] / number, 4096));
    run = restart();
    EXPECT_EQ(run.exit_status, 1) << run.shown;
    const std::size_t stop = run.shown.find("A saved number of the checkpoint is damaged");
    ASSERT_NE(stop, std::string::npos) << run.shown;
    EXPECT_NE(run.shown.find("Its swap files were changed on disk. They are in the swap paths\n    " +
                                 folders.paths()[1].string() + "\n    " + folders.paths()[2].string() +
                                 "\n(a swap path flagged as failed holds none).",
                             stop),
              std::string::npos)
        << run.shown;
    EXPECT_EQ(run.shown.find("one in every swap path"), std::string::npos) << run.shown;
}

// A drive that fails every open of a saved number on resume, the failure
// menu answered with Quit: the stop keeps the checkpoint, and says so and
// that the next start resumes (it once said nothing of the checkpoint). The
// next start, the drive well again, resumes and ends with MPFR's digits.
// The end of input at the same menu stops as Quit does and says the same (it
// once said only "Terminating Program...").
TEST_F(SwapResume, QuitOfAFaultMenuSaysTheNextStartResumes) {
    const SwapCase c{"PiRaid0", 3, 0, Oracle::pi, "Pi - % - Chudnovsky", 2, 2};
    SwapFolders folders = start_case(c);
    run_until_killed(c, folders, 2);
    // ENTER to resume, then "Quit" and the ENTER it waits for; or the end of
    // the input instead of an answer.
    const std::pair<const char*, const char*> stops[] = {{"Quit", "\n3\n\n"}, {"EndOfInput", "\n"}};
    ProgramRun run;
    for (const auto& [label, input] : stops) {
        SCOPED_TRACE(label);
        {
            const PreloadSettings failing({{"KALVEX_FAIL_OPENS_FOLDER", folders.paths().back().string()}});
            run = run_program(kalvex_test::sse3_build, kalvex_test::answers_for(kalvex_test::sse3_build, input),
                              directory_.path(), {}, run_limit);
        }
        EXPECT_EQ(run.exit_status, 1) << run.shown;
        const std::size_t quit = run.shown.find("  3  -  Quit.");
        ASSERT_NE(quit, std::string::npos) << run.shown;
        const std::string kept = "Its checkpoint is kept:\n    " + checkpoint_name + "\nin the folder\n    " +
                                 directory_.path().string() + "\n\nThe next start of kalvex in that folder resumes";
        EXPECT_NE(run.shown.find(kept, quit), std::string::npos) << run.shown;
        EXPECT_EQ(run.shown.find("delete this file"), std::string::npos) << run.shown;
    }
    run = restart();
    EXPECT_NE(run.shown.find("An unfinished computation has been found.\nResuming..."), std::string::npos)
        << run.shown;
    ASSERT_EQ(run.exit_status, 0) << run.shown;
    expect_digits_and_nothing_left(c, folders);
}

// The result itself damaged right after the checkpoint that saves it, before
// the digit output reads it (the output reads it back from its swap files,
// which hold it alone). The residue check after each output catches it, and
// no digit file may stand under its final name: the run once renamed both
// files and only then stopped, leaving digits that differ from MPFR's. The
// checkpoint rests on the damaged number alone, so it cannot be resumed and
// must not refuse every later start either: it goes with the number's files.
TEST_F(SwapResume, DamagedResultLeavesNoDigitFileUnderItsFinalName) {
    const SwapCase& c = swap_cases[0];
    SwapFolders folders(c.folders);
    ProgramRun run;
    {
        DamagePoint damage(folders.paths().back(), "flip", false, "_Sqrt.ksf");
        run = run_program(kalvex_test::sse3_build, answers(c, folders), directory_.path(), {}, run_limit);
    }
    EXPECT_EQ(run.exit_status, 1) << run.shown;
    EXPECT_NE(run.shown.find("Checksum Mismatch. A saved number of the checkpoint is corrupted."), std::string::npos)
        << run.shown;
    EXPECT_NE(run.shown.find("The saved result changed on disk while its digits were written"), std::string::npos)
        << run.shown;
    // Caught once the hexadecimal digits are written: nothing was named yet.
    EXPECT_NE(run.shown.find("No digit file is kept under its final name."), std::string::npos) << run.shown;
    for (const std::string& name : names_in(directory_.path())) {
        EXPECT_NE(name.rfind("Sqrt(2) - ", 0), 0u) << "digit file left: " << name;
    }
    EXPECT_FALSE(fs::exists(directory_.path() / checkpoint_name));
    for (const fs::path& path : folders.paths()) {
        for (const std::string& name : names_in(path)) {
            EXPECT_EQ(name, "kxr_SwapPathID.txt") << path;
        }
    }
}

// A RAID-3 member of a saved number deleted by hand while the run still holds
// it open: the run reads it to the end, and when it lets the file go the
// failed deletion names the file and says that the run goes on, instead of a
// bare line that looks like a crash.
TEST_F(SwapResume, MemberDeletedByHandIsNamedAndTheRunGoesOn) {
    const SwapCase c{"Raid3MemberDeleted", 3, 0, Oracle::pi, "Pi - % - Chudnovsky", 3, 3};
    SwapFolders folders = start_case(c);
    const fs::path& damaged_folder = folders.paths().back();
    ProgramRun run;
    {
        DamagePoint damage(damaged_folder, "remove", false);
        run = run_program(kalvex_test::sse3_build, answers(c, folders), directory_.path(), {}, run_limit);
    }
    ASSERT_EQ(run.exit_status, 0) << run.shown;
    const std::size_t at = run.shown.find("kmf_R03_file::~kmf_R03_file(): Unable to delete file.\nFile: " +
                                          damaged_folder.string() + "/");
    ASSERT_NE(at, std::string::npos) << run.shown;
    const std::size_t line_end = run.shown.find('\n', at + 60);
    EXPECT_TRUE(run.shown.substr(at, line_end - at).ends_with(damaged_number)) << run.shown.substr(at, 300);
    EXPECT_NE(run.shown.find("\nIt is gone already (deleted by hand?).\n"
                             "The computation no longer needed this file and goes on.\n\n",
                             at),
              std::string::npos)
        << run.shown.substr(at, 300);
    expect_digits_and_nothing_left(c, folders);
}

// A second computation pointed at the swap folders of an interrupted one is
// refused when the folders are configured, saying why and what to do, and
// the folders stay as they were: the interrupted run then resumes to the
// right digits. (Unrefused, the second run took the folders over, could
// overwrite saved numbers of the same names, and removed the markers at its
// end, so the first could never resume.) A marker lost all the same is put
// back the way the resume's refusal says, and the run goes on.
TEST_F(SwapResume, InterruptedComputationKeepsItsFoldersFromASecondOne) {
    const SwapCase& c = swap_cases[0];
    SwapFolders folders = start_case(c);
    run_until_killed(c, folders);
    const auto before = snapshot({directory_.path(), folders.root()});

    ScratchDirectory elsewhere;
    const SwapCase second{"EExp1Raid0", 2, 0, Oracle::e, "e - % - exp(1)", 2, 2};
    const ProgramRun refused = run_program(kalvex_test::sse3_build, answers(second, folders), elsewhere.path(), {},
                                           run_limit);
    EXPECT_NE(refused.exit_status, 0) << refused.shown;
    EXPECT_NE(refused.shown.find("This path holds the marker or the saved numbers of another computation,\n"
                                 "which was interrupted and can still be resumed from its own working folder."),
              std::string::npos)
        << refused.shown;
    EXPECT_NE(refused.shown.find("kxr_checkpoint*.ksf"), std::string::npos) << refused.shown;
    EXPECT_EQ(refused.shown.find("Begin Computation:"), std::string::npos) << refused.shown;
    EXPECT_EQ(snapshot({directory_.path(), folders.root()}), before);

    const fs::path marker = folders.paths()[1] / "kxr_SwapPathID.txt";
    fs::remove(marker);
    const ProgramRun stopped = restart();
    ASSERT_EQ(stopped.exit_status, 1) << stopped.shown;
    EXPECT_NE(stopped.shown.find("The marker file of the swap path is missing."), std::string::npos)
        << stopped.shown;
    kalvex_test::write_file(marker, "01\t0");
    const ProgramRun run = restart();
    ASSERT_EQ(run.exit_status, 0) << run.shown;
    expect_digits_and_nothing_left(c, folders);
}

const std::string give_up_advice = "To give up the computation and start afresh, delete this file";

// A second kalvex started in the working folder of a computation that is
// running finds its checkpoint and tries to resume it. It must say that the
// computation is running elsewhere and give no advice to delete it (it told
// the user to delete the live run's checkpoint and swap files), and change
// nothing: the running computation then ends with the right digits.
TEST_F(SwapResume, SecondKalvexOnARunningComputationSaysSoAndAdvisesNoDeletion) {
    const SwapCase& c = swap_cases[0];
    SwapFolders folders = start_case(c);
    std::atomic<pid_t> first{0};
    ProgramRun finished;
    std::thread running;
    {
        // Held still right after its checkpoint, markers locked, until SIGCONT.
        KillPoint stop("KALVEX_STOP_AFTER_CHECKPOINT", 1);
        running = std::thread([&] {
            finished = run_program(kalvex_test::sse3_build, answers(c, folders), directory_.path(), {}, run_limit,
                                   [&](pid_t pid) { first.store(pid); });
        });
        // The environment is read when the child starts.
        while (first.load() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    auto stopped = [&] {
        const std::string stat = read_file("/proc/" + std::to_string(first.load()) + "/stat");
        const std::size_t name_end = stat.rfind(')');
        return name_end != std::string::npos && stat.size() > name_end + 2 && stat[name_end + 2] == 'T';
    };
    const auto deadline = std::chrono::steady_clock::now() + run_limit;
    while (!stopped() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    const bool held = stopped();
    if (held) {
        const auto before = snapshot({directory_.path(), folders.root()});
        const ProgramRun second = restart();
        EXPECT_EQ(second.exit_status, 1) << second.shown;
        EXPECT_NE(second.shown.find("Another kalvex is running this computation."), std::string::npos)
            << second.shown;
        EXPECT_EQ(second.shown.find(give_up_advice), std::string::npos) << second.shown;
        EXPECT_EQ(second.shown.find("delete"), std::string::npos) << second.shown;
        EXPECT_EQ(snapshot({directory_.path(), folders.root()}), before);
    }
    kill(first.load(), SIGCONT);
    running.join();
    ASSERT_TRUE(held) << "the first run never stopped at its checkpoint";
    ASSERT_EQ(finished.exit_status, 0) << finished.shown;
    expect_digits_and_nothing_left(c, folders);
}

// Whether the program's process is held by SIGSTOP.
bool process_stopped(pid_t pid) {
    const std::string stat = read_file("/proc/" + std::to_string(pid) + "/stat");
    const std::size_t name_end = stat.rfind(')');
    return name_end != std::string::npos && stat.size() > name_end + 2 && stat[name_end + 2] == 'T';
}

// Whether the process holds its lock on the folder, as the kernel's table of
// locks shows it. Only the table is read: a lock tried by the test itself
// would, for its moment, refuse the program the folder.
bool folder_held_by(pid_t pid, const fs::path& folder) {
    struct stat status {};
    if (::stat(folder.c_str(), &status) != 0) return false;
    char file[64];
    std::snprintf(file, sizeof file, "%02x:%02x:%llu", major(status.st_dev), minor(status.st_dev),
                  static_cast<unsigned long long>(status.st_ino));
    std::istringstream table(read_file("/proc/locks"));
    for (std::string line; std::getline(table, line);) {
        std::istringstream fields(line);
        std::string number, kind, mode, access, holder, locked;
        // A waiter's line ("->") holds nothing.
        if (!(fields >> number >> kind) || kind != "FLOCK") continue;
        if (fields >> mode >> access >> holder >> locked && holder == std::to_string(pid) && locked == file) {
            return true;
        }
    }
    return false;
}

// A second computation started, with swap folders of its own, in the working
// folder of one that computes and has no checkpoint yet (a Newton iteration
// writes its first only at its end): it went ahead, both kept their
// checkpoint under the one name, and the end of either deleted the other's.
// It is refused before it begins, naming the folder, its swap folders keep
// nothing, nothing of the first changes, and the first then finishes with
// MPFR's digits. The swap folders lie on a tmpfs of the test's own, in a
// mount namespace that ends with the child that runs both programs.
TEST_F(SwapResume, SecondComputationInTheWorkingFolderOfARunningOneIsRefused) {
    if (geteuid() != 0) GTEST_SKIP() << "mounting a file system of the test's own needs root";
    const SwapCase& c = swap_cases[0];
    const SwapCase& second_case = swap_cases[2];
    start_oracle(c);
    const fs::path working = fs::canonical(directory_.path());
    const auto child = kalvex_test::run_in_child("", [&]() -> std::string {
        if (unshare(CLONE_NEWNS) != 0) return std::string("skip: no mount namespace: ") + std::strerror(errno);
        if (mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("tmpfs", "/dev/shm", "tmpfs", 0, "size=512m") != 0) {
            return std::string("skip: cannot mount a file system: ") + std::strerror(errno);
        }
        SwapFolders folders(c.folders);
        SwapFolders second_folders(second_case.folders);
        std::atomic<pid_t> first{0};
        ProgramRun finished;
        std::thread running([&] {
            finished = run_program(kalvex_test::sse3_build, answers(c, folders), working, {}, run_limit,
                                   [&](pid_t pid) { first.store(pid); });
        });
        // Held still as soon as it computes: it holds the working folder and
        // has begun to fill its swap folders. A file in its swap folders alone says
        // nothing: the test file of each folder's writability comes and goes
        // while the folders are asked for, before the computation holds its
        // working folder.
        const auto deadline = std::chrono::steady_clock::now() + run_limit;
        auto computing = [&] {
            if (!folder_held_by(first.load(), working)) return false;
            for (const fs::path& path : folders.paths()) {
                for (const std::string& name : names_in(path)) {
                    if (name != "kxr_SwapPathID.txt") return true;
                }
            }
            return false;
        };
        while ((first.load() == 0 || !computing()) && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (first.load() != 0) kill(first.load(), SIGSTOP);
        while (first.load() != 0 && !process_stopped(first.load()) && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        std::string result = "held before its checkpoint: ";
        result += process_stopped(first.load()) && !fs::exists(working / checkpoint_name) ? "yes\n" : "no\n";
        const auto before = snapshot({working, folders.root()});
        const ProgramRun second =
            run_program(kalvex_test::sse3_build, answers(second_case, second_folders), working, {}, run_limit);
        kalvex_test::write_file(working / "second.txt", second.shown);
        result += "second exit " + std::to_string(second.exit_status) + "\n";
        result += second.shown.find("Another kalvex is computing in this working folder.") != std::string::npos
                      ? "refused\n"
                      : "not refused\n";
        result += second.shown.find("\n    " + working.string() + "\n") != std::string::npos ? "folder named\n"
                                                                                             : "folder not named\n";
        result += second.shown.find("Begin Computation:") == std::string::npos ? "never began\n" : "began\n";
        for (const fs::path& path : second_folders.paths()) {
            for (const std::string& name : names_in(path)) result += "left in its folder: " + name + "\n";
        }
        auto after = snapshot({working, folders.root()});
        after.erase((working / "second.txt").string());
        result += after == before ? "first unchanged\n" : "first changed\n";
        kill(first.load(), SIGCONT);
        running.join();
        kalvex_test::write_file(working / "first.txt", finished.shown);
        result += "first exit " + std::to_string(finished.exit_status) + "\n";
        for (const fs::path& path : folders.paths()) {
            for (const std::string& name : names_in(path)) result += "left by the first: " + name + "\n";
        }
        return result;
    });
    if (child.result.rfind("skip: ", 0) == 0) GTEST_SKIP() << child.result;
    const std::string second = read_file(directory_.path() / "second.txt");
    const std::string first = read_file(directory_.path() / "first.txt");
    EXPECT_EQ(child.result,
              "held before its checkpoint: yes\nsecond exit 1\nrefused\nfolder named\nnever began\n"
              "first unchanged\nfirst exit 0\n")
        << second << "\n\n" << first;
    fs::remove(directory_.path() / "second.txt");
    fs::remove(directory_.path() / "first.txt");
    expect_digits_of(c);
    EXPECT_FALSE(fs::exists(directory_.path() / checkpoint_name));
}

// A checkpoint that another build of this version wrote is refused with the
// version message, which now names the build that resumes it and advises no
// deletion; that build then resumes it to the right digits. A checkpoint of
// another version, which no build resumes, keeps the advice to give it up.
TEST_F(SwapResume, CheckpointOfAnotherBuildNamesTheBuildThatResumesIt) {
    __builtin_cpu_init();
    if (!kalvex_test::avx2_build.machine_has_features() || !kalvex_test::builds[2].machine_has_features()) {
        GTEST_SKIP() << "needs a processor that runs the AVX2 and AVX builds";
    }
    const kalvex_test::Build& avx = kalvex_test::builds[2];
    const SwapCase& c = swap_cases[0];
    SwapFolders folders = start_case(c);
    {
        KillPoint kill("KALVEX_KILL_AFTER_CHECKPOINT", 1);
        const ProgramRun run = run_program(kalvex_test::avx2_build, answers(c, folders), directory_.path(), {}, run_limit);
        ASSERT_EQ(run.exit_status, -1) << run.shown;
    }
    const fs::path file = directory_.path() / checkpoint_name;
    const std::string saved = read_file(file);
    // The version text is UTF-16: every other byte. Another version's file
    // differs in the build number; its seal is never reached.
    std::string other_version = saved;
    const std::string build_number = "Build 1001";
    std::string widened;
    for (char ch : build_number) widened += std::string{ch, '\0'};
    const std::size_t at = other_version.find(widened);
    ASSERT_NE(at, std::string::npos);
    other_version[at + 2 * (build_number.size() - 1)] = '2';

    struct Row {
        const char* name;
        const std::string* bytes;
        bool resumable;
    };
    const Row rows[] = {{"AnotherBuild", &saved, true}, {"AnotherVersion", &other_version, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        kalvex_test::write_file(file, *row.bytes);
        const auto before = snapshot({directory_.path(), folders.root()});
        const ProgramRun run =
            run_program(avx, kalvex_test::answers_for(avx, "\n"), directory_.path(), {}, run_limit);
        EXPECT_EQ(run.exit_status, 1) << run.shown;
        EXPECT_NE(run.shown.find("Cannot resume computation. The version does not match."), std::string::npos)
            << run.shown;
        EXPECT_EQ(snapshot({directory_.path(), folders.root()}), before);
        if (row.resumable) {
            EXPECT_NE(run.shown.find("x64 AVX2 - Linux ~ Quon"), std::string::npos) << run.shown;
            EXPECT_NE(run.shown.find("Start the executable \"x64 AVX2 ~ Quon\" in this folder"), std::string::npos)
                << run.shown;
            EXPECT_EQ(run.shown.find(give_up_advice), std::string::npos) << run.shown;
        } else {
            EXPECT_EQ(run.shown.find("x64 AVX2"), std::string::npos) << run.shown;
            EXPECT_NE(run.shown.find(give_up_advice), std::string::npos) << run.shown;
        }
    }
    kalvex_test::write_file(file, saved);
    const ProgramRun resumed = run_program(kalvex_test::avx2_build, kalvex_test::answers_for(kalvex_test::avx2_build, "\n"),
                                           directory_.path(), {}, run_limit);
    ASSERT_EQ(resumed.exit_status, 0) << resumed.shown;
    expect_digits_and_nothing_left(c, folders);
}

// The saved numbers of a RAID-3 path that the resume cannot open (a dying
// drive, through the preloaded library), flagged as failed so that the run
// goes on from parity: from the open that failed on, no file call names the
// folder (the folder calls library watches it), so its saved numbers and
// its marker stay there, and the end of the computation names it as one
// whose files may be deleted by hand. Left so, the folder is free for the
// next computation, whose sweep takes them. (The run deleted them there, and
// the marker, once the computation ended; before that, the saved numbers
// stayed with the marker gone, and every later run on the path was refused
// as holding the numbers of a computation that can still be resumed.)
TEST_F(SwapResume, DriveFlaggedFailedOnResumeKeepsItsFolderAsItIsAndFreeForTheNext) {
    const SwapCase c{"PiRaid3", 3, 0, Oracle::pi, "Pi - % - Chudnovsky", 3, 3};
    SwapFolders folders = start_case(c);
    run_until_killed(c, folders, 2);
    const fs::path& failing = folders.paths().back();
    bool saved_there = false;
    for (const std::string& name : names_in(failing)) saved_there = saved_there || name.rfind("kxr_checkpoint", 0) == 0;
    ASSERT_TRUE(saved_there);
    const fs::path calls_log = directory_.path() / "calls of the resume";
    ProgramRun run;
    {
        const kalvex_test::PreloadSettings failing_opens(KALVEX_FOLDER_CALLS ":" KALVEX_KILL_POINTS,
                                                         {{"KALVEX_FAIL_OPENS_FOLDER", failing.string()},
                                                          {"KALVEX_FOLDER_CALLS_FOLDER", failing.string()},
                                                          {"KALVEX_FOLDER_CALLS_LOG", calls_log.string()}});
        // ENTER to resume, then "Flag the drive as failed and continue".
        run = run_program(kalvex_test::sse3_build, kalvex_test::answers_for(kalvex_test::sse3_build, "\n1\n"),
                          directory_.path(), {}, run_limit);
    }
    ASSERT_EQ(run.exit_status, 0) << run.shown;
    EXPECT_NE(run.shown.find("Flag the drive as failed and continue."), std::string::npos) << run.shown;
    // Nothing in the folder after the open that failed.
    const std::string calls = read_file(calls_log);
    const std::size_t failure = calls.find(" failed\t" + failing.string() + "/kxr_checkpoint");
    ASSERT_NE(failure, std::string::npos) << first_calls(calls);
    const std::string after_flag = calls.substr(calls.find('\n', failure) + 1);
    EXPECT_TRUE(after_flag.empty()) << first_calls(after_flag);
    expect_digits_of(c);
    expect_flagged_folder_left(run.shown, folders, failing);
    const std::vector<std::string> left = names_in(failing);
    EXPECT_TRUE(std::any_of(left.begin(), left.end(), [](const std::string& name) {
        return name.rfind("kxr_checkpoint", 0) == 0;
    }));
    EXPECT_FALSE(fs::exists(directory_.path() / checkpoint_name));

    // The same computation again, on the same folders, from the start.
    fs::remove(directory_.path() / file_name(c.file_stem, "Dec"));
    fs::remove(directory_.path() / file_name(c.file_stem, "Hex"));
    run = run_program(kalvex_test::sse3_build, answers(c, folders), directory_.path(), {}, run_limit);
    ASSERT_EQ(run.exit_status, 0) << run.shown;
    expect_digits_and_nothing_left(c, folders);
}

// A computation given up by deleting only its checkpoint file: another one
// runs in the same folders, and ends leaving nothing behind. (The given-up
// run's saved numbers stayed beside the new run's markers, and once those
// were gone every later run on the folders was refused as holding the
// numbers of a computation that can still be resumed.)
TEST_F(SwapResume, ComputationGivenUpByDeletingItsCheckpointLeavesNothingBehind) {
    const SwapCase& c = swap_cases[0];
    SwapFolders folders = start_case(c);
    // Pi saves numbers of other names than the square root's.
    run_until_killed(resumed_cases[1].run, folders, 2);
    fs::remove(directory_.path() / checkpoint_name);
    const ProgramRun run = run_program(kalvex_test::sse3_build, answers(c, folders), directory_.path(), {}, run_limit);
    ASSERT_EQ(run.exit_status, 0) << run.shown;
    expect_digits_and_nothing_left(c, folders);
}

// A working swap file (no saved number, which its residue would guard) that
// holds other words than were written, through the preloaded library: every
// write into it reaches the disk inverted, as a failing drive or a stray
// writer could leave it. The residue kept of each block it wrote finds that
// on the first read, before Newton's check on the square of the estimate
// would. The report names the file, and under it says whether the next start
// resumes: before the first checkpoint the computation starts over; after it,
// the checkpoint is kept and the next start resumes to MPFR's digits. (The
// report stopped at "Convergence Failure" and an error code, with no word of
// the swap files or of the checkpoint.)
// The square of the estimate, in the first folder.
constexpr const char* changed_file = "kxr_invsqrt_S.sf";
struct ChangedFileCase {
    SwapCase run;
    int after_checkpoints;
    bool resumes;
};
const ChangedFileCase changed_file_cases[] = {
    {{"Sqrt2BeforeAnyCheckpoint", 0, 2, Oracle::sqrt, "Sqrt(2) - % - Newton", 2, 2}, 0, false},
    {{"PiAfterItsSeriesCheckpoint", 3, 0, Oracle::pi, "Pi - % - Chudnovsky", 2, 2}, 1, true},
};

class SwapFileChanged : public SwapResume, public ::testing::WithParamInterface<ChangedFileCase> {};

TEST_P(SwapFileChanged, StopSaysASwapFileMayHaveChangedAndWhetherTheNextStartResumes) {
    const ChangedFileCase& changed = GetParam();
    const SwapCase& c = changed.run;
    SwapFolders folders = start_case(c);
    ProgramRun run;
    {
        const PreloadSettings writes({{"KALVEX_CHANGE_WRITES_SUFFIX", (folders.paths()[0] / changed_file).string()},
                                      {"KALVEX_CHANGE_WRITES_AFTER", std::to_string(changed.after_checkpoints)}});
        run = run_program(kalvex_test::sse3_build, answers(c, folders), directory_.path(), {}, run_limit);
    }
    ASSERT_EQ(run.exit_status, 1) << run.shown;
    const std::size_t report = run.shown.find("Exception Encountered: Generic Exception\nError Code: 5\n"
                                              "A swap file holds other words than were written to it.\n");
    ASSERT_NE(report, std::string::npos) << run.shown;
    EXPECT_NE(run.shown.find("Its member file:\n" + (folders.paths()[0] / changed_file).string() + "\n", report),
              std::string::npos)
        << run.shown;
    EXPECT_EQ(run.shown.find("Convergence Failure"), std::string::npos) << run.shown;
    const std::size_t note = run.shown.find(
        "The computation stopped while its numbers were in swap files. A swap file\n"
        "changed on disk (by a failing drive or a stray write), whose words no longer\n"
        "hold what was written, is one cause of such a stop.\n\n");
    ASSERT_NE(note, std::string::npos) << run.shown;
    EXPECT_GT(note, report) << run.shown;
    EXPECT_EQ(run.shown.find("Writing Decimal Digits"), std::string::npos) << run.shown;
    const std::string resumes =
        "Its checkpoint is kept:\n    kalvex Checkpoint File.txt\nin the folder\n    " +
        fs::canonical(directory_.path()).string() +
        "\n\nThe next start of kalvex in that folder resumes the computation from its last\ncheckpoint";
    const std::string starts_over = "No checkpoint had been written yet: the computation has to start over.";
    if (!changed.resumes) {
        EXPECT_NE(run.shown.find(starts_over, note), std::string::npos) << run.shown;
        EXPECT_EQ(run.shown.find("resumes"), std::string::npos) << run.shown;
        expect_nothing_left(folders);
        return;
    }
    EXPECT_NE(run.shown.find(resumes, note), std::string::npos) << run.shown;
    EXPECT_EQ(run.shown.find(starts_over), std::string::npos) << run.shown;
    ASSERT_TRUE(fs::exists(directory_.path() / checkpoint_name));
    const ProgramRun resumed = restart();
    EXPECT_NE(resumed.shown.find("An unfinished computation has been found.\nResuming..."), std::string::npos)
        << resumed.shown;
    ASSERT_EQ(resumed.exit_status, 0) << resumed.shown;
    expect_digits_and_nothing_left(c, folders);
}

INSTANTIATE_TEST_SUITE_P(NewtonCheck, SwapFileChanged, ::testing::ValuesIn(changed_file_cases),
                         [](const ::testing::TestParamInfo<ChangedFileCase>& info) { return info.param.run.label; });

}  // namespace

}  // namespace swap_compute_test
