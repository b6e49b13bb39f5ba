// Requests the creation operations refuse before anything changes: drives
// that cannot join a new array (an index beyond the map, a failed drive, a
// device that is no drive, mixed interfaces) and logical drives whose stripe
// or track geometry the size rules cannot divide by. The controller of these
// trees has no driver handle, so any command would fail with another result.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/attributes.h"
#include "interface/config_mod/array.h"
#include "interface/qorl_mod/device.h"
#include "interface/qorl_mod/operation_return.h"
#include "interface/storage_mod/array.h"
#include "interface/storage_mod/array_controller.h"
#include "interface/storage_mod/expander.h"
#include "interface/storage_mod/logical_drive.h"
#include "interface/storage_mod/physical_drive.h"
#include "operations/creation/write_configure_unassigned_physical_drive.h"
#include "operations/creation/write_create_array.h"
#include "operations/creation/write_create_caching_array.h"
#include "operations/creation/write_create_logical_drive.h"
#include "operations/creation/write_delete_array.h"
#include "schema/array.h"
#include "schema/array_controller.h"
#include "schema/stage_mark.h"
#include "schema/logical_drive.h"
#include "schema/physical_drive.h"
#include "testing/device_tree_builders.h"

namespace creation_arguments_test {

namespace {

using namespace TreeBuilders;

// The copy goes through c_str(), so a value would end at its first null character. The numbers and
// ids used here contain none.
Common::string text(const std::string& value)
{
    return Common::string(value.c_str());
}

// Publishes one public attribute on a device of the tree. Numbers go in as decimal text, the form
// in which the tests also read them back, for example "1000000" for a block count.
void publish(const DevicePtr& device, const char* name, const std::string& value)
{
    device->publishAttribute(Core::AttributePair(name, Core::AttributeValue(text(value))));
}

// One row of a machine's drive list. The index and the device number are separate on purpose: the
// index builds the drive object and its id, while the device number is the text that decides the
// place in an array's drive map. The row {100, "300", ...} is therefore known as PD-100 but asks
// for place 300.
struct Drive {
    unsigned index;
    const char* deviceNumber;
    const char* interface;
    const char* status;
};

// A controller taking 16 drives per array, with the drives as the reads
// publish them.
struct Machine {
    // Declared before the two members below, so it is destroyed after them: the tree outlives the
    // controller and drive pointers kept beside it.
    Tree tree;
    DevicePtr controller;
    // Kept in the order of the list, not by index or device number. With a list of 3, 44, 5,
    // drives[1] is PD-44.
    std::vector<DevicePtr> drives;

    // Builds the whole tree of one test case: a controller with the number 1 below the root, then
    // each listed drive below that controller. Nothing is read from hardware, so whatever an
    // operation looks up must be published here or by the test itself.
    explicit Machine(const std::vector<Drive>& list)
    {
        controller = attach(tree.root(), newController("1"));
        // The limit is a private attribute held in a Common::Any, which keeps the exact type it
        // was given. The cast makes that an unsigned short; the bare literal 16 would be stored as
        // an int.
        controller->publishPrivateAttribute(
            Core::PrivateAttributePair(Interface::StorageMod::ArrayController::ATTR_NAME_MAX_DRIVES_PER_ARRAY,
                                       Common::Any(static_cast<unsigned short>(16))));
        for (const Drive& drive : list) {
            const DevicePtr device = attach(controller, new Schema::PhysicalDrive(nullptr, drive.index, 0));
            // This id is how the tests name a drive in an operation's arguments. It comes from the
            // index alone, so two rows with the same index would share one id.
            publish(device, Interface::QORLMod::Device::ATTR_NAME_UNIQUE_ID, "PD-" + std::to_string(drive.index));
            publish(device, Interface::StorageMod::Expander::ATTR_NAME_DEVICE_NUMBER, drive.deviceNumber);
            publish(device, Interface::StorageMod::PhysicalDrive::ATTR_NAME_INTERFACE, drive.interface);
            // Each drive starts as unassigned. The tests read this attribute again afterwards: it
            // becomes the data type when an array takes the drive and has to be unchanged after a
            // refusal.
            publish(device, Interface::StorageMod::PhysicalDrive::ATTR_NAME_DRIVE_TYPE,
                    Interface::StorageMod::PhysicalDrive::ATTR_VALUE_DRIVE_TYPE_UNASSIGNED);
            publish(device, Interface::QORLMod::OperationReturn::ATTR_NAME_STATUS, drive.status);
            drives.push_back(device);
        }
    }

    // Counts the arrays directly below the controller. The drives are children of the same
    // controller, so the type attribute has to tell them apart; a plain count of children would
    // include both.
    std::size_t arrayCount() const
    {
        std::size_t count = 0;
        for (auto child = controller->childrenBegin(); child != controller->childrenEnd(); ++child)
            count += (*child)->hasAttributeWithValue(Interface::QORLMod::Device::ATTR_NAME_TYPE,
                                                     Interface::StorageMod::Array::ATTR_VALUE_TYPE_ARRAY)
                         ? 1
                         : 0;
        return count;
    }
};

// Runs the creation on the machine's controller with one argument per id, all under the same
// attribute name. An empty list makes a request with no drive argument at all, and a repeated id
// is passed on twice, so the operation itself has to deal with both.
Core::OperationReturn createArray(Machine& machine, const std::vector<std::string>& ids)
{
    // A fresh operation for each call, so arguments of an earlier request cannot reach the next
    // one.
    Operations::WriteCreateArray operation;
    for (const std::string& id : ids)
        operation.setArgument(Core::DeviceOperation::Argument(
            Core::DeviceOperation::eActionApply,
            Core::AttributePair(Interface::QORLMod::Device::ATTR_NAME_UNIQUE_ID, Core::AttributeValue(text(id)))));
    // The cast to a reference throws std::bad_cast if the controller node were of another class,
    // so a wrongly built tree ends the test instead of giving a misleading result.
    return operation.visit(dynamic_cast<Schema::ArrayController&>(*machine.controller));
}

// The array made last below the machine's controller; null without one.
Schema::Array* lastArray(Machine& machine)
{
    // A plain pointer that owns nothing: the tree keeps the array alive, and the pointer is good
    // only as long as the array stays there. The loop overwrites it at each match, which is why
    // the last array wins.
    Schema::Array* array = nullptr;
    for (auto child = machine.controller->childrenBegin(); child != machine.controller->childrenEnd(); ++child)
        if (auto* found = dynamic_cast<Schema::Array*>(child->get()))
            array = found;
    return array;
}

const char* SAS = Interface::StorageMod::PhysicalDrive::ATTR_VALUE_INTERFACE_SAS;
// The constant belongs to the array interface, but the rows below use its text as the status of
// physical drives too.
const char* OK = Interface::StorageMod::Array::ATTR_VALUE_STATUS_OK;

// The request names PD-3 twice and leaves PD-44 out. The new array must hold two drives, not
// three, and the drive that was not named must stay free.
TEST(CreateArrayArguments, ValidDrivesMakeANumberedArrayOfExactlyThem)
{
    Machine machine({{3, "3", SAS, OK}, {44, "44", SAS, OK}, {5, "5", SAS, OK}});
    const Core::OperationReturn result = createArray(machine, {"PD-3", "PD-5", "PD-3"});
    ASSERT_TRUE(result.isSuccess());
    // The first array on an empty controller gets the number 0, and the result hands that number
    // back to the caller.
    EXPECT_EQ(result.getValueString(Interface::StorageMod::Array::ATTR_NAME_ARRAY_NUMBER), Common::string("0"));
    ASSERT_EQ(machine.arrayCount(), 1u);
    // The first child only gives the variable its type and a starting value. Reading it needs at
    // least one child, which the three drives ensure; the loop then replaces it with the array.
    const auto* array = dynamic_cast<Schema::Array*>(machine.controller->childrenBegin()->get());
    for (auto child = machine.controller->childrenBegin(); child != machine.controller->childrenEnd(); ++child)
        if (auto* found = dynamic_cast<Schema::Array*>(child->get()))
            array = found;
    ASSERT_NE(array, nullptr);
    // Three ids were passed but PD-3 came twice, so its bit is set once and the count is 2. The
    // count together with the two bits below proves that no other drive is in the map.
    EXPECT_EQ(array->getDataDriveMap().count(), 2u);
    EXPECT_TRUE(array->getDataDriveMap().isSet(3));
    EXPECT_TRUE(array->getDataDriveMap().isSet(5));
    // drives[0] is PD-3, which was asked for and must now be a data drive; drives[1] is PD-44,
    // which was not and must still be unassigned.
    EXPECT_TRUE(
        machine.drives[0]->hasAttributeWithValue(Interface::StorageMod::PhysicalDrive::ATTR_NAME_DRIVE_TYPE,
                                                 Interface::StorageMod::PhysicalDrive::ATTR_VALUE_DRIVE_TYPE_DATA));
    EXPECT_TRUE(machine.drives[1]->hasAttributeWithValue(
        Interface::StorageMod::PhysicalDrive::ATTR_NAME_DRIVE_TYPE,
        Interface::StorageMod::PhysicalDrive::ATTR_VALUE_DRIVE_TYPE_UNASSIGNED));
}

// One refused request: the machine it runs on, the ids it asks for, and the answer expected. A
// null argument name marks a refusal that blames the request as a whole, so the test then checks
// the status alone.
struct RefusedCase {
    const char* name;
    std::vector<Drive> drives;
    std::vector<std::string> ids;
    const char* status;
    const char* argumentName;  // for ARGUMENT_INVALID
};

// In the rows for the failed drive and for the device that is no drive, PD-1 is acceptable and
// comes first. They show that a good drive ahead of a bad one is not taken before the request is
// refused. Mixed interfaces and an empty request give a plain failure, since no single argument is
// at fault.
const RefusedCase REFUSED[] = {
    // Read as 8 bits, 300 would be 44 and take that drive instead.
    {"an index beyond the drive map",
     {{100, "300", SAS, OK}, {44, "44", SAS, OK}},
     {"PD-100"},
     Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_ARGUMENT_INVALID,
     Interface::QORLMod::Device::ATTR_NAME_UNIQUE_ID},
    {"a failed drive",
     {{1, "1", SAS, OK}, {2, "2", SAS, "ATTR_VALUE_STATUS_FAILED"}},
     {"PD-1", "PD-2"},
     Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_ARGUMENT_INVALID,
     Interface::QORLMod::Device::ATTR_NAME_UNIQUE_ID},
    {"an id of a device that is no drive",
     {{1, "1", SAS, OK}},
     {"PD-1", "AC-NOT-A-DRIVE"},
     Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_ARGUMENT_INVALID,
     Interface::QORLMod::Device::ATTR_NAME_UNIQUE_ID},
    {"mixed interfaces",
     {{1, "1", Interface::StorageMod::PhysicalDrive::ATTR_VALUE_INTERFACE_SATA_SSD, OK}, {2, "2", SAS, OK}},
     {"PD-1", "PD-2"},
     Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_FAILURE,
     nullptr},
    {"no drive", {{1, "1", SAS, OK}}, {}, Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_FAILURE, nullptr},
};

// Every row must give its status and also leave no trace: no array below the controller and no
// drive with a changed type.
TEST(CreateArrayArguments, RefusedDrivesLeaveTheTreeAsItWas)
{
    for (const RefusedCase& c : REFUSED) {
        SCOPED_TRACE(c.name);
        // A new machine for each row, so a drive or array changed by one row cannot alter the
        // outcome of the next.
        Machine machine(c.drives);
        // A device that shares the id of a drive but is none: the controller.
        publish(machine.controller, Interface::QORLMod::Device::ATTR_NAME_UNIQUE_ID, "AC-NOT-A-DRIVE");
        const Core::OperationReturn result = createArray(machine, c.ids);
        EXPECT_EQ(result.getValueString(Interface::QORLMod::OperationReturn::ATTR_NAME_STATUS),
                  Common::string(c.status));
        // Comparing against a null name would build a string from a null pointer, so rows without
        // an argument name skip this check.
        if (c.argumentName != nullptr) {
            EXPECT_EQ(result.getValueString(Interface::QORLMod::OperationReturn::ATTR_NAME_ARGUMENT_NAME),
                      Common::string(c.argumentName));
        }
        EXPECT_EQ(machine.arrayCount(), 0u);
        // Covers the drives the request did not name as well as those it did, such as drive 44 in
        // the first row, which a shortened index would have taken.
        for (const DevicePtr& drive : machine.drives)
            EXPECT_TRUE(
                drive->hasAttributeWithValue(Interface::StorageMod::PhysicalDrive::ATTR_NAME_DRIVE_TYPE,
                                             Interface::StorageMod::PhysicalDrive::ATTR_VALUE_DRIVE_TYPE_UNASSIGNED));
    }
}

// The same two ids are requested in each case and only the drives behind them change. A hard disk
// fails the request with a reason, while a solid-state drive of failed status is reported as an
// invalid argument, so the two refusals are read from different attributes.
TEST(CreateCachingArrayArguments, OnlyUnassignedSolidStateDrivesOfEligibleStatus)
{
    // A null detail marks the case that succeeds; otherwise it holds the text expected in the
    // attribute that fits the status.
    struct Case {
        const char* name;
        std::vector<Drive> drives;
        const char* status;
        const char* detail;  // the argument named, or the failure reason
    };
    const char* SAS_SSD = Interface::StorageMod::PhysicalDrive::ATTR_VALUE_INTERFACE_SAS_SSD;
    const Case cases[] = {
        // Even where the controller takes solid-state arrays on its
        // accelerated path, a caching array is never put on it.
        {"two solid-state drives",
         {{1, "1", SAS_SSD, OK}, {2, "2", SAS_SSD, OK}},
         Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_SUCCESS,
         nullptr},
        {"a hard disk",
         {{1, "1", SAS_SSD, OK}, {2, "2", SAS, OK}},
         Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_FAILURE,
         Interface::ConfigMod::Array::ATTR_VALUE_OPERATION_FAILURE_REASON_INVALID_DRIVE_TYPE},
        {"a failed solid-state drive",
         {{1, "1", SAS_SSD, OK}, {2, "2", SAS_SSD, "ATTR_VALUE_STATUS_FAILED"}},
         Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_ARGUMENT_INVALID,
         Interface::QORLMod::Device::ATTR_NAME_UNIQUE_ID},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine machine(c.drives);
        // Published in every case, so the controller claims support for the accelerated path.
        // Without it the mode check in the successful case would prove nothing, because no array
        // could be put on that path anyway.
        machine.controller->publishPrivateAttribute(Core::PrivateAttributePair(
            Interface::StorageMod::ArrayController::ATTR_NAME_IO_BYPASS_SUPPORTED,
            Common::Any(Common::string(Interface::StorageMod::ArrayController::ATTR_VALUE_IO_BYPASS_SUPPORTED_TRUE))));
        Operations::WriteCreateCachingArray operation;
        for (const char* id : {"PD-1", "PD-2"})
            operation.setArgument(Core::DeviceOperation::Argument(
                Core::DeviceOperation::eActionApply,
                Core::AttributePair(Interface::QORLMod::Device::ATTR_NAME_UNIQUE_ID, Core::AttributeValue(id))));
        const Core::OperationReturn result = operation.visit(dynamic_cast<Schema::ArrayController&>(*machine.controller));
        EXPECT_EQ(result.getValueString(Interface::QORLMod::OperationReturn::ATTR_NAME_STATUS),
                  Common::string(c.status));
        // The successful case: exactly one array, of the cache type, with acceleration mode 0
        // although the controller offers the bypass.
        if (c.detail == nullptr) {
            ASSERT_EQ(machine.arrayCount(), 1u);
            for (auto child = machine.controller->childrenBegin(); child != machine.controller->childrenEnd(); ++child)
                if (auto* array = dynamic_cast<Schema::Array*>(child->get())) {
                    EXPECT_TRUE(
                        array->hasAttributeWithValue(Interface::StorageMod::Array::ATTR_NAME_ARRAY_TYPE,
                                                     Interface::StorageMod::Array::ATTR_VALUE_ARRAY_TYPE_CACHE));
                    EXPECT_EQ(array->getAccelerationMode(), 0);
                }
            // The checks below expect a refusal, with a detail text and no array, so the
            // successful case must not reach them.
            continue;
        }
        // This compares addresses, not text, so a row has to use the constant itself; a literal
        // with the same letters could pick the wrong attribute. A failure carries its reason, an
        // invalid argument carries the name of that argument.
        const char* detailName = c.status == Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_FAILURE
                                     ? Interface::QORLMod::OperationReturn::ATTR_NAME_OPERATION_FAILURE_REASON
                                     : Interface::QORLMod::OperationReturn::ATTR_NAME_ARGUMENT_NAME;
        EXPECT_EQ(result.getValueString(detailName), Common::string(c.detail));
        EXPECT_EQ(machine.arrayCount(), 0u);
    }
}

// Each case spoils one value and keeps the other at one that the staged test below creates drives
// with (stripe 128, 32 sectors). The argument named in the answer therefore shows which check
// refused the request.
TEST(CreateLogicalDriveArguments, StripeAndTrackGeometryAreCheckedBeforeAnyCommand)
{
    struct Case {
        const char* stripe;  // null: no argument
        const char* sectors;
        // The name of the argument the operation must blame. A stripe size of 0 and a missing one
        // are both reported under the stripe size.
        const char* refused;
    };
    const Case cases[] = {
        {"0", "32", Interface::StorageMod::LogicalDrive::ATTR_NAME_STRIPE_SIZE},
        {nullptr, "32", Interface::StorageMod::LogicalDrive::ATTR_NAME_STRIPE_SIZE},
        {"128", "17", Interface::StorageMod::LogicalDrive::ATTR_NAME_SECTORS},
        {"128", "0", Interface::StorageMod::LogicalDrive::ATTR_NAME_SECTORS},
    };
    for (const Case& c : cases) {
        // A std::string must not be built from a null pointer, so the case without a stripe size
        // is traced as "-/32".
        SCOPED_TRACE(std::string(c.stripe ? c.stripe : "-") + "/" + c.sectors);
        Machine machine({{1, "1", SAS, OK}, {2, "2", SAS, OK}});
        // The operation visits an array, not the controller, so a valid one has to exist first.
        // RAID 1, asked for below, gets its two drives here. The assertion stops the test if this
        // setup fails, since the search after it would find nothing.
        ASSERT_TRUE(createArray(machine, {"PD-1", "PD-2"}).isSuccess());
        Schema::Array* array = nullptr;
        for (auto child = machine.controller->childrenBegin(); child != machine.controller->childrenEnd(); ++child)
            if (auto* found = dynamic_cast<Schema::Array*>(child->get()))
                array = found;
        ASSERT_NE(array, nullptr);
        Operations::WriteCreateLogicalDrive operation;
        // Adds one argument per call to the operation, which it holds by reference, so it must not
        // be used once that operation is gone.
        auto set = [&operation](const char* name, const char* value) {
            operation.setArgument(Core::DeviceOperation::Argument(Core::DeviceOperation::eActionApply,
                                                                  Core::AttributePair(name, Core::AttributeValue(value))));
        };
        set(Interface::StorageMod::LogicalDrive::ATTR_NAME_RAID,
            Interface::StorageMod::LogicalDrive::ATTR_VALUE_RAID_1);
        set(Interface::StorageMod::LogicalDrive::ATTR_NAME_USEABLE_BLOCKS, "100000");
        set(Interface::StorageMod::LogicalDrive::ATTR_NAME_SECTORS, c.sectors);
        // Leaving the argument out is a case of its own, different from passing "0", though both
        // must end in the same answer.
        if (c.stripe != nullptr)
            set(Interface::StorageMod::LogicalDrive::ATTR_NAME_STRIPE_SIZE, c.stripe);
        const Core::OperationReturn result = operation.visit(*array);
        // The status matters as much as the refusal: a request that got as far as a command would
        // also fail here, but not as an invalid argument.
        EXPECT_EQ(result.getValueString(Interface::QORLMod::OperationReturn::ATTR_NAME_STATUS),
                  Common::string(Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_ARGUMENT_INVALID));
        EXPECT_EQ(result.getValueString(Interface::QORLMod::OperationReturn::ATTR_NAME_ARGUMENT_NAME),
                  Common::string(c.refused));
    }
}

// On an array staged as a clear would leave its controller, the creation
// sends nothing (any command would fail here) and hangs each drive into the
// tree, numbered after those there and laid out after them: 32 cylinders of
// 255 heads and 32 sectors, RAID 1 on two drives, one data drive's worth on
// each of 1,000,000 blocks.
TEST(CreateLogicalDriveOnAStagedArray, EachDriveIsNumberedAndLaidOutAfterTheOnesBefore)
{
    // Two drives of equal standing make the smallest RAID 1. Each block is written to both, so a
    // logical drive takes its full size from each of them.
    Machine machine({{1, "1", SAS, OK}, {2, "2", SAS, OK}});
    ASSERT_TRUE(createArray(machine, {"PD-1", "PD-2"}).isSuccess());
    Schema::Array* array = lastArray(machine);
    ASSERT_NE(array, nullptr);
    // Holds the array by shared pointer, so it stays alive through the test. The same node is
    // reached as a device through this pointer and as an array through the plain one.
    const DevicePtr staged = array->getSharedThis();
    // The array's controller staged for the test's length; nothing stands
    // for a read of it.
    const Schema::StageMark mark(staged->getParent(), nullptr);
    // These four values describe an empty array: 1,000,000 blocks on each drive, none of them
    // reserved, data starting at 0, and 2 x 1,000,000 free blocks over both drives. The creation
    // has to carry the offset and the free blocks forward itself.
    publish(staged, Interface::StorageMod::Array::ATTR_NAME_TOTAL_BLOCKS_PER_PHYSICAL_DRIVE, "1000000");
    publish(staged, Interface::StorageMod::Array::ATTR_NAME_RIS_BLOCKS_PER_PHYSICAL_DRIVE, "0");
    publish(staged, Interface::StorageMod::Array::ATTR_NAME_NEXT_DATA_OFFSET, "0");
    publish(staged, Interface::StorageMod::Array::ATTR_NAME_FREE_BLOCKS, "2000000");
    // One cylinder is 255 x 32 = 8,160 blocks, and 32 of them make 261,120. As a whole number of
    // cylinders, the size comes back unrounded, which the later checks rely on.
    const std::uint64_t blocks = 255 * 32 * 32;
    // The count starts at 1 so that it equals the number of drives present after each pass. Two
    // passes need 522,240 of the 1,000,000 blocks on each drive, so both fit.
    for (std::uint64_t made = 1; made <= 2; ++made) {
        SCOPED_TRACE(made);
        Operations::WriteCreateLogicalDrive operation;
        auto set = [&operation](const char* name, const std::string& value) {
            operation.setArgument(Core::DeviceOperation::Argument(
                Core::DeviceOperation::eActionApply, Core::AttributePair(name, Core::AttributeValue(text(value)))));
        };
        set(Interface::StorageMod::LogicalDrive::ATTR_NAME_RAID, Interface::StorageMod::LogicalDrive::ATTR_VALUE_RAID_1);
        set(Interface::StorageMod::LogicalDrive::ATTR_NAME_USEABLE_BLOCKS, std::to_string(blocks));
        set(Interface::StorageMod::LogicalDrive::ATTR_NAME_SECTORS, "32");
        set(Interface::StorageMod::LogicalDrive::ATTR_NAME_STRIPE_SIZE, "128");
        const Core::OperationReturn result = operation.visit(*array);
        // Stops at the first failure, since the second pass builds on what the first left in the
        // tree. The failure reason is printed with it.
        ASSERT_TRUE(result.isSuccess())
            << result.getValueString(Interface::QORLMod::OperationReturn::ATTR_NAME_OPERATION_FAILURE_REASON).c_str();
        // Numbers start at 0, so the first pass gives 0 and the second 1. The second is right only
        // if the drive of the first pass is already counted.
        EXPECT_EQ(result.getValueString(Interface::StorageMod::LogicalDrive::ATTR_NAME_DRIVE_NUMBER),
                  text(std::to_string(made - 1)));
        // The offset counts blocks on one physical drive: 261,120 after the first pass and 522,240
        // after the second.
        EXPECT_EQ(staged->getValueString(Interface::StorageMod::Array::ATTR_NAME_NEXT_DATA_OFFSET),
                  text(std::to_string(made * blocks)));
        // Free blocks count both physical drives, so each pass takes twice the logical size: 2 x
        // 738,880 = 1,477,760 remain after the first and 2 x 477,760 = 955,520 after the second.
        EXPECT_EQ(staged->getValueString(Interface::StorageMod::Array::ATTR_NAME_FREE_BLOCKS),
                  text(std::to_string(2 * (1000000 - made * blocks))));
    }
    // Gathers the numbers as the tree lists them. The comparison after the loop then checks count,
    // order and values at once, so a missing or doubled drive fails it.
    std::vector<std::string> numbers;
    for (auto child = staged->childrenBegin(); child != staged->childrenEnd(); ++child)
        if ((*child)->hasAttributeWithValue(Interface::QORLMod::Device::ATTR_NAME_TYPE,
                                            Interface::StorageMod::LogicalDrive::ATTR_VALUE_TYPE_LOGICAL_DRIVE)) {
            numbers.push_back(
                (*child)->getValueString(Interface::StorageMod::LogicalDrive::ATTR_NAME_DRIVE_NUMBER).c_str());
            EXPECT_EQ((*child)->getValueString(Interface::StorageMod::LogicalDrive::ATTR_NAME_USEABLE_BLOCKS),
                      text(std::to_string(blocks)));
        }
    EXPECT_EQ(numbers, (std::vector<std::string>{"0", "1"}));
    // The array's own map must agree with its children, with the bit of each new drive number set.
    EXPECT_TRUE(array->getLogicalDriveMap().isSet(0));
    EXPECT_TRUE(array->getLogicalDriveMap().isSet(1));
}

}  // namespace

namespace {

// Creates an array in the tree alone and deletes it again. The deletion must succeed, take the
// array from below the controller and turn both drives back from data to unassigned.
TEST(DeleteArrayOfTheTreeOnly, AnArrayWithoutLogicalDrivesLeavesTheTreeAndFreesItsDrives)
{
    Machine machine({{1, "1", SAS, OK}, {2, "2", SAS, OK}});
    ASSERT_TRUE(createArray(machine, {"PD-1", "PD-2"}).isSuccess());
    Schema::Array* array = nullptr;
    for (auto child = machine.controller->childrenBegin(); child != machine.controller->childrenEnd(); ++child)
        if (auto* found = dynamic_cast<Schema::Array*>(child->get()))
            array = found;
    ASSERT_NE(array, nullptr);
    // The controller never learnt of the array: nothing may be sent for it,
    // and this controller has no handle, so any command would fail.
    Operations::WriteDeleteArray operation;
    // The array leaves the tree in this call, so the plain pointer must not be read afterwards.
    // The checks below use the machine's controller and drives instead.
    const Core::OperationReturn result = operation.visit(*array);
    EXPECT_TRUE(result.isSuccess())
        << result.getValueString(Interface::QORLMod::OperationReturn::ATTR_NAME_STATUS).c_str();
    EXPECT_EQ(machine.arrayCount(), 0u);
    for (const DevicePtr& drive : machine.drives)
        EXPECT_TRUE(
            drive->hasAttributeWithValue(Interface::StorageMod::PhysicalDrive::ATTR_NAME_DRIVE_TYPE,
                                         Interface::StorageMod::PhysicalDrive::ATTR_VALUE_DRIVE_TYPE_UNASSIGNED));
}

}  // namespace

namespace {

// Tests the split of free drives into data drives and spares on its own, without creating an
// array. Drives that fit neither list stay behind: RAID 1 on five drives with a spare uses 2 + 1
// and leaves two, and RAID 5 on eighteen uses 15 and leaves three, enough for another RAID 5.
TEST(ConfigureUnassignedDrives, EachPassTakesWhatTheLevelUsesAndASpareOnRequest)
{
    struct Case {
        const char* raid;
        unsigned drives;
        // Whether a spare is asked for, which does not mean one is given. The RAID 1 case on two
        // drives asks and gets none, because both drives are needed for data.
        bool spare;
        std::size_t data;
        std::size_t spares;
    };
    // Worked out from the minimum drive counts and the trim rules.
    const Case cases[] = {
        {Interface::StorageMod::LogicalDrive::ATTR_VALUE_RAID_5, 18, false, 15, 0},  // then 3 in the next pass
        {Interface::StorageMod::LogicalDrive::ATTR_VALUE_RAID_10, 7, true, 6, 1},
        {Interface::StorageMod::LogicalDrive::ATTR_VALUE_RAID_1, 5, true, 2, 1},
        {Interface::StorageMod::LogicalDrive::ATTR_VALUE_RAID_1, 2, true, 2, 0},  // 2 drives are not more than 2
        {Interface::StorageMod::LogicalDrive::ATTR_VALUE_RAID_0, 4, true, 4, 0},  // RAID 0 never takes a spare
        {Interface::StorageMod::LogicalDrive::ATTR_VALUE_RAID_1E, 4, false, 3, 0},
        {Interface::StorageMod::LogicalDrive::ATTR_VALUE_RAID_6, 18, true, 17, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.raid) + " on " + std::to_string(c.drives));
        // The drives get the ids PD-0 upward and all carry the device number "0". No array is
        // built from them here, so no two of them compete for a place in a drive map.
        std::vector<Drive> list;
        for (unsigned i = 0; i < c.drives; ++i)
            list.push_back({i, "0", SAS, OK});
        Machine machine(list);
        // A copy in the order of the machine's list. That order matters, because the check at the
        // end expects the spare to come from its front.
        Operations::WriteConfigureUnassignedPhysicalDrive::DeviceList candidates(machine.drives.begin(),
                                                                                 machine.drives.end());
        // Both lists start empty and are filled by the split, so their sizes are exactly what this
        // one pass chose.
        Operations::WriteConfigureUnassignedPhysicalDrive::DeviceList data;
        Operations::WriteConfigureUnassignedPhysicalDrive::DeviceList spares;
        Operations::WriteConfigureUnassignedPhysicalDrive::splitDataAndSpareDrives(machine.controller, candidates, c.raid,
                                                                                  c.spare, data, spares);
        EXPECT_EQ(data.size(), c.data);
        EXPECT_EQ(spares.size(), c.spares);
        // The spare is taken from the front of the candidates, not the end. The addresses are
        // compared, so it has to be the very same drive object. Cases without a spare skip this,
        // as an empty list has no front.
        if (c.spares == 1) {
            EXPECT_EQ(spares.front().get(), machine.drives.front().get());
        }
    }
}

}  // namespace

}  // namespace creation_arguments_test
