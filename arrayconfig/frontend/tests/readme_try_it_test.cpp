// The README's "try it without a controller" commands, taken from the README
// itself so that they cannot drift from what the program does, and run as
// written in the project's top folder: a capture of a shipped fixture, a
// small creation, a capture again. They name the optimised build, so the
// test runs where the test command points the end-to-end tests at that build
// (VXWZRQ_TEST_PROGRAM_DIR) and is skipped elsewhere. The captures are
// checked against the fixture and the sizes worked out by hand.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "script_process.h"

namespace readme_try_it_test {

namespace {

#ifdef KRNVXM_DIRECTORY

using program_test::readFile;

const std::string TOP_FOLDER = std::string(ARRAYCONFIG_SOURCE_DIR) + "/..";
const char* const SECTION_TITLE = "## Try vxwzrqscripting without a controller";

// The indented lines (a Markdown code block) of the README's section, without
// their indentation.
std::string sectionCommands(const std::string& readme)
{
    std::istringstream lines(readme);
    std::string commands;
    bool inSection = false;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("## ", 0) == 0)
            inSection = line == SECTION_TITLE;
        else if (inSection && line.rfind("    ", 0) == 0)
            commands += line.substr(4) + "\n";
    }
    return commands;
}

// The create script asks for 100,000 MiB, 204,800,000 blocks, of RAID 5 on
// three of the fixture's drives; creation keeps whole cylinders of 255 x 32
// blocks: 25,098 of them, 204,799,680 blocks, which a capture writes as
// 99,999 whole MiB.
const char* const CREATED_DRIVE = "LogicalDrive= 1\nRAID= 5\nSize= 99999\n; SizeBlocks= 204799680\n";

class ReadmeTryItTest : public program_test::StandInTest {};

TEST_F(ReadmeTryItTest, TheCommandsCaptureCreateAndCaptureAgain)
{
    if (std::getenv("VXWZRQ_TEST_PROGRAM_DIR") == nullptr)
        GTEST_SKIP() << "the README's commands run the optimised build; set VXWZRQ_TEST_PROGRAM_DIR";
    const std::string readme = readFile(TOP_FOLDER + "/README.md");
    const std::string commands = sectionCommands(readme);
    ASSERT_NE(commands, "");
    // The README's own statement of the size rule names the size the
    // commands produce.
    EXPECT_NE(readme.find("`Size= 99999`"), std::string::npos);

    // mktemp makes its folder here; the commands run in the top folder, as
    // the README says.
    program_test::TemporaryDirectory temporary;
    program_test::writeFile(temporary.file("commands.sh"), commands);
    ::setenv("TMPDIR", temporary.path().c_str(), 1);
    const program_test::Outcome outcome = program_test::runProgram(
        {"-c", "cd \"$1\" && exec bash \"$2\"", "sh", TOP_FOLDER, temporary.file("commands.sh")}, temporary.path(),
        "", false, "/bin/sh");
    ::unsetenv("TMPDIR");
    ASSERT_TRUE(outcome.exited);
    // The last command is the diff of the two captures: 1, they differ.
    EXPECT_EQ(outcome.status, 1) << outcome.output;

    std::vector<std::string> folders;
    for (const auto& entry : std::filesystem::directory_iterator(temporary.path()))
        if (entry.is_directory())
            folders.push_back(entry.path().string());
    ASSERT_EQ(folders.size(), 1u);
    const std::string folder = folders[0];
    EXPECT_TRUE(program_test::fileExists(folder + "/state.json"));
    // Nothing failed: the error file holds no error, at most the warning
    // that names the settings the first logical drive set to their defaults.
    EXPECT_EQ(readFile(folder + "/error.ini").find("ERROR"), std::string::npos) << readFile(folder + "/error.ini");

    const std::string before = readFile(folder + "/before.ini");
    const std::string after = readFile(folder + "/after.ini");
    EXPECT_NE(before.find("\nController= SLOT 1\n"), std::string::npos) << before;
    EXPECT_EQ(before.find("\nArray= "), std::string::npos) << before;
    EXPECT_NE(after.find("\nArray= A\n"), std::string::npos) << after;
    EXPECT_NE(after.find("\nDrive= 1I:1:1, 1I:1:2, 1I:1:3\n"), std::string::npos) << after;
    EXPECT_NE(after.find(CREATED_DRIVE), std::string::npos) << after;
}

#endif

}  // namespace

}  // namespace readme_try_it_test
