#include "schema/physical_drive.h"

#include <gtest/gtest.h>

#include <string>

#include "schema/drive_cage.h"
#include "schema/storage_enclosure.h"
#include "schema/tape_drive.h"
#include "testing/device_tree_builders.h"

namespace physical_drive_test {

namespace {

using namespace TreeBuilders;

TEST(PhysicalDriveClass, PublishesIndexAndDriveType)
{
    struct Row {
        const char* name;
        std::uint16_t index;
        int driveType;
        const char* number;
        const char* typeText;  // null: no drive-type attribute
    };
    const Row rows[] = {
        {"data", 5, 0, "5", "ATTR_VALUE_DRIVE_TYPE_DATA"},
        {"spare", 0, 1, "0", "ATTR_VALUE_DRIVE_TYPE_SPARE"},
        {"unassigned", 65535, 2, "65535", "ATTR_VALUE_DRIVE_TYPE_UNASSIGNED"},
        {"other type", 300, 3, "300", nullptr},
        {"negative type", 7, -1, "7", nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Schema::PhysicalDrive drive(nullptr, row.index, row.driveType);
        EXPECT_EQ(text(drive, "ATTR_NAME_TYPE"), "ATTR_VALUE_TYPE_PHYSICAL_DRIVE");
        EXPECT_EQ(text(drive, "ATTR_NAME_DEVICE_NUMBER"), row.number);
        EXPECT_EQ(drive.hasAttribute("ATTR_NAME_DRIVE_TYPE"), row.typeText != nullptr);
        if (row.typeText != nullptr) {
            EXPECT_EQ(text(drive, "ATTR_NAME_DRIVE_TYPE"), row.typeText);
        }
        EXPECT_EQ(drive.getDriveIndex(), row.index);
    }
}

TEST(PhysicalDriveClass, SameDeviceIsTheSameIndexOfTheSameClass)
{
    int handleA = 0;
    int handleB = 0;
    Schema::PhysicalDrive drive(&handleA, 7, 0);
    const Schema::PhysicalDrive otherHandle(&handleB, 7, 2);
    const Schema::PhysicalDrive low(nullptr, 0, 0);
    const Schema::PhysicalDrive high(nullptr, 256, 0);
    const Schema::TapeDrive tape(nullptr, 7);
    EXPECT_TRUE(drive.isSameDevice(&otherHandle));
    EXPECT_FALSE(low.isSameDevice(&high));
    EXPECT_FALSE(drive.isSameDevice(&tape));
    EXPECT_FALSE(drive.isSameDevice(nullptr));
}

TEST(PhysicalDriveClass, UniqueIdTakesTheStorageSystemBeforeAnyController)
{
    Tree tree;
    const DevicePtr controller = attach(tree.root(), newController("7"));
    const DevicePtr drive = attach(controller, new Schema::PhysicalDrive(nullptr, 3, 0));
    EXPECT_EQ(idOf(drive), "AC:7,PD:3");

    const DevicePtr system = attach(tree.root(), newStorageSystem("X"));
    const DevicePtr remote = attach(system, newController("9"));
    const DevicePtr boxDrive = attach(remote, new Schema::PhysicalDrive(nullptr, 3, 0));
    EXPECT_EQ(idOf(boxDrive), "SS:X,PD:3");

    // Below a cage the controller's id is used, not the cage's.
    const DevicePtr enclosure = attach(controller, new Schema::StorageEnclosure(1, "S1", "E1", 0));
    const DevicePtr cage = attach(enclosure, new Schema::DriveCage(0, 1, "1I", DriveMap()));
    const DevicePtr cageDrive = attach(cage, new Schema::PhysicalDrive(nullptr, 12, 0));
    EXPECT_EQ(idOf(cageDrive), "AC:7,PD:12");
}

TEST(PhysicalDriveClass, MergeLeavesExactlyTheTwinsAttributes)
{
    Tree tree;
    const DevicePtr controller = attach(tree.root(), newController("1"));
    const DevicePtr drive = attach(controller, new Schema::PhysicalDrive(nullptr, 4, 0));
    drive->publishAttribute(Core::AttributePair("ATTR_NAME_WWID", "500A"));
    drive->publishPrivateAttribute(Core::PrivateAttributePair("SCRATCH", Common::Any(1)));

    auto* twin = new Schema::PhysicalDrive(nullptr, 4, 1);
    const DevicePtr merged = attach(controller, twin);
    EXPECT_EQ(merged.get(), drive.get());
    EXPECT_EQ(childCount(controller), 1u);
    EXPECT_FALSE(drive->hasAttribute("ATTR_NAME_WWID"));
    EXPECT_FALSE(drive->hasPrivateAttribute("SCRATCH"));
    EXPECT_EQ(text(*drive, "ATTR_NAME_DRIVE_TYPE"), "ATTR_VALUE_DRIVE_TYPE_SPARE");
    EXPECT_EQ(idOf(drive), "AC:1,PD:4");
}

TEST(PhysicalDriveClass, CloneKeepsIndexAndHandle)
{
    int handle = 0;
    const Schema::PhysicalDrive drive(&handle, 42, 0);
    const DevicePtr copy = drive.clone();
    const auto* cloned = dynamic_cast<const Schema::PhysicalDrive*>(copy.get());
    ASSERT_NE(cloned, nullptr);
    EXPECT_EQ(cloned->getDriveIndex(), 42);
    EXPECT_EQ(cloned->ConcreteSCSIDevice::handle(), &handle);
    EXPECT_TRUE(cloned->isSameDevice(&drive));
}

TEST(PhysicalDriveTexts, InterfaceCodes)
{
    const struct {
        int code;
        const char* text;
    } rows[] = {
        {0, "ATTR_VALUE_INTERFACE_PARALLEL"},   {1, "ATTR_VALUE_INTERFACE_SATA"},
        {2, "ATTR_VALUE_INTERFACE_SAS"},        {3, "ATTR_VALUE_INTERFACE_SATA_LOGICAL"},
        {4, "ATTR_VALUE_INTERFACE_SAS_LOGICAL"}, {5, "ATTR_VALUE_INTERFACE_EXPANDER"},
        {6, "ATTR_VALUE_INTERFACE_SEP"},        {7, "ATTR_VALUE_INTERFACE_CONTROLLER"},
        {8, "ATTR_VALUE_INTERFACE_SMP"},        {9, "ATTR_VALUE_INTERFACE_UNKNOWN"},
        {254, "ATTR_VALUE_INTERFACE_UNKNOWN"},  {255, "ATTR_VALUE_INTERFACE_PHY_NOT_CONNECTED"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.code);
        EXPECT_STREQ(Schema::PhysicalDrive::interfaceCodeText(static_cast<std::uint8_t>(row.code)).c_str(), row.text);
    }
}

TEST(PhysicalDriveTexts, SolidStateDrivesByRotationOrFlag)
{
    const struct {
        const char* name;
        std::uint8_t deviceType;
        std::uint32_t rpm;
        std::uint16_t extraFlags;
        const char* text;
    } rows[] = {
        {"SATA spinning", 1, 7200, 0, "ATTR_VALUE_INTERFACE_SATA"},
        {"SATA rpm 1", 1, 1, 0, "ATTR_VALUE_INTERFACE_SATA_SSD"},
        {"SATA logical flag", 3, 0, 0x20, "ATTR_VALUE_INTERFACE_SATA_SSD"},
        {"SAS flag", 2, 15000, 0x20, "ATTR_VALUE_INTERFACE_SAS_SSD"},
        {"SAS logical flag", 4, 0, 0x20, "ATTR_VALUE_INTERFACE_SAS_SSD"},
        {"other flag bits only", 2, 0, 0xFFDF, "ATTR_VALUE_INTERFACE_SAS"},
        {"not connected stays", 255, 1, 0, "ATTR_VALUE_INTERFACE_PHY_NOT_CONNECTED"},
        {"parallel stays", 0, 1, 0x20, "ATTR_VALUE_INTERFACE_PARALLEL"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Common::copy_ptr<PHYSICAL_DRIVE_STATUS> reply(1, false, sizeof(PHYSICAL_DRIVE_STATUS));
        // Written at the layout's byte offsets, little-endian, independently
        // of the record's member names.
        auto* bytes = reinterpret_cast<unsigned char*>(reply.get());
        bytes[120] = row.deviceType;
        for (int i = 0; i < 4; ++i)
            bytes[116 + i] = static_cast<unsigned char>(row.rpm >> (8 * i));
        bytes[1222] = static_cast<unsigned char>(row.extraFlags);
        bytes[1223] = static_cast<unsigned char>(row.extraFlags >> 8);
        EXPECT_STREQ(Schema::PhysicalDrive::interfaceText(reply).c_str(), row.text);
    }
}

TEST(PhysicalDriveTexts, LastFailureReasons)
{
    const std::string prefix = "ATTR_VALUE_LAST_FAILURE_REASON_";
    const struct {
        int code;
        const char* suffix;
    } rows[] = {
        {0, "NO_FAILURE"},
        {9, "MEDIUM_ERROR_1"},
        {10, "MEDIUM_ERROR_2"},
        {24, "NON_DISK_DEVICE"},
        {36, "DRIVE_NOT_IN_48BIT_MODE"},
        {43, "WRITE_RETRIES_FAILED"},
        {44, "UNKNOWN"},
        {47, "UNKNOWN"},
        {48, "INVALID_TARGET_TSH"},
        {56, "PHY_RESET_FAILED"},
        {57, "UNKNOWN"},
        {63, "UNKNOWN"},
        {64, "ONLY_ONE_CTLR_CAN_SEE_DRIVE"},
        {66, "UNEXPECTED_REPLACEMENT"},
        {67, "UNKNOWN"},
        {127, "UNKNOWN"},
        {128, "OFFLINE_ERASE"},
        {131, "OFFLINE_ERASE_COMPLETE"},
        {132, "UNKNOWN"},
        {255, "UNKNOWN"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.code);
        const auto code = static_cast<std::uint8_t>(row.code);
        EXPECT_EQ(std::string(Schema::PhysicalDrive::lastFailureReasonText(code).c_str()), prefix + row.suffix);
    }
    // Every code has a value, and exactly 60 codes have one of their own.
    int ownValues = 0;
    for (int code = 0; code < 256; ++code) {
        const std::string value = Schema::PhysicalDrive::lastFailureReasonText(static_cast<std::uint8_t>(code)).c_str();
        EXPECT_EQ(value.rfind(prefix, 0), 0u);
        if (value != prefix + "UNKNOWN")
            ++ownValues;
    }
    EXPECT_EQ(ownValues, 60);
}

}  // namespace

}  // namespace physical_drive_test
