// The five executables run the way a user runs them: answers on standard
// input, the screen and the exit status checked from outside.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <string>
#include <thread>

#include "kalvex/testing/child_process.h"
#include "kalvex/testing/program_runner.h"

namespace {

using kalvex_test::avx2_build;
using kalvex_test::Build;
using kalvex_test::builds;
using kalvex_test::count_of;
using kalvex_test::ProgramRun;
using kalvex_test::run_program;
using kalvex_test::write_file;

class Program : public ::testing::Test {
protected:
    ProgramRun run(const Build& build, const std::string& answers) {
        // A missing feature is a warning that waits for one ENTER first.
        const std::string input = (build.machine_has_features() ? "" : "\n") + answers;
        return run_program(build, input, directory_.path());
    }
    kalvex_test::ScratchDirectory directory_;
};

const std::string feature_warning =
    "\nWarning:\n\n"
    "This computer does not have all the processor or operating system\n"
    "features that are necessary to run this binary.\n\n"
    "Proceeding may cause the program to crash.\n\n"
    "Press ENTER to continue . . .\n\n";

const std::string main_menu =
    "  0         Benchmark Pi  (all in ram)\n"
    "  1         Component Stress Tester\n"
    "  2         Run I/O Performance Analysis\n"
    "\n"
    "  3         Custom Compute a Constant\n"
    "                -   Compute other constants (e, Golden Ratio, etc...)\n"
    "                -   Choose your own settings (use disk for large computations)\n"
    "\n"
    "  4         Benchmark Validator\n"
    "  5         Advanced Options\n"
    "\n"
    "  6         About\n"
    "  7         A Word of Warning...\n"
    "\n"
    "Enter your choice:\n"
    "option: ";

TEST_F(Program, EveryBuildChecksFeaturesShowsTheMenuAndTheWarningScreen) {
    __builtin_cpu_init();
    for (const Build& build : builds) {
        SCOPED_TRACE(build.executable);
        const ProgramRun r = run(build, "7\n");
        EXPECT_EQ(r.exit_status, 0) << r.shown;
        const std::string check = std::string("\n\nChecking processor/OS features...\n\nRequired Features:\n") +
                                  build.features + "\n\n" + (build.machine_has_features() ? "" : feature_warning) +
                                  "\n\n";
        EXPECT_TRUE(r.shown.starts_with(check)) << r.shown;
        EXPECT_NE(r.shown.find(std::string("Version: ") + build.label + "\n\n\n" + main_menu + "\n"),
                  std::string::npos)
            << r.shown;
        EXPECT_NE(r.shown.find("A Word of Warning...\n"), std::string::npos);
        EXPECT_EQ(count_of(r.shown, "option: "), 1u);
        // main adds two newlines after the colours are restored.
        EXPECT_TRUE(r.output.ends_with("\x1b[39;49m\n\n"));
    }
}

// The XOP build on a machine without XOP (or the other way round for the
// builds this machine serves) takes the warning path: one ENTER, then on.
TEST_F(Program, MissingFeatureWarnsOnceAndGoesOn) {
    __builtin_cpu_init();
    bool warned_somewhere = false;
    for (const Build& build : builds) {
        if (build.machine_has_features()) {
            continue;
        }
        SCOPED_TRACE(build.executable);
        warned_somewhere = true;
        const ProgramRun r = run_program(build, "\n6\n", directory_.path());
        EXPECT_EQ(r.exit_status, 0);
        EXPECT_EQ(count_of(r.shown, "Press ENTER to continue . . ."), 1u);
        EXPECT_NE(r.shown.find("Version: 1.0.0 Build 1001 ("), std::string::npos);
    }
    if (!warned_somewhere) {
        GTEST_SKIP() << "this machine has every build's features";
    }
}

TEST_F(Program, AboutScreenNamesTheBuild) {
    __builtin_cpu_init();
    const ProgramRun r = run(avx2_build, "6\n");
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_NE(r.shown.find("option: \n\n\nkalvex\n\nVersion: 1.0.0 Build 1001 (x64 AVX2 - Linux ~ Quon)\n"),
              std::string::npos)
        << r.shown;
    EXPECT_NE(r.shown.find("Disclaimer:"), std::string::npos);
}

TEST_F(Program, OutOfRangeChoiceAsksAgain) {
    __builtin_cpu_init();
    const ProgramRun r = run(avx2_build, "9\n8\n6\n");
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(count_of(r.shown, "option: "), 3u);
    // Each refusal says the range before the prompt comes again.
    const std::string refused = "option: \nError: Please enter a number from 0 to 7.\n";
    EXPECT_NE(r.shown.find(refused + refused + "option: \n"), std::string::npos) << r.shown;
    EXPECT_NE(r.shown.find("(x64 AVX2 - Linux ~ Quon)"), std::string::npos);
}

TEST_F(Program, SwapAnalysisEntryOpensItsMenu) {
    __builtin_cpu_init();
    const ProgramRun r = run(avx2_build, "2\n");
    EXPECT_NE(r.shown.find("option: \nI/O Performance Analysis:\n\nEnter # to change option:\n\n"), std::string::npos)
        << r.shown;
}

TEST_F(Program, EndOfInputAtTheMenuIsAFatalStop) {
    __builtin_cpu_init();
    for (const std::string answers : {"", "8\n", "9"}) {
        SCOPED_TRACE(answers);
        const ProgramRun r = run(avx2_build, answers);
        EXPECT_EQ(r.exit_status, 1);
        EXPECT_NE(r.shown.find("End of input: no answer can be read any more."), std::string::npos) << r.shown;
        EXPECT_TRUE(r.output.ends_with("\x1b[39;49m"));
    }
}

TEST_F(Program, FirstCharacterIsANewline) {
    __builtin_cpu_init();
    const ProgramRun r = run(avx2_build, "7\n");
    ASSERT_FALSE(r.output.empty());
    EXPECT_EQ(r.output[0], '\n');
}

// Until resuming exists, an unfinished computation stops the program rather
// than letting a new run from the menu replace its checkpoint.
TEST_F(Program, CheckpointInTheWorkingDirectoryIsNotIgnored) {
    __builtin_cpu_init();
    write_file(directory_.path() / "kalvex Checkpoint File.txt", "anything");
    const ProgramRun r = run(avx2_build, "\n");
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_NE(r.shown.find("An unfinished computation has been found.\n"), std::string::npos);
    // The file is no checkpoint at all: the resume refuses it.
    EXPECT_NE(r.shown.find("Resuming...\n"), std::string::npos);
    EXPECT_NE(r.shown.find("Unexpected end of string."), std::string::npos);
    EXPECT_EQ(r.shown.find("Enter your choice:"), std::string::npos);
}

}  // namespace

namespace {

// A run that hangs (here stopped before the program starts) ends at its time limit
// without a stop text too: the limit once held only with a stop text, so a
// hung run waited for the test runner's kill. The stop comes late on
// purpose: the program, given no input, ends within milliseconds unless it
// waits for started, as it must.
TEST(ProgramRunner, HungRunEndsAtItsTimeLimit) {
    kalvex_test::ScratchDirectory directory;
    const auto start = std::chrono::steady_clock::now();
    const ProgramRun run = run_program(kalvex_test::sse3_build, "", directory.path(), {}, std::chrono::seconds(1),
                                       [](pid_t pid) {
                                                 std::this_thread::sleep_for(std::chrono::milliseconds(300));
                                                 kill(pid, SIGSTOP);
                                             });
    EXPECT_EQ(run.exit_status, -1);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
}

}  // namespace
