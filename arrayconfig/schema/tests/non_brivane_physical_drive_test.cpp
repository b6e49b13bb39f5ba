#include <gtest/gtest.h>

#include "schema/controller_devices.h"
#include "schema/non_brivane_physical_drive.h"
#include "schema/physical_drive.h"
#include "testing/device_tree_builders.h"

namespace non_brivane_physical_drive_test {

namespace {

using namespace TreeBuilders;

int g_handle = 0;
int g_otherHandle = 0;

TEST(NonBrivanePhysicalDriveClass, IdentifierKeysTheDriveWhereverItHangs)
{
    Tree tree;
    const DevicePtr first = attach(tree.root(), new Schema::NonBrivaneController(&g_handle, "AA0001"));
    const DevicePtr second = attach(tree.root(), new Schema::NonBrivaneController(&g_handle, "AA0002"));
    auto* a = new Schema::NonBrivanePhysicalDrive(&g_handle);
    a->setIdentifier("5000C500A1B2C3D4");
    auto* b = new Schema::NonBrivanePhysicalDrive(&g_otherHandle);
    b->setIdentifier("5000C500A1B2C3D4");
    const DevicePtr driveA = attach(first, a);
    const DevicePtr driveB = attach(second, b);
    EXPECT_EQ(idOf(driveA), "NONBVPD:5000C500A1B2C3D4");
    EXPECT_EQ(idOf(driveB), idOf(driveA));
    EXPECT_TRUE(driveA->isSameDevice(driveB.get()));
    EXPECT_EQ(text(*driveA, "ATTR_NAME_TYPE"), "ATTR_VALUE_TYPE_NON_BRIVANE_PHYSICAL_DRIVE");

    const Schema::NonBrivanePhysicalDrive unset(&g_handle);
    EXPECT_EQ(unset.buildUniqueId(), "NONBVPD:");
    EXPECT_FALSE(driveA->isSameDevice(&unset));
    const Schema::PhysicalDrive raidDrive(&g_handle, 0, 0);
    EXPECT_FALSE(driveA->isSameDevice(&raidDrive));
}

TEST(NonBrivanePhysicalDriveClass, MergeLeavesExactlyTheTwinsAttributes)
{
    Tree tree;
    const DevicePtr controller = attach(tree.root(), new Schema::NonBrivaneController(&g_handle, "AA0001"));
    auto* drive = new Schema::NonBrivanePhysicalDrive(&g_handle);
    drive->setIdentifier("ID1");
    drive->publishAttribute(Core::AttributePair("ATTR_NAME_WWID", "ID1"));
    const DevicePtr existing = attach(controller, drive);
    existing->publishPrivateAttribute(Core::PrivateAttributePair("SCRATCH", Common::Any(1)));

    auto* twin = new Schema::NonBrivanePhysicalDrive(&g_otherHandle);
    twin->setIdentifier("ID1");
    EXPECT_EQ(attach(controller, twin).get(), existing.get());
    EXPECT_FALSE(existing->hasAttribute("ATTR_NAME_WWID"));
    EXPECT_FALSE(existing->hasPrivateAttribute("SCRATCH"));
    auto& typed = dynamic_cast<Schema::NonBrivanePhysicalDrive&>(*existing);
    EXPECT_EQ(typed.ConcreteSCSIDevice::handle(), &g_handle);
    EXPECT_EQ(typed.ConcreteVQDevice::handle(), &g_handle);
    const DevicePtr copy = existing->clone();
    EXPECT_EQ(dynamic_cast<Schema::NonBrivanePhysicalDrive&>(*copy).getIdentifier(), "ID1");
}

}  // namespace

}  // namespace non_brivane_physical_drive_test
