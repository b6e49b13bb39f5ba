// A swap-mode computation at the smallest memory the menu allows: every sum
// of the run streams through a buffer below the size the sums are made for,
// and the program says so once, not at every sum (e to a million digits
// makes a dozen of them).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "kalvex/testing/child_process.h"
#include "kalvex/testing/private_tmpfs.h"
#include "kalvex/testing/program_runner.h"

namespace small_memory_warning_test {

namespace {

namespace fs = std::filesystem;

TEST(SmallMemoryWarning, IsSaidOncePerRun) {
    // The working folder, which is also the default swap path, on the
    // program's private tmpfs, which keeps the run short.
    kalvex_test::ScratchDirectory folder(kalvex_test::private_tmpfs());
    // e, 1,000,000 digits, two threads (the smallest memory depends on the
    // thread count), swap mode, a memory cap of 1 byte, which becomes the
    // smallest; then start.
    const std::string answers = "3\n1\n2\n3\n1000000\n5\n2\n8\n2\n13\n1\n0\n";
    const kalvex_test::ProgramRun run = kalvex_test::run_program(
        kalvex_test::sse3_build, kalvex_test::answers_for(kalvex_test::sse3_build, answers), folder.path());
    ASSERT_EQ(run.exit_status, 0) << run.shown;
    EXPECT_NE(run.shown.find("Mode   :    Swap Mode"), std::string::npos);
    EXPECT_NE(run.shown.find("It is raised to "), std::string::npos);
    EXPECT_EQ(kalvex_test::count_of(run.shown, "Buffer size is very small.\nExpect possible performance degradation.\n"),
              1u)
        << run.shown;
    EXPECT_TRUE(fs::exists(folder.path() / "e - Dec - exp(1).txt"));
}

}  // namespace

}  // namespace small_memory_warning_test
