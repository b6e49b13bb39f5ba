#include <gtest/gtest.h>

#include "schema/drive_cage.h"
#include "schema/physical_drive.h"
#include "schema/storage_enclosure.h"
#include "schema/tape_drive.h"
#include "testing/device_tree_builders.h"

namespace tape_drive_test {

namespace {

using namespace TreeBuilders;

int g_handle = 0;
int g_otherHandle = 0;

TEST(TapeDriveClass, IdCarriesTheControllerNotTheCage)
{
    Tree tree;
    const DevicePtr controller = attach(tree.root(), newController("3"));
    const DevicePtr enclosure = attach(controller, new Schema::StorageEnclosure(0, "S", "I", 0));
    const DevicePtr cage = attach(enclosure, new Schema::DriveCage(0, 0, "1E", DriveMap()));
    const DevicePtr tape = attach(cage, new Schema::TapeDrive(&g_handle, 65535));
    EXPECT_EQ(idOf(tape), "AC:3,TD:65535");
    EXPECT_EQ(text(*tape, "ATTR_NAME_DEVICE_NUMBER"), "65535");
    EXPECT_EQ(text(*tape, "ATTR_NAME_TYPE"), "ATTR_VALUE_TYPE_TAPE_DRIVE");

    const Schema::TapeDrive same(&g_otherHandle, 65535);
    const Schema::PhysicalDrive drive(&g_handle, 65535, 0);
    EXPECT_TRUE(tape->isSameDevice(&same));
    EXPECT_FALSE(tape->isSameDevice(&drive));
    const DevicePtr copy = tape->clone();
    auto& cloned = dynamic_cast<Schema::TapeDrive&>(*copy);
    EXPECT_EQ(cloned.getDeviceNumber(), 65535);
    EXPECT_EQ(cloned.ConcreteSCSIDevice::handle(), &g_handle);
}

}  // namespace

}  // namespace tape_drive_test
