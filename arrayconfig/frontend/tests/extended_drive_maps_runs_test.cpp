// Controllers of more than 128 physical drives keep each logical drive's
// data and spare drives in the extended maps of its configuration record, at
// the offsets the record gives. The program and the stand-in on
// drive_erase_controller.json (room for 160 drives, fourteen present) and on
// drive_map_outside_record.json, whose second logical drive places its map
// beyond the record.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>
#include <vector>

#include "script_process.h"

namespace extended_drive_maps_runs_test {

#ifdef KRNVXM_DIRECTORY

namespace {

using program_test::fileExists;
using program_test::readFile;
using program_test::runInFolder;
using program_test::runOnFixture;
using program_test::ScriptRun;
using program_test::writeFile;

// The drive indexes IDENTIFY PHYSICAL DRIVE (BMIC 0x15) was asked for: the
// index is the parameter's high byte.
std::set<unsigned> identifiedDrives(const std::string& log)
{
    static const std::regex IDENTIFY(" opcode=0x15 param=0x([0-9A-F]{2})[0-9A-F]{6} ");
    std::set<unsigned> indexes;
    for (auto it = std::sregex_iterator(log.begin(), log.end(), IDENTIFY); it != std::sregex_iterator(); ++it)
        indexes.insert(static_cast<unsigned>(std::stoul((*it)[1].str(), nullptr, 16)));
    return indexes;
}

class ExtendedDriveMapsRunsTest : public program_test::StandInTest {
protected:
    program_test::TemporaryDirectory m_directory;
};

// Worked out from the fixture: A is drives 0-1 (1I:1:1-2), B drives 2-6
// (1I:1:3-6, 2I:2:1) with spare 11 (2I:2:6), C drives 7-10 (2I:2:2-5); 12 and
// 13 (1I:1:13-14) are in no array. Sizes are the fixture's blocks in whole MiB.
TEST_F(ExtendedDriveMapsRunsTest, AControllerOf160DrivesIsCapturedWithItsArrays)
{
    const ScriptRun captured = runOnFixture(m_directory, "drive_erase_controller.json", {"-c", "capture.ini"});
    ASSERT_EQ(captured.status, 0) << captured.errors;
    EXPECT_EQ(captured.errors, "");
    const std::set<unsigned> identified = identifiedDrives(captured.log);
    ASSERT_FALSE(identified.empty());
    EXPECT_LE(*identified.rbegin(), 13u) << "only the fourteen drives present are identified";

    const std::string capture = readFile(m_directory.file("capture.ini"));
    const std::vector<std::string> expected = {
        "; Unassigned Drives\n; 1I:1:13 (1000.2 GB, SAS), 1I:1:14 (1000.2 GB, SAS)\n",
        "Array= A\n; Array Drive Type is SAS\n; 1I:1:1 (1000.2 GB, SAS), 1I:1:2 (1000.2 GB, SAS)\n"
        "Drive= 1I:1:1, 1I:1:2\nOnlineSpare= No\n\n; Logical Drive Specifications\nLogicalDrive= 1\nRAID= 1\n"
        "Size= 286070\n; SizeBlocks= 585871964\n",
        "Drive= 1I:1:3, 1I:1:4, 1I:1:5, 1I:1:6, 2I:2:1\nOnlineSpare= 2I:2:6\n\n"
        "; Logical Drive Specifications\nLogicalDrive= 2\nRAID= 5\nSize= 1024000\n; SizeBlocks= 2097152000\n",
        "LogicalDrive= 3\nRAID= 6\nSize= 512000\n; SizeBlocks= 1048576000\n",
        "Array= C\n; Array Drive Type is SAS\n"
        "; 2I:2:2 (1000.2 GB, SAS), 2I:2:3 (1000.2 GB, SAS), 2I:2:4 (1000.2 GB, SAS), 2I:2:5 (1000.2 GB, SAS)\n"
        "Drive= 2I:2:2, 2I:2:3, 2I:2:4, 2I:2:5\nOnlineSpare= No\n\n; Logical Drive Specifications\nLogicalDrive= 4\n"
        "RAID= 10\nSize= 1907729\n; SizeBlocks= 3907029168\n",
    };
    for (const std::string& part : expected)
        EXPECT_NE(capture.find(part), std::string::npos) << part << "\n----\n" << capture;
    EXPECT_EQ(capture.find("Array= D"), std::string::npos) << capture;
}

const char* const OUTSIDE_FIXTURE = "drive_map_outside_record.json";
const char* const OUTSIDE_ERROR = "ERROR: (3002) Command Failed, Logical Drive 2: the controller places its drive map "
                                  "outside its configuration record\tController VXW Brivane RC Selkirn, SLOT 3";

TEST_F(ExtendedDriveMapsRunsTest, AMapOutsideTheRecordFailsACaptureNamingTheLogicalDrive)
{
    writeFile(m_directory.file("capture.ini"), "earlier capture\n");
    const ScriptRun captured = runOnFixture(m_directory, OUTSIDE_FIXTURE, {"-c", "capture.ini"});
    EXPECT_NE(captured.status, 0);
    EXPECT_NE(captured.errors.find(OUTSIDE_ERROR), std::string::npos) << captured.errors;
    EXPECT_EQ(captured.errors.find("Discovery of the controllers failed"), std::string::npos) << captured.errors;
    EXPECT_EQ(readFile(m_directory.file("capture.ini")), "earlier capture\n");
}

// Drives 2 and 3 hold logical drive 2, whose map cannot be read: a script
// that would take them as free changes nothing.
TEST_F(ExtendedDriveMapsRunsTest, AMapOutsideTheRecordStopsAScriptBeforeItsFirstCommand)
{
    const std::vector<std::string> scripts = {
        "Action= Configure\nMethod= Custom\nController= SLOT 3\nArray= B\nDrive= 1I:1:3, 1I:1:4\n"
        "LogicalDrive= 3\nRAID= 1\nSize= 1000\n",
        "Action= Configure\nMethod= Custom\nController= SLOT 3\nReadCache= 50\nWriteCache= 50\n",
        "Action= Reconfigure\nMethod= Custom\nController= SLOT 3\nReadCache= 50\nWriteCache= 50\n",
    };
    for (const std::string& script : scripts) {
        SCOPED_TRACE(script);
        writeFile(m_directory.file("script.ini"), script);
        const ScriptRun applied = runOnFixture(m_directory, OUTSIDE_FIXTURE, {"-i", "script.ini"});
        EXPECT_NE(applied.status, 0);
        EXPECT_NE(applied.errors.find(OUTSIDE_ERROR), std::string::npos) << applied.errors;
        EXPECT_EQ(program_test::bmicWritesWithChangedBytes(applied.log), std::vector<std::string>()) << applied.log;
        EXPECT_FALSE(fileExists(m_directory.file("state.json")));
    }
}

}  // namespace

#endif

}  // namespace extended_drive_maps_runs_test
