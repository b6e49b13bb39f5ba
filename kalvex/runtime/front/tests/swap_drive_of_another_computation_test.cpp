// A drive of another computation, which can still be resumed, mounted in
// the place of one of this computation's swap folders at a start: the resume
// never writes, creates or deletes anything in it, and both computations
// still finish. A working folder renamed while its computation was stopped
// is no other computation's.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <set>
#include <sstream>

#include "kalvex/runtime/front/tests/swap_compute_fixture.h"

namespace swap_compute_test {

namespace {

// Every entry of the folders with its size, a hash of its bytes and its
// modification time, and each folder's own: a file written, created, renamed
// or deleted there (a test file made and removed again included) changes it.
std::map<std::string, std::string> folder_state(const std::vector<fs::path>& folders) {
    auto stamp = [](const fs::path& path) {
        struct stat about {};
        if (::stat(path.c_str(), &about) != 0) return std::string("gone");
        return std::to_string(about.st_mtim.tv_sec) + "." + std::to_string(about.st_mtim.tv_nsec);
    };
    std::map<std::string, std::string> state;
    for (const fs::path& folder : folders) {
        state[folder.string()] = stamp(folder);
        for (const auto& entry : fs::directory_iterator(folder)) {
            const std::string bytes = read_file(entry.path());
            state[entry.path().string()] = stamp(entry.path()) + ", " + std::to_string(bytes.size()) + " bytes, hash " +
                                           std::to_string(std::hash<std::string>{}(bytes));
        }
    }
    return state;
}

// The lines of a folder-calls log whose call writes, creates, renames or
// deletes (an open is logged without its flags: one that creates or writes
// shows in the calls that follow it, or in the folder's state).
std::string changing_calls(const std::string& log) {
    static const std::set<std::string> changing = {
        "creat",    "creat64",   "unlink",    "unlinkat",       "remove", "rmdir",    "mkdir", "mkdirat",
        "truncate", "chmod",     "ftruncate", "fallocate",      "rename", "renameat", "write", "pwrite",
        "pwrite64", "fdatasync", "fsync",     "posix_fallocate", "rename to", "renameat to"};
    std::string found;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        const std::string call = line.substr(0, line.find('\t'));
        if (changing.count(call) != 0 || call.find(" failed") != std::string::npos) found += line + "\n";
    }
    return found;
}

std::set<std::string> saved_number_names(const fs::path& folder) {
    std::set<std::string> names;
    for (const std::string& name : names_in(folder)) {
        if (name.rfind("kxr_checkpoint", 0) == 0) names.insert(name);
    }
    return names;
}

// Two RAID-3 Pi computations on one machine, each stopped after a
// checkpoint: X, and Y, whose working folder is the test's. One or two of
// Y's drives come up at X's mount points (as after a restart with drives
// mounted by device name): here Y's folders take X's folders' places. X,
// started and given only the resume's ENTER, names each such folder with Y's
// working folder and ends at its menu (one drive: its group can go on
// without it; the end of the input keeps X's checkpoint) or its stop (two:
// the group cannot); answered with a flag, X goes on without the path to
// MPFR's digits. Nothing in Y's folders is written, created, renamed or
// deleted, and Y, its folders back in place, resumes to MPFR's digits. The
// same where Y's saved numbers carry X's names. (X once wrote its own
// working folder into Y's markers and deleted Y's saved numbers there as
// unnamed by its checkpoint, and over same-named ones wrote its own words
// "from parity": Y could not be finished.)
struct ForeignDrives {
    const char* label;
    std::size_t exchanged;  // Y's first folders, mounted at X's places
    bool same_names;        // Y's saved numbers named as X's
    bool flagged = false;   // X's menu answered with a flag
};
const ForeignDrives foreign_drives[] = {
    {"OneDrive", 1, false},
    {"TwoDrives", 2, false},
    {"OneDriveSameNamedNumbers", 1, true},
    {"OneDriveFlagged", 1, false, true},
};
void PrintTo(const ForeignDrives& row, std::ostream* out) { *out << row.label; }

class AnotherComputationsDrive : public SwapResume, public ::testing::WithParamInterface<ForeignDrives> {};

TEST_P(AnotherComputationsDrive, IsNeverWrittenAndItsComputationResumes) {
    const ForeignDrives& row = GetParam();
    // Killed after the same checkpoint at another digit count, Y's saved
    // numbers carry X's names; killed after another, other names.
    SwapCase y_case = pi_over_three;
    y_case.digits = swap_digits + (row.same_names ? 100'000 : 0);
    const SwapCase& x_case = pi_over_three;
    SwapFolders y_folders = start_case(y_case);
    run_until_killed(y_case, y_folders, row.same_names ? 2 : 1);
    ScratchDirectory x_directory;
    SwapFolders x_folders(x_case.folders);
    {
        KillPoint kill("KALVEX_KILL_AFTER_CHECKPOINT", 2);
        const ProgramRun run =
            run_program(kalvex_test::sse3_build, answers(x_case, x_folders), x_directory.path(), {}, run_limit);
        ASSERT_EQ(run.exit_status, -1) << run.shown;
    }
    const std::set<std::string> x_names = saved_number_names(x_folders.paths()[0]);
    const std::set<std::string> y_names = saved_number_names(y_folders.paths()[0]);
    ASSERT_FALSE(y_names.empty());
    ASSERT_EQ(x_names == y_names, row.same_names) << "the names of the saved numbers";

    // Y's folders at X's places, X's own set aside.
    std::vector<fs::path> mounted;
    for (std::size_t p = 0; p < row.exchanged; p++) {
        const fs::path& place = x_folders.paths()[p];
        fs::rename(place, x_folders.root() / ("aside" + std::to_string(p)));
        fs::rename(y_folders.paths()[p], place);
        mounted.push_back(place);
    }
    const auto before = folder_state(mounted);
    const fs::path calls = x_directory.path() / "calls in the first";
    ProgramRun x_run;
    {
        // The first of them watched: X may look, never change.
        const kalvex_test::PreloadSettings watching(
            KALVEX_FOLDER_CALLS, {{"KALVEX_FOLDER_CALLS_FOLDER", mounted[0].string()},
                                  {"KALVEX_FOLDER_CALLS_LOG", calls.string()}});
        x_run = run_program(kalvex_test::sse3_build,
                            kalvex_test::answers_for(kalvex_test::sse3_build, row.flagged ? "\n1\n" : "\n"),
                            x_directory.path(), {}, run_limit);
    }
    EXPECT_EQ(folder_state(mounted), before) << x_run.shown;
    // The watch saw X look at the folder: its marker read.
    const std::string log = fs::exists(calls) ? read_file(calls) : std::string();
    EXPECT_NE(log.find("\t" + (mounted[0] / "kxr_SwapPathID.txt").string() + "\n"), std::string::npos) << log;
    EXPECT_EQ(changing_calls(log), "");
    fs::remove(calls);
    EXPECT_EQ(x_run.shown.find("Recovering from parity"), std::string::npos) << x_run.shown;
    // The program names Y's working folder as it found it, every link
    // resolved (the temporary folder may be reached through one); the swap
    // folders as they were given.
    const std::string y_working = fs::canonical(directory_.path()).string();
    if (row.flagged) {
        EXPECT_EQ(x_run.exit_status, 0) << x_run.shown;
        EXPECT_NE(x_run.shown.find("is flagged as failed at this start:\n" + mounted[0].string() + "\n"),
                  std::string::npos)
            << x_run.shown;
        // X computes what Y does: the same constant to as many digits.
        const kalvex_test::OracleTexts expected = oracle_->texts();
        EXPECT_TRUE(read_file(x_directory.path() / file_name(x_case.file_stem, "Dec")) == expected.dec)
            << "X's decimal file differs";
        EXPECT_TRUE(read_file(x_directory.path() / file_name(x_case.file_stem, "Hex")) == expected.hex)
            << "X's hexadecimal file differs";
        EXPECT_FALSE(fs::exists(x_directory.path() / checkpoint_name));
        // The end names whose drive the flagged folder holds, and asks for
        // nothing there to be deleted: its files are Y's, which still
        // resumes from them.
        const std::size_t named =
            x_run.shown.find("was not touched again after the flag:\n" + mounted[0].string() + "\n");
        ASSERT_NE(named, std::string::npos) << x_run.shown;
        EXPECT_NE(x_run.shown.find("It holds the drive of another computation, which can still be resumed from\n"
                                   "its own working folder:\n" +
                                       y_working + "\n",
                                   named),
                  std::string::npos)
            << x_run.shown;
        EXPECT_EQ(x_run.shown.find("may be deleted by hand", named), std::string::npos) << x_run.shown;
    } else {
        EXPECT_EQ(x_run.exit_status, 1) << x_run.shown;
        EXPECT_EQ(x_run.shown.find("Begin Computation:"), std::string::npos) << x_run.shown;
        EXPECT_TRUE(fs::exists(x_directory.path() / checkpoint_name));
    }
    for (const fs::path& place : mounted) {
        EXPECT_NE(x_run.shown.find(place.string() + "\n"), std::string::npos) << x_run.shown;
    }
    EXPECT_NE(x_run.shown.find("Its marker belongs to another computation, which can still be resumed from\n"
                               "its own working folder:\n" +
                               y_working + "\n"),
              std::string::npos)
        << x_run.shown;
    if (row.exchanged == 1) {
        EXPECT_NE(x_run.shown.find("This raid group can tolerate 1 more failure."), std::string::npos) << x_run.shown;
        EXPECT_EQ(x_run.shown.find("End of input") != std::string::npos, !row.flagged) << x_run.shown;
    } else {
        EXPECT_EQ(x_run.shown.find("A Raid-File operation has failed."), std::string::npos) << x_run.shown;
        EXPECT_NE(x_run.shown.find("Swap folders of one group cannot be used."), std::string::npos) << x_run.shown;
    }

    // Each drive back at its own place: Y resumes.
    for (std::size_t p = 0; p < row.exchanged; p++) {
        fs::rename(x_folders.paths()[p], y_folders.paths()[p]);
        fs::rename(x_folders.root() / ("aside" + std::to_string(p)), x_folders.paths()[p]);
    }
    const ProgramRun y_run = restart();
    EXPECT_NE(y_run.shown.find("An unfinished computation has been found.\nResuming..."), std::string::npos)
        << y_run.shown;
    EXPECT_EQ(y_run.shown.find("A Raid-File operation has failed."), std::string::npos) << y_run.shown;
    ASSERT_EQ(y_run.exit_status, 0) << y_run.shown;
    expect_digits_and_nothing_left(y_case, y_folders);
}

INSTANTIATE_TEST_SUITE_P(AtAStart, AnotherComputationsDrive, ::testing::ValuesIn(foreign_drives),
                         [](const ::testing::TestParamInfo<ForeignDrives>& info) { return info.param.label; });

// A computation whose working folder was renamed while it was stopped: its
// markers name a folder that holds no checkpoint any more, so its swap
// folders are its own; the restart in the renamed folder, given only the
// ENTER, resumes to MPFR's digits, its markers naming the new folder.
TEST_F(SwapResume, RenamedWorkingFolderResumesWithOnlyEnter) {
    const SwapCase& c = pi_over_three;
    SwapFolders folders = start_case(c);
    const fs::path before = directory_.path() / "before";
    const fs::path after = directory_.path() / "after";
    fs::create_directory(before);
    {
        KillPoint kill("KALVEX_KILL_AFTER_CHECKPOINT", 2);
        const ProgramRun run = run_program(kalvex_test::sse3_build, answers(c, folders), before, {}, run_limit);
        ASSERT_EQ(run.exit_status, -1) << run.shown;
    }
    fs::rename(before, after);
    const ProgramRun run = run_program(kalvex_test::sse3_build, kalvex_test::answers_for(kalvex_test::sse3_build, "\n"),
                                       after, {}, run_limit);
    EXPECT_NE(run.shown.find("An unfinished computation has been found.\nResuming..."), std::string::npos)
        << run.shown;
    EXPECT_EQ(run.shown.find("A Raid-File operation has failed."), std::string::npos) << run.shown;
    ASSERT_EQ(run.exit_status, 0) << run.shown;
    const kalvex_test::OracleTexts expected = oracle_->texts();
    EXPECT_TRUE(read_file(after / file_name(c.file_stem, "Dec")) == expected.dec) << "decimal file differs";
    EXPECT_TRUE(read_file(after / file_name(c.file_stem, "Hex")) == expected.hex) << "hexadecimal file differs";
    for (const fs::path& path : folders.paths()) EXPECT_TRUE(names_in(path).empty()) << path;
    EXPECT_FALSE(fs::exists(after / checkpoint_name));
}

}  // namespace

}  // namespace swap_compute_test
