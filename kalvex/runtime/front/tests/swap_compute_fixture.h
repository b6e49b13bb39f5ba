// The fixture of the swap-mode tests that run the executable the way a user
// runs it: the settings menu picks the constant, the digits, swap mode, the
// smallest memory cap (a few MiB above it where the smallest takes minutes)
// and a RAID 0 or RAID 3 configuration over fresh folders; the digit files
// are compared whole with MPFR's (Zeta(3): a series of its own, see the
// oracle). Runs are killed, changed or made to fail through the libraries
// preloaded into the executable. What one test file alone uses stays in it.
// The test files compile in unity batches, so what is here is inline (or a
// class) in the files' one named namespace: defined once whether or not the
// files share a batch, and no warning where a batch leaves some of it unused.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "kalvex/testing/child_process.h"
#include "kalvex/testing/digit_oracle.h"
#include "kalvex/testing/mount_namespace.h"
#include "kalvex/testing/preload_settings.h"
#include "kalvex/testing/private_tmpfs.h"
#include "kalvex/testing/program_runner.h"

namespace swap_compute_test {

namespace fs = std::filesystem;
using kalvex_test::Oracle;
using kalvex_test::ProgramRun;
using kalvex_test::read_file;
using kalvex_test::run_program;
using kalvex_test::shown_size_bound;
using kalvex_test::ScratchDirectory;

// The smallest size swap mode accepts; with the smallest memory cap every
// phase runs swap levels.
inline constexpr std::uint64_t swap_digits = 1'000'000;
// A limit only against a run that hangs: loaded machines take far longer
// than an idle one.
inline constexpr auto run_limit = std::chrono::seconds(600);
inline const std::string checkpoint_name = "kalvex Checkpoint File.txt";

inline std::uint64_t hex_digits_for(std::uint64_t dec) {
    return static_cast<std::uint64_t>(static_cast<double>(dec) * 0.8304820237218407) + 1;
}

// Swap folders on the program's private tmpfs: the layer falls back to
// buffered transfers there, which keeps the runs short.
class SwapFolders {
public:
    explicit SwapFolders(int count) {
        std::string pattern = (kalvex_test::private_tmpfs() / "kalvex-swap-test-XXXXXX").string();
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
inline std::map<std::string, std::string> snapshot(const std::vector<fs::path>& roots) {
    std::map<std::string, std::string> files;
    for (const fs::path& root : roots) {
        for (const auto& entry : fs::recursive_directory_iterator(root)) {
            if (entry.is_regular_file()) files[entry.path().string()] = read_file(entry.path());
        }
    }
    return files;
}

inline std::vector<std::string> names_in(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    return names;
}

// The validation file is UTF-16; its ASCII text is every other byte.
inline std::string validation_text(const fs::path& folder) {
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
    int raid;                 // quick configuration 1 (the default path), 2 (RAID 0) or 3 (RAID 3)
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

inline const SwapCase swap_cases[] = {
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
inline const ResumeCase resumed_cases[] = {
    {{"EExp1Raid0", 2, 0, Oracle::e, "e - % - exp(1)", 2, 2}, 1},
    {{"PiChudnovskyRaid0", 3, 0, Oracle::pi, "Pi - % - Chudnovsky", 2, 2}, 1},
    {{"LemniscateGaussRaid0", 7, 0, Oracle::lemniscate, "Lemniscate - % - Gauss", 2, 2}, 25},
    {{"Log2Machin1Raid0", 5, 2, Oracle::log, "Log(2) - % - Machin 1", 2, 2, 0, "146MB"}, 1, 1},
    {{"Zeta3Az2Raid0", 6, 0, Oracle::zeta3, "Zeta(3) - % - Amdeberhan-Zeiberger 2", 2, 2, 0, "147MB"}, 1, 1},
};

inline std::string file_name(const char* stem, const char* radix) {
    std::string name = stem;
    name.replace(name.find('%'), 1, radix);
    return name + ".txt";
}

// Entry 3: constant, digits, four threads, swap mode, the quick
// configuration over the folders, the smallest memory cap, start.
inline std::string answers(const SwapCase& c, const std::vector<fs::path>& paths) {
    std::string input = "3\n1\n" + std::to_string(c.menu_id) + "\n";
    if (c.parameter != 0) input += std::to_string(c.parameter) + "\n";
    if (c.algorithm != 0) input += "2\n" + std::to_string(c.algorithm) + "\n";
    input += "3\n" + std::to_string(c.digits) + "\n5\n4\n8\n2\n";
    if (c.groups > 1) {
        // Cleared, the groups added, then each path into its group.
        input += "10\n6\n";
        for (int g = 0; g < c.groups; g++) input += "4\n1\n";
        const std::size_t per_group = paths.size() / static_cast<std::size_t>(c.groups);
        for (std::size_t p = 0; p < paths.size(); p++) {
            input += "5\n" + std::to_string(p / per_group) + "\n" + paths[p].string() + "\n";
        }
        input += "0\n";
    } else if (c.raid == 1) {
        // The default path only: the working folder.
        input += "10\n1\n";
    } else {
        input += "10\n" + std::to_string(c.raid) + "\n" + std::to_string(paths.size()) + "\n";
        for (const fs::path& path : paths) input += path.string() + "\n";
    }
    input += "13\n" + std::string(c.memory_cap) + "\n0\n";
    return kalvex_test::answers_for(kalvex_test::sse3_build, input);
}

inline std::string answers(const SwapCase& c, const SwapFolders& folders) { return answers(c, folders.paths()); }

// The answers over the paths, ending with the last that names the folder
// last: where the set-up refuses its folders it asks for them again, and
// answers after it would be read as paths or set up other folders.
inline std::string answers_up_to(const SwapCase& c, const std::vector<fs::path>& paths, const fs::path& last) {
    std::string input = answers(c, paths);
    const std::size_t at = input.rfind("\n" + last.string() + "\n");
    EXPECT_NE(at, std::string::npos) << input;
    if (at != std::string::npos) input.resize(at + last.string().size() + 2);
    return input;
}

// The end's note on a flagged folder (named: where it names the folder)
// lists, one a line under "may be deleted by hand:", the files the folder
// holds, read here; where the flag was an earlier start's (its resume said
// so), which this start never saw, it names none and says that any may go.
// (The note gave only patterns, "kxr_*.sf" and the like, where the folder
// was gone too.)
inline void expect_left_files_named(const std::string& shown, std::size_t named, const fs::path& flagged) {
    if (shown.find("was flagged as failed:\n" + flagged.string() + "\n") != std::string::npos) {
        EXPECT_NE(shown.find("Any files an earlier start of the computation left there", named), std::string::npos)
            << shown;
        return;
    }
    const std::string header = "may be deleted by hand:\n";
    const std::size_t listed = shown.find(header, named);
    ASSERT_NE(listed, std::string::npos) << shown;
    std::vector<std::string> there = names_in(flagged);
    std::sort(there.begin(), there.end());
    std::string expected;
    for (const std::string& name : there) expected += "    " + name + "\n";
    const std::size_t from = listed + header.size();
    EXPECT_EQ(shown.substr(from, expected.size()), expected) << shown;
    EXPECT_NE(shown.compare(from + expected.size(), 4, "    "), 0) << "more files named than there are\n" << shown;
}

class SwapFixture : public ::testing::Test {
protected:
    // MPFR's texts of the case, worked out while the test runs the program;
    // started before any thread of the test's own.
    void start_oracle(const SwapCase& c) {
        oracle_.emplace(c.oracle, c.parameter, c.digits, hex_digits_for(c.digits));
    }

    void expect_digits_of(const SwapCase& c) { expect_digits_in(c, directory_.path()); }

    // The digit files a run of the case wrote in its working folder are MPFR's.
    void expect_digits_in(const SwapCase& c, const fs::path& working) {
        if (!oracle_) start_oracle(c);
        const kalvex_test::OracleTexts expected = oracle_->texts();
        const std::string dec = read_file(working / file_name(c.file_stem, "Dec"));
        const std::string hex = read_file(working / file_name(c.file_stem, "Hex"));
        EXPECT_TRUE(dec == expected.dec) << "decimal file differs in " << working;
        EXPECT_TRUE(hex == expected.hex) << "hexadecimal file differs in " << working;
    }

    // Nothing of the run remains but its digit and validation files.
    void expect_nothing_left(const SwapFolders& folders) {
        for (const fs::path& path : folders.paths()) EXPECT_TRUE(names_in(path).empty()) << path;
        expect_no_checkpoint_left();
    }

    // The end of a computation that ran without a flagged path names its
    // folder and says that what it holds may go. That folder still holds its
    // marker: nothing there was touched after the flag. Every other folder is
    // empty, and the working folder is left as a finished run leaves it.
    void expect_flagged_folder_left(const std::string& shown, const SwapFolders& folders, const fs::path& flagged) {
        const std::size_t named = shown.find("was not touched again after the flag:\n" + flagged.string() + "\n");
        EXPECT_NE(named, std::string::npos) << shown;
        EXPECT_NE(shown.find("may be deleted by hand", named), std::string::npos) << shown;
        expect_left_files_named(shown, named, flagged);
        EXPECT_TRUE(fs::exists(flagged / "kxr_SwapPathID.txt")) << flagged;
        for (const fs::path& path : folders.paths()) {
            if (path != flagged) {
                EXPECT_TRUE(names_in(path).empty()) << path;
            }
        }
        expect_no_checkpoint_left();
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

private:
    // Neither the checkpoint nor a new file that was to replace it outlives
    // the computation. Two writers make the new file: each checkpoint, and
    // the rewrite of the last one that records a flagged path.
    void expect_no_checkpoint_left() const {
        EXPECT_FALSE(fs::exists(directory_.path() / checkpoint_name));
        EXPECT_FALSE(fs::exists(directory_.path() / "kalvex Checkpoint File (new).txt"));
    }
};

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
inline std::vector<std::pair<const char*, std::string>> failing_write_back(const fs::path& folder, int kill_after) {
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
        const ProgramRun run = killed_first_run(c, folders, directory_.path(), stride);
        ASSERT_EQ(run.exit_status, -1) << run.shown;
        ASSERT_TRUE(fs::exists(directory_.path() / checkpoint_name));
    }

    ProgramRun restart() {
        return run_program(kalvex_test::sse3_build, kalvex_test::answers_for(kalvex_test::sse3_build, "\n"),
                           directory_.path(), {}, run_limit);
    }

    // A first run in working, killed right after its after-th checkpoint.
    // A computation's identity is a digest of its settings, its start time
    // (to the second) and its event log (stamped to the second and the
    // millisecond): two computations of one case, begun in the same second
    // with piped answers, may carry one identity, and each then takes the
    // other's drives for its own. The tests that hand one computation's
    // drives to another are about computations that differ, so each begins
    // in a second of its own.
    static ProgramRun killed_first_run(const SwapCase& c, const SwapFolders& folders, const fs::path& working,
                                       int after) {
        static std::time_t last_ended = 0;
        while (std::time(nullptr) <= last_ended) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        KillPoint kill("KALVEX_KILL_AFTER_CHECKPOINT", after);
        ProgramRun run = run_program(kalvex_test::sse3_build, answers(c, folders), working, {}, run_limit);
        last_ended = std::time(nullptr);
        return run;
    }

    // The first run in working, killed right after its after-th checkpoint.
    static void run_until_killed_in(const SwapCase& c, const SwapFolders& folders, const fs::path& working,
                                    int after) {
        const ProgramRun run = killed_first_run(c, folders, working, after);
        ASSERT_EQ(run.exit_status, -1) << run.shown;
    }

    // The first run in working, killed right after its first checkpoint, and
    // that folder then copied whole to backup, as a backup of it is taken.
    static void run_until_killed_and_copied(const SwapCase& c, const SwapFolders& folders, const fs::path& working,
                                            const fs::path& backup) {
        fs::create_directory(working);
        run_until_killed_in(c, folders, working, 1);
        fs::copy(working, backup, fs::copy_options::recursive);
    }

    // The first run in the fresh folder working, killed right after its
    // backup_after-th checkpoint; that folder copied whole to backup; then
    // resumed there and killed right after its later-th checkpoint since.
    static void run_on_past_a_backup(const SwapCase& c, const SwapFolders& folders, const fs::path& working,
                                     const fs::path& backup, int backup_after, int later) {
        fs::create_directory(working);
        run_until_killed_in(c, folders, working, backup_after);
        fs::copy(working, backup, fs::copy_options::recursive);
        KillPoint kill("KALVEX_KILL_AFTER_CHECKPOINT", later);
        const ProgramRun resumed = start_with_enter(working);
        ASSERT_EQ(resumed.exit_status, -1) << resumed.shown;
    }

    static ProgramRun start_with_enter(const fs::path& working) {
        return run_program(kalvex_test::sse3_build, kalvex_test::answers_for(kalvex_test::sse3_build, "\n"), working,
                           {}, run_limit);
    }

    // The first run in the fresh folder working, killed right after its
    // after-th checkpoint; its working folder then renamed to renamed.
    static void run_until_killed_then_renamed(const SwapCase& c, const SwapFolders& folders, const fs::path& working,
                                              const fs::path& renamed, int after) {
        fs::create_directory(working);
        run_until_killed_in(c, folders, working, after);
        fs::rename(working, renamed);
    }

    // The start in working, given only ENTER, resumes to MPFR's digits and
    // leaves nothing of the computation behind.
    void expect_resumes_with_only_enter(const SwapCase& c, const SwapFolders& folders, const fs::path& working) {
        const ProgramRun run = start_with_enter(working);
        EXPECT_NE(run.shown.find("An unfinished computation has been found.\nResuming..."), std::string::npos)
            << run.shown;
        EXPECT_EQ(run.shown.find("A Raid-File operation has failed."), std::string::npos) << run.shown;
        ASSERT_EQ(run.exit_status, 0) << run.shown;
        const kalvex_test::OracleTexts expected = oracle_->texts();
        EXPECT_TRUE(read_file(working / file_name(c.file_stem, "Dec")) == expected.dec) << "decimal file differs";
        EXPECT_TRUE(read_file(working / file_name(c.file_stem, "Hex")) == expected.hex) << "hexadecimal file differs";
        for (const fs::path& path : folders.paths()) EXPECT_TRUE(names_in(path).empty()) << path;
        EXPECT_FALSE(fs::exists(working / checkpoint_name));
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

// Whether a line "File: <folder>/<name>" names a member file of folder
// holding number, after the mend's warning.
inline bool names_member_of(const std::string& shown, const fs::path& folder, const char* number) {
    const std::string mended = "A swap file holds other words than were written to it. Recovering from parity.";
    const std::string file = "File: " + folder.string() + "/";
    for (std::size_t at = shown.find(file, shown.find(mended)); at != std::string::npos; at = shown.find(file, at + 1)) {
        const std::size_t end = shown.find('\n', at);
        if (shown.substr(at, end - at).ends_with(number)) return true;
    }
    return false;
}

// Pi over RAID 3, which the tables of several test files share.
inline const SwapCase pi_over_three{"Raid3RunningFlip", 3, 0, Oracle::pi, "Pi - % - Chudnovsky", 3, 3};
inline const SwapCase pi_over_four{"Raid3FourFoldersRunningFlip", 3, 0, Oracle::pi, "Pi - % - Chudnovsky", 3, 4};
inline const SwapCase pi_two_million_over_three{"Raid3TwoMillion", 3, 0, Oracle::pi, "Pi - % - Chudnovsky", 3, 3, 0,
                                                "1", 2'000'000};
inline const SwapCase pi_two_million_over_four{"Raid3TwoMillionFourFolders", 3, 0, Oracle::pi, "Pi - % - Chudnovsky",
                                               3, 4, 0, "1", 2'000'000};
// At 2,000,000 digits Pi's SeriesQ holds 830,528 bytes of words: a row of
// the first member's block (262,144 bytes) and the second's, then, in row
// 1, the first member's block and 44,096 bytes of the second's over three
// folders; over four, 44,096 bytes of the first member's block in row 1.
inline constexpr long second_row = 262'144;

inline void flip_bit(const fs::path& file, long at) {
    std::string bytes = read_file(file);
    ASSERT_LT(static_cast<std::size_t>(at), bytes.size()) << file;
    bytes[static_cast<std::size_t>(at)] = static_cast<char>(bytes[static_cast<std::size_t>(at)] ^ 0x10);
    kalvex_test::write_file(file, bytes);
}

inline const std::string give_up_advice = "To give up the computation and start afresh, delete this file";

// The first line of the refusal of swap paths that hold saved numbers: one
// path, or several named together.
inline const std::string saved_numbers_refused =
    "This path holds the saved numbers (\"kxr_checkpoint*.ksf\") of an interrupted\n"
    "computation, which no other run of kalvex takes:\n";
inline const std::string saved_numbers_refused_together =
    "These paths hold saved numbers (\"kxr_checkpoint*.ksf\") of interrupted\n"
    "computations, which no other run of kalvex takes:\n";

// What the last refusal of swap paths that hold saved numbers in shown
// names: the paths (each on a line of its own under the first line, or
// after what the one before shows of whose they are), and the working
// folders whose checkpoint it says to delete too.
struct SavedNumbersRefusal {
    std::vector<fs::path> paths;
    std::vector<fs::path> checkpoint_folders;
    std::string advice;  // from "Where it was given up, delete" to its end
};
inline SavedNumbersRefusal saved_numbers_refusal(const std::string& shown) {
    SavedNumbersRefusal refusal;
    const std::size_t one = shown.rfind(saved_numbers_refused);
    const std::size_t together = shown.rfind(saved_numbers_refused_together);
    std::size_t head = one;
    if (one == std::string::npos || (together != std::string::npos && together > one)) head = together;
    if (head == std::string::npos) return refusal;
    const std::size_t choose = shown.find("\nChoose ", head);
    const std::size_t advice = shown.find("Where it was given up, delete", head);
    if (choose == std::string::npos || advice == std::string::npos) return refusal;
    std::istringstream named(shown.substr(head, choose - head));
    std::string previous;
    for (std::string line; std::getline(named, line); previous = line) {
        if (line.rfind("/", 0) == 0 && previous != "Its marker names the working folder of their computation:") {
            refusal.paths.push_back(line);
        }
    }
    // Broken where the line would pass the 80th column: after "their" for
    // one path, after "working" for several.
    std::string checkpoints_named = "in the working folder of their\ncomputation:\n";
    const std::size_t sentence_end = shown.find(".\n", advice);
    std::size_t checkpoints = shown.find(checkpoints_named, advice);
    if (checkpoints == std::string::npos || checkpoints > sentence_end) {
        checkpoints_named = "in the working\nfolder of their computation:\n";
        checkpoints = shown.find(checkpoints_named, advice);
    }
    if (checkpoints == std::string::npos || checkpoints > sentence_end) {
        refusal.advice = shown.substr(advice, sentence_end - advice + 1);
        return refusal;
    }
    std::size_t at = checkpoints + checkpoints_named.size();
    for (std::size_t end = shown.find('\n', at); end != std::string::npos && shown[at] == '/';
         at = end + 1, end = shown.find('\n', at)) {
        refusal.checkpoint_folders.push_back(shown.substr(at, end - at));
    }
    refusal.advice = shown.substr(advice, at - advice);
    return refusal;
}

// The refusal followed as the user reads it: in every path it names, the
// file its advice names first and every file of the pattern it names next
// deleted, and the file it names last in each working folder it names for
// it. Answers the paths named.
inline std::vector<fs::path> follow_saved_numbers_refusal(const std::string& shown) {
    const SavedNumbersRefusal refusal = saved_numbers_refusal(shown);
    std::vector<std::string> quoted;
    for (std::size_t at = refusal.advice.find('"'); at != std::string::npos;) {
        const std::size_t end = refusal.advice.find('"', at + 1);
        if (end == std::string::npos) break;
        quoted.push_back(refusal.advice.substr(at + 1, end - at - 1));
        at = refusal.advice.find('"', end + 1);
    }
    EXPECT_GE(quoted.size(), 2u) << refusal.advice;
    if (quoted.size() < 2) return refusal.paths;
    const std::string& pattern = quoted[1];
    const std::size_t star = pattern.find('*');
    EXPECT_NE(star, std::string::npos) << pattern;
    for (const fs::path& path : refusal.paths) {
        fs::remove(path / quoted[0]);
        for (const std::string& name : names_in(path)) {
            if (name.size() >= pattern.size() - 1 && name.rfind(pattern.substr(0, star), 0) == 0 &&
                name.ends_with(pattern.substr(star + 1))) {
                fs::remove(path / name);
            }
        }
    }
    EXPECT_EQ(refusal.checkpoint_folders.empty(), quoted.size() < 3) << refusal.advice;
    for (const fs::path& folder : refusal.checkpoint_folders) fs::remove(folder / quoted.back());
    return refusal.paths;
}

}  // namespace swap_compute_test
