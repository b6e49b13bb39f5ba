// The digits written to a folder that fills up: the real executable writes
// Pi to a 64 KiB file system, which takes neither its hexadecimal nor its
// decimal digits, in RAM and in swap mode. The failure says that the disk is
// full (it once gave the error code alone), names the file and says that the
// unfinished one was deleted, and nothing named like a result stays in the
// folder.
// Only root can mount the small file system (in a mount namespace of the
// test's own, which vanishes with it); without root the test is skipped.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <signal.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <thread>

#include "kalvex/testing/child_process.h"
#include "kalvex/testing/digit_oracle.h"
#include "kalvex/testing/program_runner.h"

namespace full_disk_output_test {

namespace {

namespace fs = std::filesystem;
using kalvex_test::sse3_build;

struct FullDiskCase {
    const char* name;
    const char* digits;
    const char* settings;  // menu answers after the digit count
    const char* failed_file;
    bool swap = false;     // swap mode over one folder beside the output's
};

const FullDiskCase full_disk_cases[] = {
    // 200,000 digits: about 166 KB of hexadecimal and 200 KB of decimal text.
    {"HexadecimalDigits", "200000", "", "Pi - Hex - Chudnovsky.txt"},
    // Without hexadecimal digits the decimal file is the first written.
    {"DecimalDigits", "200000", "4\n0\n", "Pi - Dec - Chudnovsky.txt"},
    // Swap mode writes its digits from the swap files: the same failure.
    {"SwapMode", "1000000", "", "Pi - Hex - Chudnovsky.txt", true},
};

class FullDiskOutput : public ::testing::TestWithParam<FullDiskCase> {};

TEST_P(FullDiskOutput, FailedDigitFileIsDeletedAndTheErrorSaysSo) {
    if (geteuid() != 0) GTEST_SKIP() << "mounting a size-limited file system needs root";
    const FullDiskCase& c = GetParam();
    kalvex_test::ScratchDirectory work;
    const fs::path out = work.path() / "out";
    fs::create_directory(out);
    const fs::path swap = work.path() / "swap";
    fs::create_directory(swap);
    // Swap mode: the quick RAID-0 configuration over one folder, the smallest
    // memory cap.
    const std::string mode = c.swap ? "8\n2\n10\n2\n1\n" + swap.string() + "\n13\n1\n" : std::string();
    const std::string answers =
        std::string("3\n3\n") + c.digits + "\n" + c.settings + mode + "6\n" + out.string() + "\n0\n";
    const auto child = kalvex_test::run_in_child("", [&]() -> std::string {
        if (unshare(CLONE_NEWNS) != 0) return std::string("skip: no mount namespace: ") + std::strerror(errno);
        if (mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("tmpfs", out.c_str(), "tmpfs", 0, "size=64k") != 0) {
            return std::string("skip: cannot mount a small file system: ") + std::strerror(errno);
        }
        const kalvex_test::ProgramRun run =
            kalvex_test::run_program(sse3_build, kalvex_test::answers_for(sse3_build, answers), work.path());
        // The screen goes outside the small file system, which ends with
        // this process.
        kalvex_test::write_file(work.path() / "shown.txt", run.shown);
        std::string left;
        for (const auto& entry : fs::directory_iterator(out)) left += entry.path().filename().string() + "\n";
        return "exit " + std::to_string(run.exit_status) + "\n" + left;
    });
    if (child.result.rfind("skip: ", 0) == 0) GTEST_SKIP() << child.result;
    const std::string shown = kalvex_test::read_file(work.path() / "shown.txt");
    // The program ended with the failure, and the folder holds nothing at all.
    EXPECT_EQ(child.result, "exit 1\n") << shown;
    EXPECT_NE(shown.find("Error Code: 28\nError writing to file.\nDisk is Full\n"
                         "The unfinished digit file was deleted: no digits were kept under this name.\n" +
                         (out / c.failed_file).string() + "\n"),
              std::string::npos)
        << shown;
    EXPECT_EQ(shown.find("Validation"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Files, FullDiskOutput, ::testing::ValuesIn(full_disk_cases),
                         [](const ::testing::TestParamInfo<FullDiskCase>& info) { return info.param.name; });

std::uint64_t hex_digits_for(std::uint64_t dec) {
    return static_cast<std::uint64_t>(static_cast<double>(dec) * 0.8304820237218407) + 1;
}

// Runs the program with a pipe for its standard input: answers first; once
// the screen shows wait_text, act() runs and then reply is sent. The screen
// (colours stripped) and how the program ended, saying so when wait_text
// never showed.
std::string run_with_reply(const fs::path& directory, const std::string& answers, const std::string& wait_text,
                           const std::function<void()>& act, const std::string& reply, std::string& shown) {
    const fs::path executable = fs::path(KALVEX_BIN_DIR) / sse3_build.executable;
    const fs::path output = directory / "screen.txt";
    int input[2];
    if (pipe(input) != 0) return "no pipe";
    const pid_t pid = fork();
    if (pid == 0) {
        close(input[1]);
        if (chdir(directory.c_str()) != 0 || dup2(input[0], 0) < 0 ||
            std::freopen(output.c_str(), "w", stdout) == nullptr) {
            _exit(98);
        }
        execl(executable.c_str(), executable.c_str(), static_cast<char*>(nullptr));
        _exit(97);
    }
    close(input[0]);
    const auto send = [&](const std::string& text) { return write(input[1], text.data(), text.size()) >= 0; };
    send(answers);
    bool seen = false;
    bool ended = false;
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!seen && !ended && std::chrono::steady_clock::now() < deadline) {
        seen = kalvex_test::strip_colours(kalvex_test::read_file(output)).find(wait_text) != std::string::npos;
        if (!seen) ended = waitpid(pid, &status, WNOHANG) == pid;
        if (!seen && !ended) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (seen) {
        act();
        send(reply);
    }
    close(input[1]);
    // Only our own child, and only while it is still ours to signal.
    if (!seen && !ended) kill(pid, SIGKILL);
    if (!ended) waitpid(pid, &status, 0);
    shown = kalvex_test::strip_colours(kalvex_test::read_file(output));
    const std::string how = WIFEXITED(status) ? "exit " + std::to_string(WEXITSTATUS(status)) : "killed";
    return seen ? how : how + " before \"" + wait_text + "\"";
}

// A RAM computation whose output folder is full keeps its result: the
// failed write is shown with its file, the unfinished file is deleted, and
// after the user has made room and pressed ENTER the digits are written
// again, to MPFR's digits. (The run used to end with status 1 and the number
// was lost.) The folder is a 1 MiB file system nearly filled by a file of the
// user's, deleted at the pause.
TEST(FullDiskOutputReattempt, FailedWriteIsReattemptedAfterEnter) {
    if (geteuid() != 0) GTEST_SKIP() << "mounting a size-limited file system needs root";
    constexpr std::uint64_t digits = 200'000;
    kalvex_test::ScratchDirectory work;
    const fs::path out = work.path() / "out";
    fs::create_directory(out);
    const std::string answers = kalvex_test::answers_for(
        sse3_build, "3\n3\n" + std::to_string(digits) + "\n6\n" + out.string() + "\n0\n");
    const auto child = kalvex_test::run_in_child("", [&]() -> std::string {
        if (unshare(CLONE_NEWNS) != 0) return std::string("skip: no mount namespace: ") + std::strerror(errno);
        if (mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("tmpfs", out.c_str(), "tmpfs", 0, "size=1m") != 0) {
            return std::string("skip: cannot mount a small file system: ") + std::strerror(errno);
        }
        // Leaves less room than the 166 KB of hexadecimal digits.
        const fs::path filler = out / "filler";
        kalvex_test::write_file(filler, std::string(960 * 1024, 'x'));
        std::string shown;
        const std::string ended = run_with_reply(
            work.path(), answers, "Re-attempting...", [&] { fs::remove(filler); }, "\n", shown);
        kalvex_test::write_file(work.path() / "shown.txt", shown);
        std::string kept;
        for (const char* radix : {"Hex", "Dec"}) {
            kept += kalvex_test::read_file(out / (std::string("Pi - ") + radix + " - Chudnovsky.txt")) + "\n";
        }
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(out)) names.insert(entry.path().filename().string());
        for (const std::string& name : names) kept += name + "\n";
        return ended + "\n" + kept;
    });
    if (child.result.rfind("skip: ", 0) == 0) GTEST_SKIP() << child.result;
    const std::string shown = kalvex_test::read_file(work.path() / "shown.txt");
    const std::string expected =
        "exit 0\n" + kalvex_test::oracle_digits(kalvex_test::Oracle::pi, 0, 16, hex_digits_for(digits)) + "\n" +
        kalvex_test::oracle_digits(kalvex_test::Oracle::pi, 0, 10, digits) + "\n" +
        "Pi - Dec - Chudnovsky.txt\nPi - Hex - Chudnovsky.txt\n";
    EXPECT_TRUE(child.result == expected) << shown.substr(0, 4000);
    EXPECT_NE(shown.find("Error Code: 28\nError writing to file.\nDisk is Full\n"
                         "The unfinished digit file was deleted: no digits were kept under this name.\n" +
                         (out / "Pi - Hex - Chudnovsky.txt").string() + "\n\nRe-attempting...\n"),
              std::string::npos)
        << shown;
}

}  // namespace

}  // namespace full_disk_output_test
