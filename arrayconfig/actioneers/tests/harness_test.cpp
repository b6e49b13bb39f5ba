// The scripted world itself: what its discovery publishes and what its test
// operations log and change, so that the actioneers' tests can rely on it.
#include <gtest/gtest.h>

#include "actioneers/tests/harness.h"
#include "core/device_finder.h"

namespace harness_test {

namespace {

using Harness::World;

// Source may be a shared pointer to a device or the plain address of a result, since only -> is
// used on it. The value is copied into a std::string, so it can be compared with literals and
// outlives the call.
template <class Source>
std::string text(const Source& source, const char* name)
{
    return source->getValueString(name).c_str();
}

// Adds a controller with key 7 in slot 3, found in the tree as "AC:7", with drives of index 0 and
// 1. Call it before the first device(), which discovers the tree.
World& twoDriveWorld(World& world)
{
    world.controllers.push_back(Harness::localController("7", "3", 2));
    return world;
}

TEST(HarnessTest, DiscoveryPublishesTheWorldWithRealDeviceClasses)
{
    World world;
    // Array 0 holds the drive of index 1 as its only data drive, no spares, and logical drive 0
    // with volume id 600A.
    twoDriveWorld(world).controllers[0].arrays.push_back({0, {1}, {}, "", {{0, "600A", {}, {}}}, {}});
    const Harness::DevicePtr controller = world.device("AC:7");
    ASSERT_TRUE(controller);
    EXPECT_EQ(text(controller, "ATTR_NAME_TYPE"), "ATTR_VALUE_TYPE_ARRAY_CONTROLLER");
    EXPECT_EQ(text(controller, "ATTR_NAME_LOGICAL_DRIVE_COUNT"), "1");
    const Harness::DevicePtr array = world.device("AC:7,A:0");
    ASSERT_TRUE(array);
    EXPECT_EQ(text(array, "ATTR_NAME_ARRAY_LABEL"), "A");
    ASSERT_TRUE(array->hasAssociation("ASSOCIATION_DATA_DRIVE"));
    const Harness::DevicePtr data = *array->getAssociation("ASSOCIATION_DATA_DRIVE")->devicesBegin();
    // Bay is index + 1 by default, so the drive of index 1 sits in bay 2.
    EXPECT_EQ(text(data, "ATTR_NAME_BAY"), "2");
    EXPECT_EQ(text(data, "ATTR_NAME_DRIVE_TYPE"), "ATTR_VALUE_DRIVE_TYPE_DATA");
    // The model's id comes from the slot, 3, not from the key, 7.
    EXPECT_EQ(world.controllerModels().front()->m_id, "SLOT 3");
}

TEST(HarnessTest, OperationsLogTheirArgumentsAnswerAndChangeTheWorld)
{
    World world;
    twoDriveWorld(world);
    const Harness::DevicePtr controller = world.device("AC:7");
    ASSERT_TRUE(controller->hasOperation("OPERATION_WRITE_CREATE_ARRAY"));
    auto operation = controller->getOperation("OPERATION_WRITE_CREATE_ARRAY");
    operation->setArgument(Core::DeviceOperation::Argument(
        Core::DeviceOperation::eActionApply, Core::AttributePair("ATTR_NAME_UNIQUE_ID", "AC:7,PD:1")));
    const Core::OperationReturn result = controller->performOperation(operation);
    EXPECT_TRUE(result.isSuccess());
    // The 8 after the slash is the argument's action, eActionApply.
    EXPECT_EQ(world.log, (std::vector<std::string>{"OPERATION_WRITE_CREATE_ARRAY AC:7 ATTR_NAME_UNIQUE_ID=AC:7,PD:1/8"}));
    ASSERT_EQ(world.controllers[0].arrays.size(), 1u);
    // The default effect turns the unique id AC:7,PD:1 into drive index 1 in the world's own
    // record.
    EXPECT_EQ(world.controllers[0].arrays[0].dataDrives, (std::vector<unsigned>{1}));
    EXPECT_EQ(text(&result, "ATTR_NAME_ARRAY_NUMBER"), "0");
}

TEST(HarnessTest, BehavioursRefuseOrHideAnOperation)
{
    World world;
    twoDriveWorld(world);
    world.on("OPERATION_WRITE_CREATE_ARRAY").unavailable = true;
    world.on("OPERATION_WRITE_CREATE_ARRAY").unavailableReason = "ATTR_VALUE_UNAVAILABLE_REASON_TEST";
    world.on("OPERATION_WRITE_DELETE_ARRAY").exists = false;
    const Harness::DevicePtr controller = world.device("AC:7");
    // A refused operation is not offered but stays listed with its reason, whereas one that does
    // not exist appears in neither list.
    EXPECT_FALSE(controller->hasOperation("OPERATION_WRITE_CREATE_ARRAY"));
    ASSERT_TRUE(controller->hasUnavailableOperation("OPERATION_WRITE_CREATE_ARRAY"));
    EXPECT_EQ(std::string(controller->getUnavailableOperation("OPERATION_WRITE_CREATE_ARRAY")
                              ->getValueString("ATTR_NAME_UNAVAILABLE_REASON")
                              .c_str()),
              "ATTR_VALUE_UNAVAILABLE_REASON_TEST");
    world.controllers[0].arrays.push_back({0, {0}, {}, "", {}, {}});
    // The tree was already discovered by device() above, so the new array shows only after a
    // re-enumeration.
    world.rediscover();
    const Harness::DevicePtr array = world.device("AC:7,A:0");
    ASSERT_TRUE(array);
    EXPECT_FALSE(array->hasOperation("OPERATION_WRITE_DELETE_ARRAY"));
    EXPECT_FALSE(array->hasUnavailableOperation("OPERATION_WRITE_DELETE_ARRAY"));
    // Behaviours go by operation name, so hiding the deletion leaves the array's other operations
    // offered.
    EXPECT_TRUE(array->hasOperation("OPERATION_WRITE_CREATE_LOGICAL_DRIVE"));
}

}  // namespace

}  // namespace harness_test
