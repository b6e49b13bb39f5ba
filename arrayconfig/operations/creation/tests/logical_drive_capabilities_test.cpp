// The capability tree of a new logical drive against values worked out by
// hand: the size and volume options of each track geometry, and the parity
// group counts RAID 50 and 60 offer per drive count. The controller has no
// driver handle; its RAID description comes from a stand-in of the
// information read, offered on every array controller of this test program.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/attributes.h"
#include "core/capability.h"
#include "core/device_events.h"
#include "core/operation_registry.h"
#include "interface/config_mod/logical_drive.h"
#include "interface/qorl_mod/capability.h"
#include "interface/qorl_mod/device.h"
#include "interface/qorl_mod/operation_return.h"
#include "interface/storage_mod/array.h"
#include "interface/storage_mod/array_controller.h"
#include "interface/storage_mod/logical_drive.h"
#include "interface/storage_mod/storage_system.h"
#include "operations/creation/write_create_caching_logical_drive.h"
#include "operations/creation/write_create_logical_drive.h"
#include "schema/array.h"
#include "schema/array_controller.h"
#include "schema/logical_drive.h"
#include "schema/storage_system.h"
#include "testing/filter_test_tree.h"

namespace StorageLogicalDrive = Interface::StorageMod::LogicalDrive;

namespace logical_drive_capabilities_test {

namespace {

using namespace FilterTestTree;
using Capability = Common::shared_ptr<Core::Capability>;

// Makes an empty capability class for one attribute: a single string value, set absolutely, within
// a closed range. The caller hangs the allowed values below it as instances, so class and instance
// levels alternate down the tree.
Capability newClass(const char* name)
{
    return Capability(
        new CapabilityClass(Core::AttributeValue(name),
                            Core::AttributeValue(Interface::QORLMod::Capability::ATTR_VALUE_INSTANCE_TYPE_STRING),
                            Core::AttributeValue(Interface::QORLMod::Capability::ATTR_VALUE_CARDINALITY_SINGLE),
                            Core::AttributeValue(Interface::QORLMod::Capability::ATTR_VALUE_ACTION_ABSOLUTE),
                            Core::AttributeValue(Interface::QORLMod::Capability::ATTR_VALUE_INSTANCE_RANGE_CLOSED)));
}

// The controller description: the levels below, each with the one stripe
// size of 128 blocks as its default.
class RaidDescription : public Schema::VisitorArrayController, public Core::DeviceOperation {
public:
    RaidDescription() : Core::DeviceOperation(7) {}
    // Succeeds without touching the controller. What the tests need from this operation is the
    // capability tree it builds, not its result.
    Core::OperationReturn visit(Schema::ArrayController&) override
    {
        return Core::OperationReturn(Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_SUCCESS);
    }
    // The same name is enabled in offerDescription, so the two must stay equal.
    Common::string getName() const override
    {
        return Interface::StorageMod::ArrayController::OPERATION_READ_ARRAY_CONTROLLER_INFO;
    }
    int getKind() const override { return 0; }
    // Builds the tree from the top: a root, the RAID class, one instance per level, and below each
    // the stripe size class with the value 128. The device passed in is ignored, so every
    // controller gets the same description, whatever its drives.
    Capability buildCapabilities(Common::shared_ptr<Core::Device>) override
    {
        Capability root(new Core::Capability());
        Capability levels = newClass(StorageLogicalDrive::ATTR_NAME_RAID);
        for (const char* level : {StorageLogicalDrive::ATTR_VALUE_RAID_5,
                                  StorageLogicalDrive::ATTR_VALUE_RAID_50,
                                  StorageLogicalDrive::ATTR_VALUE_RAID_60}) {
            // No level is marked as the default here. The default level the caching test finds
            // must therefore come from the operation under test, not from this description.
            Capability instance(new CapabilityInstance(Core::AttributeValue(level), false, false));
            Capability stripes = newClass(StorageLogicalDrive::ATTR_NAME_STRIPE_SIZE);
            // Unlike the levels above, the stripe size passes true as its second argument, which
            // makes 128 the default.
            stripes->publishCapability(Capability(new CapabilityInstance(Core::AttributeValue("128"), true, false)));
            instance->publishCapability(stripes);
            levels->publishCapability(instance);
        }
        root->publishCapability(levels);
        return root;
    }
};

// Makes the description available to array controllers. It has to run before a controller lists
// its operations, so arrayOf calls it first.
void offerDescription()
{
    // A static local is initialised once in the program's run, so the registration happens on the
    // first call and later trees find it in place instead of registering a second creator.
    static const bool offered = [] {
        const char* type = Interface::StorageMod::ArrayController::ATTR_VALUE_TYPE_ARRAY_CONTROLLER;
        DeviceOperationRegistry<Schema::ArrayController> registration(type);
        // The creator is handed over as a plain pointer and nothing here deletes it. It is
        // registered under the same type that the next call uses to enable the operation by name.
        Core::OperationRegistry::registerCreator(type, new DeviceOperationCreator<RaidDescription>());
        Core::OperationRegistry::enableOperation(
            type, Interface::StorageMod::ArrayController::OPERATION_READ_ARRAY_CONTROLLER_INFO);
        return true;
    }();
    (void)offered;
}

// Lists the controller's operations as a discovery would, and nothing else.
class ListOperationsOnly : public Core::Device::ReenumeratePredicate {
public:
    // Both answers are no, so listing the operations neither goes down to the children nor looks
    // for them afresh. The array and drives a test built by hand stay as they are.
    bool descendInto(Common::shared_ptr<Core::Device>) override { return false; }
    bool rediscoverChildren(Common::shared_ptr<Core::Device>) override { return false; }
};

// Builds a controller with one array of the given number of data drives and free blocks, and
// returns the array. The drives exist only as bits 0 to drives - 1 in the array's map, with no
// drive nodes behind them. The description must be registered before the listing at the end, or
// the controller would not pick it up.
Ptr arrayOf(const Ptr& root, unsigned drives, const char* freeBlocks)
{
    offerDescription();
    const Ptr controller = addController(
        root, "1",
        {{StorageLogicalDrive::ATTR_NAME_STATUS, Interface::StorageMod::Array::ATTR_VALUE_STATUS_OK},
         {Interface::StorageMod::StorageSystem::ATTR_NAME_LOGICAL_DRIVE_COUNT, "0"}});
    // Room for 64 volumes, far above the 20 that the size test expects, so that result is set by
    // the space in the array and not by this limit.
    publishPrivate(*controller, {{Interface::StorageMod::ArrayController::ATTR_NAME_MAX_LOGICAL_VOLUMES, "64"}});
    const Ptr array = addArray(controller, 0, {});
    PhysicalDriveMap& data = dynamic_cast<Schema::Array&>(*array).getDataDriveMap();
    for (unsigned drive = 0; drive < drives; ++drive)
        data.set(drive);
    // Given as text and independent of the number of drives, so a test can choose the space and
    // the drive count separately.
    array->publishAttribute(Core::AttributePair(Interface::StorageMod::Array::ATTR_NAME_FREE_BLOCKS, freeBlocks));
    ListOperationsOnly listing;
    (void)controller->reenumerate(listing);
    return array;
}

// The first direct child class of the attribute name, then its instance of
// the value; empty when absent.
Capability classOf(const Capability& node, const char* name)
{
    // An empty node is passed through instead of searched. This lets the tests nest lookups: if
    // one step finds nothing, the whole chain ends empty and the assertion after it reports that.
    if (!node)
        return node;
    Core::CapabilityFinder finder(node);
    finder.addCriterion(
        Core::AttributePair(Interface::QORLMod::Capability::ATTR_NAME_ATTRIBUTE_NAME, Core::AttributeValue(name)));
    return finder.findFirst();
}

// Goes down two levels at once: to the class of the attribute, then to its instance with the
// value. Asking for the RAID attribute with RAID 5 gives the node below which that level's stripe
// sizes hang.
Capability instanceOf(const Capability& node, const char* name, const char* value)
{
    const Capability cls = classOf(node, name);
    if (!cls)
        return cls;
    // An instance carries its value under the attribute's own name, whereas a class is found by
    // the attribute name it holds as a value. That is why the two searches use different criteria.
    Core::CapabilityFinder finder(cls);
    finder.addCriterion(Core::AttributePair(name, Core::AttributeValue(value)));
    return finder.findFirst();
}

std::string text(const Capability& node, const char* name)
{
    return node ? node->getValueString(name).c_str() : "<none>";
}

TEST(LogicalDriveCapabilities, SizesAndVolumesPerTrackGeometry)
{
    // RAID 5 on three drives with 1,000,000 free blocks: 333,333 per drive,
    // 21 over a stripe granularity of 512; 2 x 333,312 + 21 = 666,645 usable.
    // In whole cylinders: 41 x 16,065 = 658,665 at 63 sectors and 81 x 8,160
    // = 660,960 at 32; 20 volumes of the smallest size fit either way.
    struct Row {
        const char* sectors;
        const char* maximum;
        const char* minimum;
    };
    // The minimum is in whole cylinders too: 2 x 16,065 = 32,130 at 63 sectors and 4 x 8,160 =
    // 32,640 at 32. Dividing gives the volume count: 658,665 / 32,130 and 660,960 / 32,640 both
    // come to a little over 20.
    const Row rows[] = {{"63", "658665", "32130"}, {"32", "660960", "32640"}};
    TestSchema::ScopedRoot root;
    const Ptr array = arrayOf(root.get(), 3, "1000000");
    Operations::WriteCreateLogicalDrive operation;
    const Capability tree = operation.buildCapabilities(array);
    // Both geometries hang below the stripe size, which hangs below the level, so this node is the
    // common start for the rows.
    const Capability stripe = instanceOf(instanceOf(tree, StorageLogicalDrive::ATTR_NAME_RAID,
                                                    StorageLogicalDrive::ATTR_VALUE_RAID_5),
                                         StorageLogicalDrive::ATTR_NAME_STRIPE_SIZE, "128");
    ASSERT_TRUE(stripe);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.sectors);
        const Capability variant = instanceOf(stripe, StorageLogicalDrive::ATTR_NAME_SECTORS, row.sectors);
        ASSERT_TRUE(variant);
        // The limits sit on the class, not on an instance, because the size is a range and not a
        // list of choices.
        const Capability size = classOf(variant, StorageLogicalDrive::ATTR_NAME_USEABLE_BLOCKS);
        EXPECT_EQ(text(size, Interface::QORLMod::Capability::ATTR_NAME_MAXIMUM_VALUE), row.maximum);
        EXPECT_EQ(text(size, Interface::QORLMod::Capability::ATTR_NAME_MINIMUM_VALUE), row.minimum);
        EXPECT_EQ(text(classOf(variant, Interface::ConfigMod::LogicalDrive::ATTR_NAME_VOLUMES_TO_CREATE),
                       Interface::QORLMod::Capability::ATTR_NAME_MAXIMUM_VALUE),
                  "20");
    }
    // The loop has already asserted that both variants exist, so they can be read directly here.
    // The one with 32 sectors is the default; the other must lack the attribute altogether, not
    // carry it with a false value.
    EXPECT_TRUE(instanceOf(stripe, StorageLogicalDrive::ATTR_NAME_SECTORS, "32")
                    ->hasAttributeWithValue(Interface::QORLMod::Capability::ATTR_NAME_DEFAULT_VALUE,
                                            Interface::QORLMod::Capability::ATTR_VALUE_DEFAULT_VALUE_TRUE));
    EXPECT_FALSE(instanceOf(stripe, StorageLogicalDrive::ATTR_NAME_SECTORS, "63")
                     ->hasAttribute(Interface::QORLMod::Capability::ATTR_NAME_DEFAULT_VALUE));
}

// Twelve drives split into 2 x 6, 3 x 4 or 4 x 3. RAID 50 allows all three, but RAID 60 drops the
// last, as groups of three are too small for it. Six drives in RAID 50 and eight in RAID 60 are
// the smallest arrays that form two groups.
TEST(LogicalDriveCapabilities, ParityGroupCountsPerDriveCount)
{
    struct Row {
        const char* level;
        unsigned drives;
        std::vector<std::string> counts;
    };
    // Each group needs at least three drives (RAID 50) or four (RAID 60),
    // and the drives divide evenly among the groups.
    const Row rows[] = {
        {StorageLogicalDrive::ATTR_VALUE_RAID_50, 6, {"2"}},
        {StorageLogicalDrive::ATTR_VALUE_RAID_50, 12, {"2", "3", "4"}},
        {StorageLogicalDrive::ATTR_VALUE_RAID_60, 8, {"2"}},
        {StorageLogicalDrive::ATTR_VALUE_RAID_60, 12, {"2", "3"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.level) + " on " + std::to_string(row.drives));
        TestSchema::ScopedRoot root;
        // The free space is large and the same in each row, so the drive count is what changes the
        // offer.
        const Ptr array = arrayOf(root.get(), row.drives, "100000000");
        Operations::WriteCreateLogicalDrive operation;
        const Capability level = instanceOf(operation.buildCapabilities(array),
                                            StorageLogicalDrive::ATTR_NAME_RAID, row.level);
        ASSERT_TRUE(level);
        // The group counts hang directly below the level, beside its stripe sizes, so no stripe
        // size has to be chosen to read them.
        const Capability groups = classOf(level, StorageLogicalDrive::ATTR_NAME_PARITY_GROUP_COUNT);
        ASSERT_TRUE(groups);
        std::vector<std::string> counts;
        for (auto child = groups->childrenBegin(); child != groups->childrenEnd(); ++child)
            counts.push_back((*child)->getValueString(StorageLogicalDrive::ATTR_NAME_PARITY_GROUP_COUNT).c_str());
        // Compares order as well as content. The counts must rise, which makes the first child,
        // checked next, the smallest.
        EXPECT_EQ(counts, row.counts);
        // The smallest count is the default.
        EXPECT_TRUE((*groups->childrenBegin())
                        ->hasAttributeWithValue(Interface::QORLMod::Capability::ATTR_NAME_DEFAULT_VALUE,
                                                Interface::QORLMod::Capability::ATTR_VALUE_DEFAULT_VALUE_TRUE));
    }
}

// Asks the same operation twice, first on the drive to be cached and then on the caching array.
// The first answer starts with the RAID levels; the second puts the choice of the drive above
// them.
TEST(CachingLogicalDriveCapabilities, LevelsAndSizesOfACacheForOnePrimary)
{
    // HASHING with lines of 512 blocks: caches up to 2^22 lines (2^31
    // blocks) for primaries up to 2^24 lines.
    LU_CACHE_RAM_INFO info;
    // Clears the whole structure first, so the fields and bytes not set below are zero and not
    // whatever was on the stack.
    std::memset(&info, 0, sizeof info);
    info.wValidDataLength = 16;
    info.dwMemoryAvailableForLUCacheBytes = 1048576;
    // Fills the entry byte by byte from its place in the structure, so the result does not depend
    // on the alignment or byte order of wider fields.
    auto* group = reinterpret_cast<unsigned char*>(&info) + 11;
    group[0] = 1;
    group[1] = 64;
    // Both bytes are powers of two. 22 gives 2^22 lines x 512 = 2^31 blocks for the cache, and 24
    // gives 2^24 x 512 = 2^33 blocks for the primary, far above the 100,000,000 used here.
    group[5] = 22;
    group[6] = 24;
    // Called on the class, not on an operation. The operation created further down is never handed
    // these values, so they must be stored before its capabilities are built.
    Operations::WriteCreateLogicalDrive::storeCachingInfo(info);

    TestSchema::ScopedRoot root;
    // A caching array of three drives with room far beyond the primary.
    const Ptr cachingArray = arrayOf(root.get(), 3, "400000000");
    // arrayOf makes an array without a type, so this is what turns it into a caching array.
    cachingArray->publishAttribute(Core::AttributePair(Interface::StorageMod::Array::ATTR_NAME_ARRAY_TYPE,
                                                       Interface::StorageMod::Array::ATTR_VALUE_ARRAY_TYPE_CACHE));
    const Ptr controller = cachingArray->getParent();
    // The data array takes number 1 and drives 5 and 6, clear of number 0 and drives 0 to 2, which
    // the caching array already has.
    const Ptr dataArray = addArray(controller, 1, {5, 6});
    // A healthy data drive with no caching association yet, which makes it a drive that a cache
    // can still be added to.
    const Ptr primary = addLogicalDrive(
        dataArray, 0,
        {{StorageLogicalDrive::ATTR_NAME_STATUS, Interface::StorageMod::Array::ATTR_VALUE_STATUS_OK},
         {StorageLogicalDrive::ATTR_NAME_LOGICAL_DRIVE_TYPE,
          StorageLogicalDrive::ATTR_VALUE_LOGICAL_DRIVE_TYPE_DATA},
         {StorageLogicalDrive::ATTR_NAME_CACHING_ASSOCIATION,
          StorageLogicalDrive::ATTR_VALUE_CACHING_ASSOCIATION_NONE},
         {StorageLogicalDrive::ATTR_NAME_USEABLE_BLOCKS, "100000000"}});
    // The caching array names the drives it can serve by this id, and the lookup at the end of the
    // test searches for it.
    primary->publishAttribute(Core::AttributePair(Interface::QORLMod::Device::ATTR_NAME_UNIQUE_ID, "LD-PRIMARY"));

    // Of the controller's levels only RAID 5 fits three drives without
    // parity groups. The largest cache is the primary itself (below the
    // geometry and the algorithm's 2^31 blocks); the default is a tenth.
    Operations::WriteCreateCachingLogicalDrive operation;
    const Capability onPrimary = operation.buildCapabilities(primary);
    const Capability raid = classOf(onPrimary, StorageLogicalDrive::ATTR_NAME_RAID);
    ASSERT_TRUE(raid);
    std::vector<std::string> levels;
    for (auto child = raid->childrenBegin(); child != raid->childrenEnd(); ++child)
        levels.push_back((*child)->getValueString(StorageLogicalDrive::ATTR_NAME_RAID).c_str());
    // RAID 50 needs at least 2 x 3 drives and RAID 60 at least 2 x 4, so with three drives both
    // drop out of the description's three levels.
    EXPECT_EQ(levels, std::vector<std::string>{StorageLogicalDrive::ATTR_VALUE_RAID_5});
    const Capability level = instanceOf(onPrimary, StorageLogicalDrive::ATTR_NAME_RAID,
                                        StorageLogicalDrive::ATTR_VALUE_RAID_5);
    EXPECT_TRUE(level->hasAttributeWithValue(Interface::QORLMod::Capability::ATTR_NAME_DEFAULT_VALUE,
                                             Interface::QORLMod::Capability::ATTR_VALUE_DEFAULT_VALUE_TRUE));
    const Capability size = classOf(level, StorageLogicalDrive::ATTR_NAME_USEABLE_BLOCKS);
    // The smallest of three limits wins. RAID 5 on three drives leaves about two thirds of
    // 400,000,000 blocks, some 266 million, and the algorithm allows 2^31, so the primary's
    // 100,000,000 decides.
    EXPECT_EQ(text(size, Interface::QORLMod::Capability::ATTR_NAME_MAXIMUM_VALUE), "100000000");
    EXPECT_EQ(text(size, Interface::QORLMod::Capability::ATTR_NAME_MINIMUM_VALUE), "2097152");
    // The lookups above cope with an empty node, but reading its first child would not, so the
    // test has to stop here if the size is missing.
    ASSERT_TRUE(size);
    // The default is the one instance read below the range: 100,000,000 / 10 = 10,000,000, which
    // lies above the minimum of 2,097,152 and so needs no raising.
    EXPECT_EQ(text(*size->childrenBegin(), StorageLogicalDrive::ATTR_NAME_USEABLE_BLOCKS), "10000000");

    // On the caching array the primary is offered, as the default, with
    // the same levels below it.
    const Capability onArray = operation.buildCapabilities(cachingArray);
    // The primary belongs to another array of the same controller, so the offer has to look beyond
    // the caching array's own children to find it.
    const Capability offered =
        instanceOf(onArray, StorageLogicalDrive::ATTR_NAME_PRIMARY_LUN_TO_CACHE, "LD-PRIMARY");
    ASSERT_TRUE(offered);
    EXPECT_TRUE(offered->hasAttributeWithValue(Interface::QORLMod::Capability::ATTR_NAME_DEFAULT_VALUE,
                                               Interface::QORLMod::Capability::ATTR_VALUE_DEFAULT_VALUE_TRUE));
    EXPECT_TRUE(instanceOf(offered, StorageLogicalDrive::ATTR_NAME_RAID, StorageLogicalDrive::ATTR_VALUE_RAID_5));
}

}  // namespace

}  // namespace logical_drive_capabilities_test
