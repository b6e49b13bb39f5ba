// A second computation beside an interrupted or a running one: the swap
// folders and the working folder of the first are refused to it and left as
// they were, and a computation given up by deleting its checkpoint leaves
// nothing behind for the next.
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <thread>

#include "kalvex/runtime/front/tests/swap_compute_fixture.h"

namespace swap_compute_test {

namespace {

// A second computation pointed at the swap folders of an interrupted one is
// refused when the folders are configured, saying why, whose folders they
// are (its working folder; the refusal once named none) and what to do, and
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
    // Both folders named together, with the working folder as their markers
    // hold it, every link resolved.
    const SavedNumbersRefusal refusal = saved_numbers_refusal(refused.shown);
    EXPECT_EQ(refusal.paths, folders.paths()) << refused.shown;
    for (const fs::path& path : folders.paths()) {
        EXPECT_NE(refused.shown.find("\n" + path.string() +
                                     "\nIts marker names the working folder of their computation:\n" +
                                     fs::canonical(directory_.path()).string() +
                                     "\nIt holds their computation's checkpoint: resume the computation there.\n"),
                  std::string::npos)
            << refused.shown;
    }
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

// A computation given up by deleting only its checkpoint file: another one
// in the same working folder is refused its folders, which hold the saved
// numbers nothing shows to be given up, and changes nothing in them; the
// refusal followed as printed, it runs in the same folders, and ends
// leaving nothing behind. (The given-up run's saved numbers stayed beside
// the new run's markers, and once those were gone every later run on the
// folders was refused as holding the numbers of a computation that can
// still be resumed.)
TEST_F(SwapResume, ComputationGivenUpByDeletingItsCheckpointLeavesNothingBehind) {
    const SwapCase& c = swap_cases[0];
    SwapFolders folders = start_case(c);
    // Pi saves numbers of other names than the square root's.
    run_until_killed(resumed_cases[1].run, folders, 2);
    fs::remove(directory_.path() / checkpoint_name);
    const auto before = snapshot({folders.root()});
    // Refused, the paths are asked again: the answers end with the last.
    const std::string input = answers_up_to(c, folders.paths(), folders.paths().back());
    const ProgramRun refused = run_program(kalvex_test::sse3_build, input, directory_.path(), {}, run_limit);
    EXPECT_NE(refused.exit_status, 0) << refused.shown;
    EXPECT_EQ(snapshot({folders.root()}), before);
    EXPECT_EQ(refused.shown.find("Begin Computation:"), std::string::npos) << refused.shown;
    EXPECT_EQ(follow_saved_numbers_refusal(refused.shown), folders.paths()) << refused.shown;
    const ProgramRun run = run_program(kalvex_test::sse3_build, answers(c, folders), directory_.path(), {}, run_limit);
    ASSERT_EQ(run.exit_status, 0) << run.shown;
    expect_digits_and_nothing_left(c, folders);
}

// Two RAID-3 Pi computations: Y, stopped after a checkpoint, and X, another,
// still computing before its first checkpoint, one of whose drives sits at
// the place of Y's (as after a restart with drives mounted by device name).
// Y, started, was told that another kalvex ran "this computation", to let it
// finish or end it and start again: ending it loses X's work, and Y still
// cannot resume from X's drive. Y names X's working folder and says to mount
// its own drive, changing nothing in the folder; X, let go, ends with MPFR's
// digits, and Y, its drive back, resumes to them. X's markers carry X's
// identity already, so Y knows the drive for another computation's, but its
// working folder holds no checkpoint yet: Y stops with these words, not with
// the failure menu of a drive whose computation may still be resumed, since
// that one runs and nothing in its drive may be touched until it ends.
TEST_F(SwapResume, DriveOfAnotherComputationThatRunsNamesItsWorkingFolder) {
    const SwapCase& c = pi_over_three;
    SwapFolders y_folders = start_case(c);
    run_until_killed(c, y_folders, 2);
    ScratchDirectory x_directory;
    SwapFolders x_folders(c.folders);
    std::atomic<pid_t> x_pid{0};
    ProgramRun x_run;
    std::thread running;
    {
        // Held still with its markers locked, its first checkpoint not yet
        // in place, until SIGCONT.
        KillPoint stop("KALVEX_STOP_BEFORE_CHECKPOINT", 1);
        running = std::thread([&] {
            x_run = run_program(kalvex_test::sse3_build, answers(c, x_folders), x_directory.path(), {}, run_limit,
                                [&](pid_t pid) { x_pid.store(pid); });
        });
        // The environment is read when the child starts.
        while (x_pid.load() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const auto deadline = std::chrono::steady_clock::now() + run_limit;
    while (!process_stopped(x_pid.load()) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    const bool held = process_stopped(x_pid.load()) && !fs::exists(x_directory.path() / checkpoint_name);
    if (held) {
        const fs::path& place = y_folders.paths()[0];
        const fs::path aside = y_folders.root() / "aside";
        fs::rename(place, aside);
        fs::rename(x_folders.paths()[0], place);
        const auto before = snapshot({directory_.path(), place});
        const ProgramRun y_stopped = restart();
        EXPECT_EQ(y_stopped.exit_status, 1) << y_stopped.shown;
        EXPECT_NE(y_stopped.shown.find("cannot be used:\n" + place.string() + "\n"), std::string::npos)
            << y_stopped.shown;
        // X's working folder as the program finds it, every link resolved.
        EXPECT_NE(y_stopped.shown.find("Its marker file is held by a kalvex that is computing another computation now,\n"
                                       "from its own working folder:\n" +
                                       fs::canonical(x_directory.path()).string() + "\n"),
                  std::string::npos)
            << y_stopped.shown;
        EXPECT_NE(y_stopped.shown.find("Mount this computation's own drive at\nthe path"), std::string::npos)
            << y_stopped.shown;
        EXPECT_EQ(y_stopped.shown.find("Let that run finish"), std::string::npos) << y_stopped.shown;
        EXPECT_EQ(y_stopped.shown.find("Another kalvex is running this computation."), std::string::npos)
            << y_stopped.shown;
        EXPECT_EQ(snapshot({directory_.path(), place}), before);
        fs::rename(place, x_folders.paths()[0]);
        fs::rename(aside, place);
    }
    kill(x_pid.load(), SIGCONT);
    running.join();
    ASSERT_TRUE(held) << "X never stopped before its first checkpoint";
    ASSERT_EQ(x_run.exit_status, 0) << x_run.shown;
    expect_digits_in(c, x_directory.path());
    const ProgramRun y_run = restart();
    EXPECT_NE(y_run.shown.find("An unfinished computation has been found.\nResuming..."), std::string::npos)
        << y_run.shown;
    ASSERT_EQ(y_run.exit_status, 0) << y_run.shown;
    expect_digits_and_nothing_left(c, y_folders);
}

// A folder, not a file, named as a saved number ("kxr_checkpoint9.ksf") in
// a swap path holds none: a new computation takes the path, ends with MPFR's
// digits, and leaves that folder as it found it. (The path was refused as
// holding saved numbers, and the advice to delete every such file could not
// free it.)
TEST_F(SwapResume, FolderNamedAsASavedNumberHoldsNone) {
    const SwapCase& c = swap_cases[0];
    SwapFolders folders = start_case(c);
    const fs::path named = folders.paths()[1] / "kxr_checkpoint9.ksf";
    fs::create_directory(named);
    const ProgramRun run = run_program(kalvex_test::sse3_build, answers(c, folders), directory_.path(), {}, run_limit);
    ASSERT_EQ(run.exit_status, 0) << run.shown;
    EXPECT_EQ(run.shown.find("kxr_checkpoint*.ksf"), std::string::npos) << run.shown;
    expect_digits_of(c);
    EXPECT_TRUE(names_in(folders.paths()[0]).empty());
    EXPECT_EQ(names_in(folders.paths()[1]), std::vector<std::string>{"kxr_checkpoint9.ksf"});
    EXPECT_TRUE(fs::is_directory(named) && fs::is_empty(named));
}

}  // namespace

}  // namespace swap_compute_test
