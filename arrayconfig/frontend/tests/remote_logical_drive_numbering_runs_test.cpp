// A controller that holds a remote logical drive beside its own counts it
// among its logical drives, and a new drive's number is that count plus one.
// The check before the first write numbers by the same count as the run:
// the count plus one runs without -reset, and the number a refusal names as
// the next available is the one that runs.
//
// The controller: transformations_moves.json (arrays A to C with local
// logical drives 1 to 4, six free drives 2I:1:1 to 2I:1:6) with a remote
// logical drive of number 6 added to Array C. Its controller reports five
// logical drives, so the next number is 6; the stand-in makes a new drive
// with the lowest number it holds none of, 5, and the run warns of it. A run
// numbered NEXT meets no numbering rule and is the oracle of the requests:
// the drive the count plus one asks for is the drive NEXT makes.
// iterator_objects.json holds a local drive (number 6) and a remote one
// (number 7) on a failed array: its next number is 3.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include "script_process.h"
#include "testing/text_replacement.h"

namespace remote_logical_drive_numbering_runs_test {

#ifdef KRNVXM_DIRECTORY

namespace {

using namespace program_test;

// The last array's list of logical drives, Array C's, closes the list of
// arrays.
const std::string END_OF_ARRAY_C = "            }\n          ]\n        }\n      ],\n      \"cache_config_status\"";

std::string withRemoteDriveOnArrayC()
{
    return replaced(readFile(fixturePath("transformations_moves.json")), END_OF_ARRAY_C,
                    "            },\n"
                    "            {\"number\": 5, \"raid\": \"5\", \"blocks\": 4096, \"remote\": true,\n"
                    "             \"logical_drive_record\": {\"access_name\": \"far\", \"flags\": 2, \"remote\": "
                    "\"0x80\"}}\n" +
                        END_OF_ARRAY_C.substr(END_OF_ARRAY_C.find("\n") + 1));
}

const std::string NOT_NEXT =
    "ERROR: (2836) New Logical Drive ID does not match the next available Logical Drive ID. If you are trying to "
    "replicate a configuration that has non-consecutive logical drive numbers, then you must change the scriptfile "
    "so that the logical drive numbers are consecutive. Requested Logical Drive: ";

// A new Array D of two free drives with one RAID 1 drive of that number.
ScriptLines arrayD(const std::string& number)
{
    return {{"Action", "Configure"}, {"Method", "Custom"},   {"Controller", "SLOT 1"}, {"Array", "D"},
            {"Drive", "2I:1:1, 2I:1:2"}, {"LogicalDrive", number}, {"RAID", "1"},          {"Size", "500"}};
}

class RemoteLogicalDriveNumberingRunsTest : public program_test::StandInTest,
                                            public ::testing::WithParamInterface<bool> {
protected:
    ProgramPausesSkipped m_pausesSkipped;
    // A fresh copy of the controller with the remote drive in the folder.
    ScriptRun runOnController(TemporaryDirectory& folder, const ScriptLines& script)
    {
        program_test::keepStandInFilesIn(folder);
        writeFile(folder.file("fixture.json"), withRemoteDriveOnArrayC());
        ::setenv("KRNVXM_FIXTURE", folder.file("fixture.json").c_str(), 1);
        ::unlink(folder.file("state.json").c_str());
        const std::string name = GetParam() ? "script.xml" : "script.ini";
        writeFile(folder.file(name), scriptText(script, GetParam()));
        return runInFolder(folder, {"-i", name});
    }
};

TEST_P(RemoteLogicalDriveNumberingRunsTest, TheCountPlusOneMakesTheDriveNextMakes)
{
    TemporaryDirectory numbered;
    const ScriptRun run = runOnController(numbered, arrayD("6"));
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(errorLines(run.errors), std::vector<std::string>{}) << run.errors;
    EXPECT_NE(run.errors.find("Warning: (4013) The logical drive was made with another number than the script "
                              "gives, LogicalDrive= 6 made Logical Drive 5: the controller gives a new logical drive "
                              "the lowest number it holds none of, and held no Logical Drive 5."),
              std::string::npos)
        << run.errors;
    const std::string after = captureInFolder(numbered);
    EXPECT_NE(driveSection(after, "5").find("\nRAID= 1\n"), std::string::npos) << after;

    TemporaryDirectory next;
    const ScriptRun oracle = runOnController(next, arrayD("NEXT"));
    ASSERT_EQ(oracle.status, 0) << oracle.errors;
    EXPECT_FALSE(dataOutRequestsOfAnyRun(oracle.log).empty());
    EXPECT_EQ(dataOutRequestsOfAnyRun(run.log), dataOutRequestsOfAnyRun(oracle.log));
    EXPECT_EQ(after, captureInFolder(next));
}

TEST_P(RemoteLogicalDriveNumberingRunsTest, TheNumberTheRefusalNamesRuns)
{
    TemporaryDirectory folder;
    const ScriptRun refused = runOnController(folder, arrayD("5"));
    EXPECT_EQ(refused.status, 2836 & 0xFF) << refused.errors;
    EXPECT_EQ(errorLines(refused.errors), std::vector<std::string>{NOT_NEXT + "5, next available: 6"});
    EXPECT_EQ(dataOutRequests(refused.log), std::vector<std::string>{});
    EXPECT_FALSE(program_test::fileExists(folder.file("state.json")));

    // The number as the entry gives it, written into the script.
    std::smatch named;
    ASSERT_TRUE(std::regex_search(refused.errors, named, std::regex("next available: ([0-9]+)")));
    const ScriptRun run = runOnController(folder, arrayD(named[1].str()));
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(errorLines(run.errors), std::vector<std::string>{}) << run.errors;
    EXPECT_NE(driveSection(captureInFolder(folder), "5").find("\nRAID= 1\n"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Forms, RemoteLogicalDriveNumberingRunsTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Xml" : "Ini"; });

class BesideOneLocalDriveRunsTest : public program_test::StandInTest {};

// iterator_objects.json's array has failed: no number makes a drive there,
// but the refusal of a number names the count plus one, and that number
// meets the creation's own refusal instead.
TEST_F(BesideOneLocalDriveRunsTest, TheNextNumberIsThree)
{
    struct Row {
        const char* number;
        std::string error;
    };
    const Row rows[] = {
        {"2", NOT_NEXT + "2, next available: 3"},
        {"3", "ERROR: (2838) Cannot create Logical Drive, Volume: 3. Array status not OK."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.number);
        TemporaryDirectory folder;
        program_test::keepStandInFilesIn(folder);
        ::setenv("KRNVXM_FIXTURE", fixturePath("iterator_objects.json").c_str(), 1);
        const ScriptRun run = program_test::applyScriptInFolder(
            folder,
            "Action= Configure\nMethod= Custom\nController= SLOT 1\nArray= A\nLogicalDrive= " +
                std::string(row.number) + "\nRAID= 1\nSize= 1\n",
            {});
        EXPECT_NE(run.status, 0);
        EXPECT_EQ(errorLines(run.errors), std::vector<std::string>{row.error}) << run.errors;
        EXPECT_EQ(dataOutRequests(run.log), std::vector<std::string>{});
    }
}

}  // namespace

#endif

}  // namespace remote_logical_drive_numbering_runs_test
