// A saved number mended from parity is written back into its member file: a
// second member changed after that is one member's change again, and a
// write-back that fails is a failed write that the failure menu answers.
#include <gtest/gtest.h>

#include "kalvex/runtime/front/tests/swap_compute_fixture.h"

namespace swap_compute_test {

namespace {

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

const SecondChange second_changes[] = {
    {"ThreeFoldersSameRow", pi_over_three, "_SeriesQ.ksf", 0, -1, 1, 4096, false},
    {"FourFoldersSameRow", pi_over_four, "_SeriesQ.ksf", 0, -1, 1, 4096, false},
    {"ThreeFoldersAnotherRow", pi_two_million_over_three, "_SeriesQ.ksf", 0, second_row + 4096, 1, 4096, false},
    {"ThreeFoldersMendedOnResume", pi_over_three, "_SeriesQ.ksf", 0, -1, 1, 4096, true},
};
void PrintTo(const SecondChange& change, std::ostream* out) { *out << change.label; }

class MendWrittenBack : public SwapResume, public ::testing::WithParamInterface<SecondChange> {};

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

}  // namespace

}  // namespace swap_compute_test
