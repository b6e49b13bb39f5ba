// Reconfigure scripts that change existing arrays and logical drives, applied
// by the real program to the stand-in's transformations.json and read back
// by the real program's capture on the same state: drives, levels, strip
// sizes and sizes worked out by hand from the fixture, the order of the
// configuration writes in the command log, the refusals that write nothing,
// and a commit cut short by a failing write.
//
// The fixture: drives of 4,194,304 blocks with 32,768 reserved; logical
// drives of 1,028,160 blocks (126 cylinders of 255 x 32), strip 128 blocks.
// A: RAID 1 on 1I:1:1-2. B: two RAID 5 drives back to back on 1I:1:3-5, each
// 514,112 blocks per drive. C: RAID 10 on 1I:1:7-8, 2I:1:1-2. A
// transformation finishes 1,100,000 blocks per library start.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "script_process.h"

namespace {

#ifdef KRNVXM_DIRECTORY

using program_test::ScriptLines;
using program_test::ScriptRun;
using program_test::TemporaryDirectory;

const char* const FIXTURE = "transformations.json";
const std::string CONTEXT = "\tController VXW Brivane RC Orvante, SLOT 1\n";

class TransformationReconfigureTest : public program_test::StandInTest {
protected:
    ScriptRun apply(const ScriptLines& section)
    {
        ScriptLines script = {{"Action", "Reconfigure"}, {"Method", "Custom"}, {"Controller", "SLOT 1"}};
        script.insert(script.end(), section.begin(), section.end());
        program_test::writeFile(m_folder.file("script.ini"), program_test::scriptText(script, false));
        return run({"-i", "script.ini"});
    }

    ScriptRun run(const std::vector<std::string>& arguments)
    {
        if (!m_started) {
            m_started = true;
            return program_test::runOnFixture(m_folder, FIXTURE, arguments, program_test::TEST_BUILD_PATH);
        }
        return program_test::runInFolder(m_folder, arguments, program_test::TEST_BUILD_PATH);
    }

    // Each logical drive's lines of a capture, by drive number, and each
    // array's drive line, by array letter.
    void capture()
    {
        const ScriptRun captured = run({"-c", "capture.ini"});
        ASSERT_EQ(captured.status, 0) << captured.errors;
        m_logicalDrives.clear();
        m_arrayDrives.clear();
        std::istringstream lines(program_test::readFile(m_folder.file("capture.ini")));
        std::string array, drive;
        for (std::string line; std::getline(lines, line);) {
            if (line.rfind("Array= ", 0) == 0) {
                array = line.substr(7);
                drive.clear();
            } else if (line.rfind("Drive= ", 0) == 0 && drive.empty()) {
                m_arrayDrives[array] = line.substr(7);
            } else if (line.rfind("LogicalDrive= ", 0) == 0) {
                drive = line.substr(14);
            } else if (!drive.empty() && !line.empty()) {
                m_logicalDrives[drive] += line + "|";
            }
        }
    }

    std::string logicalDrive(const std::string& number) const
    {
        const auto found = m_logicalDrives.find(number);
        return found == m_logicalDrives.end() ? std::string() : found->second;
    }

    // The units of the configuration writes (0x51, 0x54) in log order.
    static std::vector<std::string> writes(const ScriptRun& run)
    {
        std::vector<std::string> units;
        std::istringstream lines(run.log);
        for (std::string line; std::getline(lines, line);) {
            if (line.find(" dir=out") == std::string::npos)
                continue;
            for (const char* opcode : {"opcode=0x51 ", "opcode=0x54 "})
                if (line.find(opcode) != std::string::npos) {
                    const auto at = line.find(" unit=");
                    units.push_back(std::string(opcode).substr(7, 4) + "@" + line.substr(at + 6, 6));
                }
        }
        return units;
    }

    TemporaryDirectory m_folder;
    bool m_started = false;
    std::map<std::string, std::string> m_logicalDrives;
    std::map<std::string, std::string> m_arrayDrives;
};

TEST_F(TransformationReconfigureTest, ExpandExtendAndMigrateReadBackAsWorkedOut)
{
    // RAID 1 plus an unassigned drive: three drives cannot mirror, so the
    // drive becomes RAID 5 on the controller's default strip.
    const ScriptRun expanded = apply({{"Array", "A"}, {"Drive", "1I:1:1, 1I:1:2, 2I:1:3"}});
    ASSERT_EQ(expanded.status, 0) << expanded.errors;
    EXPECT_EQ(writes(expanded), (std::vector<std::string>{"0x54@0x0000"}));
    capture();
    EXPECT_EQ(m_arrayDrives["A"], "1I:1:1, 1I:1:2, 2I:1:3");
    EXPECT_NE(logicalDrive("1").find("RAID= 5|"), std::string::npos) << logicalDrive("1");
    EXPECT_NE(logicalDrive("1").find("; SizeBlocks= 1028160|"), std::string::npos) << logicalDrive("1");

    // The first RAID 5 drive of B to 1,000 MiB = 2,048,000 blocks, cut to
    // whole cylinders of 8,160: 2,040,000. The second drive moves up behind
    // it, so it is written first.
    const ScriptRun extended = apply({{"Array", "B"}, {"LogicalDrive", "2"}, {"Size", "1000"}});
    ASSERT_EQ(extended.status, 0) << extended.errors;
    EXPECT_EQ(writes(extended), (std::vector<std::string>{"0x54@0x0002", "0x54@0x0001"}));
    capture();
    EXPECT_NE(logicalDrive("2").find("; SizeBlocks= 2040000|"), std::string::npos) << logicalDrive("2");
    EXPECT_NE(logicalDrive("3").find("; SizeBlocks= 1028160|"), std::string::npos) << logicalDrive("3");

    // B still transforms (940,000 blocks left at this start): nothing is
    // written. At the next start it is done and the same script applies.
    const ScriptLines strip = {{"Array", "B"}, {"LogicalDrive", "3"}, {"StripSize", "128"}};
    const ScriptRun refused = apply(strip);
    EXPECT_NE(refused.status, 0);
    EXPECT_EQ(refused.errors,
              "ERROR: (3034) Operations on this Array are temporarily unavailable while the Array is "
              "transforming. Array: B" + CONTEXT);
    EXPECT_TRUE(writes(refused).empty());
    const ScriptRun migrated = apply(strip);
    ASSERT_EQ(migrated.status, 0) << migrated.errors;
    EXPECT_EQ(writes(migrated), (std::vector<std::string>{"0x54@0x0002"}));

    // RAID 10 on four drives to RAID 5 on a 128 KiB strip.
    const ScriptRun level = apply({{"Array", "C"}, {"LogicalDrive", "4"}, {"RAID", "5"}, {"StripSize", "128"}});
    ASSERT_EQ(level.status, 0) << level.errors;
    capture();
    EXPECT_NE(logicalDrive("3").find("StripSize= 128|"), std::string::npos) << logicalDrive("3");
    EXPECT_NE(logicalDrive("4").find("RAID= 5|"), std::string::npos) << logicalDrive("4");
    EXPECT_NE(logicalDrive("4").find("StripSize= 128|"), std::string::npos) << logicalDrive("4");
    EXPECT_NE(logicalDrive("4").find("; SizeBlocks= 1028160|"), std::string::npos) << logicalDrive("4");
    // The marker block written into the fixture's first drive survived.
    EXPECT_NE(program_test::readFile(m_folder.file("state.json")).find("5452414e53464f524d"), std::string::npos);
}

TEST_F(TransformationReconfigureTest, RefusedRequestsEndWithTheirErrorAndWriteNothing)
{
    struct Row {
        const char* name;
        ScriptLines section;
        std::string errors;
    };
    const Row rows[] = {
        {"expanding with another array's drive",
         {{"Array", "A"}, {"Drive", "1I:1:1, 1I:1:2, 1I:1:3"}},
         "ERROR: (2830) Cannot expand Array Error = "},
        {"shrinking RAID 10 by one drive",
         {{"Array", "C"}, {"Drive", "1I:1:7, 1I:1:8, 2I:1:1"}},
         "ERROR: (3018) Invalid number of physical disks, to shrink this array disks must be removed in increments "
         "of 2" + CONTEXT},
        {"migrating to a level the controller lacks",
         {{"Array", "B"}, {"LogicalDrive", "2"}, {"RAID", "6"}},
         "ERROR: (2842) Invalid Raid, Requested: RAID6" + CONTEXT},
        {"extending past the free space",
         {{"Array", "B"}, {"LogicalDrive", "2"}, {"Size", "100000"}},
         "ERROR: (3010) Cannot extend logical drive, not enough free space for the requested size" + CONTEXT},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        m_started = false;
        const ScriptRun refused = apply(row.section);
        EXPECT_NE(refused.status, 0);
        EXPECT_EQ(refused.errors.substr(0, row.errors.size()), row.errors);
        EXPECT_TRUE(writes(refused).empty());
        EXPECT_FALSE(refused.stateWritten);
    }
}

TEST_F(TransformationReconfigureTest, AFailingSecondWriteLeavesEachDriveWhole)
{
    ::setenv("KRNVXM_FAULTS", R"([{"opcode": "0x54", "nth": 2, "command_status": 4}])", 1);
    const ScriptRun extended = apply({{"Array", "B"}, {"LogicalDrive", "2"}, {"Size", "1000"}});
    ::unsetenv("KRNVXM_FAULTS");
    EXPECT_NE(extended.status, 0);
    EXPECT_EQ(extended.errors.rfind("ERROR: (2841)", 0), 0u) << extended.errors;
    EXPECT_EQ(writes(extended), (std::vector<std::string>{"0x54@0x0002", "0x54@0x0001"}));
    // The second drive moved up whole; the first kept its old extent and
    // size: no block is shared, and both read back as before.
    capture();
    EXPECT_NE(logicalDrive("2").find("; SizeBlocks= 1028160|"), std::string::npos) << logicalDrive("2");
    EXPECT_NE(logicalDrive("3").find("; SizeBlocks= 1028160|"), std::string::npos) << logicalDrive("3");
    const std::string state = program_test::readFile(m_folder.file("state.json"));
    EXPECT_NE(state.find("\"data_offset\": 1020032"), std::string::npos);
    EXPECT_NE(state.find("\"data_offset\": 0"), std::string::npos);
}

#endif

}  // namespace
