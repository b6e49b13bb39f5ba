// A swap-mode computation started in a working folder that cannot be written
// (a read-only mount, in a mount namespace of the test's own): the real
// executable says so, naming the folder and the reason, before anything is
// computed, and claims no checkpoint that is not there. As root and as any
// other user: without root the namespace comes with a user namespace.
#include <gtest/gtest.h>
#include <filesystem>
#include <string>

#include "kalvex/testing/child_process.h"
#include "kalvex/testing/mount_namespace.h"
#include "kalvex/testing/program_runner.h"

namespace working_folder_test {

namespace {

namespace fs = std::filesystem;
using kalvex_test::private_mounts;
using kalvex_test::ProgramRun;
using kalvex_test::read_only;
using kalvex_test::ScratchDirectory;
using kalvex_test::sse3_build;

constexpr const char* checkpoint_name = "kalvex Checkpoint File.txt";

std::string names_in(const fs::path& folder) {
    std::string names;
    for (const auto& entry : fs::directory_iterator(folder)) names += entry.path().filename().string() + "\n";
    return names;
}

struct UnwritableCase {
    const char* name;
    bool resuming;       // a checkpoint lies in the folder
    const char* refusal;  // the end of the note
};

const UnwritableCase unwritable_cases[] = {
    {"NewComputation", false,
     "\", there.\nNothing has been computed, and no checkpoint was written. Start kalvex from a\n"
     "folder that can be written, or make this one writable.\n"},
    // The file is refused before it is read: its contents do not matter.
    {"Resume", true,
     "\", there;\nthis one is kept as it is. Nothing has been computed or changed. Start kalvex\n"
     "again in this folder once it can be written, to resume the computation from\n"
     "its last checkpoint.\n"},
};

class UnwritableWorkingFolder : public ::testing::TestWithParam<UnwritableCase> {};

TEST_P(UnwritableWorkingFolder, IsRefusedBeforeTheComputationNamingFolderAndReason) {
    const UnwritableCase& c = GetParam();
    ScratchDirectory scratch;
    const fs::path work = scratch.path() / "work";
    const fs::path swap[] = {scratch.path() / "a", scratch.path() / "b"};
    fs::create_directory(work);
    for (const fs::path& folder : swap) fs::create_directory(folder);
    if (c.resuming) kalvex_test::write_file(work / checkpoint_name, "left by an earlier run\n");
    const std::string answers = c.resuming ? std::string("\n")
                                           : "3\n1\n3\n3\n1000000\n5\n4\n8\n2\n10\n2\n2\n" + swap[0].string() + "\n" +
                                                 swap[1].string() + "\n13\n1\n0\n";
    const auto child = kalvex_test::run_in_child("", [&]() -> std::string {
        std::string refused = private_mounts();
        if (refused.empty()) refused = read_only(work);
        if (!refused.empty()) return "skip: " + refused;
        const ProgramRun run =
            kalvex_test::run_program(sse3_build, kalvex_test::answers_for(sse3_build, answers), work);
        return std::to_string(run.exit_status) + "\n" + run.shown;
    });
    if (child.result.rfind("skip: ", 0) == 0) GTEST_SKIP() << child.result;
    const std::string shown = child.result.substr(child.result.find('\n') + 1);
    EXPECT_EQ(child.result.substr(0, child.result.find('\n')), "1") << shown;
    // The folder as the program finds it, every link resolved.
    EXPECT_NE(shown.find("Unable to write to the working folder.\n\nThe working folder\n    " +
                         fs::canonical(work).string() +
                         "\ncannot be written (Read-only file system).\n"
                         "A swap-mode computation keeps its checkpoint, \"" +
                         checkpoint_name + c.refusal),
              std::string::npos)
        << shown;
    EXPECT_EQ(shown.find("Begin Computation:"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("The previous checkpoint is kept."), std::string::npos) << shown;
    EXPECT_EQ(names_in(work), c.resuming ? std::string(checkpoint_name) + "\n" : std::string());
    for (const fs::path& folder : swap) EXPECT_EQ(names_in(folder), "") << folder;
}

INSTANTIATE_TEST_SUITE_P(Starts, UnwritableWorkingFolder, ::testing::ValuesIn(unwritable_cases),
                         [](const ::testing::TestParamInfo<UnwritableCase>& info) { return info.param.name; });

}  // namespace

}  // namespace working_folder_test
