// The frame shared by every device class: dispatch to the class's own
// visitor, unique ids through the tree, matching of rediscovered twins,
// clones, and the table of all classes.
#include "schema/device_class.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "core/attributes.h"
#include "interface/qorl_mod/operation_return.h"
#include "testing/schema_tree.h"

namespace device_class_test {

namespace {

using namespace SchemaTree;

// Visits arrays only; counts its visits.
class ArrayOnlyOperation : public Core::VisitorDevice, public Schema::VisitorArray {
public:
    Core::OperationReturn visit(Schema::Array& device) override
    {
        ++visits;
        Core::OperationReturn result;
        result.publishAttribute(Core::AttributePair("SEEN", device.getValueString("ATTR_NAME_ARRAY_NUMBER")));
        return result;
    }
    using Core::VisitorDevice::visit;
    int visits = 0;
};

TEST(DeviceClassDispatch, OnlyTheClassesVisitorReachesIt)
{
    Ptr root = SchemaTree::root();
    Ptr ac = attach(root, controller("k"));
    Ptr a = attach(ac, array(4, {1}));
    Ptr ld = attach(a, logicalDrive(0));
    ArrayOnlyOperation operation;

    const Core::OperationReturn onArray = a->accept(&operation);
    EXPECT_TRUE(onArray.isSuccess());
    EXPECT_EQ(std::string(onArray.getValueString("SEEN").c_str()), "4");

    for (const Ptr& other : {root, ac, ld}) {
        const std::size_t before = other->attributeCount();
        const Core::OperationReturn result = other->accept(&operation);
        EXPECT_EQ(std::string(result.getValueString(Interface::QORLMod::OperationReturn::ATTR_NAME_STATUS).c_str()),
                  Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_PERFORM_NOT_REACHABLE)
            << type(other);
        EXPECT_EQ(other->attributeCount(), before) << type(other);
    }
    EXPECT_EQ(operation.visits, 1);
    EXPECT_EQ(
        std::string(a->accept(nullptr).getValueString(Interface::QORLMod::OperationReturn::ATTR_NAME_STATUS).c_str()),
        Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_PERFORM_NOT_REACHABLE);
}

TEST(DeviceClassIds, EveryClassOfATreeGetsItsId)
{
    Ptr root = SchemaTree::root();
    Ptr ac = attach(root, controller("k"));
    Ptr a0 = attach(ac, array(0, {0, 1}));
    Ptr a1 = attach(ac, array(1, {2}));
    Ptr ld0 = attach(a0, logicalDrive(0));
    Ptr ld7 = attach(a1, logicalDrive(7));
    const std::string rootId = id(root);
    ASSERT_EQ(rootId.rfind("MR:", 0), 0u);
    struct Row {
        const char* name;
        Ptr device;
        std::string expected;
    } rows[] = {
        {"controller", ac, "AC:k"},     {"array 0", a0, "AC:k,A:0"},         {"array 1", a1, "AC:k,A:1"},
        {"drive 0", ld0, "AC:k,LD:0"}, {"drive 7 of array 1", ld7, "AC:k,LD:7"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(id(row.device), row.expected) << row.name;
        EXPECT_EQ(std::string(row.device->getUniqueId().c_str()), row.expected) << row.name;
    }
}

TEST(DeviceClassMatching, ADifferentClassWithEqualKeysIsNotTheSameDevice)
{
    Ptr ld = logicalDrive(1);
    Ptr a = array(1, {});
    Ptr ac = controller("1");
    EXPECT_FALSE(ld->isSameDevice(a.get()));
    EXPECT_FALSE(a->isSameDevice(ld.get()));
    EXPECT_FALSE(ac->isSameDevice(a.get()));
    EXPECT_FALSE(a->isSameDevice(nullptr));
    EXPECT_FALSE(ld->isSameDevice(nullptr));
    EXPECT_FALSE(ac->isSameDevice(nullptr));
}

TEST(DeviceClassMatching, ATwinMergesIntoTheFirstEqualChildAndKeepsItsId)
{
    Ptr root = SchemaTree::root();
    Ptr ac = attach(root, controller("k"));
    Ptr first = attach(ac, logicalDrive(3));
    // A second child with the same key, as a stale duplicate would be.
    ac->addChild(logicalDrive(3));
    Ptr twin = logicalDrive(3);
    publish(twin, "MARK", "twin");
    EXPECT_FALSE(ac->publishDevice(twin));
    EXPECT_EQ(std::string(first->getValueString("MARK").c_str()), "twin");
    EXPECT_EQ(id(first), std::string(first->getUniqueId().c_str()));
    int children = 0;
    for (auto it = ac->childrenBegin(); it != ac->childrenEnd(); ++it)
        ++children;
    EXPECT_EQ(children, 2);
}

TEST(DeviceClassClone, ACloneHasNoParentChildrenOrPrivateValuesAndLeavesTheSourceAlone)
{
    Ptr root = SchemaTree::root();
    Ptr ac = attach(root, controller("k"));
    Ptr a = attach(ac, array(2, {5}));
    attach(a, logicalDrive(0));
    a->publishPrivateAttribute(Core::PrivateAttributePair("SECRET", Common::Any(Common::string("x"))));
    {
        Ptr copy = a->clone();
        EXPECT_FALSE(copy->hasParent());
        EXPECT_TRUE(copy->childrenBegin() == copy->childrenEnd());
        EXPECT_FALSE(copy->hasPrivateAttribute("SECRET"));
        EXPECT_EQ(copy->getValueString("ATTR_NAME_ARRAY_NUMBER"), a->getValueString("ATTR_NAME_ARRAY_NUMBER"));
        auto* copied = dynamic_cast<Schema::Array*>(copy.get());
        ASSERT_NE(copied, nullptr);
        EXPECT_TRUE(copied->getDataDriveMap().isSet(5));
        EXPECT_TRUE(copy->isSameDevice(a.get()));
    }
    EXPECT_TRUE(a->hasPrivateAttribute("SECRET"));
    EXPECT_FALSE(a->childrenBegin() == a->childrenEnd());
    EXPECT_EQ(id(a), "AC:k,A:2");
}

TEST(DeviceClassRegistry, AClassNoOperationWasEnabledForHasAnEmptyList)
{
    Ptr device = array(0, {});
    Schema::Array* a = dynamic_cast<Schema::Array*>(device.get());
    ASSERT_NE(a, nullptr);
    Core::OperationRegistry& registry = *a;
    EXPECT_TRUE(registry.begin() == registry.end());
}

TEST(DeviceClassPool, MoreObjectsThanTheCapacityMarkAreMade)
{
    // The root's mark says 1; nothing limits the objects.
    Ptr a = SchemaTree::root();
    Ptr b = SchemaTree::root();
    EXPECT_NE(id(a), id(b));
}

TEST(DeviceClassTable, TwentyThreeClassesWithDistinctTypesAndTags)
{
    std::set<std::string> types;
    std::set<std::string> tags;
    for (const Schema::DeviceClassInfo& info : Schema::DEVICE_CLASSES) {
        types.insert(info.typeValue);
        tags.insert(info.uniqueIdTag);
        EXPECT_EQ(Schema::findDeviceClass(info.typeValue), &info);
        EXPECT_GT(info.poolCapacity, 0u);
    }
    EXPECT_EQ(types.size(), Schema::DEVICE_CLASS_COUNT);
    EXPECT_EQ(tags.size(), Schema::DEVICE_CLASS_COUNT);
    EXPECT_EQ(Schema::findDeviceClass("ATTR_VALUE_TYPE_NONE"), nullptr);
    EXPECT_STREQ(Schema::findDeviceClass("ATTR_VALUE_TYPE_HBA")->uniqueIdTag, "HBA:");
}

}  // namespace

}  // namespace device_class_test
