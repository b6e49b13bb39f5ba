// Where the alignment of an array's logical drives is offered: every reason
// in the order the rule tests them, with the process-wide alignment switch
// set by each case.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/attributes.h"
#include "interface/storage_mod/array.h"
#include "interface/storage_mod/array_controller.h"
#include "interface/storage_mod/logical_drive.h"
#include "operations/creation/write_align_logical_drives.h"
#include "operations/staged/virtual_array.h"
#include "schema/array.h"
#include "schema/global_capability_mask.h"
#include "testing/filter_test_tree.h"

namespace align_logical_drives_test {

namespace {

using namespace FilterTestTree;
using Interface::StorageMod::GlobalCapabilityMaskClass;

// Used both to publish the attribute in scenario and to remove it in the row where no drive is
// unaligned.
const char UNALIGNED[] = "ATTR_NAME_ARRAY_HAS_UNALIGNED_LOGICAL_DRIVES";

// Sets the alignment switch for one scope.
class AlignmentSwitch {
public:
    // The initialiser saves the old value before the body overwrites it. The destructor puts it
    // back, so a case cannot change the switch for tests that run later in the same process.
    explicit AlignmentSwitch(bool on) : m_saved(GlobalCapabilityMaskClass::m_EnableLDAlignmentSupport)
    {
        GlobalCapabilityMaskClass::m_EnableLDAlignmentSupport = on;
    }
    ~AlignmentSwitch() { GlobalCapabilityMaskClass::m_EnableLDAlignmentSupport = m_saved; }

private:
    bool m_saved;
};

// A controller in order with room to transform, and a data array in order
// with one unaligned logical drive and just enough free blocks to align it.
struct Scenario {
    Ptr controller, array, drive;
};

// Builds the tree that passes the filter; each failing case changes one thing in it or turns the
// switch off. The 2048 blocks needed equal the 2048 free, so a single block less already tips the
// space check.
Scenario scenario(const Ptr& root)
{
    Scenario tree;
    tree.controller = addController(
        root, "1",
        {{Interface::StorageMod::LogicalDrive::ATTR_NAME_STATUS, Interface::StorageMod::Array::ATTR_VALUE_STATUS_OK},
         {Interface::StorageMod::ArrayController::ATTR_NAME_CACHE_STATUS,
          Interface::StorageMod::ArrayController::ATTR_VALUE_CACHE_STATUS_OK},
         {Interface::StorageMod::ArrayController::ATTR_NAME_TRANSFORMATION_CACHE_SIZE, "1024"}});
    tree.array = addArray(
        tree.controller, 0, {0, 1},
        {{Interface::StorageMod::Array::ATTR_NAME_ARRAY_TYPE, Interface::StorageMod::Array::ATTR_VALUE_ARRAY_TYPE_DATA},
         {Interface::StorageMod::LogicalDrive::ATTR_NAME_STATUS, Interface::StorageMod::Array::ATTR_VALUE_STATUS_OK},
         {UNALIGNED, "ATTR_VALUE_ARRAY_HAS_UNALIGNED_LOGICAL_DRIVES_TRUE"},
         {Interface::StorageMod::Array::ATTR_NAME_TOTAL_BLOCKS_FOR_ALIGNMENT, "2048"},
         {Interface::StorageMod::Array::ATTR_NAME_FREE_BLOCKS, "2048"}});
    // The array's number map is set by hand beside the child drive added below, so that the two
    // agree.
    dynamic_cast<Schema::Array&>(*tree.array).getLogicalDriveMap().set(0);
    tree.drive = addLogicalDrive(
        tree.array, 0,
        {{Interface::StorageMod::LogicalDrive::ATTR_NAME_STATUS, Interface::StorageMod::Array::ATTR_VALUE_STATUS_OK}});
    return tree;
}

// Returns a builder that makes the scenario and then changes one attribute of its array; a null
// value removes the attribute. The lambda keeps only the two pointers, so the texts must outlive
// it, as literals and constants do.
std::function<Ptr(const Ptr&)> arrayWith(const char* name, const char* value)
{
    return [=](const Ptr& root) {
        const Scenario tree = scenario(root);
        if (value == nullptr)
            tree.array->unpublishAttribute(name);
        else
            tree.array->publishAttribute(Core::AttributePair(name, value));
        return tree.array;
    };
}

// Each row gives the switch, a tree with one departure and the reason expected from the filter. An
// empty reason stands for an operation that is available.
TEST(AlignLogicalDrivesFilter, EveryReasonInStepOrder)
{
    struct Row {
        const char* name;
        bool switchOn;
        std::function<Ptr(const Ptr&)> build;
        std::string reason;
    };
    // The builders are only stored here. They run in the loop below, once the row's switch is set
    // and its own root exists.
    const std::vector<Row> rows = {
        {"all in order", true, [](const Ptr& root) { return scenario(root).array; }, ""},
        {"a cache array", true,
         arrayWith(Interface::StorageMod::Array::ATTR_NAME_ARRAY_TYPE,
                   Interface::StorageMod::Array::ATTR_VALUE_ARRAY_TYPE_CACHE),
         "ATTR_VALUE_UNAVAILABLE_REASON_UNSUPPORTED_FOR_THIS_DRIVE_TYPE"},
        {"the switch off", false, [](const Ptr& root) { return scenario(root).array; },
         "ATTR_VALUE_UNAVAILABLE_REASON_NOT_APPLICABLE"},
        {"no logical drive", true,
         [](const Ptr& root) {
             const Scenario tree = scenario(root);
             // Only the number map is emptied and the child drive stays in the tree, so the
             // expected reason depends on the map.
             dynamic_cast<Schema::Array&>(*tree.array).getLogicalDriveMap().clear();
             return tree.array;
         },
         "ATTR_VALUE_UNAVAILABLE_REASON_UNKNOWN"},
        {"nothing to transform with", true,
         [](const Ptr& root) {
             // The change is made on the controller, but the array is returned because the filter
             // is applied to the array.
             const Scenario tree = scenario(root);
             tree.controller->publishAttribute(
                 Core::AttributePair(Interface::StorageMod::ArrayController::ATTR_NAME_TRANSFORMATION_CACHE_SIZE, "0"));
             return tree.array;
         },
         "ATTR_VALUE_UNAVAILABLE_REASON_TRANSFORMATION_SIZE_ZERO"},
        {"every drive aligned", true, arrayWith(UNALIGNED, nullptr),
         "ATTR_VALUE_UNAVAILABLE_REASON_NO_UNALIGNED_LOGICAL_DRIVES"},
        {"one block short", true, arrayWith(Interface::StorageMod::Array::ATTR_NAME_FREE_BLOCKS, "2047"),
         "ATTR_VALUE_UNAVAILABLE_REASON_NO_ENOUGH_SPACE_FOR_ALIGNMENT"},
        {"the blocks needed not known", true,
         arrayWith(Interface::StorageMod::Array::ATTR_NAME_TOTAL_BLOCKS_FOR_ALIGNMENT, nullptr),
         "ATTR_VALUE_UNAVAILABLE_REASON_UNKNOWN"},
        {"the free blocks not known", true, arrayWith(Interface::StorageMod::Array::ATTR_NAME_FREE_BLOCKS, nullptr),
         "ATTR_VALUE_UNAVAILABLE_REASON_UNKNOWN"},
        {"the array not in order", true,
         arrayWith(Interface::StorageMod::LogicalDrive::ATTR_NAME_STATUS, "ATTR_VALUE_STATUS_FAILED"),
         "ATTR_VALUE_UNAVAILABLE_REASON_ARRAY_STATUS_NOT_OK"},
        {"a failed logical drive", true,
         [](const Ptr& root) {
             const Scenario tree = scenario(root);
             // The array itself keeps its good status, which sets this case apart from the one
             // where the array is not in order.
             tree.drive->publishAttribute(Core::AttributePair(Interface::StorageMod::LogicalDrive::ATTR_NAME_STATUS,
                                                              "ATTR_VALUE_STATUS_FAILED"));
             return tree.array;
         },
         "ATTR_VALUE_UNAVAILABLE_REASON_ARRAY_HAS_FAILED_LOGICAL_DRIVE"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh switch and a fresh root for each row keep one case's changes out of the next.
        // Both are released at the end of the pass, the root before the switch.
        AlignmentSwitch alignment(row.switchOn);
        TestSchema::ScopedRoot root;
        Operations::WriteAlignLogicalDrives operation;
        const Core::FilterReturn result = operation.pFilterImpl()->apply(row.build(root.get()));
        EXPECT_EQ(reasonOf(result), row.reason);
        // Availability and reason are checked against each other, so a refusal without a reason
        // fails, and so does a reason on an available operation.
        EXPECT_EQ(result.isAvailable(), row.reason.empty());
    }
}

// The controller has no handle: the commit cannot read the drive it would
// move, and its refusal is the result. The staged copy is let go all the
// same, so the next staged change starts from the tree again.
TEST(AlignLogicalDrives, ARefusedCommitIsTheResultAndTheStagedCopyIsReleased)
{
    AlignmentSwitch alignment(true);
    TestSchema::ScopedRoot root;
    const Scenario tree = scenario(root.get());
    // Fetched before the operation runs and held to the end of the test. While this pointer lives,
    // its address cannot be reused for a new copy, so the comparison of addresses below is
    // reliable.
    const Common::shared_ptr<Operations::VirtualArray> held = Operations::VirtualArrayFactory::getVirtualArray(tree.array);
    Operations::WriteAlignLogicalDrives operation;
    // Calls visit directly, without going through the filter, so the refusal comes from the
    // operation itself.
    const Core::OperationReturn result = operation.visit(dynamic_cast<Schema::Array&>(*tree.array));
    EXPECT_FALSE(result.isSuccess());
    const Common::shared_ptr<Operations::VirtualArray> fresh = Operations::VirtualArrayFactory::getVirtualArray(tree.array);
    // A different object shows that the factory no longer hands out the copy held from before the
    // operation.
    EXPECT_NE(fresh.get(), held.get());
    // The second fetch staged a copy of its own, which must be released so that it does not reach
    // a later test.
    Operations::VirtualArrayFactory::releaseVirtualArray(fresh);
}

}  // namespace

}  // namespace align_logical_drives_test
