// Turning drive lists into drives: counts, "*" and lists of drive
// IDs on port-, box-bay- and bus-addressed controllers, and every text a
// failed selection gives.
#include <gtest/gtest.h>

#include "actioneers/actioneer.h"
#include "actioneers/drive_selection.h"
#include "actioneers/tests/harness.h"

namespace drive_selection_test {

namespace {

using Harness::World;

// An actioneer with an empty run, so that a test can call selectDrives directly without carrying
// out a whole command.
class StepActioneer : public CActioneer {
public:
    explicit StepActioneer(CError* error) : CActioneer(error) {}
    void run() override {}
};

struct Selected {
    std::vector<std::string> drives;  // device numbers, in selection order
    std::vector<std::string> errors;
};

// Runs one selection against the device whose unique ID is given and turns the drives into their
// device numbers. The order is kept, because several rows below check it.
Selected select(World& world, const std::string& driveList, const std::string& interfaceType = "",
                bool unassignedOnly = true, const std::string& controller = "AC:1")
{
    // The error log goes to /dev/null: the texts under test come back through result.errors
    // instead.
    CError errors("/dev/null");
    StepActioneer actioneer(&errors);
    Selected result;
    for (const Harness::DevicePtr& drive :
         actioneer.selectDrives(world.device(controller), driveList, interfaceType, unassignedOnly, result.errors))
        result.drives.push_back(drive->getValueString("ATTR_NAME_DEVICE_NUMBER").c_str());
    return result;
}

const std::string SATA = "ATTR_VALUE_INTERFACE_SATA";
const std::string SAS = "ATTR_VALUE_INTERFACE_SAS";

// Slot 1: drives 0 to 3 at 1I:1:1 to 1I:1:4; drive 1 holds array A.
void prepare(World& world)
{
    // Indexes start at 0 and bays at 1, so device number "2" in an expected result is the drive
    // listed as 1I:1:3.
    world.controllers = {Harness::localController("1", "1", 4)};
    // With drive 1 taken as data, drives 0, 2 and 3 stay unassigned. That is why "*" gives three
    // drives and a count of 4 is too many.
    world.controllers[0].arrays.push_back({0, {1}, {}, "", {}, {}});
}

TEST(DriveSelectionTest, DriveLists)
{
    struct Row {
        const char* name;
        std::string driveList;
        std::string interfaceType;
        bool unassignedOnly;
        // Edits the records before select first asks for a device. The tree is built at that
        // moment, so the discovered drives already carry the change.
        std::function<void(World&)> change;
        std::vector<std::string> drives;
        std::vector<std::string> errors;
    };
    const Row rows[] = {
        {"List", "1I:1:3, 1I:1:1", "", true, {}, {"2", "0"}, {}},
        {"EmptyIsOneEmptyItem", "", "", true, {}, {}, {" Drive ID: \"\" is invalid: this controller names a drive port:box:bay, and a list separates drives with \",\""}},
        {"TrailingComma", "1I:1:1,", "", true, {}, {"0"}, {" Drive ID: \"\" is invalid: this controller names a drive port:box:bay, and a list separates drives with \",\""}},
        {"FourPartsShowAll", "1I:1:1:9", "", true, {}, {}, {" Drive ID: \"1I:1:1:9\" is invalid: this controller names a drive port:box:bay, and a list separates drives with \",\""}},
        {"DataDriveIsNotUnassigned", "1I:1:2", "", true, {}, {}, {" Drive \"1I:1:2\" is not valid"}},
        {"DataDriveAnyType", "1I:1:2", "", false, {}, {"1"}, {}},
        {"EveryBadIdHasItsText", "1I:1:9, 1I:1:8, 1I:1:1", "", true, {}, {"0"},
         {" Drive \"1I:1:9\" is not valid", " Drive \"1I:1:8\" is not valid"}},
        {"DuplicateEndsTheList", "1I:1:1, 1I:1:1, 1I:1:3", "", true, {}, {"0"}, {"Duplicate drive: 1I:1:1 is listed twice"}},
        {"MixedInterfaces", "1I:1:1, 1I:1:3, 1I:1:4", "", true,
         [](World& w) { w.controllers[0].drives[2].interface = SATA; }, {"0"},
         {"Can not mix drive types, drive: 1I:1:3"}},
        // The first listed drive fixes the list's interface even when the
        // filter passes it over.
        {"FilteredFirstDriveStillFixesTheInterface", "1I:1:1, 1I:1:3", SATA, true,
         [](World& w) { w.controllers[0].drives[2].interface = SATA; }, {},
         {"Can not mix drive types, drive: 1I:1:3"}},
        {"ListedLogicalInterfaceIsPassedOver", "1I:1:1", SAS, true,
         [](World& w) { w.controllers[0].drives[0].interface = "ATTR_VALUE_INTERFACE_SAS_LOGICAL"; }, {}, {}},
        {"Zero", "0", "", true, {}, {}, {}},
        {"CountLargestFirst", "2", "", true, [](World& w) { w.controllers[0].drives[3].blocks = 9000000; },
         {"3", "2"}, {}},
        // Equal drives change places in every pass.
        {"EqualDrivesReverse", "*", "", true, {}, {"3", "2", "0"}, {}},
        {"TooMany", "4", "", true, {}, {}, {" Too many disks requested"}},
        {"CountFollowsTheLargestDrivesInterface", "3", "", true,
         [](World& w) {
             // Drive 2 becomes both the largest and the sole SATA drive, so it leads the selection
             // and sets its interface. Drives 0 and 3 no longer match, which leaves one drive for
             // a count of three: it is returned together with the error.
             w.controllers[0].drives[2].interface = SATA;
             w.controllers[0].drives[2].blocks = 9000000;
         },
         {"2"}, {" Too many disks requested"}},
        {"CountTakesLogicalVariants", "2", SAS, true,
         [](World& w) { w.controllers[0].drives[0].interface = "ATTR_VALUE_INTERFACE_SAS_LOGICAL"; }, {"3", "2"}, {}},
        {"HugeCountDoesNotWrap", "18446744073709551617", "", true, {}, {}, {" Too many disks requested"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        World world;
        prepare(world);
        // Rows without a change hold an empty std::function, and calling one would throw.
        if (row.change)
            row.change(world);
        const Selected selected = select(world, row.driveList, row.interfaceType, row.unassignedOnly);
        EXPECT_EQ(selected.drives, row.drives);
        EXPECT_EQ(selected.errors, row.errors);
    }
    // Without drives, "*" is met by an empty selection and gives no text, while a count of 1 is an
    // error.
    World empty;
    empty.controllers = {Harness::localController("1", "1")};
    EXPECT_EQ(select(empty, "*").errors, std::vector<std::string>{});
    EXPECT_EQ(select(empty, "1").errors, std::vector<std::string>{" No matching disks found"});
}

TEST(DriveSelectionTest, BusAddressedAndExternalDrives)
{
    World world;
    world.controllers = {Harness::localController("1", "1")};
    Harness::PhysicalDrive bus;
    bus.index = 0;
    // A drive ID counts buses from one and the attribute counts from zero: bus "0" with ID "5" is
    // listed as "1:5".
    bus.scsiBus = "0";
    bus.scsiId = "5";
    world.controllers[0].drives.push_back(bus);
    EXPECT_EQ(select(world, "1:5").drives, std::vector<std::string>{"0"});
    EXPECT_EQ(select(world, "2:5").errors, std::vector<std::string>{" Drive \"2:5\" is not valid"});

    // The drives of a storage system are found from its controller.
    World external;
    // The external world became the current one when it was constructed, so the first world is not
    // used from here on.
    Harness::StorageSystem system;
    system.serial = "BOX1";
    system.controllers = {Harness::localController("7", "7")};
    // With no port the ID is box:bay. The bay defaults to index + 1, so drive 0 in box 2 is listed
    // as "2:1".
    system.drives = {Harness::driveAt(0, "", "2")};
    external.systems.push_back(system);
    EXPECT_EQ(select(external, "2:1", "", true, "AC:7").drives, std::vector<std::string>{"0"});
}

TEST(DriveSelectionTest, SmallTexts)
{
    EXPECT_EQ(joinDriveIdParts({}), "");
    // Parts after the third are dropped, so the "9" does not show.
    EXPECT_EQ(joinDriveIdParts({"1I", "1", "2", "9"}), "1I:1:2");
    // The text is cut to a whole number before one is taken off: "2.7" becomes 2 and then 1. Empty
    // text counts as 0, results stop at the limits of a 32-bit int, and "nan" gives the lower
    // limit.
    const std::pair<const char*, const char*> decrements[] = {
        {"3", "2"}, {"", "-1"}, {"2.7", "1"}, {" 1", "0"}, {"1e300", "2147483647"}, {"-1e300", "-2147483648"}, {"nan", "-2147483648"}};
    for (const auto& row : decrements)
        EXPECT_EQ(decrementNumericText(row.first), row.second) << row.first;

    // Counting up cuts the fraction in the same way, 2.7 to 2 and then 3, but here "nan" ends at
    // the upper limit.
    EXPECT_EQ(incrementNumericText("2.7"), "3");
    EXPECT_EQ(incrementNumericText(""), "1");
    EXPECT_EQ(incrementNumericText("-1"), "0");
    EXPECT_EQ(incrementNumericText("1e30"), "2147483647");
    EXPECT_EQ(incrementNumericText("nan"), "2147483647");
}

// A drive or spare count of any length: leading zeros count for nothing, and
// a count of more than 18 digits, beyond any real drive count, reads as the
// largest value, never wrapped to a small one.
TEST(DriveSelectionTest, DriveCounts)
{
    // The last row is 2^64 + 1, which would wrap to 1 in 64-bit arithmetic. The two rows around
    // eighteen digits mark the border: eighteen nines are kept as they are, and one more gives the
    // largest value.
    const std::pair<const char*, unsigned long long> counts[] = {
        {"0", 0},
        {"0000", 0},
        {"7", 7},
        {"0007", 7},
        {"999999999999999999", 999999999999999999ULL},
        {"000000000000000000000012", 12},
        {"1000000000000000000", ~0ULL},
        {"18446744073709551617", ~0ULL},
    };
    for (const auto& row : counts)
        EXPECT_EQ(driveCountValue(row.first), row.second) << row.first;
}

}  // namespace

}  // namespace drive_selection_test
