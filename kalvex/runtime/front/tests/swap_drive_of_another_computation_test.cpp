// A drive of another computation, which can still be resumed, mounted in
// the place of one of this computation's swap folders at a start: the resume
// never writes, creates or deletes anything in it, and both computations
// still finish. A working folder renamed while its computation was stopped
// is no other computation's.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <set>
#include <sstream>
#include <vector>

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

// The first `count` of Y's folders come up at X's places (as after a restart
// with drives mounted by device name), X's own set aside beside them: the
// places, now holding Y's folders.
std::vector<fs::path> mount_at_places(const SwapFolders& y_folders, const SwapFolders& x_folders, std::size_t count) {
    std::vector<fs::path> mounted;
    for (std::size_t p = 0; p < count; p++) {
        const fs::path& place = x_folders.paths()[p];
        fs::rename(place, x_folders.root() / ("aside" + std::to_string(p)));
        fs::rename(y_folders.paths()[p], place);
        mounted.push_back(place);
    }
    return mounted;
}

// Each of those drives back at its own place.
void mount_back(const SwapFolders& y_folders, const SwapFolders& x_folders, std::size_t count) {
    for (std::size_t p = 0; p < count; p++) {
        fs::rename(x_folders.paths()[p], y_folders.paths()[p]);
        fs::rename(x_folders.root() / ("aside" + std::to_string(p)), x_folders.paths()[p]);
    }
}

// A refused new computation wrote nothing in its own folders.
void expect_empty(const std::vector<fs::path>& folders) {
    for (const fs::path& folder : folders) {
        const std::vector<std::string> names = names_in(folder);
        EXPECT_TRUE(names.empty()) << folder << " holds " << ::testing::PrintToString(names);
    }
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
    run_until_killed_in(x_case, x_folders, x_directory.path(), 2);
    const std::set<std::string> x_names = saved_number_names(x_folders.paths()[0]);
    const std::set<std::string> y_names = saved_number_names(y_folders.paths()[0]);
    ASSERT_FALSE(y_names.empty());
    ASSERT_EQ(x_names == y_names, row.same_names) << "the names of the saved numbers";

    // Y's folders at X's places, X's own set aside.
    const std::vector<fs::path> mounted = mount_at_places(y_folders, x_folders, row.exchanged);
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
        expect_digits_in(x_case, x_directory.path());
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
    mount_back(y_folders, x_folders, row.exchanged);
    const ProgramRun y_run = restart();
    EXPECT_NE(y_run.shown.find("An unfinished computation has been found.\nResuming..."), std::string::npos)
        << y_run.shown;
    EXPECT_EQ(y_run.shown.find("A Raid-File operation has failed."), std::string::npos) << y_run.shown;
    ASSERT_EQ(y_run.exit_status, 0) << y_run.shown;
    expect_digits_and_nothing_left(y_case, y_folders);
}

INSTANTIATE_TEST_SUITE_P(AtAStart, AnotherComputationsDrive, ::testing::ValuesIn(foreign_drives),
                         [](const ::testing::TestParamInfo<ForeignDrives>& info) { return info.param.label; });

// Y's drives at X's places while the working folder Y's markers name cannot
// be seen: Y's working folder renamed while it was stopped, or out of sight
// while X starts (on a drive not mounted yet) and back after. The markers
// carry Y's identity, not X's: X, given only the resume's ENTER, changes
// nothing in Y's folders and ends at its menu (one drive) or its stop (two);
// Y, its drives back, resumes with only ENTER to MPFR's digits. (X once took
// such folders as its own: it rewrote their markers, made and removed its
// test file there and deleted Y's saved numbers.)
struct UnseenOwner {
    const char* label;
    std::size_t exchanged;  // Y's first folders, mounted at X's places
    bool renamed;           // Y resumes in its renamed working folder; else in its own, back in sight
};
const UnseenOwner unseen_owners[] = {
    {"RenamedOneDrive", 1, true},
    {"OutOfSightTwoDrives", 2, false},
};
void PrintTo(const UnseenOwner& row, std::ostream* out) { *out << row.label; }

// Y, Pi over RAID 3, in a working folder "y" below the test's own, which a
// test may move to "y elsewhere" while Y is stopped.
class YInItsOwnFolder : public SwapResume {
protected:
    // Y begun in its working folder and stopped right after its first
    // checkpoint, saved numbers in its swap folders.
    void stop_y(const SwapFolders& y_folders) {
        fs::create_directory(y_working);
        run_until_killed_in(pi_over_three, y_folders, y_working, 1);
        ASSERT_FALSE(saved_number_names(y_folders.paths()[0]).empty());
    }

    const fs::path y_working = directory_.path() / "y";
    const fs::path y_elsewhere = directory_.path() / "y elsewhere";
};

class AnotherComputationsDriveUnseenOwner : public YInItsOwnFolder, public ::testing::WithParamInterface<UnseenOwner> {};

TEST_P(AnotherComputationsDriveUnseenOwner, IsNeverWrittenAndItsComputationResumes) {
    const UnseenOwner& row = GetParam();
    const SwapCase& y_case = pi_over_three;
    SwapFolders y_folders = start_case(y_case);
    ASSERT_NO_FATAL_FAILURE(stop_y(y_folders));
    ScratchDirectory x_directory;
    SwapFolders x_folders(y_case.folders);
    run_until_killed_in(y_case, x_folders, x_directory.path(), 2);
    fs::rename(y_working, y_elsewhere);
    const std::vector<fs::path> mounted = mount_at_places(y_folders, x_folders, row.exchanged);
    const auto before = folder_state(mounted);
    const fs::path calls = x_directory.path() / "calls in the first";
    ProgramRun x_run;
    {
        const kalvex_test::PreloadSettings watching(
            KALVEX_FOLDER_CALLS, {{"KALVEX_FOLDER_CALLS_FOLDER", mounted[0].string()},
                                  {"KALVEX_FOLDER_CALLS_LOG", calls.string()}});
        x_run = start_with_enter(x_directory.path());
    }
    EXPECT_EQ(folder_state(mounted), before) << x_run.shown;
    const std::string log = fs::exists(calls) ? read_file(calls) : std::string();
    EXPECT_EQ(changing_calls(log), "");
    fs::remove(calls);
    EXPECT_EQ(x_run.exit_status, 1) << x_run.shown;
    EXPECT_EQ(x_run.shown.find("Begin Computation:"), std::string::npos) << x_run.shown;
    EXPECT_TRUE(fs::exists(x_directory.path() / checkpoint_name));
    EXPECT_NE(x_run.shown.find("Its marker belongs to another computation, whose working folder it names"),
              std::string::npos)
        << x_run.shown;
    // The folder named as the kernel resolved it when Y started there.
    EXPECT_NE(x_run.shown.find("\n" + (fs::canonical(directory_.path()) / "y").string() + "\n"), std::string::npos)
        << x_run.shown;
    if (row.exchanged == 1) {
        EXPECT_NE(x_run.shown.find("This raid group can tolerate 1 more failure."), std::string::npos) << x_run.shown;
    } else {
        EXPECT_NE(x_run.shown.find("Swap folders of one group cannot be used."), std::string::npos) << x_run.shown;
    }

    mount_back(y_folders, x_folders, row.exchanged);
    if (!row.renamed) fs::rename(y_elsewhere, y_working);
    const fs::path y_now = row.renamed ? y_elsewhere : y_working;
    expect_resumes_with_only_enter(y_case, y_folders, y_now);
}

INSTANTIATE_TEST_SUITE_P(AtAStart, AnotherComputationsDriveUnseenOwner, ::testing::ValuesIn(unseen_owners),
                         [](const ::testing::TestParamInfo<UnseenOwner>& info) { return info.param.label; });

// A new computation X set up through the menus with swap folders of Y, Pi
// over RAID 3 stopped after a checkpoint, whatever became of Y's working
// folder: where its markers say; renamed, with or without an empty folder
// made at the old path (Y resumes in the renamed one); out of sight while X
// is set up, moved away or the empty mount point of a drive not mounted yet,
// and back after; renamed, and another computation Z begun and stopped at
// the old path; deleted, or only its checkpoint deleted (Y given up). Or
// Y's markers written again as the tag alone, as the stop of a missing
// marker says, beside the saved numbers. X begun in a working folder of its
// own, in the empty folder made at Y's old path, or in one of Y's swap
// folders. Every way a set-up takes a path: quick RAID 3, quick RAID 0, the
// menu's path added to a group, the default path. X is
// refused before anything is written in any of Y's folders (names, sizes,
// times and hashes as they were, no changing call in the first watched),
// one refusal naming together every one of Y's folders a quick set-up was
// given (the menu: the path as it is added; the default path by its
// folder), each with the working folder its marker names and what that
// folder shows, the way on saying that every path whose marker names that
// folder holds Y's numbers too, each line within 80 columns. Where Y can
// resume, it does with only ENTER to MPFR's digits (Z after it too); where
// it was given up, the refusal followed as printed frees every path it
// names at X's next try, and X ends with MPFR's digits, leaving nothing in
// its folders. (X took the folders of a renamed or unmounted working folder
// that left an empty one in its place, and of tag-only markers: it rewrote
// Y's markers and deleted its saved numbers; with Z at the old place it
// named Z's working folder as the owner and said to delete Z's checkpoint;
// a deleted working folder took one try per folder. A quick set-up given
// one of Y's folders said nothing of the others, in a line of 135 columns,
// and the default path was named "** Default Path **".)
enum class YNow {
    stopped,             // where its markers say, its checkpoint there
    renamed,             // renamed, nothing left at the old path
    renamed_empty_left,  // renamed, an empty folder made at the old path
    moved_away,          // out of sight while X is set up, back after
    not_mounted,         // an empty mount point in its place while X is set up, back after
    another_at_old,      // renamed, Z begun and stopped at the old path
    tag_only_markers,    // where its markers say, the markers written again as the tag alone
    deleted,             // given up: the whole working folder deleted
    checkpoint_deleted,  // given up: only its checkpoint deleted
};
// Where X begins.
enum class XIn { own_folder, old_place, first_y_folder };
struct NewComputationOverStoppedOne {
    const char* label;
    YNow y;
    int raid;    // X's quick configuration: 1 (the default path, X in Y's first folder), 2 or 3
    int groups;  // X's RAID-3 groups made in the menu (1: the quick configuration)
    // X's folders in order: the index of Y's folder taken there, -1 for a fresh one.
    std::vector<int> taken;
    XIn x_in = XIn::own_folder;
};
const NewComputationOverStoppedOne new_over_stopped[] = {
    {"ResumableQuickRaid3", YNow::stopped, 3, 1, {0, 1, 2}},
    {"ResumableOneFolderQuickRaid3", YNow::stopped, 3, 1, {-1, 1, -1}},
    {"RenamedOneFolderQuickRaid3", YNow::renamed, 3, 1, {0, -1, -1}},
    {"OutOfSightAllFoldersQuickRaid3", YNow::moved_away, 3, 1, {0, 1, 2}},
    {"RenamedQuickRaid0", YNow::renamed, 2, 1, {-1, 1}},
    {"OutOfSightAddedPath", YNow::moved_away, 3, 2, {-1, -1, 2, -1}},
    {"RenamedEmptyFolderLeftQuickRaid3", YNow::renamed_empty_left, 3, 1, {0, 1, 2}},
    {"RenamedEmptyFolderLeftAddedPath", YNow::renamed_empty_left, 3, 2, {-1, -1, 2, -1}},
    {"RenamedNextJobInTheEmptyFolderQuickRaid3", YNow::renamed_empty_left, 3, 1, {0, 1, 2}, XIn::old_place},
    {"RenamedEmptyFolderLeftDefaultPath", YNow::renamed_empty_left, 1, 1, {0}, XIn::first_y_folder},
    {"NotMountedQuickRaid0", YNow::not_mounted, 2, 1, {0, -1, 2}},
    {"AnotherAtTheOldPlaceQuickRaid3", YNow::another_at_old, 3, 1, {0, 1, 2}},
    {"TagOnlyMarkersQuickRaid3", YNow::tag_only_markers, 3, 1, {0, 1, 2}},
    {"DeletedWorkingFolderQuickRaid3", YNow::deleted, 3, 1, {0, 1, 2}},
    {"GivenUpItsFoldersServeANewComputationElsewhere", YNow::checkpoint_deleted, 3, 1, {0, 1, 2}},
};
void PrintTo(const NewComputationOverStoppedOne& row, std::ostream* out) { *out << row.label; }

class NewComputationOverAStoppedOnesFolders : public YInItsOwnFolder,
                                              public ::testing::WithParamInterface<NewComputationOverStoppedOne> {};

TEST_P(NewComputationOverAStoppedOnesFolders, IsRefusedBeforeAnythingIsWritten) {
    const NewComputationOverStoppedOne& row = GetParam();
    const SwapCase& y_case = pi_over_three;
    SwapFolders y_folders = start_case(y_case);
    ASSERT_NO_FATAL_FAILURE(stop_y(y_folders));
    // The folder as the kernel resolved it when Y started there.
    const std::string y_named = (fs::canonical(directory_.path()) / "y").string();
    SwapFolders z_folders(y_case.folders);
    std::vector<fs::path> watched = {y_working};
    switch (row.y) {
        case YNow::stopped: break;
        case YNow::renamed:
        case YNow::moved_away: fs::rename(y_working, y_elsewhere); watched = {y_elsewhere}; break;
        case YNow::renamed_empty_left:
        case YNow::not_mounted:
            fs::rename(y_working, y_elsewhere);
            fs::create_directory(y_working);
            watched = {y_elsewhere, y_working};
            break;
        case YNow::another_at_old:
            fs::rename(y_working, y_elsewhere);
            fs::create_directory(y_working);
            run_until_killed_in(y_case, z_folders, y_working, 2);
            watched = z_folders.paths();
            watched.push_back(y_elsewhere);
            watched.push_back(y_working);
            break;
        case YNow::tag_only_markers:
            for (const fs::path& folder : y_folders.paths()) {
                const fs::path marker = folder / "kxr_SwapPathID.txt";
                const std::string tag = read_file(marker).substr(0, 4);
                fs::remove(marker);
                kalvex_test::write_file(marker, tag);
            }
            break;
        case YNow::deleted: fs::remove_all(y_working); watched.clear(); break;
        case YNow::checkpoint_deleted: fs::remove(y_working / checkpoint_name); break;
    }
    const bool given_up = row.y == YNow::deleted || row.y == YNow::checkpoint_deleted;

    ScratchDirectory x_own;
    const fs::path x_working = row.x_in == XIn::old_place        ? y_working
                               : row.x_in == XIn::first_y_folder ? y_folders.paths()[0]
                                                                 : x_own.path();
    SwapFolders x_fresh(static_cast<int>(row.taken.size()));
    std::vector<fs::path> x_paths;
    std::vector<fs::path> y_taken;
    for (std::size_t p = 0; p < row.taken.size(); p++) {
        x_paths.push_back(row.taken[p] < 0 ? x_fresh.paths()[p] : y_folders.paths()[row.taken[p]]);
        if (row.taken[p] >= 0) y_taken.push_back(x_paths.back());
    }
    SwapCase x_case = y_case;
    x_case.raid = row.raid;
    x_case.groups = row.groups;
    x_case.folders = static_cast<int>(x_paths.size());
    // A quick set-up's answers end with its last path: the paths refused, it
    // asks for all of them again. The menu's end with the last of Y's
    // folders, which it refuses as it is added: whatever came after would
    // set up other folders. The default path's with its choice.
    const bool by_default = row.raid == 1;
    std::string input;
    if (by_default) {
        input = answers(x_case, std::vector<fs::path>{});
        input.resize(input.find("\n10\n1\n") + 6);
    } else {
        input = answers_up_to(x_case, x_paths, row.groups > 1 ? y_taken.back() : x_paths.back());
    }

    const auto before = folder_state(y_folders.paths());
    const auto working_before = folder_state(watched);
    const fs::path calls = x_own.path() / "calls in the first";
    ProgramRun x_run;
    {
        const kalvex_test::PreloadSettings watching(
            KALVEX_FOLDER_CALLS, {{"KALVEX_FOLDER_CALLS_FOLDER", y_taken.front().string()},
                                  {"KALVEX_FOLDER_CALLS_LOG", calls.string()}});
        x_run = run_program(kalvex_test::sse3_build, input, x_working, {}, run_limit);
    }
    EXPECT_EQ(folder_state(y_folders.paths()), before) << x_run.shown;
    EXPECT_EQ(folder_state(watched), working_before) << x_run.shown;
    const std::string log = fs::exists(calls) ? read_file(calls) : std::string();
    EXPECT_EQ(changing_calls(log), "");
    fs::remove(calls);
    // X's fresh folders hold nothing, nor does its working folder where that
    // is not one of Y's (which are watched above). Only a path that the menu
    // added before it refused one of Y's holds X's marker: X's configuration
    // still held the path when the input ended.
    const std::size_t refused_at = static_cast<std::size_t>(
        std::find(x_paths.begin(), x_paths.end(), y_taken.back()) - x_paths.begin());
    std::vector<fs::path> x_own_folders;
    for (std::size_t p = 0; p < row.taken.size(); p++) {
        if (row.groups > 1 && row.taken[p] < 0 && p < refused_at) {
            EXPECT_EQ(names_in(x_paths[p]), std::vector<std::string>{"kxr_SwapPathID.txt"}) << x_paths[p];
        } else {
            x_own_folders.push_back(x_fresh.paths()[p]);
        }
    }
    if (row.x_in != XIn::first_y_folder) x_own_folders.push_back(x_working);
    expect_empty(x_own_folders);
    EXPECT_NE(x_run.exit_status, 0) << x_run.shown;
    EXPECT_EQ(x_run.shown.find("Begin Computation:"), std::string::npos) << x_run.shown;

    // One refusal for the quick set-up's paths, named together; one for the
    // path the menu added.
    std::size_t refusals = 0;
    for (const std::string& head : {saved_numbers_refused, saved_numbers_refused_together}) {
        for (std::size_t at = x_run.shown.find(head); at != std::string::npos; at = x_run.shown.find(head, at + 1)) {
            refusals++;
        }
    }
    EXPECT_EQ(refusals, row.groups > 1 ? y_taken.size() : 1u) << x_run.shown;
    const SavedNumbersRefusal refusal = saved_numbers_refusal(x_run.shown);
    // The default path is named by its folder, X's working folder.
    std::vector<fs::path> named_paths = row.groups > 1 ? std::vector<fs::path>{y_taken.back()} : y_taken;
    if (by_default) named_paths = {fs::canonical(x_working)};
    EXPECT_EQ(refusal.paths, named_paths) << x_run.shown;
    const std::string names_owner = "Its marker names the working folder of their computation:\n" + y_named + "\n";
    std::string shows = "Nothing there shows their computation now: the folder may have been renamed\n";
    if (row.y == YNow::stopped) shows = "It holds their computation's checkpoint: resume the computation there.\n";
    if (row.y == YNow::another_at_old) shows = "It holds the checkpoint of another computation, not of theirs";
    if (row.y == YNow::tag_only_markers) shows = "Its marker names no working folder: nothing in it shows whose";
    for (const fs::path& path : named_paths) {
        const std::string named = "\n" + path.string() + "\n";
        const std::string expected = named + (row.y == YNow::tag_only_markers ? "" : names_owner) + shows;
        EXPECT_NE(x_run.shown.find(expected), std::string::npos) << expected << "\n" << x_run.shown;
    }
    // Every set-up names only the paths it was given: the others whose marker
    // names that working folder are said to hold its numbers too, wherever a
    // marker names one.
    EXPECT_EQ(x_run.shown.find("Every path whose marker names that working folder holds that computation's\n"
                               "saved numbers too.") != std::string::npos,
              row.y != YNow::tag_only_markers)
        << x_run.shown;
    // Every line of the refusal but the folders it names fits in 80 columns.
    const std::size_t one_at = x_run.shown.rfind(saved_numbers_refused);
    const std::size_t together_at = x_run.shown.rfind(saved_numbers_refused_together);
    const std::size_t refusal_at = one_at == std::string::npos ? together_at
                                   : together_at == std::string::npos ? one_at
                                                                      : std::max(one_at, together_at);
    ASSERT_NE(refusal_at, std::string::npos) << x_run.shown;
    const std::size_t refusal_end = x_run.shown.find("\n\n", x_run.shown.find("Where it was given up", refusal_at));
    std::istringstream refusal_lines(x_run.shown.substr(refusal_at, refusal_end - refusal_at));
    for (std::string line; std::getline(refusal_lines, line);) {
        if (line.rfind("/", 0) != 0) {
            EXPECT_LE(line.size(), 80u) << line << "\n" << x_run.shown;
        }
    }
    // The way on; a checkpoint file only where it carries the identity of
    // the computation whose numbers they are.
    EXPECT_EQ(refusal.advice.rfind("Where it was given up, delete\n\"kxr_SwapPathID.txt\" and every "
                                   "\"kxr_checkpoint*.ksf\" file in ",
                                   0),
              0u)
        << refusal.advice;
    EXPECT_EQ(refusal.checkpoint_folders,
              row.y == YNow::stopped ? std::vector<fs::path>{y_named} : std::vector<fs::path>{})
        << x_run.shown;
    EXPECT_EQ(x_run.shown.find("delete its \"kalvex Checkpoint File.txt\""), std::string::npos) << x_run.shown;

    if (given_up) {
        // As the user reads it: the files it names deleted in every path it
        // names; the next try takes them all.
        EXPECT_EQ(follow_saved_numbers_refusal(x_run.shown), y_taken);
        const ProgramRun x_again =
            run_program(kalvex_test::sse3_build, answers(x_case, x_paths), x_working, {}, run_limit);
        ASSERT_EQ(x_again.exit_status, 0) << x_again.shown;
        expect_digits_in(x_case, x_working);
        EXPECT_FALSE(fs::exists(x_working / checkpoint_name));
        for (const fs::path& path : x_paths) EXPECT_TRUE(names_in(path).empty()) << path;
        return;
    }
    if (row.y == YNow::moved_away || row.y == YNow::not_mounted) {
        fs::remove(y_working);
        fs::rename(y_elsewhere, y_working);
    }
    const bool moved_on = row.y == YNow::renamed || row.y == YNow::renamed_empty_left || row.y == YNow::another_at_old;
    expect_resumes_with_only_enter(y_case, y_folders, moved_on ? y_elsewhere : y_working);
    if (row.y == YNow::another_at_old) expect_resumes_with_only_enter(y_case, z_folders, y_working);
}

INSTANTIATE_TEST_SUITE_P(AtItsSetUp, NewComputationOverAStoppedOnesFolders, ::testing::ValuesIn(new_over_stopped),
                         [](const ::testing::TestParamInfo<NewComputationOverStoppedOne>& info) {
                             return info.param.label;
                         });

// The I/O analysis given a stopped computation Y's folders by quick RAID 3
// refuses them as a new computation's set-up does, saying what the working
// folder their markers name shows, Y's checkpoint, without calling the run a
// new computation; Y's folders stay as they were and Y then resumes with
// only ENTER to MPFR's digits. (Its descriptor had no reader of checkpoint
// identities: it called Y's sound checkpoint one whose computation cannot be
// read, and said "which a new computation never takes".)
TEST_F(YInItsOwnFolder, IoAnalysisOverItsFoldersSaysTheCheckpointIsTheirs) {
    const SwapCase& y_case = pi_over_three;
    SwapFolders y_folders = start_case(y_case);
    ASSERT_NO_FATAL_FAILURE(stop_y(y_folders));
    const std::string y_named = (fs::canonical(directory_.path()) / "y").string();
    const auto before = folder_state(y_folders.paths());
    const auto working_before = folder_state({y_working});
    std::string input = "2\n6\n3\n" + std::to_string(y_folders.paths().size()) + "\n";
    for (const fs::path& path : y_folders.paths()) input += path.string() + "\n";
    ScratchDirectory x_own;
    const ProgramRun x_run = run_program(kalvex_test::sse3_build, kalvex_test::answers_for(kalvex_test::sse3_build, input),
                                         x_own.path(), {}, run_limit);
    EXPECT_EQ(folder_state(y_folders.paths()), before) << x_run.shown;
    EXPECT_EQ(folder_state({y_working}), working_before) << x_run.shown;
    EXPECT_EQ(saved_numbers_refusal(x_run.shown).paths, y_folders.paths()) << x_run.shown;
    for (const fs::path& path : y_folders.paths()) {
        const std::string expected = "\n" + path.string() +
                                     "\nIts marker names the working folder of their computation:\n" + y_named +
                                     "\nIt holds their computation's checkpoint: resume the computation there.\n";
        EXPECT_NE(x_run.shown.find(expected), std::string::npos) << expected << "\n" << x_run.shown;
    }
    EXPECT_EQ(x_run.shown.find("new computation"), std::string::npos) << x_run.shown;
    EXPECT_EQ(x_run.shown.find("I/O Performance Analysis:\n\nNote"), std::string::npos) << x_run.shown;
    expect_resumes_with_only_enter(y_case, y_folders, y_working);
}

// Y renamed and Z begun at its old place, one of Y's folders holding its
// marker alone (its saved numbers put aside while X is set up): X is refused
// that folder with what the working folder its marker names shows, Z's
// checkpoint there, and is never told to delete that checkpoint file, which
// is Z's. (It said "To give it up, delete its "kalvex Checkpoint File.txt"",
// naming Z's working folder as the owner.) Y and Z both resume with only
// ENTER once the numbers are back.
TEST_F(YInItsOwnFolder, MarkerAloneWhereAnotherBeganAtTheOldPlaceNamesNoCheckpointToDelete) {
    const SwapCase& y_case = pi_over_three;
    SwapFolders y_folders = start_case(y_case);
    ASSERT_NO_FATAL_FAILURE(stop_y(y_folders));
    const std::string y_named = (fs::canonical(directory_.path()) / "y").string();
    fs::rename(y_working, y_elsewhere);
    fs::create_directory(y_working);
    SwapFolders z_folders(y_case.folders);
    run_until_killed_in(y_case, z_folders, y_working, 2);
    const fs::path marker_alone = y_folders.paths()[0];
    // On the swap folders' own file system, for a rename.
    const fs::path aside = marker_alone.parent_path() / "aside";
    fs::create_directory(aside);
    for (const std::string& name : saved_number_names(marker_alone)) fs::rename(marker_alone / name, aside / name);
    ASSERT_TRUE(saved_number_names(marker_alone).empty());

    std::vector<fs::path> watched = z_folders.paths();
    watched.insert(watched.end(), {y_working, y_elsewhere});
    const auto before = folder_state(y_folders.paths());
    const auto others_before = folder_state(watched);
    ScratchDirectory x_own;
    SwapCase x_case = y_case;
    x_case.raid = 2;
    x_case.folders = 1;
    const ProgramRun x_run = run_program(kalvex_test::sse3_build, answers_up_to(x_case, {marker_alone}, marker_alone),
                                         x_own.path(), {}, run_limit);
    EXPECT_EQ(folder_state(y_folders.paths()), before) << x_run.shown;
    EXPECT_EQ(folder_state(watched), others_before) << x_run.shown;
    EXPECT_NE(x_run.exit_status, 0) << x_run.shown;
    EXPECT_EQ(x_run.shown.find("Begin Computation:"), std::string::npos) << x_run.shown;
    const std::string expected =
        "This path holds the marker (\"kxr_SwapPathID.txt\") of an interrupted computation,\n"
        "which no other run of kalvex takes:\n" +
        marker_alone.string() + "\nIts marker names the working folder of their computation:\n" + y_named +
        "\nIt holds the checkpoint of another computation, not of theirs: it is not their\n"
        "computation's working folder now.\n";
    EXPECT_NE(x_run.shown.find(expected), std::string::npos) << expected << "\n" << x_run.shown;
    EXPECT_EQ(x_run.shown.find("\"kalvex Checkpoint File.txt\""), std::string::npos) << x_run.shown;

    for (const fs::directory_entry& entry : fs::directory_iterator(aside)) {
        fs::rename(entry.path(), marker_alone / entry.path().filename());
    }
    fs::remove(aside);
    expect_resumes_with_only_enter(y_case, y_folders, y_elsewhere);
    expect_resumes_with_only_enter(y_case, z_folders, y_working);
}

// A working folder copied as a backup while its computation was stopped,
// both copies holding its checkpoint: a start in the copy its markers do not
// name stops, naming both working folders, and changes nothing in any swap
// folder nor either checkpoint; the start in the other then resumes with
// only ENTER to MPFR's digits. (The start in the copy once spoke of a drive
// mounted in the wrong place and asked for this computation's own.)
TEST_F(SwapResume, CopiedWorkingFolderStopsNamingBoth) {
    const SwapCase& c = pi_over_three;
    SwapFolders folders = start_case(c);
    const fs::path working = directory_.path() / "working";
    const fs::path backup = directory_.path() / "backup";
    run_until_killed_and_copied(c, folders, working, backup);
    const std::string checkpoint_before = read_file(working / checkpoint_name);
    const auto before = folder_state(folders.paths());
    const ProgramRun copy_run = start_with_enter(backup);
    EXPECT_EQ(copy_run.exit_status, 1) << copy_run.shown;
    EXPECT_EQ(folder_state(folders.paths()), before) << copy_run.shown;
    EXPECT_EQ(read_file(working / checkpoint_name), checkpoint_before);
    EXPECT_EQ(read_file(backup / checkpoint_name), checkpoint_before);
    const std::size_t named = copy_run.shown.find(
        "This computation's checkpoint is in two working folders: this one,\n" + fs::canonical(backup).string() + "\n");
    ASSERT_NE(named, std::string::npos) << copy_run.shown;
    EXPECT_NE(copy_run.shown.find("where it last ran:\n" + fs::canonical(working).string() + "\n", named),
              std::string::npos)
        << copy_run.shown;
    EXPECT_NE(copy_run.shown.find("Resume the computation in the working folder that holds its newest checkpoint"),
              std::string::npos)
        << copy_run.shown;
    EXPECT_EQ(copy_run.shown.find("this computation's own drive"), std::string::npos) << copy_run.shown;

    expect_resumes_with_only_enter(c, folders, working);
}

// A copy of the working folder started after the computation finished from
// the other: no swap folder holds a marker or a saved number any more. The
// stop names every folder and says that the computation may have finished
// or gone on from another working folder, this checkpoint then left over;
// nothing changes in any swap folder nor in the copy's checkpoint. (It was
// told that the folder is empty, most often a drive that did not come up.)
struct FinishedRun {
    const char* label;
    const SwapCase* run;
};
const FinishedRun finished_runs[] = {{"RaidThree", &pi_over_three}, {"RaidZero", &swap_cases[0]}};
void PrintTo(const FinishedRun& row, std::ostream* out) { *out << row.label; }

class CopyAfterTheEnd : public SwapResume, public ::testing::WithParamInterface<FinishedRun> {};

TEST_P(CopyAfterTheEnd, IsToldTheComputationMayHaveFinishedElsewhere) {
    const SwapCase& c = *GetParam().run;
    SwapFolders folders = start_case(c);
    const fs::path working = directory_.path() / "working";
    const fs::path backup = directory_.path() / "backup";
    run_until_killed_and_copied(c, folders, working, backup);
    expect_resumes_with_only_enter(c, folders, working);
    const std::string checkpoint_before = read_file(backup / checkpoint_name);
    const auto before = folder_state(folders.paths());
    const ProgramRun copy_run = start_with_enter(backup);
    EXPECT_EQ(copy_run.exit_status, 1) << copy_run.shown;
    EXPECT_EQ(folder_state(folders.paths()), before) << copy_run.shown;
    EXPECT_EQ(read_file(backup / checkpoint_name), checkpoint_before);
    const std::size_t named = copy_run.shown.find(
        "No swap folder of the unfinished computation holds its marker or any of its\nsaved numbers");
    ASSERT_NE(named, std::string::npos) << copy_run.shown;
    for (const fs::path& folder : folders.paths()) {
        EXPECT_NE(copy_run.shown.find("\n" + folder.string() + "\n", named), std::string::npos) << copy_run.shown;
    }
    EXPECT_NE(copy_run.shown.find("The computation may have finished, or gone on, from another working folder"),
              std::string::npos)
        << copy_run.shown;
    EXPECT_NE(copy_run.shown.find("this checkpoint is left over: delete\n\"kalvex Checkpoint File.txt\" in this folder"),
              std::string::npos)
        << copy_run.shown;
    EXPECT_NE(copy_run.shown.find("The swap folders hold none of the computation's files."), std::string::npos)
        << copy_run.shown;
    EXPECT_EQ(copy_run.shown.find("most often the drive it lives on did not come up"), std::string::npos)
        << copy_run.shown;
    EXPECT_EQ(copy_run.shown.find("The marker file of the swap path is missing."), std::string::npos)
        << copy_run.shown;
    EXPECT_EQ(copy_run.shown.find("Begin Computation:"), std::string::npos) << copy_run.shown;
}

INSTANTIATE_TEST_SUITE_P(FromTheOtherFolder, CopyAfterTheEnd, ::testing::ValuesIn(finished_runs),
                         [](const ::testing::TestParamInfo<FinishedRun>& info) { return info.param.label; });

// Markers as the previous version wrote them, the tag and the working folder
// alone, keep that version's rule: the computation resumes with only ENTER
// to MPFR's digits, also with one folder gone and flagged at the menu.
struct EarlierMarkers {
    const char* label;
    bool flagged;  // the first folder set aside, flagged at the menu
};
const EarlierMarkers earlier_markers[] = {{"AsWritten", false}, {"OneFlagged", true}};
void PrintTo(const EarlierMarkers& row, std::ostream* out) { *out << row.label; }

class MarkersOfTheEarlierVersion : public SwapResume, public ::testing::WithParamInterface<EarlierMarkers> {};

TEST_P(MarkersOfTheEarlierVersion, StillResume) {
    const EarlierMarkers& row = GetParam();
    const SwapCase& c = pi_over_three;
    SwapFolders folders = start_case(c);
    run_until_killed(c, folders);
    for (const fs::path& folder : folders.paths()) {
        const fs::path marker = folder / "kxr_SwapPathID.txt";
        std::string text = read_file(marker);
        const std::size_t line = text.find('\n');
        ASSERT_NE(line, std::string::npos) << text;
        // The tag "gg\tp", then the owner's line.
        text = text.substr(0, 4) + text.substr(line);
        kalvex_test::write_file(marker, text);
    }
    const fs::path aside = folders.root() / "aside";
    if (row.flagged) fs::rename(folders.paths()[0], aside);
    const ProgramRun run = run_program(kalvex_test::sse3_build,
                                       kalvex_test::answers_for(kalvex_test::sse3_build, row.flagged ? "\n1\n" : "\n"),
                                       directory_.path(), {}, run_limit);
    EXPECT_NE(run.shown.find("An unfinished computation has been found.\nResuming..."), std::string::npos)
        << run.shown;
    ASSERT_EQ(run.exit_status, 0) << run.shown;
    if (row.flagged) {
        EXPECT_NE(run.shown.find("is flagged as failed at this start:\n" + folders.paths()[0].string() + "\n"),
                  std::string::npos)
            << run.shown;
        // What the flag left there is the test's to clear.
        fs::remove_all(aside);
        fs::create_directory(folders.paths()[0]);
    }
    expect_digits_and_nothing_left(c, folders);
}

INSTANTIATE_TEST_SUITE_P(AtAResume, MarkersOfTheEarlierVersion, ::testing::ValuesIn(earlier_markers),
                         [](const ::testing::TestParamInfo<EarlierMarkers>& info) { return info.param.label; });

// A resume whose last swap folder's marker another program holds locked
// stops before anything is written in any folder (the test file of the
// writable check included), naming that folder and what to do; with the
// marker let go, the next start resumes with only ENTER to MPFR's digits.
// (Each earlier folder once got its test file made and removed first.)
TEST_F(SwapResume, AMarkerHeldByAnotherProgramStopsBeforeAnyFolderIsWritten) {
    const SwapCase& c = pi_over_three;
    SwapFolders folders = start_case(c);
    run_until_killed(c, folders);
    const fs::path held = folders.paths().back();
    const int marker = ::open((held / "kxr_SwapPathID.txt").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(marker, 0);
    ASSERT_EQ(::flock(marker, LOCK_SH), 0);
    const auto before = folder_state(folders.paths());
    const ProgramRun stopped = restart();
    ::close(marker);
    EXPECT_EQ(stopped.exit_status, 1) << stopped.shown;
    EXPECT_EQ(folder_state(folders.paths()), before) << stopped.shown;
    EXPECT_NE(stopped.shown.find("cannot be used:\n" + held.string() + "\n"), std::string::npos) << stopped.shown;
    EXPECT_NE(stopped.shown.find("Unable to create marker file. Are you already using this path?"), std::string::npos)
        << stopped.shown;
    EXPECT_NE(stopped.shown.find("If another program holds the folder or its marker file"), std::string::npos)
        << stopped.shown;
    EXPECT_EQ(stopped.shown.find("Begin Computation:"), std::string::npos) << stopped.shown;
    expect_resumes_with_only_enter(c, folders, directory_.path());
}

// A computation whose working folder was renamed while it was stopped: its
// markers name a folder that holds no checkpoint any more, so its swap
// folders are its own; the restart in the renamed folder, given only the
// ENTER, resumes to MPFR's digits, its markers naming the new folder.
TEST_F(SwapResume, RenamedWorkingFolderResumesWithOnlyEnter) {
    const SwapCase& c = pi_over_three;
    SwapFolders folders = start_case(c);
    const fs::path after = directory_.path() / "after";
    run_until_killed_then_renamed(c, folders, directory_.path() / "before", after, 2);
    expect_resumes_with_only_enter(c, folders, after);
}

// A working folder whose name holds a line end, which Linux allows: the
// computation begun there stops and resumes with only ENTER to MPFR's
// digits; renamed while stopped, to another such name, its resume writes
// that name into its markers, and the next resume reads it back too; the
// markers of the versions before, the name written as it is, resume as
// well. (Every swap folder's marker was then judged not as a run of kalvex
// wrote it, and the resume refused them all.)
struct LineEndFolder {
    const char* label;
    const SwapCase* run;
    const char* name;
    const char* renamed = nullptr;  // null: not renamed
    bool earlier_markers = false;   // the markers' second line given the name as it is
};
const LineEndFolder line_end_folders[] = {
    {"RaidZero", &swap_cases[0], "line\nend\n"},
    {"RaidThreeRenamed", &pi_over_three, "work\nfolder", "renamed\n\\n folder"},
    {"RaidThreeEarlierMarkers", &pi_over_three, "work\nfolder", nullptr, true},
};
void PrintTo(const LineEndFolder& row, std::ostream* out) { *out << row.label; }

class WorkingFolderWithALineEnd : public SwapResume, public ::testing::WithParamInterface<LineEndFolder> {};

TEST_P(WorkingFolderWithALineEnd, ResumesWithOnlyEnter) {
    const LineEndFolder& row = GetParam();
    const SwapCase& c = *row.run;
    SwapFolders folders = start_case(c);
    fs::path working = directory_.path() / row.name;
    fs::create_directory(working);
    run_until_killed_in(c, folders, working, 1);
    if (row.earlier_markers) {
        for (const fs::path& folder : folders.paths()) {
            const fs::path marker = folder / "kxr_SwapPathID.txt";
            const std::string text = read_file(marker);
            kalvex_test::write_file(marker, text.substr(0, text.find('\n') + 1) + fs::canonical(working).string());
        }
    }
    if (row.renamed != nullptr) {
        const fs::path renamed = directory_.path() / row.renamed;
        fs::rename(working, renamed);
        working = renamed;
        KillPoint kill("KALVEX_KILL_AFTER_CHECKPOINT", 1);
        const ProgramRun resumed = start_with_enter(working);
        ASSERT_EQ(resumed.exit_status, -1) << resumed.shown;
    }
    expect_resumes_with_only_enter(c, folders, working);
}

INSTANTIATE_TEST_SUITE_P(Starts, WorkingFolderWithALineEnd, ::testing::ValuesIn(line_end_folders),
                         [](const ::testing::TestParamInfo<LineEndFolder>& info) { return info.param.label; });

// A computation stopped, its working folder renamed, and another one begun
// in a fresh folder of the old name and stopped after a later checkpoint:
// the checkpoint that the first one's markers find at their working folder
// is the other's, no copy of its own. The first, started in its new place
// with only ENTER, resumes to MPFR's digits and leaves the other's swap
// folders and working folder as they were; the other then resumes to
// MPFR's digits too. (The first once stopped, taking the other's working
// folder for a copy of its own, and its advice, followed, deleted the
// checkpoint it was to resume from.)
TEST_F(SwapResume, AnotherComputationAtARenamedOnesOldPlaceIsNoCopy) {
    const SwapCase& c = pi_over_three;
    SwapFolders y_folders = start_case(c);
    const fs::path old_place = directory_.path() / "working";
    const fs::path renamed = directory_.path() / "renamed";
    run_until_killed_then_renamed(c, y_folders, old_place, renamed, 1);
    SwapFolders z_folders(c.folders);
    fs::create_directory(old_place);
    run_until_killed_in(c, z_folders, old_place, 2);
    std::vector<fs::path> z_watched = z_folders.paths();
    z_watched.push_back(old_place);
    const auto z_before = folder_state(z_watched);
    expect_resumes_with_only_enter(c, y_folders, renamed);
    EXPECT_EQ(folder_state(z_watched), z_before);
    expect_resumes_with_only_enter(c, z_folders, old_place);
}

// The ways a checkpoint file is left that no resume can read, every other
// byte of it kept: a bit changed, the file cut short, its seal gone.
struct Unreadable {
    const char* label;
    void (*spoil)(const fs::path& file);
};
void change_a_bit(const fs::path& file) {
    flip_bit(file, static_cast<long>(read_file(file).size() / 2));
}
void cut_short(const fs::path& file) {
    const std::string bytes = read_file(file);
    kalvex_test::write_file(file, bytes.substr(0, bytes.size() / 2));
}
void unseal(const fs::path& file) {
    const std::string bytes = read_file(file);
    const std::size_t seal = bytes.rfind(std::string("H\0a\0s\0h\0:\0", 10));
    ASSERT_NE(seal, std::string::npos) << file;
    kalvex_test::write_file(file, bytes.substr(0, seal));
}
const Unreadable unreadable_files[] = {{"BitChanged", change_a_bit}, {"CutShort", cut_short}, {"Unsealed", unseal}};
void PrintTo(const Unreadable& row, std::ostream* out) { *out << row.label; }

// A start stopped, naming the checkpoint file in the working folder named
// as one whose computation cannot be read, with why that does not let it
// resume, and advising to delete nothing: neither file shows its age.
void expect_names_unreadable(const ProgramRun& run, const fs::path& named, const char* why) {
    EXPECT_EQ(run.exit_status, 1) << run.shown;
    EXPECT_NE(run.shown.find("holds a checkpoint file whose computation cannot be read:\n" +
                             fs::canonical(named).string() + "/" + checkpoint_name + "\n"),
              std::string::npos)
        << run.shown;
    EXPECT_NE(run.shown.find(why), std::string::npos) << run.shown;
    EXPECT_EQ(run.shown.find("delete"), std::string::npos) << run.shown;
    EXPECT_EQ(run.shown.find("Delete"), std::string::npos) << run.shown;
    EXPECT_EQ(run.shown.find("Begin Computation:"), std::string::npos) << run.shown;
}

// A computation Y stopped, its working folder renamed, another one Z begun
// in a fresh folder of the old name and stopped, and Z's checkpoint file
// then left unreadable.
class UnreadableCheckpointAtARenamedOnesOldPlace : public SwapResume {
protected:
    // earlier_markers: Y's markers as the previous version wrote them, the
    // tag and the working folder alone.
    void begin_both(const Unreadable& unreadable, bool earlier_markers) {
        fs::create_directory(old_place);
        run_until_killed_in(c, y_folders, old_place, 1);
        for (const fs::path& folder : y_folders.paths()) {
            if (!earlier_markers) break;
            const fs::path marker = folder / "kxr_SwapPathID.txt";
            const std::string text = read_file(marker);
            const std::size_t line = text.find('\n');
            ASSERT_NE(line, std::string::npos) << text;
            kalvex_test::write_file(marker, text.substr(0, 4) + text.substr(line));
        }
        fs::rename(old_place, renamed);
        fs::create_directory(old_place);
        run_until_killed_in(c, z_folders, old_place, 2);
        unreadable.spoil(old_place / checkpoint_name);
        z_watched = z_folders.paths();
        z_watched.push_back(old_place);
    }

    const SwapCase& c = pi_over_three;
    SwapFolders y_folders = start_case(c);
    SwapFolders z_folders{c.folders};
    const fs::path old_place = directory_.path() / "working";
    const fs::path renamed = directory_.path() / "renamed";
    std::vector<fs::path> z_watched;
};

// Y's markers carry its identity and none of its folders shows a later
// checkpoint of it: Y, started in its new place with only ENTER, resumes to
// MPFR's digits, leaving Z's swap folders and working folder as they were.
// (It once stopped as a copy of its working folder and advised keeping the
// later checkpoint file and deleting the other: its own.)
class UnreadableCheckpointAtARenamedOnesOldPlaceEach : public UnreadableCheckpointAtARenamedOnesOldPlace,
                                                       public ::testing::WithParamInterface<Unreadable> {};

TEST_P(UnreadableCheckpointAtARenamedOnesOldPlaceEach, LetsItResumeWithOnlyEnter) {
    ASSERT_NO_FATAL_FAILURE(begin_both(GetParam(), false));
    const auto z_before = folder_state(z_watched);
    expect_resumes_with_only_enter(c, y_folders, renamed);
    EXPECT_EQ(folder_state(z_watched), z_before);
}

INSTANTIATE_TEST_SUITE_P(AtAResume, UnreadableCheckpointAtARenamedOnesOldPlaceEach,
                         ::testing::ValuesIn(unreadable_files),
                         [](const ::testing::TestParamInfo<Unreadable>& info) { return info.param.label; });

// Y's markers as the previous version wrote them show no computation, and
// the file they are judged by shows none either: Y's start stops before
// anything is written (names, sizes, times and hashes the same in Y's and
// Z's swap folders and in Z's working folder, Y's checkpoint as it was),
// names Z's file as one whose computation cannot be read and advises
// deleting no checkpoint file, but names the ways on that keep both files.
// Z's file moved out of its folder as the stop says, Y then resumes with
// only ENTER to MPFR's digits, Z's swap folders as they were. (It once
// called Y's folders the drives of another computation that could still be
// resumed from there; then named only a whole copy put back from a backup.)
TEST_F(UnreadableCheckpointAtARenamedOnesOldPlace, StopsOneWithEarlierMarkersWithNothingChanged) {
    ASSERT_NO_FATAL_FAILURE(begin_both(unreadable_files[0], true));
    std::vector<fs::path> watched = z_watched;
    watched.insert(watched.end(), y_folders.paths().begin(), y_folders.paths().end());
    const auto before = folder_state(watched);
    const auto y_before = snapshot({renamed});
    const ProgramRun y_run = start_with_enter(renamed);
    EXPECT_EQ(folder_state(watched), before) << y_run.shown;
    EXPECT_EQ(snapshot({renamed}), y_before);
    expect_names_unreadable(y_run, old_place, "does not carry this computation's identity");
    const std::string ways = "Put back a whole\ncopy of the file that cannot be read (from a backup, for one), then "
                             "start again.\nOr, where that file is another computation's (begun in that folder "
                             "after this\ncomputation's working folder was renamed or moved), move it out of that\n"
                             "folder, keeping it, and start this computation again here.";
    ASSERT_NE(y_run.shown.find(ways), std::string::npos) << y_run.shown;

    const fs::path aside = directory_.path() / "aside";
    fs::create_directory(aside);
    const std::string z_file = read_file(old_place / checkpoint_name);
    fs::rename(old_place / checkpoint_name, aside / checkpoint_name);
    const auto z_folders_before = folder_state(z_folders.paths());
    expect_resumes_with_only_enter(c, y_folders, renamed);
    EXPECT_EQ(folder_state(z_folders.paths()), z_folders_before);
    EXPECT_EQ(read_file(aside / checkpoint_name), z_file);
}

// A backup of the working folder taken while the computation was stopped,
// the computation then resumed and stopped two checkpoints later, and its
// checkpoint file there left unreadable: the backup, started with only
// ENTER, stops before anything is written (names, sizes, times and hashes
// the same in every swap folder and the other working folder, its own
// checkpoint as it was), names that file as one whose computation cannot
// be read and advises deleting no checkpoint file; the file given back
// whole, the computation resumes there with only ENTER to MPFR's digits.
// (The backup once stopped as a copy and advised deleting the checkpoint
// file of the one not the later by its age, with no age to be read from the
// damaged one.)
class UnreadableCheckpointOfALaterCopy : public SwapResume, public ::testing::WithParamInterface<Unreadable> {};

TEST_P(UnreadableCheckpointOfALaterCopy, StopsWithNothingChangedAndNoCheckpointToDelete) {
    const SwapCase& c = pi_over_three;
    SwapFolders folders = start_case(c);
    const fs::path working = directory_.path() / "working";
    const fs::path backup = directory_.path() / "backup";
    ASSERT_NO_FATAL_FAILURE(run_on_past_a_backup(c, folders, working, backup, 1, 2));
    const std::string whole = read_file(working / checkpoint_name);
    GetParam().spoil(working / checkpoint_name);
    std::vector<fs::path> watched = folders.paths();
    watched.push_back(working);
    const auto before = folder_state(watched);
    // The start's own folder is only looked at whole: every start proves it
    // writable with a test file first.
    const auto backup_before = snapshot({backup});
    const ProgramRun stale = start_with_enter(backup);
    EXPECT_EQ(folder_state(watched), before) << stale.shown;
    EXPECT_EQ(snapshot({backup}), backup_before);
    expect_names_unreadable(stale, working, "a saved number of a later checkpoint");

    kalvex_test::write_file(working / checkpoint_name, whole);
    expect_resumes_with_only_enter(c, folders, working);
}

INSTANTIATE_TEST_SUITE_P(AtAResume, UnreadableCheckpointOfALaterCopy, ::testing::ValuesIn(unreadable_files),
                         [](const ::testing::TestParamInfo<Unreadable>& info) { return info.param.label; });

// The same backup, the later copy's working folder then renamed, another
// computation Z begun and stopped at its old place and Z's checkpoint left
// unreadable: the backup's start stops naming Z's file and saying to resume
// the later checkpoint where it is; the renamed folder, started with only
// ENTER as it says, resumes to MPFR's digits, Z's folders as they were.
// (The stop named only a whole copy put back from a backup.)
TEST_F(SwapResume, UnreadableCheckpointWhereALaterCopyRanLetsThatCopyResume) {
    const SwapCase& c = pi_over_three;
    SwapFolders folders = start_case(c);
    SwapFolders z_folders(c.folders);
    const fs::path working = directory_.path() / "working";
    const fs::path backup = directory_.path() / "backup";
    const fs::path renamed = directory_.path() / "renamed";
    ASSERT_NO_FATAL_FAILURE(run_on_past_a_backup(c, folders, working, backup, 1, 2));
    fs::rename(working, renamed);
    fs::create_directory(working);
    run_until_killed_in(c, z_folders, working, 2);
    change_a_bit(working / checkpoint_name);
    std::vector<fs::path> z_watched = z_folders.paths();
    z_watched.push_back(working);
    const auto z_before = folder_state(z_watched);
    const auto before = folder_state(folders.paths());
    const ProgramRun stale = start_with_enter(backup);
    EXPECT_EQ(folder_state(folders.paths()), before) << stale.shown;
    expect_names_unreadable(stale, working, "a saved number of a later checkpoint");
    ASSERT_NE(stale.shown.find("Or, where this computation's later checkpoint is in another working folder\n"
                               "(its working folder renamed or moved, and another computation begun at the\n"
                               "old place), resume the computation there."),
              std::string::npos)
        << stale.shown;
    expect_resumes_with_only_enter(c, folders, renamed);
    EXPECT_EQ(folder_state(z_watched), z_before);
}

// A backup of the working folder taken while the computation was stopped,
// the computation then resumed and stopped again two or three checkpoints
// later, and its working folder renamed (or on a drive not mounted): the
// backup, started with only ENTER, stops before anything is written in any
// swap folder (no marker taken back, no test file, no saved number
// deleted), says that it holds an older copy and to resume in the working
// folder that holds the newer checkpoint; that one then resumes with only
// ENTER to MPFR's digits. (The backup once took the markers over, deleted
// the newer checkpoint's numbers as unnamed by its own and failed on its
// own numbers, gone since: the computation was lost.)
struct OlderCopy {
    const char* label;
    int backup_after;  // checkpoints the computation took before the backup
    int later;         // checkpoints the computation took after the backup
};
const OlderCopy older_copies[] = {{"TwoCheckpointsLater", 1, 2}, {"ThreeCheckpointsLater", 2, 3}};
void PrintTo(const OlderCopy& row, std::ostream* out) { *out << row.label; }

class OlderCopyOfTheWorkingFolder : public SwapResume, public ::testing::WithParamInterface<OlderCopy> {};

TEST_P(OlderCopyOfTheWorkingFolder, StopsBeforeAnythingIsWrittenAndTheNewerResumes) {
    const SwapCase& c = pi_over_three;
    SwapFolders folders = start_case(c);
    const fs::path working = directory_.path() / "working";
    const fs::path backup = directory_.path() / "backup";
    const fs::path renamed = directory_.path() / "renamed";
    ASSERT_NO_FATAL_FAILURE(
        run_on_past_a_backup(c, folders, working, backup, GetParam().backup_after, GetParam().later));
    fs::rename(working, renamed);
    const auto before = folder_state(folders.paths());
    const std::string backup_checkpoint = read_file(backup / checkpoint_name);
    const ProgramRun stale = start_with_enter(backup);
    EXPECT_EQ(stale.exit_status, 1) << stale.shown;
    EXPECT_EQ(folder_state(folders.paths()), before) << stale.shown;
    EXPECT_EQ(read_file(backup / checkpoint_name), backup_checkpoint);
    const std::size_t named = stale.shown.find(
        "This working folder holds an older copy of this computation's checkpoint:\n" +
        fs::canonical(backup).string() + "\nThe swap folder\n");
    ASSERT_NE(named, std::string::npos) << stale.shown;
    EXPECT_NE(stale.shown.find("a saved number of a later checkpoint", named), std::string::npos) << stale.shown;
    EXPECT_NE(stale.shown.find("where it last ran:\n" + fs::canonical(directory_.path()).string() + "/working\n",
                               named),
              std::string::npos)
        << stale.shown;
    EXPECT_NE(stale.shown.find("Resume the computation in the working folder that holds its newer checkpoint."),
              std::string::npos)
        << stale.shown;
    EXPECT_EQ(stale.shown.find("Begin Computation:"), std::string::npos) << stale.shown;

    expect_resumes_with_only_enter(c, folders, renamed);
}

INSTANTIATE_TEST_SUITE_P(AtAResume, OlderCopyOfTheWorkingFolder, ::testing::ValuesIn(older_copies),
                         [](const ::testing::TestParamInfo<OlderCopy>& info) { return info.param.label; });

// While one lives, the runs started cannot look into path the way a user
// whom its mode refuses cannot: by that mode where the test runs as an
// ordinary user, else (as root, whom modes do not stop; or for a failing
// drive's error, which no mode gives) through the preloaded library's
// settings. The mode is put back at the end, whatever the test found.
class LookRefused {
public:
    LookRefused(const fs::path& path, fs::perms refusing, bool by_mode,
                std::vector<std::pair<const char*, std::string>> settings)
        : path_(path), by_mode_(by_mode && geteuid() != 0) {
        if (by_mode_) {
            mode_ = fs::status(path_).permissions();
            fs::permissions(path_, refusing);
        } else {
            preload_.emplace(std::move(settings));
        }
    }
    ~LookRefused() {
        if (by_mode_) fs::permissions(path_, mode_);
    }
    LookRefused(const LookRefused&) = delete;
    LookRefused& operator=(const LookRefused&) = delete;

private:
    fs::path path_;
    bool by_mode_ = false;
    fs::perms mode_ = fs::perms::none;
    std::optional<PreloadSettings> preload_;
};

// A look refused as permissions refuse it (by the mode, or EACCES as
// root), or failing with an I/O error.
struct RefusedLook {
    const char* label;
    bool io_error;  // EIO; else EACCES
    const char* reason;
};
void PrintTo(const RefusedLook& row, std::ostream* out) { *out << row.label; }

// Y, Pi over RAID 3 stopped after a checkpoint, its working folder renamed
// and an empty folder made at the old path; one of Y's swap folders can be
// searched but not listed: mode 0300 for an ordinary user, an opendir that
// fails with EACCES where the test runs as root (whom the mode does not
// stop), or a listing that fails with an I/O error as a dying drive's. X,
// a new computation given that folder among fresh ones by quick RAID 0, is
// refused before anything is written in any folder, naming the folder and
// the system's reason and saying what to do; Y's folders, its working
// folder and the empty one keep their names, sizes, times and hashes, and
// X's fresh folders stay empty. Y's resume, while the folder still cannot be
// listed, stops naming it and the reason, changing nothing; once the folder
// reads again, Y resumes with only ENTER to MPFR's digits. (The listing that
// failed was taken for one without saved numbers: X rewrote Y's marker, and
// its own saved numbers would have replaced Y's of the same names.)
const RefusedLook unlisted_folders[] = {
    {"SearchableNotReadable", false, "Permission denied"},
    {"ListingFailsWithAnIoError", true, "Input/output error"},
};

class FolderThatCannotBeListed : public YInItsOwnFolder, public ::testing::WithParamInterface<RefusedLook> {};

TEST_P(FolderThatCannotBeListed, IsRefusedToANewComputationAndKeptForItsOwn) {
    const RefusedLook& row = GetParam();
    const SwapCase& y_case = pi_over_three;
    SwapFolders y_folders = start_case(y_case);
    ASSERT_NO_FATAL_FAILURE(stop_y(y_folders));
    fs::rename(y_working, y_elsewhere);
    fs::create_directory(y_working);
    const fs::path& unlisted = y_folders.paths()[1];

    ScratchDirectory x_own;
    SwapFolders x_fresh(3);
    const std::vector<fs::path> x_paths = {x_fresh.paths()[0], unlisted, x_fresh.paths()[2]};
    SwapCase x_case = y_case;
    x_case.raid = 2;
    const auto before = folder_state(y_folders.paths());
    const auto working_before = folder_state({y_elsewhere, y_working});
    const std::string checkpoint_before = read_file(y_elsewhere / checkpoint_name);
    ProgramRun x_run;
    ProgramRun y_stopped;
    std::map<std::string, std::string> working_after_x;
    {
        const LookRefused cannot_be_listed(unlisted, fs::perms::owner_write | fs::perms::owner_exec, !row.io_error,
                                           {{"KALVEX_FAIL_LISTING_FOLDER", unlisted.string()},
                                            {"KALVEX_FAIL_LISTING_ERROR", row.io_error ? "EIO" : "EACCES"}});
        // Refused, the paths are asked again: the answers end with the last.
        x_run = run_program(kalvex_test::sse3_build, answers_up_to(x_case, x_paths, x_paths.back()), x_own.path(),
                            {}, run_limit);
        working_after_x = folder_state({y_elsewhere, y_working});
        y_stopped = start_with_enter(y_elsewhere);
    }
    EXPECT_EQ(working_after_x, working_before) << x_run.shown;
    EXPECT_EQ(folder_state(y_folders.paths()), before) << x_run.shown << "\n" << y_stopped.shown;
    EXPECT_EQ(read_file(y_elsewhere / checkpoint_name), checkpoint_before);

    EXPECT_NE(x_run.exit_status, 0) << x_run.shown;
    EXPECT_EQ(x_run.shown.find("Begin Computation:"), std::string::npos) << x_run.shown;
    const std::string refused =
        "This path cannot be looked into, so nothing shows whether it holds the saved\n"
        "numbers (\"kxr_checkpoint*.ksf\") of an interrupted computation, which no other\n"
        "run of kalvex takes:\n" +
        unlisted.string() + "\nListing the folder failed: " + row.reason +
        ".\nMake the folder readable (its permissions, or its drive), or choose another\npath.";
    EXPECT_NE(x_run.shown.find(refused), std::string::npos) << refused << "\n" << x_run.shown;
    expect_empty({x_fresh.paths()[0], x_fresh.paths()[2], x_own.path()});

    EXPECT_EQ(y_stopped.exit_status, 1) << y_stopped.shown;
    const std::size_t named =
        y_stopped.shown.find("The swap path of the unfinished computation cannot be used:\n" + unlisted.string() + "\n");
    EXPECT_NE(named, std::string::npos) << y_stopped.shown;
    EXPECT_NE(y_stopped.shown.find("The folder of the swap path cannot be looked into: " + std::string(row.reason) +
                                       ".\n",
                                   named),
              std::string::npos)
        << y_stopped.shown;
    EXPECT_EQ(y_stopped.shown.find(give_up_advice), std::string::npos) << y_stopped.shown;

    expect_resumes_with_only_enter(y_case, y_folders, y_elsewhere);
}

INSTANTIATE_TEST_SUITE_P(AtASetUp, FolderThatCannotBeListed, ::testing::ValuesIn(unlisted_folders),
                         [](const ::testing::TestParamInfo<RefusedLook>& info) { return info.param.label; });

// The words of the resume that cannot look into the swap folder named, as
// its failure menu and its stop give them.
std::string unlooked_stop(const fs::path& folder) {
    return "The swap path of the unfinished computation cannot be used:\n" + folder.string() +
           "\n\n\nThe folder of the swap path cannot be looked into: Input/output error.\n";
}
std::string failure_menu(const fs::path& folder, const char* tolerated) {
    return "A Raid-File operation has failed.\n\nPath: " + folder.string() + "\n\nThis raid group can tolerate " +
           tolerated;
}

// Pi over RAID 3 on three folders, stopped after a checkpoint; at the
// resume one look into folder 1 fails with an I/O error, as a dying drive
// gives, and goes on failing: the stat of a saved number there, the listing
// of the folder, or the read of its marker. The resume names the folder and
// the reason and offers the failure menu with the group's tolerance of one
// path; answered "Flag the drive as failed and continue", the computation
// goes on from parity to MPFR's digits, and from the failed look on no file
// call names the folder: it keeps its names, sizes, times and hashes, and
// the end says that nothing shows whose its files are. (The resume stopped:
// only moving the folder away, which nothing said, brought the menu back.)
enum class FailingLook { saved_number_stat, listing, marker_read };
struct FailedLookRow {
    const char* label;
    FailingLook look;
};
const FailedLookRow failing_looks[] = {
    {"SavedNumberStat", FailingLook::saved_number_stat},
    {"Listing", FailingLook::listing},
    {"MarkerRead", FailingLook::marker_read},
};
void PrintTo(const FailedLookRow& row, std::ostream* out) { *out << row.label; }

class SwapFolderThatCannotBeLookedInto : public SwapResume, public ::testing::WithParamInterface<FailedLookRow> {};

TEST_P(SwapFolderThatCannotBeLookedInto, MeetsTheFailureMenuAndAFlagGoesOnFromParity) {
    const FailedLookRow& row = GetParam();
    const SwapCase& c = pi_over_three;
    SwapFolders folders = start_case(c);
    run_until_killed(c, folders);
    const fs::path& failing = folders.paths()[1];
    const std::set<std::string> saved = saved_number_names(failing);
    ASSERT_FALSE(saved.empty());
    // The call that fails, as the folder calls library logs it.
    std::string failed_call;
    std::vector<std::pair<const char*, std::string>> settings;
    switch (row.look) {
        case FailingLook::saved_number_stat:
            failed_call = "stat\t" + (failing / *saved.begin()).string();
            settings = {{"KALVEX_FAIL_STAT_FILE", (failing / *saved.begin()).string()}};
            break;
        case FailingLook::listing:
            failed_call = "opendir\t" + failing.string();
            settings = {{"KALVEX_FAIL_LISTING_FOLDER", failing.string()}, {"KALVEX_FAIL_LISTING_ERROR", "EIO"}};
            break;
        case FailingLook::marker_read:
            failed_call = "open\t" + (failing / "kxr_SwapPathID.txt").string();
            settings = {{"KALVEX_FAIL_READING_FILE", (failing / "kxr_SwapPathID.txt").string()},
                        {"KALVEX_FAIL_READING_ERROR", "EIO"}};
            break;
    }
    ScratchDirectory logs;
    const fs::path calls_log = logs.path() / "calls of the resume";
    settings.emplace_back("KALVEX_FOLDER_CALLS_FOLDER", failing.string());
    settings.emplace_back("KALVEX_FOLDER_CALLS_LOG", calls_log.string());
    const auto before = folder_state({failing});
    ProgramRun run;
    {
        // The watcher first, so that it sees the program's calls before the
        // kill points fail them.
        const kalvex_test::PreloadSettings failing_look(KALVEX_FOLDER_CALLS ":" KALVEX_KILL_POINTS,
                                                        std::move(settings));
        // ENTER to resume, then "Flag the drive as failed and continue".
        run = run_program(kalvex_test::sse3_build, kalvex_test::answers_for(kalvex_test::sse3_build, "\n1\n"),
                          directory_.path(), {}, run_limit);
    }
    ASSERT_EQ(run.exit_status, 0) << run.shown;
    const std::size_t stop = run.shown.find(unlooked_stop(failing));
    ASSERT_NE(stop, std::string::npos) << run.shown;
    EXPECT_NE(run.shown.find(failure_menu(failing, "1 more failure."), stop), std::string::npos) << run.shown;
    EXPECT_EQ(kalvex_test::count_of(run.shown, "A Raid-File operation has failed."), 1u) << run.shown;
    EXPECT_NE(run.shown.find("flagged as failed at this start:\n" + failing.string() + "\n"), std::string::npos)
        << run.shown;
    expect_digits_of(c);
    EXPECT_EQ(folder_state({failing}), before) << run.shown;
    const std::string calls = read_file(calls_log);
    const std::size_t failure = calls.find(failed_call + "\n");
    ASSERT_NE(failure, std::string::npos) << calls.substr(0, 4000);
    std::string after_failure = calls.substr(failure + failed_call.size() + 1);
    // A failed open is logged once more.
    const std::string failed_open = "open failed\t" + (failing / "kxr_SwapPathID.txt").string() + "\n";
    if (after_failure.rfind(failed_open, 0) == 0) after_failure.erase(0, failed_open.size());
    EXPECT_EQ(after_failure.substr(0, 4000), "");
    const std::size_t named = run.shown.find("was not touched again after the flag:\n" + failing.string() + "\n");
    ASSERT_NE(named, std::string::npos) << run.shown;
    EXPECT_NE(run.shown.find("It could not be looked into at this start, so nothing shows whose the files\n"
                             "in it are: they were left as they are.",
                             named),
              std::string::npos)
        << run.shown;
    EXPECT_EQ(run.shown.find("may be deleted by hand", named), std::string::npos) << run.shown;
    for (const fs::path& path : folders.paths()) {
        if (path != failing) {
            EXPECT_TRUE(names_in(path).empty()) << path;
        }
    }
    EXPECT_FALSE(fs::exists(directory_.path() / checkpoint_name));
}

INSTANTIATE_TEST_SUITE_P(AtAResume, SwapFolderThatCannotBeLookedInto, ::testing::ValuesIn(failing_looks),
                         [](const ::testing::TestParamInfo<FailedLookRow>& info) { return info.param.label; });

// Pi over RAID 0 on three folders, stopped after a checkpoint; at the
// resume the listing of folder 1 fails with an I/O error. The resume names
// the folder and the reason and offers the failure menu with the tolerance
// 0; a re-attempt looks again and meets the menu again, and Quit ends with
// the stop's way on, every swap folder keeping its names, sizes, times and
// hashes, and so every file in the working folder (the resume's write test
// of that folder, made before the swap folders are looked at, makes a file
// there and deletes it). Once the folder lists again, the start given only
// ENTER resumes to MPFR's digits.
TEST_F(SwapResume, RaidZeroFolderThatCannotBeListedMeetsTheMenuAndQuitKeepsAll) {
    const SwapCase c{"PiRaid0ThreeFolders", 3, 0, Oracle::pi, "Pi - % - Chudnovsky", 2, 3};
    SwapFolders folders = start_case(c);
    run_until_killed(c, folders);
    const fs::path& unlisted = folders.paths()[1];
    auto files_state = [&] {
        auto state = folder_state(folders.paths());
        auto working = folder_state({directory_.path()});
        working.erase(directory_.path().string());
        state.merge(working);
        return state;
    };
    const auto before = files_state();
    ProgramRun run;
    {
        const PreloadSettings failing({{"KALVEX_FAIL_LISTING_FOLDER", unlisted.string()},
                                       {"KALVEX_FAIL_LISTING_ERROR", "EIO"}});
        // ENTER to resume, re-attempt, Quit, and the ENTER it waits for.
        run = run_program(kalvex_test::sse3_build, kalvex_test::answers_for(kalvex_test::sse3_build, "\n0\n3\n\n"),
                          directory_.path(), {}, run_limit);
    }
    EXPECT_EQ(run.exit_status, 1) << run.shown;
    EXPECT_EQ(files_state(), before) << run.shown;
    EXPECT_EQ(kalvex_test::count_of(run.shown, unlooked_stop(unlisted)), 2u) << run.shown;
    EXPECT_EQ(kalvex_test::count_of(run.shown, failure_menu(unlisted, "0 more failures.")), 2u) << run.shown;
    const std::size_t quit = run.shown.rfind("  3  -  Quit.");
    ASSERT_NE(quit, std::string::npos) << run.shown;
    EXPECT_NE(run.shown.find("Make the folder readable again\n(its permissions, or its drive), then start again.",
                             quit),
              std::string::npos)
        << run.shown;
    EXPECT_EQ(run.shown.find(give_up_advice), std::string::npos) << run.shown;

    expect_resumes_with_only_enter(c, folders, directory_.path());
}


const RefusedLook unreadable_checkpoints[] = {
    {"NotReadable", false, "Permission denied"},
    {"ReadFailsWithAnIoError", true, "Input/output error"},
};

// Y, Pi over RAID 3, stopped after a checkpoint; its checkpoint file then
// cannot be read by the user who runs kalvex (mode 0000, or an open that
// fails with EACCES as root), or reading it fails with an I/O error. A new
// computation X set up in that working folder over fresh folders stops at
// the start, before anything is written: it names the file and the
// system's reason and says to make it readable or to start from another
// working folder. Y's checkpoint, its working folder and every swap folder
// keep their names, sizes, times and hashes; X's folders stay empty. Once
// the file reads again, Y resumes with only ENTER to MPFR's digits. (A file
// that could not be opened was taken for none: X began in that folder and
// its first checkpoint replaced Y's.)
class UnreadableCheckpointAtAStart : public SwapResume, public ::testing::WithParamInterface<RefusedLook> {};

TEST_P(UnreadableCheckpointAtAStart, StopsBeforeAnythingIsWrittenAndResumesOnceReadable) {
    const RefusedLook& row = GetParam();
    const SwapCase& c = pi_over_three;
    SwapFolders y_folders = start_case(c);
    run_until_killed(c, y_folders);
    SwapFolders x_folders(c.folders);
    const fs::path working = fs::canonical(directory_.path());
    std::vector<fs::path> watched = y_folders.paths();
    watched.insert(watched.end(), x_folders.paths().begin(), x_folders.paths().end());
    watched.push_back(working);
    const auto before = folder_state(watched);
    ProgramRun x_run;
    {
        const LookRefused unreadable(working / checkpoint_name, fs::perms::none, !row.io_error,
                                     {{"KALVEX_FAIL_READING_FILE", (working / checkpoint_name).string()},
                                      {"KALVEX_FAIL_READING_ERROR", row.io_error ? "EIO" : "EACCES"}});
        x_run = run_program(kalvex_test::sse3_build, answers(c, x_folders), working, {}, run_limit);
    }
    EXPECT_EQ(folder_state(watched), before) << x_run.shown;
    for (const fs::path& path : x_folders.paths()) EXPECT_TRUE(names_in(path).empty()) << path;
    EXPECT_EQ(x_run.exit_status, 1) << x_run.shown;
    EXPECT_EQ(x_run.shown.find("Begin Computation:"), std::string::npos) << x_run.shown;
    const std::string stop = "Unable to read the checkpoint file.\n\n"
                             "The checkpoint of the unfinished computation cannot be read:\n"
                             "    kalvex Checkpoint File.txt\nin the folder\n    " +
                             working.string() + "\n\nReading it failed: " + row.reason +
                             ".\nIt is kept as it is, and nothing has been computed or changed";
    EXPECT_NE(x_run.shown.find(stop), std::string::npos) << stop << "\n" << x_run.shown;
    EXPECT_NE(x_run.shown.find("Make the file\nreadable again (its permissions, or its drive), then start kalvex "
                               "again in\nthis folder to resume the computation from its last checkpoint; or "
                               "start\nanother computation from another working folder."),
              std::string::npos)
        << x_run.shown;

    expect_resumes_with_only_enter(c, y_folders, working);
}

INSTANTIATE_TEST_SUITE_P(InTheWorkingFolder, UnreadableCheckpointAtAStart, ::testing::ValuesIn(unreadable_checkpoints),
                         [](const ::testing::TestParamInfo<RefusedLook>& info) { return info.param.label; });

// Swap mode set up without a configuration takes the default path, the
// working folder: here one of a stopped computation Y's swap folders, which
// holds Y's saved numbers, or whose listing fails with an I/O error. X is
// refused before anything is written there (Y's folders and working folder
// keep their names, sizes, times and hashes), with the whole refusal the
// set-ups show: the folder named, what its marker's working folder shows or
// the look that failed with the system's reason, and the way on. Y then
// resumes with only ENTER to MPFR's digits. (The refusal's first line came
// alone, naming no folder and no reason, after a test file had been written
// in the folder and removed.)
struct DefaultPathRefused {
    const char* label;
    bool listing_fails;  // with EIO; else the folder holds Y's saved numbers
};
const DefaultPathRefused default_paths_refused[] = {{"HoldsSavedNumbers", false}, {"ListingFails", true}};
void PrintTo(const DefaultPathRefused& row, std::ostream* out) { *out << row.label; }

class SwapModeWithoutAConfiguration : public YInItsOwnFolder,
                                      public ::testing::WithParamInterface<DefaultPathRefused> {};

TEST_P(SwapModeWithoutAConfiguration, IsRefusedTheDefaultPathWithTheWholeRefusal) {
    const DefaultPathRefused& row = GetParam();
    const SwapCase& y_case = pi_over_three;
    SwapFolders y_folders = start_case(y_case);
    ASSERT_NO_FATAL_FAILURE(stop_y(y_folders));
    const std::string y_named = (fs::canonical(directory_.path()) / "y").string();
    const fs::path x_working = fs::canonical(y_folders.paths()[0]);
    // The settings as for the default path, without the configuration menu.
    SwapCase x_case = y_case;
    x_case.raid = 1;
    std::string input = answers(x_case, std::vector<fs::path>{});
    const std::size_t menu = input.find("\n10\n1\n");
    ASSERT_NE(menu, std::string::npos) << input;
    input.erase(menu + 1, 5);

    const auto before = folder_state(y_folders.paths());
    const auto working_before = folder_state({y_working});
    ProgramRun x_run;
    {
        std::optional<PreloadSettings> failing;
        if (row.listing_fails) {
            failing.emplace(std::vector<std::pair<const char*, std::string>>{
                {"KALVEX_FAIL_LISTING_FOLDER", x_working.string()}, {"KALVEX_FAIL_LISTING_ERROR", "EIO"}});
        }
        x_run = run_program(kalvex_test::sse3_build, input, x_working, {}, run_limit);
    }
    EXPECT_EQ(folder_state(y_folders.paths()), before) << x_run.shown;
    EXPECT_EQ(folder_state({y_working}), working_before) << x_run.shown;
    EXPECT_NE(x_run.exit_status, 0) << x_run.shown;
    EXPECT_EQ(x_run.shown.find("Begin Computation:"), std::string::npos) << x_run.shown;
    const std::string expected =
        row.listing_fails
            ? "This path cannot be looked into, so nothing shows whether it holds the saved\n"
              "numbers (\"kxr_checkpoint*.ksf\") of an interrupted computation, which no other\n"
              "run of kalvex takes:\n" +
                  x_working.string() +
                  "\nListing the folder failed: Input/output error.\n"
                  "Make the folder readable (its permissions, or its drive), or choose another\npath."
            : saved_numbers_refused + x_working.string() +
                  "\nIts marker names the working folder of their computation:\n" + y_named +
                  "\nIt holds their computation's checkpoint: resume the computation there.\n"
                  "Every path whose marker names that working folder holds that computation's\n"
                  "saved numbers too.\n\nChoose another path, or resume or finish that computation first";
    EXPECT_NE(x_run.shown.find(expected), std::string::npos) << expected << "\n" << x_run.shown;

    expect_resumes_with_only_enter(y_case, y_folders, y_working);
}

INSTANTIATE_TEST_SUITE_P(AtTheStart, SwapModeWithoutAConfiguration, ::testing::ValuesIn(default_paths_refused),
                         [](const ::testing::TestParamInfo<DefaultPathRefused>& info) { return info.param.label; });

// A stopped computation Y's swap folders given by quick RAID 3 to a new
// computation X while Y's working folder, which their markers name, cannot
// be searched by the user who runs kalvex (mode 0600, or EACCES as root):
// the refusal of the saved numbers says of that folder that looking there
// for its checkpoint failed, and why. Y's folders keep their names, sizes,
// times and hashes, and Y, its folder searchable again, resumes with only
// ENTER to MPFR's digits. (It said "Nothing there shows their computation
// now", which the look that failed does not show.)
TEST_F(YInItsOwnFolder, WorkingFolderThatCannotBeSearchedIsSaidToBeUnlooked) {
    const SwapCase& y_case = pi_over_three;
    SwapFolders y_folders = start_case(y_case);
    ASSERT_NO_FATAL_FAILURE(stop_y(y_folders));
    const fs::path y_named = fs::canonical(directory_.path()) / "y";
    const auto before = folder_state(y_folders.paths());
    const auto working_before = folder_state({y_working});
    ScratchDirectory x_own;
    ProgramRun x_run;
    {
        const LookRefused unsearched(y_working, fs::perms::owner_read | fs::perms::owner_write, true,
                                     {{"KALVEX_FAIL_SEARCH_FOLDER", y_named.string()}});
        x_run = run_program(kalvex_test::sse3_build,
                            answers_up_to(y_case, y_folders.paths(), y_folders.paths().back()), x_own.path(), {},
                            run_limit);
    }
    EXPECT_EQ(folder_state(y_folders.paths()), before) << x_run.shown;
    EXPECT_EQ(folder_state({y_working}), working_before) << x_run.shown;
    EXPECT_NE(x_run.exit_status, 0) << x_run.shown;
    EXPECT_EQ(x_run.shown.find("Begin Computation:"), std::string::npos) << x_run.shown;
    EXPECT_EQ(saved_numbers_refusal(x_run.shown).paths, y_folders.paths()) << x_run.shown;
    for (const fs::path& path : y_folders.paths()) {
        const std::string expected = "\n" + path.string() +
                                     "\nIts marker names the working folder of their computation:\n" +
                                     y_named.string() + "\nLooking there for its checkpoint failed: "
                                     "Permission denied.\n";
        EXPECT_NE(x_run.shown.find(expected), std::string::npos) << expected << "\n" << x_run.shown;
    }
    EXPECT_EQ(x_run.shown.find("Nothing there shows their computation now"), std::string::npos) << x_run.shown;
    EXPECT_TRUE(names_in(x_own.path()).empty());

    expect_resumes_with_only_enter(y_case, y_folders, y_working);
}

}  // namespace

}  // namespace swap_compute_test
