#include <gtest/gtest.h>

#include "schema/disk_extent.h"
#include "schema/logical_drive.h"
#include "schema/remote_volume.h"
#include "testing/device_tree_builders.h"

namespace remote_volume_test {

namespace {

using namespace TreeBuilders;

TEST(RemoteVolumeClass, IdFromItsOwnAttributes)
{
    using Attributes = std::vector<std::pair<const char*, const char*> >;
    const struct {
        const char* name;
        Attributes attributes;
        bool number;
        const char* id;
    } rows[] = {
        {"all parts",
         {{"ATTR_NAME_VOLUME_UNIQUE_IDENTIFIER", "UID9"}, {"ATTR_NAME_VOLUME_BUS_ID", "0"},
          {"ATTR_NAME_VOLUME_TARGET_ID", "1"}, {"ATTR_NAME_VOLUME_LUN_ID", "2"}, {"ATTR_NAME_VOLUME_DISK_ID", "3"}},
         true, "RV:UID90123,V:7"},
        {"only the number", {}, true, "RV:,V:7"},
        {"nothing", {}, false, "RV:"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Tree tree;
        const DevicePtr controller = attach(tree.root(), newController("1"));
        auto* volume = new Schema::RemoteVolume();
        for (const auto& [name, value] : row.attributes)
            volume->publishAttribute(Core::AttributePair(name, value));
        if (row.number)
            volume->publishAttribute(
                Core::AttributePair("ATTR_NAME_VOLUME_NUMBER", Core::AttributeValue(static_cast<unsigned short>(7))));
        const DevicePtr attached = attach(controller, volume);
        EXPECT_EQ(idOf(attached), row.id);
        EXPECT_EQ(text(*attached, "ATTR_NAME_TYPE"), "ATTR_VALUE_TYPE_REMOTE_VOLUME");
    }
}

TEST(RemoteVolumeClass, SameDeviceNeedsTheClassAndTheId)
{
    Schema::RemoteVolume volume;
    volume.publishAttribute(Core::AttributePair("ATTR_NAME_VOLUME_UNIQUE_IDENTIFIER", "U"));
    Schema::RemoteVolume same;
    same.publishAttribute(Core::AttributePair("ATTR_NAME_VOLUME_UNIQUE_IDENTIFIER", "U"));
    Schema::RemoteVolume other;
    other.publishAttribute(Core::AttributePair("ATTR_NAME_VOLUME_UNIQUE_IDENTIFIER", "V"));
    Schema::LogicalDrive lookalike(0, "0", "0", "0", "0", nullptr, false, "");
    lookalike.publishAttribute(Core::AttributePair("ATTR_NAME_VOLUME_UNIQUE_IDENTIFIER", "U"));
    EXPECT_TRUE(volume.isSameDevice(&same));
    EXPECT_FALSE(volume.isSameDevice(&other));
    EXPECT_FALSE(volume.isSameDevice(&lookalike));
    EXPECT_FALSE(volume.isSameDevice(nullptr));
}

// No operation is meant for these classes: every one is not reachable.
class AnyOperation : public Core::VisitorDevice, public Schema::VisitorLogicalDrive {
public:
    Core::OperationReturn visit(Schema::LogicalDrive&) override { return Core::OperationReturn(); }
};

TEST(RemoteVolumeClass, OperationsAreNotReachable)
{
    AnyOperation operation;
    Schema::RemoteVolume volume;
    Schema::DiskExtent extent(0, 0, 0, "");
    EXPECT_EQ(text(volume.accept(&operation), "ATTR_NAME_STATUS"), "ATTR_VALUE_STATUS_PERFORM_NOT_REACHABLE");
    EXPECT_EQ(text(extent.accept(&operation), "ATTR_NAME_STATUS"), "ATTR_VALUE_STATUS_PERFORM_NOT_REACHABLE");
    EXPECT_EQ(DeviceOperationRegistry<Schema::RemoteVolume>::classOperations().size(), 0u);
    EXPECT_EQ(DeviceOperationRegistry<Schema::DiskExtent>::classOperations().size(), 0u);
}

}  // namespace

}  // namespace remote_volume_test
