// The digits written to a folder that fills up: the real executable writes
// Pi to a 64 KiB file system, which takes neither its hexadecimal nor its
// decimal digits. The failure names the file and says that the unfinished
// one was deleted, and nothing named like a result stays in the folder.
// Only root can mount the small file system (in a mount namespace of the
// test's own, which vanishes with it); without root the test is skipped.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "kalvex/testing/child_process.h"
#include "kalvex/testing/program_runner.h"

namespace full_disk_output_test {

namespace {

namespace fs = std::filesystem;
using kalvex_test::sse3_build;

struct FullDiskCase {
    const char* name;
    const char* settings;  // menu answers after the digit count
    const char* failed_file;
};

const FullDiskCase full_disk_cases[] = {
    {"HexadecimalDigits", "", "Pi - Hex - Chudnovsky.txt"},
    // Without hexadecimal digits the decimal file is the first written.
    {"DecimalDigits", "4\n0\n", "Pi - Dec - Chudnovsky.txt"},
};

class FullDiskOutput : public ::testing::TestWithParam<FullDiskCase> {};

TEST_P(FullDiskOutput, FailedDigitFileIsDeletedAndTheErrorSaysSo) {
    if (geteuid() != 0) GTEST_SKIP() << "mounting a size-limited file system needs root";
    const FullDiskCase& c = GetParam();
    kalvex_test::ScratchDirectory work;
    const fs::path out = work.path() / "out";
    fs::create_directory(out);
    // 200,000 digits: about 166 KB of hexadecimal and 200 KB of decimal text.
    const std::string answers = std::string("3\n3\n200000\n") + c.settings + "6\n" + out.string() + "\n0\n";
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
    EXPECT_NE(shown.find("Error Code: 28\nError writing to file.\n"
                         "The unfinished digit file was deleted: no digits were kept under this name.\n" +
                         (out / c.failed_file).string() + "\n"),
              std::string::npos)
        << shown;
    EXPECT_EQ(shown.find("Validation"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Files, FullDiskOutput, ::testing::ValuesIn(full_disk_cases),
                         [](const ::testing::TestParamInfo<FullDiskCase>& info) { return info.param.name; });

}  // namespace

}  // namespace full_disk_output_test
