// The five executables run the way a user runs them: answers on standard
// input, the screen and the exit status checked from outside.
#include <cpuid.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "kalvex/runtime/base/tests/child_process.h"

namespace {

using kalvex_test::count_of;
using kalvex_test::read_file;
using kalvex_test::ScratchDirectory;
using kalvex_test::strip_colours;
using kalvex_test::write_file;

struct Build {
    const char* executable;
    const char* label;
    const char* features;
    // The compiler's own detection decides whether this machine has what the
    // build needs, independently of the program's check.
    bool (*machine_has_features)();
};

bool has_sse3() {
    return __builtin_cpu_supports("sse3");
}
bool has_sse41() {
    return has_sse3() && __builtin_cpu_supports("ssse3") && __builtin_cpu_supports("sse4.1");
}
bool has_avx() {
    return has_sse41() && __builtin_cpu_supports("avx");
}
bool has_lzcnt() {
    // ABM (LZCNT): extended leaf 0x80000001, ECX bit 5.
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    return __get_cpuid(0x80000001u, &eax, &ebx, &ecx, &edx) && ((ecx >> 5) & 1);
}
bool has_avx2() {
    return has_avx() && has_lzcnt() && __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma") &&
           __builtin_cpu_supports("bmi2");
}
bool has_xop() {
    return has_avx() && has_lzcnt() && __builtin_cpu_supports("xop") && __builtin_cpu_supports("fma4");
}

const Build builds[] = {
    {"x64 SSE3 ~ Pelrix", "x64 SSE3 - Linux ~ Pelrix", "    x64, SSE, SSE2, SSE3", has_sse3},
    {"x64 SSE4.1 ~ Brenk", "x64 SSE4.1 - Linux ~ Brenk", "    x64, SSE, SSE2, SSE3, SSSE3, SSE4.1", has_sse41},
    {"x64 AVX ~ Dals", "x64 AVX - Linux ~ Dals", "    x64, SSE, SSE2, SSE3, SSSE3, SSE4.1, AVX/XSAVE", has_avx},
    {"x64 AVX2 ~ Quon", "x64 AVX2 - Linux ~ Quon",
     "    x64, SSE, SSE2, SSE3, SSSE3, SSE4.1, AVX/XSAVE, ABM, FMA3, AVX2, BMI2", has_avx2},
    {"x64 XOP ~ Fesk", "x64 XOP - Linux ~ Fesk", "    x64, SSE, SSE2, SSE3, SSSE3, SSE4.1, AVX/XSAVE, ABM, FMA4, XOP",
     has_xop},
};

const Build& avx2_build = builds[3];

struct ProgramRun {
    std::string output;  // colours kept
    std::string shown;   // colours stripped
    int exit_status;
};

ProgramRun run_program(const Build& build, const std::string& input, const std::filesystem::path& directory) {
    const std::filesystem::path executable = std::filesystem::path(KALVEX_BIN_DIR) / build.executable;
    ScratchDirectory streams;
    const auto input_path = streams.path() / "input";
    const auto output_path = streams.path() / "output";
    write_file(input_path, input);
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(directory.c_str()) != 0 || std::freopen(input_path.c_str(), "r", stdin) == nullptr ||
            std::freopen(output_path.c_str(), "w", stdout) == nullptr) {
            _exit(98);
        }
        execl(executable.c_str(), executable.c_str(), static_cast<char*>(nullptr));
        _exit(97);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ProgramRun run;
    run.output = read_file(output_path);
    run.shown = strip_colours(run.output);
    run.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

class Program : public ::testing::Test {
protected:
    ProgramRun run(const Build& build, const std::string& answers) {
        // A missing feature is a warning that waits for one ENTER first.
        const std::string input = (build.machine_has_features() ? "" : "\n") + answers;
        return run_program(build, input, directory_.path());
    }
    ScratchDirectory directory_;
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
    EXPECT_NE(r.shown.find("option: option: option: \n"), std::string::npos);
    EXPECT_NE(r.shown.find("(x64 AVX2 - Linux ~ Quon)"), std::string::npos);
}

TEST_F(Program, EntriesNotBuiltYetSaySoAndEnd) {
    __builtin_cpu_init();
    for (const char* choice : {"0", "1", "2", "3", "4", "5"}) {
        SCOPED_TRACE(choice);
        const ProgramRun r = run(avx2_build, std::string(choice) + "\n");
        EXPECT_EQ(r.exit_status, 0);
        EXPECT_NE(r.shown.find("option: \nThis entry is not available in this build yet.\n"), std::string::npos)
            << r.shown;
    }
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
    EXPECT_NE(r.shown.find("Resuming a computation is not available in this build yet."), std::string::npos);
    EXPECT_EQ(r.shown.find("Enter your choice:"), std::string::npos);
}

}  // namespace
