// RAID 50 and RAID 60 through a whole round trip, with the program and the
// stand-in on creation_18_drives.json (eighteen drives of 1,953,525,168
// blocks): created by a script, captured, the capture applied again with
// -reset on the same controller and captured once more. The parity groups
// must come back in both forms of capture, and the second capture must equal
// the first.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "script_process.h"

namespace raid50_round_trip_test {

#ifdef KRNVXM_DIRECTORY

namespace {

using program_test::maskDate;
using program_test::readFile;
using program_test::runInFolder;
using program_test::ScriptRun;
using program_test::writeFile;

constexpr std::uint64_t BLOCKS_PER_MIB = 2048;
// 255 heads of 32 sectors: the geometry of drives of this size.
constexpr std::uint64_t CYLINDER_BLOCKS = 255 * 32;

// A: RAID 50 in two groups of three drives; B: RAID 60 in two groups of four.
const char* const CREATE_SCRIPT = "Action= Configure\n"
                                  "Method= Custom\n"
                                  "Controller= SLOT 1\n"
                                  "Array= A\n"
                                  "Drive= 1I:1:1, 1I:1:2, 1I:1:3, 1I:1:4, 2I:1:5, 2I:1:6\n"
                                  "LogicalDrive= 1\n"
                                  "RAID= 50\n"
                                  "NumberOfParityGroups= 2\n"
                                  "Size= 100000\n"
                                  "Array= B\n"
                                  "Drive= 2I:1:7, 2I:1:8, 3I:2:1, 3I:2:2, 3I:2:3, 3I:2:4, 3I:2:5, 3I:2:6\n"
                                  "LogicalDrive= 2\n"
                                  "RAID= 60\n"
                                  "NumberOfParityGroups= 2\n"
                                  "Size= 200000\n";

// Whole cylinders of a size asked for in MiB.
std::uint64_t createdBlocks(std::uint64_t mebibytes)
{
    return mebibytes * BLOCKS_PER_MIB / CYLINDER_BLOCKS * CYLINDER_BLOCKS;
}

struct RoundTripRow {
    const char* name;
    const char* captureFile;
    const char* restoreFile;  // the first capture, applied again
    // The lines a logical drive's level, groups and size take in this form.
    std::string (*levelLines)(const char* raid, std::uint64_t blocks);
};

std::string iniLevelLines(const char* raid, std::uint64_t blocks)
{
    return std::string("RAID= ") + raid + "\nNumberOfParityGroups= 2\nSize= " +
           std::to_string(blocks / BLOCKS_PER_MIB) + "\n; SizeBlocks= " + std::to_string(blocks) + "\n";
}

std::string xmlLevelLines(const char* raid, std::uint64_t blocks)
{
    return std::string("\t\t\t<Raid>") + raid + "</Raid>\n\t\t\t<NumberOfParityGroups>2</NumberOfParityGroups>\n" +
           "\t\t\t<Size>" + std::to_string(blocks / BLOCKS_PER_MIB) + "</Size>\n\t\t\t<!--SizeBlocks= " +
           std::to_string(blocks) + " -->\n";
}

void PrintTo(const RoundTripRow& row, std::ostream* out)
{
    *out << row.name;
}

const std::vector<RoundTripRow> ROUND_TRIP_ROWS = {
    {"Ini", "capture.ini", "restore.ini", iniLevelLines},
    {"Xml", "capture.xml", "restore.xml", xmlLevelLines},
};

class Raid50RoundTripTest : public program_test::StandInFolderTest,
                            public ::testing::WithParamInterface<RoundTripRow> {
protected:
    void SetUp() override
    {
        StandInFolderTest::SetUp();
        if (IsSkipped())
            return;
        program_test::useFixture("creation_18_drives.json");
    }

    std::string capture(const char* file)
    {
        const ScriptRun captured = runInFolder(m_directory, {"-c", file});
        EXPECT_EQ(captured.status, 0) << captured.errors;
        return maskDate(readFile(m_directory.file(file)));
    }
};

TEST_P(Raid50RoundTripTest, ParityGroupsAreCapturedAndRestored)
{
    const RoundTripRow& row = GetParam();
    writeFile(m_directory.file("create.ini"), CREATE_SCRIPT);
    const ScriptRun created = runInFolder(m_directory, {"-i", "create.ini"});
    ASSERT_EQ(created.status, 0) << created.errors;

    const std::string first = capture(row.captureFile);
    EXPECT_NE(first.find(row.levelLines("50", createdBlocks(100000))), std::string::npos) << first;
    EXPECT_NE(first.find(row.levelLines("60", createdBlocks(200000))), std::string::npos) << first;

    // The capture is applied as it was written, without an edit.
    writeFile(m_directory.file(row.restoreFile), readFile(m_directory.file(row.captureFile)));
    const ScriptRun restored = runInFolder(m_directory, {"-i", row.restoreFile, "-reset"});
    ASSERT_EQ(restored.status, 0) << restored.errors;
    EXPECT_EQ(restored.errors.find("ERROR"), std::string::npos) << restored.errors;

    // Neither size is a whole number of MiB of whole cylinders; the
    // restore makes each volume the whole cylinders its Size= reads as,
    // which are the ones it had.
    EXPECT_EQ(capture(row.captureFile), first);
}

INSTANTIATE_TEST_SUITE_P(Rows, Raid50RoundTripTest, ::testing::ValuesIn(ROUND_TRIP_ROWS),
                         [](const ::testing::TestParamInfo<RoundTripRow>& info) { return std::string(info.param.name); });

}  // namespace

#endif

}  // namespace raid50_round_trip_test
