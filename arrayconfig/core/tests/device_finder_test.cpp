#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/attributes.h"
#include "core/device.h"
#include "core/device_finder.h"
#include "core/device_operation.h"
#include "interface/qorl_mod/device.h"
#include "interface/qorl_mod/unavailable_operation_reason.h"
#include "testing/test_schema.h"

namespace device_finder_test {

namespace {

using Common::shared_ptr;
using Core::Device;
using Core::DeviceFinder;
using TestSchema::TYPE_ARRAY;
using TestSchema::TYPE_CONTROLLER;
using TestSchema::TYPE_DRIVE;

const char* const TYPE = Interface::QORLMod::Device::ATTR_NAME_TYPE;
const char* const STATE = "TEST_NAME_STATE";

// Root -> storage system S1 -> controller C1 -> array 1 (with drive 9 below
// it), array 2, drives 0 and 1; and controller C2 with drive 0 directly
// below the root.
class DeviceFinderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        system = attach(root.get(), new TestSchema::StorageSystem("S1"));
        c1 = attach(system, new TestSchema::Controller("C1"));
        array1 = attach(c1, new TestSchema::Array(1));
        drive9 = attach(array1, new TestSchema::Drive(9));
        array2 = attach(c1, new TestSchema::Array(2));
        drive0 = attach(c1, new TestSchema::Drive(0));
        drive1 = attach(c1, new TestSchema::Drive(1));
        c2 = attach(root.get(), new TestSchema::Controller("C2"));
        otherDrive = attach(c2, new TestSchema::Drive(0));
    }

    static shared_ptr<Device> attach(const shared_ptr<Device>& parent, Device* child)
    {
        shared_ptr<Device> held(child);
        parent->publishDevice(held);
        return held;
    }

    static std::vector<std::string> ids(const Common::list<shared_ptr<Device> >& devices)
    {
        std::vector<std::string> result;
        for (const shared_ptr<Device>& device : devices)
            result.push_back(device->getUniqueId().c_str());
        return result;
    }

    TestSchema::ScopedRoot root;
    shared_ptr<Device> system, c1, array1, drive9, array2, drive0, drive1, c2, otherDrive;
};

TEST_F(DeviceFinderTest, WithoutCriteriaTheStartDeviceIsTheFirstMatch)
{
    EXPECT_EQ(DeviceFinder(array1).findFirst(DeviceFinder::SEARCH_UP).get(), array1.get());
    EXPECT_EQ(DeviceFinder(array1).findFirst(DeviceFinder::SEARCH_DOWN).get(), array1.get());
}

TEST_F(DeviceFinderTest, DownwardsIsDepthFirstPreOrder)
{
    DeviceFinder finder(root.get());
    Common::list<shared_ptr<Device> > all;
    finder.findAll(all, DeviceFinder::SEARCH_DOWN);
    EXPECT_EQ(ids(all), (std::vector<std::string>{"ROOT", "SS:S1", "AC:C1", "AC:C1,A:1", "AC:C1,A:1,PD:9", "AC:C1,A:2",
                                                  "AC:C1,PD:0", "AC:C1,PD:1", "AC:C2", "AC:C2,PD:0"}));

    DeviceFinder drives(c1);
    drives.addCriterion(Core::AttributePair(TYPE, TYPE_DRIVE));
    EXPECT_EQ(drives.findFirst(DeviceFinder::SEARCH_DOWN).get(), drive9.get());
    Common::list<shared_ptr<Device> > found;
    drives.findAll(found, DeviceFinder::SEARCH_DOWN);
    EXPECT_EQ(ids(found), (std::vector<std::string>{"AC:C1,A:1,PD:9", "AC:C1,PD:0", "AC:C1,PD:1"}));
    // The list is not emptied: a second search reports every device again.
    drives.findAll(found, DeviceFinder::SEARCH_DOWN);
    EXPECT_EQ(found.size(), 6u);
}

TEST_F(DeviceFinderTest, UpwardsFromTheStartToTheRoot)
{
    DeviceFinder finder(drive9);
    Common::list<shared_ptr<Device> > path;
    finder.findAll(path, DeviceFinder::SEARCH_UP);
    EXPECT_EQ(ids(path), (std::vector<std::string>{"AC:C1,A:1,PD:9", "AC:C1,A:1", "AC:C1", "SS:S1", "ROOT"}));

    // The owning-controller search: one finder, the criterion replaced.
    DeviceFinder owner(drive9);
    owner.addCriterion(Core::AttributePair(TYPE, "ATTR_VALUE_TYPE_HBA"));
    EXPECT_FALSE(owner.findFirst(DeviceFinder::SEARCH_UP));
    owner.addCriterion(Core::AttributePair(TYPE, TYPE_CONTROLLER));
    EXPECT_EQ(owner.findFirst(DeviceFinder::SEARCH_UP).get(), c1.get());
}

TEST_F(DeviceFinderTest, OtherDirectionsExamineTheStartDeviceAlone)
{
    for (int direction : {0, 3, -1}) {
        DeviceFinder finder(c1);
        Common::list<shared_ptr<Device> > found;
        finder.findAll(found, direction);
        EXPECT_EQ(ids(found), std::vector<std::string>{"AC:C1"});
        finder.addCriterion(Core::AttributePair(TYPE, TYPE_DRIVE));
        EXPECT_FALSE(finder.findFirst(direction));
    }
}

TEST_F(DeviceFinderTest, CriteriaCompareTexts)
{
    drive0->publishAttribute(Core::AttributePair(STATE, ""));
    drive1->publishAttribute(Core::AttributePair(STATE, Core::AttributeValue(2u)));

    struct Row {
        const char* name;
        Core::AttributeValue wanted;
        std::vector<std::string> expected;
    };
    const std::vector<Row> rows = {
        // Only a device that carries the attribute meets an empty wanted text.
        {"EmptyText", Core::AttributeValue(""), {"AC:C1,PD:0"}},
        // A number and a text of the same digits match; another spelling does not.
        {"NumberAsText", Core::AttributeValue("2"), {"AC:C1,PD:1"}},
        {"LeadingZero", Core::AttributeValue("02"), {}},
        {"TextAsNumber", Core::AttributeValue(2), {"AC:C1,PD:1"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        DeviceFinder finder(c1);
        finder.addCriterion(Core::AttributePair(STATE, row.wanted));
        Common::list<shared_ptr<Device> > found;
        finder.findAll(found, DeviceFinder::SEARCH_DOWN);
        EXPECT_EQ(ids(found), row.expected);
    }
    // Names differ by case: another attribute.
    DeviceFinder folded(c1);
    folded.addCriterion(Core::AttributePair("test_name_state", ""));
    EXPECT_FALSE(folded.findFirst(DeviceFinder::SEARCH_DOWN));
}

TEST_F(DeviceFinderTest, ACriterionOfTheSameNameIsReplaced)
{
    DeviceFinder finder(c1);
    finder.addCriterion(Core::AttributePair(TYPE, TYPE_ARRAY));
    finder.addCriterion(Core::AttributePair(TYPE, TYPE_DRIVE));
    Common::list<shared_ptr<Device> > found;
    finder.findAll(found, DeviceFinder::SEARCH_DOWN);
    EXPECT_EQ(found.size(), 3u);
}

// Counts its applications; refuses every device, or none.
class CountingFilter : public Core::Filter {
public:
    explicit CountingFilter(bool available) : m_available(available) {}
    Core::FilterReturn apply(shared_ptr<Device>) override
    {
        ++applications;
        Core::FilterReturn answer;
        if (!m_available)
            answer.setUnavailableReason(
                Interface::QORLMod::UnavailableOperationReason::ATTR_VALUE_UNAVAILABLE_REASON_UNKNOWN);
        return answer;
    }
    int applications = 0;

private:
    bool m_available;
};

TEST_F(DeviceFinderTest, EveryFilterRunsButOnlyAfterTheCriteriaPassed)
{
    CountingFilter* refusing = new CountingFilter(false);
    CountingFilter* accepting = new CountingFilter(true);
    DeviceFinder finder(c1);
    finder.addCriterion(Core::AttributePair(TYPE, TYPE_DRIVE));
    finder.addFilter(shared_ptr<Core::Filter>(refusing));
    finder.addFilter(shared_ptr<Core::Filter>(accepting));
    EXPECT_FALSE(finder.findFirst(DeviceFinder::SEARCH_DOWN));
    // Three drives below C1: both filters ran on each, none on the others.
    EXPECT_EQ(refusing->applications, 3);
    EXPECT_EQ(accepting->applications, 3);
}

TEST_F(DeviceFinderTest, RequiredOperationsAndAssociations)
{
    shared_ptr<Core::DeviceAssociation> association(new Core::DeviceAssociation("TEST_ASSOCIATION_SPARE"));
    association->publishDevice(drive1);
    drive0->publishAssociation(association);

    DeviceFinder finder(c1);
    finder.addRequiredAssociation("TEST_ASSOCIATION_SPARE");
    Common::list<shared_ptr<Device> > found;
    finder.findAll(found, DeviceFinder::SEARCH_DOWN);
    EXPECT_EQ(ids(found), std::vector<std::string>{"AC:C1,PD:0"});

    // No device of this tree offers operations.
    DeviceFinder offering(c1);
    offering.addRequiredOperation("OPERATION_TEST_ANY");
    EXPECT_FALSE(offering.findFirst(DeviceFinder::SEARCH_DOWN));
    drive0->unpublishAllAssociations();
}

TEST_F(DeviceFinderTest, InvalidDevicesStopTheSearchUnlessDeletedOnesAreWanted)
{
    TestSchema::inspect(*array1).markStale();
    TestSchema::inspect(*c2).markStale();

    DeviceFinder drives(root.get());
    drives.addCriterion(Core::AttributePair(TYPE, TYPE_DRIVE));
    Common::list<shared_ptr<Device> > found;
    drives.findAll(found, DeviceFinder::SEARCH_DOWN);
    EXPECT_EQ(ids(found), (std::vector<std::string>{"AC:C1,PD:0", "AC:C1,PD:1"}));

    Core::DeletedDeviceFinder deleted(root.get());
    deleted.addCriterion(Core::AttributePair(TYPE, TYPE_DRIVE));
    Common::list<shared_ptr<Device> > all;
    deleted.findAll(all, DeviceFinder::SEARCH_DOWN);
    EXPECT_EQ(ids(all), (std::vector<std::string>{"AC:C1,A:1,PD:9", "AC:C1,PD:0", "AC:C1,PD:1", "AC:C2,PD:0"}));
    // findFirst keeps the validity test for both classes.
    Core::DeletedDeviceFinder fromStale(array1);
    EXPECT_FALSE(fromStale.findFirst(DeviceFinder::SEARCH_DOWN));

    // Upwards, an invalid ancestor ends the search.
    DeviceFinder up(drive9);
    up.addCriterion(Core::AttributePair(TYPE, TYPE_CONTROLLER));
    EXPECT_FALSE(up.findFirst(DeviceFinder::SEARCH_UP));
}

TEST(DeviceFinderWithoutStart, AnEmptyStartFindsNothing)
{
    DeviceFinder finder{shared_ptr<Device>()};
    EXPECT_FALSE(finder.findFirst(DeviceFinder::SEARCH_DOWN));
    Core::DeletedDeviceFinder deleted{shared_ptr<Device>()};
    Common::list<shared_ptr<Device> > found;
    deleted.findAll(found, DeviceFinder::SEARCH_DOWN);
    EXPECT_TRUE(found.empty());
}

}  // namespace

}  // namespace device_finder_test
