#include <gtest/gtest.h>

#include "schema/drive_cage.h"
#include "schema/expander.h"
#include "schema/storage_enclosure.h"
#include "testing/device_tree_builders.h"

namespace drive_cage_expander_test {

namespace {

using namespace TreeBuilders;

int g_handle = 0;
int g_otherHandle = 0;

// A drive map of the cages' shape: 16 bytes with the given drives set.
class CageMap : public DriveMap {
public:
    explicit CageMap(std::initializer_list<int> drives) : DriveMap(16, 0, false, 0)
    {
        for (int drive : drives)
            set(static_cast<std::uint64_t>(drive));
    }
};

ConcretePassThruDevice::Target target(void* handle, std::uint8_t b6, std::uint8_t b7)
{
    ConcretePassThruDevice::Target where;
    where.controllerHandle = handle;
    where.address = (static_cast<std::uint64_t>(b7) << 56) | (static_cast<std::uint64_t>(b6) << 48) | 0xABCD;
    return where;
}

TEST(DriveCageClass, PublishesPortAndKeepsItsOwnMap)
{
    CageMap map({3, 9});
    const Schema::DriveCage cage(1, 2, "2E", map);
    map.set(4);
    EXPECT_EQ(text(cage, "ATTR_NAME_TYPE"), "ATTR_VALUE_TYPE_DRIVE_CAGE");
    EXPECT_EQ(text(cage, "ATTR_NAME_PORT"), "2E");
    EXPECT_EQ(cage.getBoxIndex(), 1);
    EXPECT_EQ(cage.getPortIndex(), 2);
    EXPECT_TRUE(cage.getDriveMap().isSet(3));
    EXPECT_TRUE(cage.getDriveMap().isSet(9));
    EXPECT_FALSE(cage.getDriveMap().isSet(4));
    EXPECT_FALSE(cage.getDriveMap().isSet(5000));
}

TEST(DriveCageClass, IdsCanCoincideWhereTheSameDeviceTestDoesNot)
{
    Tree tree;
    const DevicePtr controller = attach(tree.root(), newController("4"));
    const DevicePtr enclosure = attach(controller, new Schema::StorageEnclosure(0, "S", "I", 0));
    const DevicePtr first = attach(enclosure, new Schema::DriveCage(1, 12, "1I", CageMap({})));
    const DevicePtr second = attach(enclosure, new Schema::DriveCage(11, 2, "1I", CageMap({})));
    EXPECT_EQ(childCount(enclosure), 2u);
    EXPECT_EQ(idOf(first), "AC:4,DC:1121I");
    EXPECT_EQ(idOf(second), idOf(first));
    EXPECT_FALSE(first->isSameDevice(second.get()));

    const Schema::DriveCage otherName(1, 12, "2I", CageMap({}));
    EXPECT_FALSE(first->isSameDevice(&otherName));
    const Schema::Expander expander(target(&g_handle, 1, 1));
    EXPECT_FALSE(first->isSameDevice(&expander));
    EXPECT_FALSE(first->isSameDevice(nullptr));
}

TEST(DriveCageClass, MergeReplacesTheMap)
{
    Tree tree;
    const DevicePtr controller = attach(tree.root(), newController("4"));
    const DevicePtr cage = attach(controller, new Schema::DriveCage(0, 1, "1E", CageMap({1, 2})));
    const DevicePtr merged = attach(controller, new Schema::DriveCage(0, 1, "1E", CageMap({7})));
    EXPECT_EQ(merged.get(), cage.get());
    const DriveMap& map = dynamic_cast<Schema::DriveCage&>(*cage).getDriveMap();
    EXPECT_TRUE(map.isSet(7));
    EXPECT_FALSE(map.isSet(1));
    EXPECT_EQ(map.byteSize(), 16u);

    const DevicePtr copy = cage->clone();
    EXPECT_TRUE(dynamic_cast<Schema::DriveCage&>(*copy).getDriveMap().isSet(7));
    EXPECT_TRUE(copy->isSameDevice(cage.get()));
}

TEST(ExpanderClass, DeviceNumbersFromTheAddress)
{
    const struct {
        std::uint8_t b6;
        std::uint8_t b7;
        unsigned number;
    } rows[] = {
        {0x00, 0x01, 0}, {0xFF, 0x3F, 16127}, {0x10, 0x81, 16}, {0x05, 0x00, 65285},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.number);
        const Schema::Expander withHandle(target(&g_handle, row.b6, row.b7));
        const Schema::Expander withoutHandle(target(nullptr, row.b6, row.b7));
        EXPECT_EQ(withHandle.getDeviceNumber(), row.number);
        EXPECT_EQ(withoutHandle.getDeviceNumber(), row.number);
        EXPECT_EQ(text(withHandle, "ATTR_NAME_DEVICE_NUMBER"), std::to_string(row.number));
        EXPECT_EQ(text(withHandle, "ATTR_NAME_TYPE"), "ATTR_VALUE_TYPE_EXPANDER");
    }
}

TEST(ExpanderClass, SameAddressIsTheSameDevice)
{
    Tree tree;
    const DevicePtr controller = attach(tree.root(), newController("5"));
    const DevicePtr a = attach(controller, new Schema::Expander(target(&g_handle, 0x10, 0x01)));
    const DevicePtr b = attach(controller, new Schema::Expander(target(&g_handle, 0x10, 0x81)));
    EXPECT_EQ(childCount(controller), 2u);
    EXPECT_EQ(idOf(a), "AC:5,E:16");
    EXPECT_EQ(idOf(b), idOf(a));
    const Schema::Expander otherHandle(target(&g_otherHandle, 0x10, 0x01));
    EXPECT_TRUE(a->isSameDevice(&otherHandle));
    EXPECT_FALSE(a->isSameDevice(b.get()));

    const DevicePtr copy = a->clone();
    EXPECT_EQ(dynamic_cast<Schema::Expander&>(*copy).target().controllerHandle, &g_handle);
    EXPECT_TRUE(copy->isSameDevice(a.get()));
}

}  // namespace

}  // namespace drive_cage_expander_test
