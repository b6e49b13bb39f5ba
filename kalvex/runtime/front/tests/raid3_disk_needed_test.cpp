// The disk a RAID-3 computation says it needs is what its folders hold, parity
// included: the settings screen agrees with the per-path figure of the swap
// configuration, and folders each sized to their share of it (a few percent
// above) take the whole run. Pi at 2,000,000 digits with a 250 MB cap over
// three folders peaks at about 1.3 times its swap data, so a figure without
// parity fills the folders. Sizing the folders needs root (size-limited file
// systems in a mount namespace of the test's own); without it that test is
// skipped.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "kalvex/testing/child_process.h"
#include "kalvex/testing/digit_oracle.h"
#include "kalvex/testing/program_runner.h"

namespace raid3_disk_needed_test {

namespace {

namespace fs = std::filesystem;
using kalvex_test::sse3_build;
using kalvex_test::shown_size_bound;

constexpr std::uint64_t pi_digits = 2'000'000;
const std::string disk_needed_label = "Disk Needed:       ";

std::vector<fs::path> make_folders(const fs::path& root, int count) {
    std::vector<fs::path> folders;
    for (int i = 0; i < count; i++) {
        folders.push_back(root / ("drive" + std::to_string(i)));
        fs::create_directory(folders.back());
    }
    return folders;
}

// Entry 3: Pi, the digits, four threads, swap mode, a quick configuration
// (2 RAID 0, 3 RAID 3) over the folders and the memory cap; then the rest.
std::string settings_answers(int raid, const std::vector<fs::path>& folders, const std::string& rest) {
    std::string input = "3\n1\n3\n3\n" + std::to_string(pi_digits) + "\n5\n4\n8\n2\n";
    input += "10\n" + std::to_string(raid) + "\n" + std::to_string(folders.size()) + "\n";
    for (const fs::path& folder : folders) input += folder.string() + "\n";
    input += "13\n250MB\n" + rest;
    return kalvex_test::answers_for(sse3_build, input);
}

struct ConfigurationCase {
    const char* name;
    int raid;
    int folders;
};

class DiskNeeded : public ::testing::TestWithParam<ConfigurationCase> {};

// Every path holds its "Bytes Needed Per Path", the parity path as much as a
// data path.
TEST_P(DiskNeeded, CoversWhatEveryPathHolds) {
    const ConfigurationCase& c = GetParam();
    kalvex_test::ScratchDirectory work;
    const std::vector<fs::path> folders = make_folders(work.path(), c.folders);
    // View the configuration (9), then the answers run out.
    const kalvex_test::ProgramRun run =
        kalvex_test::run_program(sse3_build, settings_answers(c.raid, folders, "9\n\n"), work.path());
    const std::uint64_t disk_needed = shown_size_bound(run.shown, disk_needed_label);
    const std::uint64_t per_path = shown_size_bound(run.shown, "Bytes Needed Per Path :  ");
    ASSERT_NE(disk_needed, 0u) << run.shown;
    ASSERT_NE(per_path, 0u) << run.shown;
    const double held = static_cast<double>(per_path) * c.folders;
    // Both are bounds of three-digit figures.
    EXPECT_NEAR(static_cast<double>(disk_needed), held, held * 0.02) << run.shown;
}

const ConfigurationCase configuration_cases[] = {
    {"Raid3ThreeFolders", 3, 3},
    {"Raid0TwoFolders", 2, 2},
};

INSTANTIATE_TEST_SUITE_P(Configurations, DiskNeeded, ::testing::ValuesIn(configuration_cases),
                         [](const ::testing::TestParamInfo<ConfigurationCase>& info) { return info.param.name; });

TEST(DiskNeededRun, Raid3FoldersSizedToTheFigureTakeTheRun) {
    if (geteuid() != 0) GTEST_SKIP() << "mounting size-limited file systems needs root";
    kalvex_test::OracleTextsMeanwhile oracle(kalvex_test::Oracle::pi, 0, pi_digits,
                                             static_cast<std::uint64_t>(pi_digits * 0.8304820237218407) + 1);
    kalvex_test::ScratchDirectory work;
    const std::vector<fs::path> folders = make_folders(work.path(), 3);

    const kalvex_test::ProgramRun settings = kalvex_test::run_program(sse3_build, settings_answers(3, folders, ""),
                                                                      work.path());
    const std::uint64_t disk_needed = shown_size_bound(settings.shown, disk_needed_label);
    ASSERT_NE(disk_needed, 0u) << settings.shown;
    // Each folder's share and a few percent for the file systems' own use.
    const std::uint64_t folder_bytes = disk_needed / folders.size() * 104 / 100;

    const auto child = kalvex_test::run_in_child("", [&]() -> std::string {
        if (unshare(CLONE_NEWNS) != 0) return std::string("skip: no mount namespace: ") + std::strerror(errno);
        if (mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
            return std::string("skip: cannot make the mounts private: ") + std::strerror(errno);
        }
        const std::string size = "size=" + std::to_string(folder_bytes);
        for (const fs::path& folder : folders) {
            if (mount("tmpfs", folder.c_str(), "tmpfs", 0, size.c_str()) != 0) {
                return std::string("skip: cannot mount a small file system: ") + std::strerror(errno);
            }
        }
        const kalvex_test::ProgramRun run =
            kalvex_test::run_program(sse3_build, settings_answers(3, folders, "0\n"), work.path());
        // The screen goes outside the small file systems, which end with
        // this process.
        kalvex_test::write_file(work.path() / "shown.txt", run.shown);
        return "exit " + std::to_string(run.exit_status);
    });
    if (child.result.rfind("skip: ", 0) == 0) GTEST_SKIP() << child.result;
    const std::string shown = kalvex_test::read_file(work.path() / "shown.txt");
    ASSERT_EQ(child.result, "exit 0") << "folders of " << folder_bytes << " bytes\n" << shown;
    const kalvex_test::OracleTexts expected = oracle.texts();
    EXPECT_TRUE(kalvex_test::read_file(work.path() / "Pi - Dec - Chudnovsky.txt") == expected.dec);
    EXPECT_TRUE(kalvex_test::read_file(work.path() / "Pi - Hex - Chudnovsky.txt") == expected.hex);
}

}  // namespace

}  // namespace raid3_disk_needed_test
