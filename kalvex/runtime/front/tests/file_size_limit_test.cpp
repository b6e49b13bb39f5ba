// A file that may not grow past the size limit of the process ("ulimit -f"):
// the real executable, started under a limit below the size of the files it
// writes, stops as on a full disk, with the file and the reason named, instead
// of dying of the limit's signal without a word and leaving an unfinished
// digit file behind.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <filesystem>
#include <string>

#include "kalvex/testing/child_process.h"
#include "kalvex/testing/program_runner.h"

namespace file_size_limit_test {

namespace {

namespace fs = std::filesystem;
using kalvex_test::count_of;
using kalvex_test::ProgramRun;
using kalvex_test::ScratchDirectory;
using kalvex_test::sse3_build;

constexpr const char* reason =
    "The file cannot grow: it has reached the largest file size that this process\n"
    "may write (the limit set by \"ulimit -f\") or that its file system can hold.\n";

// Runs the answers in directory under a file-size limit of limit bytes, set in
// a child so that the test itself keeps no limit; "exit N" (N -1 for a death
// by a signal) and the screen.
ProgramRun run_limited(const std::string& answers, const fs::path& directory, rlim_t limit) {
    const auto child = kalvex_test::run_in_child("", [&]() -> std::string {
        const rlimit bound{limit, limit};
        if (setrlimit(RLIMIT_FSIZE, &bound) != 0) return "no limit";
        const ProgramRun run = kalvex_test::run_program(sse3_build, kalvex_test::answers_for(sse3_build, answers),
                                                        directory, {}, std::chrono::seconds(120));
        // The screen is a few KiB, well below either limit.
        return std::to_string(run.exit_status) + "\n" + run.shown;
    });
    ProgramRun run;
    const std::size_t line = child.result.find('\n');
    run.exit_status = line == std::string::npos ? -2 : std::stoi(child.result.substr(0, line));
    run.shown = line == std::string::npos ? child.result : child.result.substr(line + 1);
    return run;
}

// In RAM the hexadecimal digit file is the first to outgrow 64 KiB: its write
// fails, it is deleted, and the re-attempt waits for ENTER as on a full disk.
TEST(FileSizeLimit, DigitFileThatCannotGrowIsNamedWithTheReasonAndDeleted) {
    ScratchDirectory work;
    const std::string answers = "3\n3\n200000\n6\n" + work.path().string() + "\n0\n";
    const ProgramRun run = run_limited(answers, work.path(), 64 * 1024);
    EXPECT_EQ(run.exit_status, 1) << run.shown;
    EXPECT_NE(run.shown.find(std::string("Error Code: 27\nError writing to file.\n") + reason +
                             "The unfinished digit file was deleted: no digits were kept under this name.\n" +
                             (work.path() / "Pi - Hex - Chudnovsky.txt").string() + "\n\nRe-attempting...\n"),
              std::string::npos)
        << run.shown;
    for (const auto& entry : fs::directory_iterator(work.path())) {
        EXPECT_EQ(entry.path().filename().string().find("Pi - "), std::string::npos) << entry.path();
    }
}

// In swap mode a member file that cannot be given its size is reported with
// its name and the reason, and the failure menu of the group answers it.
TEST(FileSizeLimit, SwapFileThatCannotGrowIsNamedWithTheReasonAndItsMenu) {
    ScratchDirectory work;
    const fs::path folders[] = {work.path() / "a", work.path() / "b"};
    for (const fs::path& folder : folders) fs::create_directory(folder);
    const std::string answers = "3\n1\n3\n3\n1000000\n5\n4\n8\n2\n10\n2\n2\n" + folders[0].string() + "\n" +
                                folders[1].string() + "\n13\n1\n0\n3\n";
    const ProgramRun run = run_limited(answers, work.path(), 1000 * 1024);
    EXPECT_EQ(run.exit_status, 1) << run.shown;
    // The reason is the message: no "Unknown C/C++ Error" above it.
    const std::string header = std::string("Error Code: 27\n") + reason;
    const std::size_t report = run.shown.find(header);
    ASSERT_NE(report, std::string::npos) << run.shown;
    EXPECT_EQ(run.shown.find("Unknown C/C++ Error"), std::string::npos) << run.shown;
    const std::size_t name_start = report + header.size();
    const std::size_t name_end = run.shown.find('\n', name_start);
    const std::string member = run.shown.substr(name_start, name_end - name_start);
    EXPECT_TRUE(member.rfind(folders[0].string() + "/", 0) == 0 || member.rfind(folders[1].string() + "/", 0) == 0)
        << member;
    EXPECT_NE(run.shown.find("\n\nA Raid-File operation has failed.\n\nPath: " + member + "\n", report), std::string::npos)
        << run.shown;
    EXPECT_EQ(count_of(run.shown, "  3  -  Quit.\n"), 1u) << run.shown;
}

}  // namespace

}  // namespace file_size_limit_test
