#include <gtest/gtest.h>

#include "schema/disk_extent.h"
#include "schema/logical_drive.h"
#include "schema/remote_volume.h"
#include "testing/device_tree_builders.h"

namespace disk_extent_test {

namespace {

using namespace TreeBuilders;

Schema::LogicalDrive* newLogicalDrive(std::uint16_t number)
{
    return new Schema::LogicalDrive(number, "0", "0", "0", "0", nullptr, false, "");
}

TEST(DiskExtentClass, PublishesNumbersAndAnOptionalMountPoint)
{
    const struct {
        const char* name;
        std::uint32_t number;
        std::uint64_t offset;
        std::uint64_t size;
        const char* mountPoint;
        const char* numberText;
        const char* offsetText;
        const char* sizeText;
    } rows[] = {
        {"zeros", 0, 0, 0, "", "0", "0", "0"},
        {"largest", 4294967295u, 18446744073709551615ull, 18446744073709551615ull, "/mnt/data", "4294967295",
         "18446744073709551615", "18446744073709551615"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const Schema::DiskExtent extent(row.number, row.offset, row.size, row.mountPoint);
        EXPECT_EQ(text(extent, "ATTR_NAME_TYPE"), "ATTR_VALUE_TYPE_DISK_EXTENT");
        EXPECT_EQ(text(extent, "ATTR_NAME_DISK_EXTENT_NUMBER"), row.numberText);
        EXPECT_EQ(text(extent, "ATTR_NAME_DISK_EXTENT_OFFSET"), row.offsetText);
        EXPECT_EQ(text(extent, "ATTR_NAME_DISK_EXTENT_SIZE"), row.sizeText);
        const bool hasMountPoint = *row.mountPoint != '\0';
        EXPECT_EQ(extent.hasAttribute("ATTR_NAME_DISK_EXTENT_MOUNT_POINT"), hasMountPoint);
        EXPECT_EQ(extent.attributeCount(), hasMountPoint ? 5u : 4u);
    }
}

TEST(DiskExtentClass, IdentityAndMerge)
{
    Tree tree;
    const DevicePtr controller = attach(tree.root(), newController("1"));
    const DevicePtr first = attach(controller, newLogicalDrive(0));
    const DevicePtr second = attach(controller, newLogicalDrive(1));
    const DevicePtr extent = attach(first, new Schema::DiskExtent(2, 63, 1000, "/boot"));
    const DevicePtr twinBelowOther = attach(second, new Schema::DiskExtent(2, 0, 5, ""));
    EXPECT_EQ(idOf(extent), idOf(first) + ",DE:2");
    EXPECT_NE(idOf(extent), idOf(twinBelowOther));
    EXPECT_TRUE(extent->isSameDevice(twinBelowOther.get()));

    // The mount point survives a twin without one; the size follows the twin.
    EXPECT_EQ(attach(first, new Schema::DiskExtent(2, 63, 2000, "")).get(), extent.get());
    EXPECT_EQ(text(*extent, "ATTR_NAME_DISK_EXTENT_MOUNT_POINT"), "/boot");
    EXPECT_EQ(text(*extent, "ATTR_NAME_DISK_EXTENT_SIZE"), "2000");

    Schema::DiskExtent withoutNumber(2, 0, 0, "");
    withoutNumber.unpublishAttribute("ATTR_NAME_DISK_EXTENT_NUMBER");
    EXPECT_FALSE(extent->isSameDevice(&withoutNumber));
    EXPECT_FALSE(withoutNumber.isSameDevice(extent.get()));
    const Schema::RemoteVolume volume;
    EXPECT_FALSE(extent->isSameDevice(&volume));
    EXPECT_FALSE(extent->isSameDevice(nullptr));
}

}  // namespace

}  // namespace disk_extent_test
