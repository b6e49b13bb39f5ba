// A swap drive flagged as failed, at the write-back menu or on resume: the
// checkpoint holds the flag at once, the run and its restarts go on without
// the folder and never touch it again, and the end names it.
#include <gtest/gtest.h>

#include <algorithm>

#include "kalvex/runtime/front/tests/swap_compute_fixture.h"

namespace swap_compute_test {

namespace {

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

// The saved numbers of a RAID-3 path that the resume cannot open (a dying
// drive, through the preloaded library), flagged as failed so that the run
// goes on from parity: from the open that failed on, no file call names the
// folder (the folder calls library watches it), so its saved numbers and
// its marker stay there, and the end of the computation names it as one
// whose files may be deleted by hand. Left so, the next computation is
// refused the folder, which holds saved numbers, and changes nothing there;
// the refusal followed as printed, it takes the folder and leaves nothing.
// (The run deleted them there, and the marker, once the computation ended;
// before that, the saved numbers stayed with the marker gone, and every
// later run on the path was refused as holding the numbers of a
// computation that can still be resumed.)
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
    const auto before = snapshot({folders.root()});
    // Refused, the paths are asked again: the answers end with the last.
    const std::string input = answers_up_to(c, folders.paths(), failing);
    run = run_program(kalvex_test::sse3_build, input, directory_.path(), {}, run_limit);
    EXPECT_NE(run.exit_status, 0) << run.shown;
    EXPECT_EQ(snapshot({folders.root()}), before);
    EXPECT_EQ(follow_saved_numbers_refusal(run.shown), std::vector<fs::path>{failing}) << run.shown;
    run = run_program(kalvex_test::sse3_build, answers(c, folders), directory_.path(), {}, run_limit);
    ASSERT_EQ(run.exit_status, 0) << run.shown;
    expect_digits_and_nothing_left(c, folders);
}

}  // namespace

}  // namespace swap_compute_test
