// Spares given to an array by name, in runs of the program's own discovery
// on the stand-in's settings_advanced_controller.json: only a drive the
// operation's own argument tree offers becomes a spare (a data drive of
// another array is refused with nothing sent), and the tree calls a drive a
// spare only once the controller has taken it. The command log, the state
// file and the test build's capture of it are the oracles.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "operations/split_mirror/write_split_array.h"
#include "test_build_runs.h"

namespace spare_drive_runs_test {

namespace {

#ifdef KRNVXM_DIRECTORY

using program_test::findDevice;
using program_test::textOf;
using Device = program_test::RunDevice;

const char* const MANAGE_SPARE = "OPERATION_WRITE_MANAGE_SPARE_DRIVE";

// Drive index 2 (1I:1:3) is a data drive of array B; 12 (2I:2:7) is in no array.
constexpr std::uint16_t DATA_DRIVE_OF_B = 2;
constexpr std::uint16_t FREE_DRIVE = 12;

// The drive's type as the tree holds it before and after array A is asked
// to take it as its spare, and the operation's status.
std::string offerToArrayA(const Device& root, std::uint16_t index)
{
    const std::string id = Operations::WriteSplitArray::getPhysicalDriveUniqueId(root, index).c_str();
    const Device drive = findDevice(root, {{"ATTR_NAME_UNIQUE_ID", id.c_str()}});
    const std::string before = textOf(drive, "ATTR_NAME_DRIVE_TYPE");
    const std::string status = program_test::performByName(
        findDevice(root, {{"ATTR_NAME_TYPE", "ATTR_VALUE_TYPE_ARRAY"}, {"ATTR_NAME_ARRAY_LABEL", "A"}}), MANAGE_SPARE,
        {{"ATTR_NAME_UNIQUE_ID", id}});
    return before + " " + status + " " + textOf(drive, "ATTR_NAME_DRIVE_TYPE");
}

class SpareDriveRuns : public program_test::TestBuildRuns {};

TEST_F(SpareDriveRuns, OnlyAnOfferedDriveBecomesASpareAndOnlyOnceTheControllerHoldsIt)
{
    start("settings_advanced_controller.json");
    const std::string DATA = "ATTR_VALUE_DRIVE_TYPE_DATA";
    const std::string UNASSIGNED = "ATTR_VALUE_DRIVE_TYPE_UNASSIGNED";
    const std::string SPARE = "ATTR_VALUE_DRIVE_TYPE_SPARE";

    EXPECT_EQ(run([](const Device& root) { return offerToArrayA(root, DATA_DRIVE_OF_B); }),
              DATA + " ATTR_VALUE_STATUS_ARGUMENT_INVALID " + DATA);
    EXPECT_EQ(logged("0x51"), std::vector<std::string>());

    // Invalid field in the parameter list: a sense the retry rule does not
    // repeat, so logical drive 1's record is refused for good.
    ::setenv("KRNVXM_FAULTS", R"([{"opcode": "0x51", "sense_key": 5, "asc": "0x24", "ascq": 0}])", 1);
    EXPECT_EQ(run([](const Device& root) { return offerToArrayA(root, FREE_DRIVE); }),
              UNASSIGNED + " ATTR_VALUE_STATUS_FAILURE " + UNASSIGNED);
    ::unsetenv("KRNVXM_FAULTS");
    EXPECT_EQ(logged("0x51"), std::vector<std::string>{"slot3 0x51"});
    EXPECT_EQ(capture().find("OnlineSpare= 2I:2:7"), std::string::npos);

    EXPECT_EQ(run([](const Device& root) { return offerToArrayA(root, FREE_DRIVE); }),
              UNASSIGNED + " ATTR_VALUE_STATUS_SUCCESS " + SPARE);
    EXPECT_EQ(logged("0x51"), (std::vector<std::string>{"slot3 0x51", "slot3 0x51"}));
    EXPECT_NE(capture().find("\nDrive= 1I:1:1, 1I:1:2\nOnlineSpare= 2I:2:7\n"), std::string::npos);
}

#endif

}  // namespace

}  // namespace spare_drive_runs_test
