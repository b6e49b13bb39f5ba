// A swap-mode run killed at a checkpoint resumes at the next start with the
// same files; a damaged checkpoint, or one of another build, is refused and
// leaves every folder as it was, and a checkpoint changed on its way to the
// disk is written again.
#include <gtest/gtest.h>

#include "kalvex/runtime/front/tests/swap_compute_fixture.h"

namespace swap_compute_test {

namespace {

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
// and its swap files: nothing resumes. The same settings started over in the
// same folders are refused them, which hold its saved numbers, and nothing
// there changes; the refusal followed as printed, they start over there.
// That run, killed right after the checkpoint, resumes to the digit files
// without iterating again. The cap is 6 MiB above the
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
    const auto before = snapshot({folders.root()});
    // Refused, the paths are asked again: the answers end with the last.
    const std::string input = answers_up_to(c, folders.paths(), folders.paths().back());
    const ProgramRun refused = run_program(kalvex_test::sse3_build, input, directory_.path(), {}, run_limit);
    EXPECT_NE(refused.exit_status, 0) << refused.shown;
    EXPECT_EQ(snapshot({folders.root()}), before);
    EXPECT_EQ(follow_saved_numbers_refusal(refused.shown), folders.paths()) << refused.shown;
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
        // The folder as the program finds it, every link resolved.
        const std::string note = "The checkpoint of the unfinished computation cannot be used:\n    " +
                                 checkpoint_name + "\nin the folder\n    " +
                                 fs::canonical(directory_.path()).string() + "\n";
        EXPECT_NE(run.shown.find(note), std::string::npos) << row.name << run.shown;
        EXPECT_NE(run.shown.find("To give up the computation and start afresh, delete this file, then the\n"
                                 "files \"kxr_checkpoint*.ksf\" and \"kxr_SwapPathID.txt\" in every swap path"),
                  std::string::npos)
            << row.name << run.shown;
        EXPECT_EQ(snapshot({directory_.path(), folders.root()}), before) << row.name;
    }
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
                                 fs::canonical(directory_.path()).string() +
                                 "\n\nThe next start of kalvex in that folder resumes";
        EXPECT_NE(run.shown.find(kept, quit), std::string::npos) << run.shown;
        EXPECT_EQ(run.shown.find("delete this file"), std::string::npos) << run.shown;
    }
    run = restart();
    EXPECT_NE(run.shown.find("An unfinished computation has been found.\nResuming..."), std::string::npos)
        << run.shown;
    ASSERT_EQ(run.exit_status, 0) << run.shown;
    expect_digits_and_nothing_left(c, folders);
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

}  // namespace

}  // namespace swap_compute_test
