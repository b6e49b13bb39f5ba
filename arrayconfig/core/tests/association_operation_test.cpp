/*
 * Tests how DeviceAssociationOperation links devices, both pair by pair and through predicates
 * that choose among the candidates below a search root. The fixture builds a small tree with two
 * controllers, each with a drive 0, so that only the full identifier, such as AC:C1,PD:0, tells
 * the two drives apart. The tests read the resulting links back from the devices and use the
 * predicate's question count to see which candidates were offered at all.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "core/association_operation.h"
#include "core/device.h"
#include "testing/test_schema.h"

namespace association_operation_test {

namespace {

using Common::shared_ptr;
using Core::Device;
using Core::DeviceAssociationOperation;

const char* const LINK = "TEST_ASSOCIATION_LINK";

// The partner type given to the base constructor is what limits the candidates to drives.
class LinkDrives : public DeviceAssociationOperation {
public:
    LinkDrives() : DeviceAssociationOperation(TestSchema::TYPE_DRIVE) {}
    Common::string getName() const override { return "OPERATION_ASSOCIATION_TEST_LINK"; }
};

// Accepts the candidates whose identifiers it lists; counts its questions.
class AcceptListed : public DeviceAssociationOperation::AssociationPredicate {
public:
    // In the link mask, 1 makes the candidate list the device, 2 makes the device list the
    // candidate, and 3 does both.
    AcceptListed(const char* name, int linkMask, std::set<std::string> accepted)
        : AssociationPredicate(name, linkMask), m_accepted(std::move(accepted))
    {
    }
    // The answer depends on the candidate alone. The count goes up before the lookup, so refused
    // candidates are counted too.
    bool test(shared_ptr<Device>, shared_ptr<Device> candidate) override
    {
        ++questions;
        return m_accepted.count(candidate->getUniqueId().c_str()) != 0;
    }
    int questions = 0;

private:
    std::set<std::string> m_accepted;
};

// Gives the identifiers in the order the association holds them. A missing association yields an
// empty list, just as an association without devices would.
std::vector<std::string> linked(Device& device, const char* name)
{
    std::vector<std::string> ids;
    shared_ptr<Core::DeviceAssociation> association = device.getAssociation(name);
    if (association)
        for (Core::DeviceList::iterator it = association->devicesBegin(); it != association->devicesEnd(); ++it)
            ids.push_back((*it)->getUniqueId().c_str());
    return ids;
}

// Root -> controller C1 -> array 1, drives 0, 1, 2; controller C2 -> drive 0.
class AssociationOperationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        c1 = attach(root.get(), new TestSchema::Controller("C1"));
        array1 = attach(c1, new TestSchema::Array(1));
        drive0 = attach(c1, new TestSchema::Drive(0));
        drive1 = attach(c1, new TestSchema::Drive(1));
        drive2 = attach(c1, new TestSchema::Drive(2));
        c2 = attach(root.get(), new TestSchema::Controller("C2"));
        otherDrive = attach(c2, new TestSchema::Drive(0));
    }
    // Links can run both ways between two devices, so they are taken off every device of the
    // fixture, whichever test made them.
    void TearDown() override
    {
        for (const shared_ptr<Device>& device : {c1, array1, drive0, drive1, drive2, c2, otherDrive})
            device->unpublishAllAssociations();
    }

    // Takes ownership of the child before publishing it, so callers can pass a bare new.
    static shared_ptr<Device> attach(const shared_ptr<Device>& parent, Device* child)
    {
        shared_ptr<Device> held(child);
        parent->publishDevice(held);
        return held;
    }

    // Declared first, so it is destroyed last, after the device pointers below.
    TestSchema::ScopedRoot root;
    LinkDrives operation;
    shared_ptr<Device> c1, array1, drive0, drive1, drive2, c2, otherDrive;
};

TEST_F(AssociationOperationTest, IsAnAssociationOperationOfMaskSeven)
{
    EXPECT_EQ(operation.getKind(), 3);
    EXPECT_EQ(operation.getPhaseMask(), 7);
    EXPECT_EQ(operation.getPartnerType(), TestSchema::TYPE_DRIVE);
}

// The third call repeats the first and adds nothing, so the list keeps the order of first linking:
// drive 1, then drive 0.
TEST_F(AssociationOperationTest, APairIsLinkedOncePerNameAndDirection)
{
    operation.associate(LINK, array1, drive1);
    operation.associate(LINK, array1, drive0);
    operation.associate(LINK, array1, drive1);
    EXPECT_EQ(linked(*array1, LINK), (std::vector<std::string>{"AC:C1,PD:1", "AC:C1,PD:0"}));
    EXPECT_FALSE(drive1->hasAssociation(LINK));
    // Another name is another association.
    operation.associate("TEST_ASSOCIATION_OTHER", array1, drive1);
    EXPECT_EQ(linked(*array1, "TEST_ASSOCIATION_OTHER"), std::vector<std::string>{"AC:C1,PD:1"});
}

// The return value counts links, not accepted candidates: one accepted drive gives 1 for mask 1 or
// 2, and 2 for mask 3.
TEST_F(AssociationOperationTest, TheLinkMaskSaysWhoListsWhom)
{
    struct Row {
        const char* name;
        int mask;
        int count;
        bool deviceLists;
        bool candidateLists;
    };
    const Row rows[] = {
        {"Nothing", 0, 0, false, false},
        {"CandidateListsDevice", 1, 1, false, true},
        {"DeviceListsCandidate", 2, 1, true, false},
        {"Both", 3, 2, true, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        AcceptListed predicate(LINK, row.mask, {"AC:C1,PD:0"});
        shared_ptr<Device> searchRoot = c1;
        EXPECT_EQ(operation.associateByPredicate(array1, predicate, searchRoot), row.count);
        EXPECT_EQ(array1->hasAssociation(LINK), row.deviceLists);
        EXPECT_EQ(drive0->hasAssociation(LINK), row.candidateLists);
        // Without this, the link that mask 1 leaves on drive0 would fail the next row, which
        // expects drive0 to list nothing.
        array1->unpublishAllAssociations();
        drive0->unpublishAllAssociations();
    }
}

TEST_F(AssociationOperationTest, ASecondRunLinksNothingNewButCountsTheSame)
{
    AcceptListed predicate(LINK, 3, {"AC:C1,PD:0", "AC:C1,PD:2"});
    shared_ptr<Device> searchRoot = c1;
    // Two accepted drives linked in both directions make 4. The second run returns 4 again
    // although the lists do not grow.
    EXPECT_EQ(operation.associateByPredicate(array1, predicate, searchRoot), 4);
    EXPECT_EQ(operation.associateByPredicate(array1, predicate, searchRoot), 4);
    EXPECT_EQ(linked(*array1, LINK), (std::vector<std::string>{"AC:C1,PD:0", "AC:C1,PD:2"}));
    EXPECT_EQ(linked(*drive2, LINK), std::vector<std::string>{"AC:C1,A:1"});
}

TEST_F(AssociationOperationTest, CandidatesAreValidPartnersBelowTheSearchRootOnly)
{
    // A stale drive is no valid partner, so the predicate is never asked about drive1 even though
    // its list names it.
    TestSchema::inspect(*drive1).markStale();
    AcceptListed everything(LINK, 2, {"AC:C1,PD:0", "AC:C1,PD:1", "AC:C1,PD:2", "AC:C2,PD:0", "AC:C1,A:1"});
    shared_ptr<Device> searchRoot = c1;
    // Of the five identifiers listed, the stale drive, the drive under C2 and the array drop out,
    // which leaves drives 0 and 2.
    EXPECT_EQ(operation.associateByPredicate(array1, everything, searchRoot), 2);
    // Only drives were asked about: the partner type decides the candidates.
    EXPECT_EQ(everything.questions, 2);
    EXPECT_EQ(linked(*array1, LINK), (std::vector<std::string>{"AC:C1,PD:0", "AC:C1,PD:2"}));
}

// The search does not leave out the device it runs for, so a predicate that must not link a device
// to itself has to refuse that candidate.
TEST_F(AssociationOperationTest, ADeviceOfThePartnerTypeIsItsOwnCandidate)
{
    AcceptListed itself(LINK, 2, {"AC:C1,PD:0"});
    shared_ptr<Device> searchRoot = c1;
    EXPECT_EQ(operation.associateByPredicate(drive0, itself, searchRoot), 1);
    EXPECT_EQ(linked(*drive0, LINK), std::vector<std::string>{"AC:C1,PD:0"});
}

TEST_F(AssociationOperationTest, AnEmptySearchRootBecomesTheModRootOnce)
{
    AcceptListed first(LINK, 2, {"AC:C2,PD:0"});
    AcceptListed second("TEST_ASSOCIATION_SECOND", 2, {"AC:C1,PD:1"});
    DeviceAssociationOperation::PredicateList predicates = {&first, &second};
    // Passed by reference and left empty: the first search fills it with the root, and the caller
    // can read it afterwards.
    shared_ptr<Device> searchRoot;
    // The sum over both predicates, one link each. The first link reaches a drive under C2, which
    // a search below C1 would miss.
    EXPECT_EQ(operation.associateByPredicates(array1, predicates, searchRoot), 2u);
    EXPECT_EQ(searchRoot.get(), root.get().get());
    // Each predicate lists the candidates afresh: all four drives of the tree.
    EXPECT_EQ(first.questions, 4);
    EXPECT_EQ(second.questions, 4);
    EXPECT_EQ(linked(*array1, LINK), std::vector<std::string>{"AC:C2,PD:0"});
    EXPECT_EQ(linked(*array1, "TEST_ASSOCIATION_SECOND"), std::vector<std::string>{"AC:C1,PD:1"});
}

// The fixture's root exists, but C9 was never published below it, so the search finds no root from
// this drive. The predicate would accept the drive, so zero questions show that no search took
// place, rather than that the candidate was refused.
TEST_F(AssociationOperationTest, WithoutAModRootNothingIsLinked)
{
    shared_ptr<Device> detached(new TestSchema::Controller("C9"));
    shared_ptr<Device> drive = attach(detached, new TestSchema::Drive(0));
    AcceptListed everything(LINK, 3, {"AC:C9,PD:0"});
    shared_ptr<Device> searchRoot;
    EXPECT_EQ(operation.associateByPredicate(drive, everything, searchRoot), 0);
    DeviceAssociationOperation::PredicateList predicates = {&everything};
    EXPECT_EQ(operation.associateByPredicates(drive, predicates, searchRoot), 0u);
    EXPECT_FALSE(searchRoot);
    EXPECT_EQ(everything.questions, 0);
}

}  // namespace

}  // namespace association_operation_test
