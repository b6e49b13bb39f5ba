// The swap folders a resume finds at a start: a marker missing or of another
// group, a folder emptied, removed, read-only or exchanged, and on RAID 3 a
// folder gone that the failure menu answers.
#include <gtest/gtest.h>

#include "kalvex/runtime/front/tests/swap_compute_fixture.h"

namespace swap_compute_test {

namespace {

// A resumed run finds each swap path by its marker: a marker gone, one that
// names another group, or the folder itself gone or emptied, stops the resume
// with the path named and the reason, and the folders stay as they were (the
// markers of paths already taken back too). Writing the marker again is
// advised only where the saved numbers still are. (A folder that was not
// there, or held none of them, was once called one whose marker is missing,
// to be written again.) Giving the computation up is advised only where the
// folder holds none of them, which may be gone, and then only for a drive
// that cannot come back: the next start resumes once it is back. (Those
// stops once said that every start stops there while the checkpoint is
// there.) Elsewhere the stop says that the next start resumes once the path
// is mended.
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
    // left, and only there; else that the next start resumes. Either way the
    // drive may come back, and with it the resume: no stop says that every
    // start stops there (they once all did).
    EXPECT_EQ(run.shown.find("Once the drives are back, the next start of kalvex in that folder resumes the\n"
                             "computation from its last checkpoint. Only where they cannot come back, give\n"
                             "the computation up to start afresh: delete this file") != std::string::npos,
              m.numbers_may_be_gone)
        << run.shown;
    EXPECT_EQ(run.shown.find("every start in this folder stops here"), std::string::npos) << run.shown;
    EXPECT_EQ(run.shown.find("the next start of kalvex in the\nworking folder resumes the computation") !=
                  std::string::npos,
              !m.numbers_may_be_gone)
        << run.shown;
    EXPECT_EQ(snapshot({directory_.path(), folders.root()}), before);
}

INSTANTIATE_TEST_SUITE_P(Markers, SwapMarker, ::testing::ValuesIn(marker_cases),
                         [](const ::testing::TestParamInfo<MarkerCase>& info) { return info.param.label; });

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
        // The end names the folder, and no file in it: there was none to see.
        // (It said that the files there, "kxr_*.sf" and the like, could go.)
        const std::size_t noted = run.shown.find("was not touched again after the flag:\n" + gone.string() + "\n");
        EXPECT_NE(noted, std::string::npos) << run.shown;
        EXPECT_EQ(run.shown.find("deleted by hand", noted), std::string::npos) << run.shown;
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

// The computation's own marker saved by an editor, which adds a line end at
// its end: the resume stops (RAID 0) or meets the failure menu (RAID 3, the
// end of the input there), saying that the marker is not as a run wrote it
// and how to give it back as written; on RAID 3 also that a flag gives up
// the group's redundancy. Nothing in any folder changes; the line end taken
// away, the next start resumes with only ENTER to MPFR's digits. Flagged at
// the menu instead, the run goes on without the path to MPFR's digits, and
// its end does not call the folder another computation's drive either. (The
// stop went on as for another computation's drive mounted in this one's
// place, and advised mounting this computation's own drive there.)
struct EditedMarker {
    const char* label;
    const SwapCase* run;
    std::size_t folder;   // whose marker the editor saved
    const char* stop;     // the stop's own words; null: flagged at the menu
};
const EditedMarker edited_markers[] = {
    {"RaidZero", &swap_cases[0], 1, "The marker file of the swap path is not as a run wrote it."},
    {"RaidThree", &pi_over_three, 0, "End of input"},
    {"RaidThreeFlagged", &pi_over_three, 0, nullptr},
};
void PrintTo(const EditedMarker& row, std::ostream* out) { *out << row.label; }

class SwapMarkerSavedByAnEditor : public SwapResume, public ::testing::WithParamInterface<EditedMarker> {};

TEST_P(SwapMarkerSavedByAnEditor, IsToldHowToGiveItBackAsWritten) {
    const EditedMarker& row = GetParam();
    const SwapCase& c = *row.run;
    SwapFolders folders = start_case(c);
    run_until_killed(c, folders);
    const fs::path& edited = folders.paths()[row.folder];
    const fs::path marker = edited / "kxr_SwapPathID.txt";
    const std::string written = read_file(marker);
    ASSERT_NE(written.find('\n'), std::string::npos) << written;
    kalvex_test::write_file(marker, written + "\n");
    // A stop changes nothing anywhere; a flag, nothing in the folder flagged.
    const std::vector<fs::path> watched =
        row.stop != nullptr ? std::vector<fs::path>{directory_.path(), folders.root()} : std::vector<fs::path>{edited};
    const auto before = snapshot(watched);
    const ProgramRun run = run_program(kalvex_test::sse3_build,
                                       kalvex_test::answers_for(kalvex_test::sse3_build, row.stop ? "\n" : "\n1\n"),
                                       directory_.path(), {}, run_limit);
    EXPECT_NE(run.shown.find(edited.string() + "\n"), std::string::npos) << run.shown;
    EXPECT_NE(run.shown.find("Its marker is not as a run of kalvex wrote it"), std::string::npos) << run.shown;
    EXPECT_NE(run.shown.find("Give the marker back as a run of kalvex wrote it"), std::string::npos) << run.shown;
    EXPECT_NE(run.shown.find("with no line end after it (an editor's save\nadds one at the end: take it away)"),
              std::string::npos)
        << run.shown;
    EXPECT_EQ(run.shown.find("gives up\nits redundancy") != std::string::npos, c.raid == 3) << run.shown;
    for (const char* drive_words : {"That computation's drive", "Mount this computation's own drive",
                                    "another computation's drive", "the drive of another computation"}) {
        EXPECT_EQ(run.shown.find(drive_words), std::string::npos) << drive_words << "\n" << run.shown;
    }
    if (row.stop == nullptr) {
        ASSERT_EQ(run.exit_status, 0) << run.shown;
        EXPECT_NE(run.shown.find("is flagged as failed at this start:\n" + edited.string() + "\n"), std::string::npos)
            << run.shown;
        expect_digits_of(c);
        EXPECT_EQ(snapshot(watched), before);
        return;
    }
    EXPECT_EQ(run.exit_status, 1) << run.shown;
    EXPECT_NE(run.shown.find(row.stop), std::string::npos) << run.shown;
    EXPECT_EQ(run.shown.find("Begin Computation:"), std::string::npos) << run.shown;
    EXPECT_EQ(snapshot(watched), before);

    kalvex_test::write_file(marker, written);
    expect_resumes_with_only_enter(c, folders, directory_.path());
}

INSTANTIATE_TEST_SUITE_P(AtAResume, SwapMarkerSavedByAnEditor, ::testing::ValuesIn(edited_markers),
                         [](const ::testing::TestParamInfo<EditedMarker>& info) { return info.param.label; });

// Every marker deleted, the saved numbers still there (one RAID-3 group of
// three folders; two RAID-0 groups of one): the stop names every folder,
// each with the tag to write again, and changes nothing; written again as
// said, the markers let the next start resume with only ENTER to MPFR's
// digits. (The stop named the first folder only.)
struct AllMarkersGone {
    const char* label;
    const SwapCase* run;
    std::vector<std::string> tags;  // each folder's, as a run writes it
};
const AllMarkersGone all_markers_gone[] = {
    {"OneGroupOfThree", &pi_over_three, {"00\t0", "00\t1", "00\t2"}},
    {"TwoGroupsOfOne", &swap_cases[0], {"00\t0", "01\t0"}},
};
void PrintTo(const AllMarkersGone& row, std::ostream* out) { *out << row.label; }

class EveryMarkerMissing : public SwapResume, public ::testing::WithParamInterface<AllMarkersGone> {};

TEST_P(EveryMarkerMissing, NamesEveryFolderWithItsTag) {
    const AllMarkersGone& row = GetParam();
    const SwapCase& c = *row.run;
    SwapFolders folders = start_case(c);
    run_until_killed(c, folders);
    ASSERT_EQ(folders.paths().size(), row.tags.size());
    for (const fs::path& folder : folders.paths()) ASSERT_TRUE(fs::remove(folder / "kxr_SwapPathID.txt")) << folder;
    const auto before = snapshot({directory_.path(), folders.root()});
    const ProgramRun run = restart();
    EXPECT_EQ(run.exit_status, 1) << run.shown;
    EXPECT_NE(run.shown.find("The marker files of the swap paths are missing."), std::string::npos) << run.shown;
    for (std::size_t p = 0; p < row.tags.size(); p++) {
        const std::string& tag = row.tags[p];
        const std::string named = folders.paths()[p].string() +
                                  "\nIt holds the computation's files \"kxr_checkpoint*.ksf\": if only its marker was\n"
                                  "deleted, write it again, holding \"" +
                                  tag.substr(0, 2) + "\", a TAB and \"" + tag.substr(3) + "\" (no line end).";
        EXPECT_NE(run.shown.find(named), std::string::npos) << named << "\n" << run.shown;
    }
    EXPECT_EQ(run.shown.find("Begin Computation:"), std::string::npos) << run.shown;
    EXPECT_EQ(snapshot({directory_.path(), folders.root()}), before);

    for (std::size_t p = 0; p < row.tags.size(); p++) {
        kalvex_test::write_file(folders.paths()[p] / "kxr_SwapPathID.txt", row.tags[p]);
    }
    expect_resumes_with_only_enter(c, folders, directory_.path());
}

INSTANTIATE_TEST_SUITE_P(AtAResume, EveryMarkerMissing, ::testing::ValuesIn(all_markers_gone),
                         [](const ::testing::TestParamInfo<AllMarkersGone>& info) { return info.param.label; });

}  // namespace

}  // namespace swap_compute_test
