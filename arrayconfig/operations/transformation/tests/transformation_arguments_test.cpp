// Requests the array and logical-drive transformations refuse before their
// staged layout is written: drives the operation would not offer (another
// array's drive, a failed one, one of another interface or too small, a
// drive that is no data drive of a shrinking array) and sizes that cannot be
// a logical drive's new size. The controller of these trees has no driver
// handle, so a request that got past its checks fails with another status.
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "core/attributes.h"
#include "core/device_association.h"
#include "interface/config_mod/array.h"
#include "interface/qorl_mod/capability.h"
#include "interface/qorl_mod/device.h"
#include "interface/qorl_mod/operation_return.h"
#include "interface/qorl_mod/unavailable_operation_reason.h"
#include "interface/storage_mod/array.h"
#include "interface/storage_mod/array_controller.h"
#include "interface/storage_mod/logical_drive.h"
#include "interface/storage_mod/physical_drive.h"
#include "operations/transformation/write_expand_array.h"
#include "operations/transformation/write_extend_logical_drive.h"
#include "operations/transformation/write_heal_array.h"
#include "operations/transformation/write_remove_array_gaps.h"
#include "operations/transformation/write_shrink_array.h"
#include "operations/transformation_support.h"
#include "schema/array.h"
#include "schema/logical_drive.h"
#include "schema/physical_drive.h"
#include "testing/schema_tree.h"

namespace transformation_arguments_test {

namespace {

using namespace SchemaTree;

struct Drive {
    unsigned index;
    const char* type;
    const char* interface;
    const char* status;
    const char* blocks;
};

// Array 0 on drives 0-3 with one RAID 5 logical drive, array 1 on drives 4
// and 5, and further drives as given; 8 drives at most per array.
struct Machine {
    Ptr root = SchemaTree::root();
    Ptr controller;
    Ptr array;
    Ptr logicalDrive;
    std::vector<Ptr> physical;

    explicit Machine(const std::vector<Drive>& extra)
    {
        controller = attach(root, SchemaTree::controller("slot1"));
        controller->publishPrivateAttribute(
            Core::PrivateAttributePair(Interface::StorageMod::ArrayController::ATTR_NAME_MAX_DRIVES_PER_ARRAY,
                                       Common::Any(static_cast<unsigned short>(8))));
        array = attach(controller, SchemaTree::array(0, {0, 1, 2, 3}));
        attach(controller, SchemaTree::array(1, {4, 5}));
        publish(array, Interface::StorageMod::PhysicalDrive::ATTR_NAME_INTERFACE, "ATTR_VALUE_INTERFACE_SAS");
        publish(array, Interface::StorageMod::Array::ATTR_NAME_TOTAL_BLOCKS_PER_PHYSICAL_DRIVE, "100000");
        publish(array, Interface::StorageMod::Array::ATTR_NAME_FREE_BLOCKS, "200000");
        std::vector<Drive> drives = {
            {0, "ATTR_VALUE_DRIVE_TYPE_DATA", "ATTR_VALUE_INTERFACE_SAS", "ATTR_VALUE_STATUS_OK", "100000"},
            {1, "ATTR_VALUE_DRIVE_TYPE_DATA", "ATTR_VALUE_INTERFACE_SAS", "ATTR_VALUE_STATUS_OK", "100000"},
            {2, "ATTR_VALUE_DRIVE_TYPE_DATA", "ATTR_VALUE_INTERFACE_SAS", "ATTR_VALUE_STATUS_OK", "100000"},
            {3, "ATTR_VALUE_DRIVE_TYPE_DATA", "ATTR_VALUE_INTERFACE_SAS", "ATTR_VALUE_STATUS_OK", "100000"},
            {4, "ATTR_VALUE_DRIVE_TYPE_DATA", "ATTR_VALUE_INTERFACE_SAS", "ATTR_VALUE_STATUS_OK", "100000"},
            {5, "ATTR_VALUE_DRIVE_TYPE_DATA", "ATTR_VALUE_INTERFACE_SAS", "ATTR_VALUE_STATUS_OK", "100000"},
        };
        drives.insert(drives.end(), extra.begin(), extra.end());
        for (const Drive& drive : drives) {
            Ptr device(new Schema::PhysicalDrive(nullptr, static_cast<std::uint16_t>(drive.index), 0));
            attach(controller, device);
            publish(device, Interface::QORLMod::Device::ATTR_NAME_UNIQUE_ID,
                    ("PD-" + std::to_string(drive.index)).c_str());
            publish(device, Interface::StorageMod::PhysicalDrive::ATTR_NAME_DRIVE_TYPE, drive.type);
            publish(device, Interface::StorageMod::PhysicalDrive::ATTR_NAME_INTERFACE, drive.interface);
            publish(device, Interface::QORLMod::OperationReturn::ATTR_NAME_STATUS, drive.status);
            publish(device, Interface::StorageMod::PhysicalDrive::ATTR_NAME_TOTAL_BLOCKS, drive.blocks);
            publish(device, "ATTR_NAME_RIS_BLOCKS", "0");
            physical.push_back(device);
        }
        Common::shared_ptr<Core::DeviceAssociation> data(
            new Core::DeviceAssociation(Interface::StorageMod::Array::ASSOCIATION_DATA_DRIVE));
        for (int index = 0; index < 4; ++index)
            data->addDevice(physical[static_cast<std::size_t>(index)]);
        array->publishAssociation(data);
        logicalDrive = attach(array, SchemaTree::logicalDrive(0));
        publish(logicalDrive, Interface::StorageMod::LogicalDrive::ATTR_NAME_RAID,
                Interface::StorageMod::LogicalDrive::ATTR_VALUE_RAID_5);
        publish(logicalDrive, Interface::StorageMod::LogicalDrive::ATTR_NAME_STRIPE_SIZE, "128");
        publish(logicalDrive, Interface::StorageMod::LogicalDrive::ATTR_NAME_SECTORS, "32");
        publish(logicalDrive, Interface::StorageMod::LogicalDrive::ATTR_NAME_USEABLE_BLOCKS, "81600");
        publish(logicalDrive, Interface::StorageMod::PhysicalDrive::ATTR_NAME_TOTAL_BLOCKS, "108800");
    }
};

void setArgument(Core::DeviceOperation& operation, const char* name, const std::string& value)
{
    operation.setArgument(Core::DeviceOperation::Argument(
        Core::DeviceOperation::eActionApply, Core::AttributePair(name, Core::AttributeValue(value.c_str()))));
}

std::string statusOf(const Core::OperationReturn& result)
{
    return result.getValueString(Interface::QORLMod::OperationReturn::ATTR_NAME_STATUS).c_str();
}

const Drive UNASSIGNED = {6, "ATTR_VALUE_DRIVE_TYPE_UNASSIGNED", "ATTR_VALUE_INTERFACE_SAS", "ATTR_VALUE_STATUS_OK",
                          "100000"};

// A named drive that joins an array: the one it may take, and one row per rule
// that refuses a drive.
struct CandidateRow {
    const char* name;
    Drive drive;
    bool refused;
};
const CandidateRow CANDIDATE_ROWS[] = {
    {"an unassigned drive of the array's interface", UNASSIGNED, false},
    {"another array's data drive",
     {4, "ATTR_VALUE_DRIVE_TYPE_DATA", "ATTR_VALUE_INTERFACE_SAS", "ATTR_VALUE_STATUS_OK", "100000"}, true},
    {"a failed drive",
     {6, "ATTR_VALUE_DRIVE_TYPE_UNASSIGNED", "ATTR_VALUE_INTERFACE_SAS", "ATTR_VALUE_STATUS_FAILED", "100000"}, true},
    {"a drive of another interface",
     {6, "ATTR_VALUE_DRIVE_TYPE_UNASSIGNED", "ATTR_VALUE_INTERFACE_SATA", "ATTR_VALUE_STATUS_OK", "100000"}, true},
};

TEST(TransformationArguments, ExpansionTakesOnlyTheDrivesItOffers)
{
    std::vector<CandidateRow> rows(std::begin(CANDIDATE_ROWS), std::end(CANDIDATE_ROWS));
    rows.push_back({"a drive one block too small",
                    {6, "ATTR_VALUE_DRIVE_TYPE_UNASSIGNED", "ATTR_VALUE_INTERFACE_SAS", "ATTR_VALUE_STATUS_OK", "99999"},
                    true});
    for (const CandidateRow& row : rows) {
        Machine machine(row.drive.index == 4 ? std::vector<Drive>{} : std::vector<Drive>{row.drive});
        Operations::WriteExpandArray operation;
        setArgument(operation, Interface::ConfigMod::Array::ATTR_NAME_EXPAND_TYPE,
                    Interface::StorageMod::ArrayController::ATTR_VALUE_EXPAND_TYPE_ORIGINAL);
        setArgument(operation, Interface::QORLMod::Device::ATTR_NAME_UNIQUE_ID,
                    "PD-" + std::to_string(row.drive.index));
        const Core::OperationReturn result = operation.visit(dynamic_cast<Schema::Array&>(*machine.array));
        EXPECT_EQ(statusOf(result) == Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_ARGUMENT_INVALID,
                  row.refused)
            << row.name;
        EXPECT_NE(statusOf(result), Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_SUCCESS) << row.name;
    }
}

TEST(TransformationArguments, ShrinkTakesOutOnlyTheArraysOwnDrives)
{
    struct Row {
        const char* name;
        const char* id;
        bool refused;
    };
    const Row rows[] = {
        {"a data drive of the array", "PD-3", false},
        {"a data drive of another array", "PD-4", true},
        {"an unassigned drive", "PD-6", true},
        {"no drive at all", "PD-9", true},
    };
    for (const Row& row : rows) {
        Machine machine({UNASSIGNED});
        Operations::WriteShrinkArray operation;
        setArgument(operation, Interface::StorageMod::ArrayController::ATTR_NAME_SHRINK_TYPE,
                    Interface::StorageMod::ArrayController::ATTR_VALUE_SHRINK_TYPE_ORIGINAL);
        setArgument(operation, Interface::QORLMod::Device::ATTR_NAME_UNIQUE_ID, row.id);
        const Core::OperationReturn result = operation.visit(dynamic_cast<Schema::Array&>(*machine.array));
        EXPECT_EQ(statusOf(result) == Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_ARGUMENT_INVALID,
                  row.refused)
            << row.name;
        EXPECT_NE(statusOf(result), Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_SUCCESS) << row.name;
    }
}

TEST(TransformationArguments, ExtensionRefusesSizesThatCannotBeTheNewSize)
{
    struct Row {
        const char* name;
        const char* size;  // nullptr: no argument
        bool refused;
    };
    // Total 108,800 + free 200,000 = 308,800 blocks on 4 drives: 77,200 per
    // drive, 77,184 in whole 128-block strips, 231,552 + 16 = 231,568 on 3
    // data drives, cut to whole cylinders of 8,160: 228,480 blocks.
    const Row rows[] = {
        {"the maximum", "228480", false},
        {"a smaller size", "40800", false},
        {"no size", nullptr, true},
        {"a size of 0", "0", true},
        {"a size that is no number", "12x", true},
        {"a size beyond the maximum's mebibyte", "229376", true},
    };
    for (const Row& row : rows) {
        Machine machine({});
        Operations::WriteExtendLogicalDrive operation;
        if (row.size != nullptr)
            setArgument(operation, Interface::StorageMod::LogicalDrive::ATTR_NAME_USEABLE_BLOCKS, row.size);
        const Core::OperationReturn result = operation.visit(dynamic_cast<Schema::LogicalDrive&>(*machine.logicalDrive));
        EXPECT_EQ(statusOf(result) == Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_ARGUMENT_INVALID,
                  row.refused)
            << row.name;
        EXPECT_NE(statusOf(result), Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_SUCCESS) << row.name;
    }
}

TEST(TransformationArguments, HealTakesOnlyTheDrivesItOffers)
{
    // Data drive 3 has failed; one replacement is named.
    const auto& rows = CANDIDATE_ROWS;
    for (const CandidateRow& row : rows) {
        Machine machine(row.drive.index == 4 ? std::vector<Drive>{} : std::vector<Drive>{row.drive});
        publish(machine.physical[3], Interface::QORLMod::OperationReturn::ATTR_NAME_STATUS,
                Interface::StorageMod::LogicalDrive::ATTR_VALUE_STATUS_FAILED);
        Operations::WriteHealArray operation;
        setArgument(operation, Interface::QORLMod::Device::ATTR_NAME_UNIQUE_ID,
                    "PD-" + std::to_string(row.drive.index));
        const Core::OperationReturn result = operation.visit(dynamic_cast<Schema::Array&>(*machine.array));
        EXPECT_EQ(statusOf(result) == Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_ARGUMENT_INVALID,
                  row.refused)
            << row.name;
        EXPECT_NE(statusOf(result), Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_SUCCESS) << row.name;
    }
}

TEST(TransformationArguments, ExtensionPublishesTheWorkedOutMaximum)
{
    Machine machine({});
    Operations::WriteExtendLogicalDrive operation;
    const auto root = operation.buildCapabilities(machine.logicalDrive);
    const auto range =
        Operations::Transformation::childClass(root, Interface::StorageMod::LogicalDrive::ATTR_NAME_USEABLE_BLOCKS);
    ASSERT_TRUE(range);
    EXPECT_EQ(std::string(range->getValueString(Interface::QORLMod::Capability::ATTR_NAME_MAXIMUM_VALUE).c_str()),
              "228480");
    EXPECT_EQ(std::string(range->getValueString(Interface::QORLMod::Capability::ATTR_NAME_MINIMUM_VALUE).c_str()),
              "81600");
}

TEST(TransformationFilters, RemovingGapsIsOfferedOnlyOnAnArrayWithGaps)
{
    struct Row {
        const char* name;
        const char* arrayStatus;  // nullptr: none
        bool failedDrive;
        const char* reason;  // "": available
    };
    const Row rows[] = {
        {"logical drives not contiguous", "ATTR_VALUE_STATUS_LOGICAL_DRIVES_NOT_CONTIGUOUS", false, ""},
        {"an array without gaps", "ATTR_VALUE_STATUS_OK", false, "ATTR_VALUE_UNAVAILABLE_REASON_ARRAY_HAS_NO_GAPS"},
        {"no array status", nullptr, false, "ATTR_VALUE_UNAVAILABLE_REASON_ARRAY_STATUS_NOT_OK"},
        {"another status", "ATTR_VALUE_STATUS_HAS_FAILED_DRIVES", false, "ATTR_VALUE_UNAVAILABLE_REASON_ARRAY_STATUS_NOT_OK"},
        {"a failed logical drive", "ATTR_VALUE_STATUS_LOGICAL_DRIVES_NOT_CONTIGUOUS", true,
         "ATTR_VALUE_UNAVAILABLE_REASON_ARRAY_HAS_FAILED_LOGICAL_DRIVE"},
    };
    for (const Row& row : rows) {
        Machine machine({});
        publish(machine.controller, Interface::StorageMod::ArrayController::ATTR_NAME_TRANSFORMATION_CACHE_SIZE,
                "2048");
        publish(machine.controller, "ATTR_NAME_CACHE_STATUS", "ATTR_VALUE_CACHE_STATUS_OK");
        publish(machine.controller, Interface::QORLMod::OperationReturn::ATTR_NAME_STATUS,
                Interface::StorageMod::Array::ATTR_VALUE_STATUS_OK);
        publish(machine.array, "ATTR_NAME_ARRAY_TYPE", "ATTR_VALUE_ARRAY_TYPE_DATA");
        dynamic_cast<Schema::Array&>(*machine.array).getLogicalDriveMap().set(0);
        if (row.arrayStatus != nullptr)
            publish(machine.array, Interface::QORLMod::OperationReturn::ATTR_NAME_STATUS, row.arrayStatus);
        if (row.failedDrive)
            publish(machine.logicalDrive, Interface::QORLMod::OperationReturn::ATTR_NAME_STATUS,
                    Interface::StorageMod::LogicalDrive::ATTR_VALUE_STATUS_FAILED);
        Operations::WriteRemoveArrayGaps operation;
        const Core::FilterReturn result = operation.pFilterImpl()->evaluate(machine.array);
        EXPECT_EQ(
            std::string(
                result.getValueString(Interface::QORLMod::UnavailableOperationReason::ATTR_NAME_UNAVAILABLE_REASON)
                    .c_str()),
            row.reason)
            << row.name;
        EXPECT_EQ(result.isAvailable(), std::string(row.reason).empty()) << row.name;
    }
}

}  // namespace

}  // namespace transformation_arguments_test
