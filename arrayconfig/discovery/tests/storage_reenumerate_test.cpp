// Re-enumeration on request: the predicate that limits a run to the logical
// configuration, the offered types, where the operation is available, and
// runs against the stand-in's storage system and controllers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "discovery/storage_reenumerate.h"
#include "discovery_stand_in.h"
#include "interface/storage_mod/device.h"
#include "testing/stand_in_run.h"
#include "typed_device.h"

namespace storage_reenumerate_test {

namespace {

using Ptr = Common::shared_ptr<Core::Device>;
using StandInTest::ChildChecks;

Ptr deviceOfType(const char* type, const char* location = nullptr)
{
    Ptr device(new ReenumerateTest::TypedDevice());
    device->publishAttribute(Core::AttributePair("ATTR_NAME_TYPE", Core::AttributeValue(type)));
    if (location != nullptr)
        device->publishAttribute(Core::AttributePair("ATTR_NAME_LOCATION", Core::AttributeValue(location)));
    return device;
}

TEST(StorageReenumerate, LogicalPredicateAnswersByDeviceType)
{
    struct Case {
        const char* type;
        bool arrays, enclosures, descend, rediscover;
    };
    const Case cases[] = {
        {"ATTR_VALUE_TYPE_ARRAY_CONTROLLER", true, false, true, false},
        {"ATTR_VALUE_TYPE_STORAGE_SYSTEM", true, false, true, false},
        {"ATTR_VALUE_TYPE_ARRAY", true, true, true, true},
        {"ATTR_VALUE_TYPE_LOGICAL_DRIVE", true, true, true, true},
        {"ATTR_VALUE_TYPE_PHYSICAL_DRIVE", false, false, false, false},
        {"ATTR_VALUE_TYPE_STORAGE_ENCLOSURE", false, false, false, false},
    };
    LogicalReenumeratePredicate predicate;
    for (const Case& c : cases) {
        const Ptr device = deviceOfType(c.type);
        EXPECT_EQ(predicate.includeDiscoverOperation(device, "OPERATION_DISCOVER_ARRAYS"), c.arrays) << c.type;
        EXPECT_EQ(predicate.includeDiscoverOperation(device, "OPERATION_DISCOVER_INITIATORS"), c.arrays) << c.type;
        EXPECT_EQ(predicate.includeDiscoverOperation(device, "OPERATION_DISCOVER_STORAGE_ENCLOSURES"), c.enclosures)
            << c.type;
        EXPECT_EQ(predicate.descendInto(device), c.descend) << c.type;
        EXPECT_EQ(predicate.includeWriteOperation(device, "OPERATION_WRITE_ANYTHING"), c.descend) << c.type;
        EXPECT_EQ(predicate.rediscoverChildren(device), c.rediscover) << c.type;
        EXPECT_TRUE(predicate.includeReadOperation(device, "OPERATION_READ_ANYTHING")) << c.type;
        EXPECT_TRUE(predicate.includeAssociationOperation(device, "OPERATION_ASSOCIATION_ANYTHING")) << c.type;
    }
}

std::vector<std::string> offeredTypes(const Ptr& device)
{
    Operations::WriteStorageReenumerate operation;
    const Common::shared_ptr<Core::Capability> root = operation.buildCapabilities(device);
    std::vector<std::string> values;
    for (auto typeClass = root->childrenBegin(); typeClass != root->childrenEnd(); ++typeClass)
        for (auto instance = (*typeClass)->childrenBegin(); instance != (*typeClass)->childrenEnd(); ++instance)
            values.push_back(
                std::string(
                    (*instance)->getValueString(Interface::StorageMod::Device::ATTR_NAME_REENUMERATE_TYPE).c_str()) +
                ((*instance)->hasAttribute("ATTR_NAME_DEFAULT_VALUE") ? "+" : ""));
    return values;
}

TEST(StorageReenumerate, TypesOfferedByDevice)
{
    const std::vector<std::string> all = {
        std::string(Interface::StorageMod::Device::ATTR_VALUE_REENUMERATE_TYPE_DEFAULT) + "+",
        Interface::StorageMod::Device::ATTR_VALUE_REENUMERATE_TYPE_LOGICAL,
        Interface::StorageMod::Device::ATTR_VALUE_REENUMERATE_TYPE_PHYSICAL};
    EXPECT_EQ(offeredTypes(deviceOfType("ATTR_VALUE_TYPE_STORAGE_SYSTEM")), all);
    EXPECT_EQ(offeredTypes(deviceOfType("ATTR_VALUE_TYPE_ARRAY_CONTROLLER")), all);
    EXPECT_EQ(offeredTypes(deviceOfType("ATTR_VALUE_TYPE_ARRAY")),
              std::vector<std::string>{std::string(Interface::StorageMod::Device::ATTR_VALUE_REENUMERATE_TYPE_DEFAULT) +
                                       "+"});
}

TEST(StorageReenumerate, AvailableOnStorageSystemsWhateverTheirLocation)
{
    Operations::WriteStorageReenumerate operation;
    const Common::shared_ptr<Core::Filter> filter = operation.getFilter();
    EXPECT_TRUE(
        filter->evaluate(deviceOfType("ATTR_VALUE_TYPE_STORAGE_SYSTEM", "ATTR_VALUE_LOCATION_REMOTE")).isAvailable());
    for (const char* location : {"ATTR_VALUE_LOCATION_REMOTE", "ATTR_VALUE_LOCATION_EXTERNAL"}) {
        const Core::FilterReturn refused = filter->evaluate(deviceOfType("ATTR_VALUE_TYPE_ARRAY_CONTROLLER", location));
        EXPECT_FALSE(refused.isAvailable()) << location;
        EXPECT_EQ(refused.getValueString("ATTR_NAME_UNAVAILABLE_REASON"), "ATTR_VALUE_UNAVAILABLE_REASON_UNKNOWN");
    }
    EXPECT_FALSE(filter->evaluate(deviceOfType("ATTR_VALUE_TYPE_ARRAY_CONTROLLER")).isAvailable());
}

Core::OperationReturn reenumerateOn(const Ptr& device, const char* type)
{
    const Common::shared_ptr<Core::DeviceOperation> operation = device->getOperation("OPERATION_WRITE_REENUMERATE");
    if (operation.isNull())
        return Core::OperationReturn("no operation");
    if (type != nullptr)
        operation->setArgument(
            {Core::DeviceOperation::eActionApply,
             {Interface::StorageMod::Device::ATTR_NAME_REENUMERATE_TYPE, Core::AttributeValue(type)}});
    return device->performOperation(operation);
}

[[noreturn]] void storageSystemRuns()
{
    ChildChecks checks;
    Common::list<Core::OperationReturn> results;
    const Ptr root = DiscoveryStandIn::discoveredRoot(results);
    Ptr system;
    for (const Ptr& child : DiscoveryStandIn::childrenOf(root))
        if (DiscoveryStandIn::text(child, "ATTR_NAME_TYPE") == "ATTR_VALUE_TYPE_STORAGE_SYSTEM")
            system = child;
    checks.expect(!system.isNull(), "a storage system");
    if (!system.isNull()) {
        const std::vector<Ptr> before = DiscoveryStandIn::childrenOf(system);
        for (const char* type : {Interface::StorageMod::Device::ATTR_VALUE_REENUMERATE_TYPE_PHYSICAL,
                                 Interface::StorageMod::Device::ATTR_VALUE_REENUMERATE_TYPE_LOGICAL,
                                 "attr_value_reenumerate_type_logical", static_cast<const char*>(nullptr)}) {
            const Core::OperationReturn result = reenumerateOn(system, type);
            checks.expect(result.isSuccess(), std::string("run ") + (type ? type : "without argument") + ": " +
                                                  result.getValueString("ATTR_NAME_STATUS").c_str());
            const std::vector<Ptr> after = DiscoveryStandIn::childrenOf(system);
            checks.expect(after.size() == 2 && before.size() == 2 && after[0].get() == before[0].get() &&
                              after[1].get() == before[1].get(),
                          "the same two controllers");
        }
    }
    checks.finish();
}

class StorageReenumerateRun : public StandInRun {};

TEST_F(StorageReenumerateRun, StorageSystemKeepsItsControllers)
{
    environment("discovery_storage.json");
    EXPECT_CHILD_PASSES(storageSystemRuns());
    // PHYSICAL rediscovers the controllers: each path's identify is sent again.
    EXPECT_FALSE(logged("control").empty());
}

} // namespace

}  // namespace storage_reenumerate_test
