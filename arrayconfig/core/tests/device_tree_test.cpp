#include "core/device.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/attributes.h"
#include "core/device_association.h"
#include "core/device_events.h"
#include "interface/qorl_mod/device.h"
#include "interface/qorl_mod/operation_return.h"
#include "testing/test_schema.h"

namespace device_tree_test {

namespace {

using Common::shared_ptr;
using Core::AttributePair;
using Core::Device;
using Core::DeviceAssociation;
using TestSchema::inspect;

const char* const UNIQUE_ID = Interface::QORLMod::Device::ATTR_NAME_UNIQUE_ID;

std::vector<std::string> childIds(Device& parent)
{
    std::vector<std::string> ids;
    for (auto child = parent.childrenBegin(); child != parent.childrenEnd(); ++child)
        ids.emplace_back((*child)->getUniqueId().c_str());
    return ids;
}

std::vector<const Device*> childObjects(Device& parent)
{
    std::vector<const Device*> children;
    for (auto child = parent.childrenBegin(); child != parent.childrenEnd(); ++child)
        children.push_back(child->get());
    return children;
}

shared_ptr<Device> attach(Device& parent, Device* child)
{
    shared_ptr<Device> held(child);
    parent.publishDevice(held);
    return held;
}

shared_ptr<DeviceAssociation> association(const char* name, std::initializer_list<shared_ptr<Device> > devices)
{
    shared_ptr<DeviceAssociation> made(new DeviceAssociation(name));
    for (const shared_ptr<Device>& device : devices)
        made->publishDevice(device);
    return made;
}

class DeviceTree : public ::testing::Test {
protected:
    TestSchema::ScopedRoot root;
};

TEST_F(DeviceTree, PublishingANewDeviceAttachesItLast)
{
    shared_ptr<Device> first(new TestSchema::StorageSystem("S1"));
    shared_ptr<Device> second(new TestSchema::Controller("K1"));
    inspect(*second).markStale();

    EXPECT_TRUE(root->publishDevice(first));
    EXPECT_TRUE(root->publishDevice(second));

    EXPECT_EQ(childObjects(*root.get()), (std::vector<const Device*>{first.get(), second.get()}));
    EXPECT_TRUE(second->hasParent());
    EXPECT_EQ(second->getParent().get(), root.get().get());
    EXPECT_TRUE(second->isValid());
    EXPECT_EQ(inspect(*second).lockIdentity(), inspect(*root.get()).lockIdentity());
    EXPECT_TRUE(second->hasAttributeWithValue(UNIQUE_ID, "AC:K1"));
    EXPECT_TRUE(root->hasChild(shared_ptr<Device>(new TestSchema::Controller("K1"))));
    EXPECT_FALSE(root->hasChild(shared_ptr<Device>(new TestSchema::Controller("K2"))));
}

TEST_F(DeviceTree, ContainedDevicesPutTheParentIdentifierInFront)
{
    shared_ptr<Device> controller = attach(*root.get(), new TestSchema::Controller("K1"));
    shared_ptr<Device> array = attach(*controller, new TestSchema::Array(3));
    shared_ptr<Device> drive = attach(*array, new TestSchema::Drive(7));
    EXPECT_STREQ(array->getValueString(UNIQUE_ID).c_str(), "AC:K1,A:3");
    EXPECT_STREQ(drive->getValueString(UNIQUE_ID).c_str(), "AC:K1,A:3,PD:7");
}

TEST_F(DeviceTree, RediscoveredTwinIsMergedInPlace)
{
    shared_ptr<Device> controller = attach(*root.get(), new TestSchema::Controller("K1"));
    shared_ptr<Device> first = attach(*controller, new TestSchema::Array(1));
    shared_ptr<Device> middle = attach(*controller, new TestSchema::Array(2, 0x3));
    shared_ptr<Device> last = attach(*controller, new TestSchema::Array(3));
    middle->publishAttribute(AttributePair("ATTR_NAME_STATE", "OLD"));
    middle->publishAttribute(AttributePair("ATTR_NAME_KEPT", "KEPT"));
    shared_ptr<Device> member = attach(*middle, new TestSchema::Drive(4));
    middle->publishAssociation(association("ASSOCIATION_DATA_DRIVE", {member}));
    inspect(*middle).markStale();

    shared_ptr<Device> twin(new TestSchema::Array(2, 0xC));
    twin->publishAttribute(AttributePair("ATTR_NAME_STATE", "NEW"));
    twin->publishAttribute(AttributePair("ATTR_NAME_ADDED", "ADDED"));
    twin->publishPrivateAttribute(Core::PrivateAttributePair("RAW_BUFFER", Common::Any(11u)));

    EXPECT_FALSE(controller->publishDevice(twin));

    EXPECT_EQ(childObjects(*controller), (std::vector<const Device*>{first.get(), middle.get(), last.get()}));
    EXPECT_TRUE(middle->isValid());
    EXPECT_TRUE(middle->hasAttributeWithValue("ATTR_NAME_STATE", "NEW"));
    EXPECT_TRUE(middle->hasAttributeWithValue("ATTR_NAME_KEPT", "KEPT"));
    EXPECT_TRUE(middle->hasAttributeWithValue("ATTR_NAME_ADDED", "ADDED"));
    EXPECT_TRUE(middle->hasAttributeWithValue(UNIQUE_ID, "AC:K1,A:2"));
    EXPECT_TRUE(middle->hasPrivateAttributeWithValue("RAW_BUFFER", "11"));
    EXPECT_EQ(dynamic_cast<TestSchema::Array&>(*middle).driveMap(), 0xCu);
    EXPECT_EQ(childObjects(*middle), (std::vector<const Device*>{member.get()}));
    EXPECT_TRUE(middle->hasAssociation("ASSOCIATION_DATA_DRIVE"));

    // The twin itself is left as it was: detached, on its own lock.
    EXPECT_FALSE(twin->hasParent());
    EXPECT_NE(inspect(*twin).lockIdentity(), inspect(*controller).lockIdentity());
    EXPECT_EQ(twin.useCount(), 1);
}

TEST_F(DeviceTree, PublishingAnAttachedDeviceAgainRevalidatesIt)
{
    shared_ptr<Device> controller = attach(*root.get(), new TestSchema::Controller("K1"));
    shared_ptr<Device> array = attach(*controller, new TestSchema::Array(1));
    array->publishAttribute(AttributePair("ATTR_NAME_STATE", "OK"));
    inspect(*array).markStale();
    EXPECT_FALSE(array->isValid());

    EXPECT_FALSE(controller->publishDevice(array));
    EXPECT_TRUE(array->isValid());
    EXPECT_TRUE(array->hasAttributeWithValue("ATTR_NAME_STATE", "OK"));
    EXPECT_EQ(childObjects(*controller).size(), 1u);
}

TEST_F(DeviceTree, ControllerPlacesChildrenInItsOwnOrder)
{
    shared_ptr<Device> controller = attach(*root.get(), new TestSchema::Controller("K1"));
    for (Device* child : std::initializer_list<Device*>{new TestSchema::Drive(2), new TestSchema::Array(5),
                                                        new TestSchema::Drive(1), new TestSchema::Array(1)})
        EXPECT_TRUE(controller->publishDevice(shared_ptr<Device>(child)));
    EXPECT_EQ(childIds(*controller),
              (std::vector<std::string>{"AC:K1,A:1", "AC:K1,A:5", "AC:K1,PD:1", "AC:K1,PD:2"}));
}

TEST_F(DeviceTree, ALeafKeepsNoChildButStillSetsParentAndLock)
{
    shared_ptr<Device> leaf = attach(*root.get(), new TestSchema::Drive(1));
    shared_ptr<Device> other(new TestSchema::Drive(2));
    EXPECT_FALSE(leaf->publishDevice(other));
    EXPECT_EQ(other.useCount(), 1);
    EXPECT_TRUE(other->hasParent());
    EXPECT_EQ(inspect(*other).lockIdentity(), inspect(*leaf).lockIdentity());
    EXPECT_TRUE(leaf->childrenBegin() == leaf->childrenEnd());
    // Its parent does not hold it, so it has no shared pointer to itself.
    EXPECT_TRUE(other->getSharedThis().isNull());
    EXPECT_TRUE(leaf->removeChild(other) == leaf->childrenEnd());
}

TEST_F(DeviceTree, SharedThisSharesTheParentsEntry)
{
    EXPECT_EQ(root->getSharedThis().get(), root.get().get());

    shared_ptr<Device> controller = attach(*root.get(), new TestSchema::Controller("K1"));
    long before = controller.useCount();
    shared_ptr<Device> self = controller->getSharedThis();
    EXPECT_EQ(self.get(), controller.get());
    EXPECT_EQ(controller.useCount(), before + 1);

    shared_ptr<Device> loose(new TestSchema::Controller("K2"));
    EXPECT_TRUE(loose->getSharedThis().isNull());
    EXPECT_TRUE(loose->getParent().isNull());
    shared_ptr<Device> copy = root->cloneDetached();
    EXPECT_TRUE(copy->getSharedThis().isNull());
}

// Records which device each visit reached, by class and identifier.
class RecordingVisitor : public Core::VisitorDevice,
                         public TestSchema::VisitorRoot,
                         public TestSchema::VisitorController,
                         public TestSchema::VisitorArray {
public:
    using Core::VisitorDevice::visit;
    Core::OperationReturn visit(TestSchema::Root& device) override { return record("root", device); }
    Core::OperationReturn visit(TestSchema::Controller& device) override { return record("controller", device); }
    Core::OperationReturn visit(TestSchema::Array& device) override { return record("array", device); }

    std::vector<std::string> visits;

private:
    Core::OperationReturn record(const char* kind, Device& device)
    {
        visits.push_back(std::string(kind) + " " + device.getUniqueId().c_str());
        return Core::OperationReturn();
    }
};

TEST_F(DeviceTree, RecursiveVisitsGoChildrenFirst)
{
    shared_ptr<Device> first = attach(*root.get(), new TestSchema::Controller("K1"));
    shared_ptr<Device> second = attach(*root.get(), new TestSchema::Controller("K2"));
    attach(*first, new TestSchema::Array(1));
    attach(*second, new TestSchema::Array(2));

    RecordingVisitor visitor;
    root->acceptRecursive(visitor);
    EXPECT_EQ(visitor.visits, (std::vector<std::string>{"array AC:K1,A:1", "controller AC:K1", "array AC:K2,A:2",
                                                        "controller AC:K2", "root ROOT"}));
}

TEST_F(DeviceTree, VisitorsReachTheVisitOfTheDevicesClass)
{
    shared_ptr<Device> controller = attach(*root.get(), new TestSchema::Controller("K1"));
    struct Row {
        const char* name;
        shared_ptr<Device> device;
        const char* visit;  // null: the visitor has no visit for the class
    };
    const Row rows[] = {
        {"root", root.get(), "root ROOT"},
        {"controller", controller, "controller AC:K1"},
        {"array", attach(*controller, new TestSchema::Array(1)), "array AC:K1,A:1"},
        {"drive", attach(*controller, new TestSchema::Drive(1)), nullptr},
        {"storage system", attach(*root.get(), new TestSchema::StorageSystem("S1")), nullptr},
    };
    for (const Row& row : rows) {
        RecordingVisitor visitor;
        Core::VisitorDevice& asVisitor = visitor;
        Core::OperationReturn result = asVisitor.visit(*row.device);
        if (row.visit != nullptr) {
            EXPECT_TRUE(result.isSuccess()) << row.name;
            EXPECT_EQ(visitor.visits, std::vector<std::string>{row.visit}) << row.name;
        } else {
            EXPECT_TRUE(result.hasAttributeWithValue(
                Interface::QORLMod::OperationReturn::ATTR_NAME_STATUS,
                Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_PERFORM_NOT_REACHABLE))
                << row.name;
            EXPECT_TRUE(visitor.visits.empty()) << row.name;
        }
    }
}

TEST_F(DeviceTree, OneAssociationPerName)
{
    shared_ptr<Device> controller = attach(*root.get(), new TestSchema::Controller("K1"));
    shared_ptr<Device> array = attach(*controller, new TestSchema::Array(1));
    shared_ptr<Device> d1 = attach(*controller, new TestSchema::Drive(1));
    shared_ptr<Device> d2 = attach(*controller, new TestSchema::Drive(2));

    shared_ptr<DeviceAssociation> data = association("ASSOCIATION_DATA_DRIVE", {d1});
    shared_ptr<DeviceAssociation> spare = association("ASSOCIATION_SPARE_DRIVE", {d2});
    EXPECT_TRUE(array->publishAssociation(data));
    EXPECT_TRUE(array->publishAssociation(spare));

    shared_ptr<DeviceAssociation> newData = association("ASSOCIATION_DATA_DRIVE", {d1, d2});
    EXPECT_TRUE(array->publishAssociation(newData));
    std::vector<const DeviceAssociation*> held;
    for (auto entry = array->associationsBegin(); entry != array->associationsEnd(); ++entry)
        held.push_back(entry->get());
    EXPECT_EQ(held, (std::vector<const DeviceAssociation*>{spare.get(), newData.get()}));
    EXPECT_EQ(array->getAssociation("ASSOCIATION_DATA_DRIVE").get(), newData.get());
    EXPECT_TRUE(array->getAssociation("ASSOCIATION_ACTIVE_SPARE").isNull());
    EXPECT_FALSE(array->hasAssociation("association_data_drive"));

    // An association without devices is not kept but removes its namesake.
    EXPECT_FALSE(array->publishAssociation(association("ASSOCIATION_SPARE_DRIVE", {})));
    EXPECT_FALSE(array->hasAssociation("ASSOCIATION_SPARE_DRIVE"));
    EXPECT_TRUE(array->hasAssociation("ASSOCIATION_DATA_DRIVE"));

    EXPECT_TRUE(array->unpublishAssociation(spare) == array->associationsEnd());
    array->removeAssociation("ASSOCIATION_DATA_DRIVE");
    EXPECT_FALSE(array->hasAssociation("ASSOCIATION_DATA_DRIVE"));

    array->publishAssociation(association("ASSOCIATION_DATA_DRIVE", {d1}));
    array->publishAssociation(association("ASSOCIATION_SPARE_DRIVE", {d2}));
    array->unpublishAllAssociations();
    EXPECT_TRUE(array->associationsBegin() == array->associationsEnd());
}

TEST_F(DeviceTree, SubtreesShareALockExceptBelowAStorageSystem)
{
    shared_ptr<Device> system = attach(*root.get(), new TestSchema::StorageSystem("S1"));
    shared_ptr<Device> inner = attach(*system, new TestSchema::Controller("K1"));
    shared_ptr<Device> innerArray = attach(*inner, new TestSchema::Array(1));
    shared_ptr<Device> outer = attach(*root.get(), new TestSchema::Controller("K2"));
    shared_ptr<Device> outerArray = attach(*outer, new TestSchema::Array(1));

    const void* rootLock = inspect(*root.get()).lockIdentity();
    const void* systemLock = inspect(*system).lockIdentity();
    EXPECT_NE(systemLock, rootLock);
    EXPECT_EQ(inspect(*inner).lockIdentity(), systemLock);
    EXPECT_EQ(inspect(*innerArray).lockIdentity(), systemLock);
    EXPECT_EQ(inspect(*outer).lockIdentity(), rootLock);
    EXPECT_EQ(inspect(*outerArray).lockIdentity(), rootLock);
}

TEST_F(DeviceTree, UnpublishingDetachesByIdentity)
{
    shared_ptr<Device> controller = attach(*root.get(), new TestSchema::Controller("K1"));
    shared_ptr<Device> a1 = attach(*controller, new TestSchema::Array(1));
    shared_ptr<Device> a2 = attach(*controller, new TestSchema::Array(2));
    inspect(*a1).markStale();

    // The same device by key, but not the attached object: nothing happens.
    shared_ptr<Device> lookalike(new TestSchema::Array(1));
    EXPECT_TRUE(controller->unpublishDevice(lookalike) == controller->childrenEnd());
    EXPECT_EQ(childObjects(*controller).size(), 2u);

    auto next = controller->unpublishDevice(a1);
    ASSERT_TRUE(next != controller->childrenEnd());
    EXPECT_EQ(next->get(), a2.get());
    EXPECT_FALSE(a1->hasParent());
    EXPECT_FALSE(a1->isValid());  // stays stale
    EXPECT_EQ(childObjects(*controller), (std::vector<const Device*>{a2.get()}));

    // A device attached elsewhere keeps its parent.
    shared_ptr<Device> other = attach(*root.get(), new TestSchema::Controller("K2"));
    shared_ptr<Device> foreign = attach(*other, new TestSchema::Array(9));
    EXPECT_TRUE(controller->unpublishDevice(foreign) == controller->childrenEnd());
    EXPECT_EQ(foreign->getParent().get(), other.get());
}

TEST_F(DeviceTree, ChildrenOutlivingTheirParentLoseThePointer)
{
    shared_ptr<Device> survivor;
    {
        shared_ptr<Device> controller(new TestSchema::Controller("K9"));
        survivor = attach(*controller, new TestSchema::Array(1));
        EXPECT_TRUE(survivor->hasParent());
    }
    EXPECT_FALSE(survivor->hasParent());
    EXPECT_TRUE(survivor->getParent().isNull());
}

TEST_F(DeviceTree, DeepCopyOfASubtree)
{
    shared_ptr<Device> system = attach(*root.get(), new TestSchema::StorageSystem("S1"));
    shared_ptr<Device> controller = attach(*system, new TestSchema::Controller("K1"));
    shared_ptr<Device> array = attach(*controller, new TestSchema::Array(1, 0x5));
    shared_ptr<Device> member = attach(*array, new TestSchema::Drive(3));
    shared_ptr<Device> spare = attach(*controller, new TestSchema::Drive(4));
    array->publishAttribute(AttributePair("ATTR_NAME_STATE", "OK"));
    array->publishPrivateAttribute(Core::PrivateAttributePair("RAW_BUFFER", Common::Any(1u)));
    array->publishAssociation(association("ASSOCIATION_DATA_DRIVE", {member}));
    controller->publishAssociation(association("ASSOCIATION_UNASSIGNED_PHYSICAL_DRIVE", {spare}));

    shared_ptr<Device> copy = controller->cloneDetached();
    ASSERT_FALSE(copy.isNull());
    EXPECT_NE(copy.get(), controller.get());
    EXPECT_FALSE(copy->hasParent());
    EXPECT_TRUE(copy->associationsBegin() == copy->associationsEnd());
    ASSERT_NE(dynamic_cast<TestSchema::Controller*>(copy.get()), nullptr);
    EXPECT_EQ(childIds(*copy).size(), 2u);

    shared_ptr<Device> arrayCopy = *copy->childrenBegin();
    ASSERT_NE(dynamic_cast<TestSchema::Array*>(arrayCopy.get()), nullptr);
    EXPECT_NE(arrayCopy.get(), array.get());
    EXPECT_TRUE(arrayCopy->hasParent());
    EXPECT_TRUE(copy->hasChild(arrayCopy));
    EXPECT_EQ(dynamic_cast<TestSchema::Array&>(*arrayCopy).driveMap(), 0x5u);
    EXPECT_TRUE(arrayCopy->hasAttributeWithValue("ATTR_NAME_STATE", "OK"));
    EXPECT_FALSE(arrayCopy->hasPrivateAttribute("RAW_BUFFER"));
    EXPECT_FALSE(arrayCopy->hasAssociation("ASSOCIATION_DATA_DRIVE"));
    ASSERT_EQ(childObjects(*arrayCopy).size(), 1u);
    shared_ptr<Device> memberCopy = *arrayCopy->childrenBegin();
    EXPECT_NE(memberCopy.get(), member.get());
    EXPECT_EQ(memberCopy->getParent().get(), arrayCopy.get());

    // A lock of its own at the top, shared all the way down.
    const void* copyLock = inspect(*copy).lockIdentity();
    EXPECT_NE(copyLock, inspect(*controller).lockIdentity());
    EXPECT_EQ(inspect(*arrayCopy).lockIdentity(), copyLock);
    EXPECT_EQ(inspect(*memberCopy).lockIdentity(), copyLock);

    arrayCopy->publishAttribute(AttributePair("ATTR_NAME_STATE", "CHANGED"));
    EXPECT_TRUE(array->hasAttributeWithValue("ATTR_NAME_STATE", "OK"));
    EXPECT_EQ(childObjects(*array).size(), 1u);
}

TEST_F(DeviceTree, DeepCopyKeepsTheStorageSystemsOwnLock)
{
    shared_ptr<Device> system = attach(*root.get(), new TestSchema::StorageSystem("S1"));
    shared_ptr<Device> controller = attach(*system, new TestSchema::Controller("K1"));
    shared_ptr<Device> array = attach(*controller, new TestSchema::Array(1));

    shared_ptr<Device> copy = root->cloneDetached();
    ASSERT_EQ(childObjects(*copy).size(), 1u);
    shared_ptr<Device> systemCopy = *copy->childrenBegin();
    shared_ptr<Device> controllerCopy = *systemCopy->childrenBegin();
    shared_ptr<Device> arrayCopy = *controllerCopy->childrenBegin();
    const void* systemLock = inspect(*systemCopy).lockIdentity();
    EXPECT_NE(systemLock, inspect(*copy).lockIdentity());
    EXPECT_NE(systemLock, inspect(*system).lockIdentity());
    EXPECT_EQ(inspect(*controllerCopy).lockIdentity(), systemLock);
    EXPECT_EQ(inspect(*arrayCopy).lockIdentity(), systemLock);
    EXPECT_STREQ(arrayCopy->getUniqueId().c_str(), "AC:K1,A:1");
}

}  // namespace

}  // namespace device_tree_test
