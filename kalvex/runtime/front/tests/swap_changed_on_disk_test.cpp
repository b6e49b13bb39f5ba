// Swap files changed on disk or deleted under a computation: saved numbers
// damaged or with bits flipped, while the run goes on or between a run and
// its resume, mended from parity on RAID 3 and stopping the run on RAID 0;
// working swap files deleted, or holding other words than were written.
#include <gtest/gtest.h>

#include "kalvex/runtime/front/tests/swap_compute_fixture.h"

namespace swap_compute_test {

namespace {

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
