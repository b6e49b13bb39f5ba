// Heal against the driver-library stand-in's transformations.json: array D,
// a RAID 5 on drives 12 to 14 whose drive 14 has failed, takes unassigned
// drive 15 in its place. The commit reads the logical drive's status (0x12)
// before it writes: a degraded drive is changed (0x54), a failed one set
// whole (0x51). Each scenario runs in a fresh child (the library binding is
// process-wide) with the tree as discovery would build it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/attributes.h"
#include "core/device_association.h"
#include "interface/qorl_mod/device.h"
#include "interface/storage_mod/array.h"
#include "interface/storage_mod/array_controller.h"
#include "interface/storage_mod/logical_drive.h"
#include "interface/storage_mod/physical_drive.h"
#include "operations/transformation/write_heal_array.h"
#include "operations/transformation_support.h"
#include "schema/logical_drive.h"
#include "schema/physical_drive.h"
#include "testing/schema_tree.h"
#include "testing/stand_in_handles.h"
#include "testing/stand_in_run.h"

namespace heal_array_test {

namespace {

using namespace SchemaTree;
using StandInTest::ChildChecks;

[[noreturn]] void runHeal(const char* replacement)
{
    ChildChecks checks;
    Ptr tree = SchemaTree::root();
    Ptr controller = attach(tree, SchemaTree::controller("slot1", StandInHandles::controller()));
    publish(controller, Interface::StorageMod::ArrayController::ATTR_NAME_PHYSICAL_DRIVE_COUNT, "17");
    Ptr array = attach(controller, SchemaTree::array(3, {12, 13, 14}));
    publish(array, Interface::StorageMod::Array::ATTR_NAME_INTERFACE, "ATTR_VALUE_INTERFACE_SAS");
    publish(array, Interface::StorageMod::Array::ATTR_NAME_TOTAL_BLOCKS_PER_PHYSICAL_DRIVE, "4194304");
    publish(array, Interface::StorageMod::Array::ATTR_NAME_RIS_BLOCKS_PER_PHYSICAL_DRIVE, "32768");
    Common::shared_ptr<Core::DeviceAssociation> data(
        new Core::DeviceAssociation(Interface::StorageMod::Array::ASSOCIATION_DATA_DRIVE));
    for (unsigned index : {12u, 13u, 14u, 15u}) {
        Ptr drive(new Schema::PhysicalDrive(nullptr, static_cast<std::uint16_t>(index), 0));
        attach(controller, drive);
        publish(drive, Interface::QORLMod::Device::ATTR_NAME_UNIQUE_ID, ("PD-" + std::to_string(index)).c_str());
        publish(drive, Interface::StorageMod::Array::ATTR_NAME_INTERFACE, "ATTR_VALUE_INTERFACE_SAS");
        publish(drive, Interface::StorageMod::PhysicalDrive::ATTR_NAME_TOTAL_BLOCKS, "4194304");
        publish(drive, Interface::StorageMod::PhysicalDrive::ATTR_NAME_RIS_BLOCKS, "32768");
        publish(drive, Interface::StorageMod::PhysicalDrive::ATTR_NAME_DRIVE_TYPE,
                index == 15 ? "ATTR_VALUE_DRIVE_TYPE_UNASSIGNED" : "ATTR_VALUE_DRIVE_TYPE_DATA");
        publish(drive, Interface::StorageMod::Array::ATTR_NAME_STATUS,
                index == 14 ? "ATTR_VALUE_STATUS_FAILED" : "ATTR_VALUE_STATUS_OK");
        if (index != 15)
            data->addDevice(drive);
    }
    array->publishAssociation(data);
    Ptr logicalDrive = attach(array, SchemaTree::logicalDrive(4));
    for (const auto& [name, value] : std::vector<std::pair<const char*, const char*>>{
             {Interface::StorageMod::LogicalDrive::ATTR_NAME_DRIVE_NUMBER, "4"},
             {Interface::StorageMod::LogicalDrive::ATTR_NAME_RAID,
              Interface::StorageMod::LogicalDrive::ATTR_VALUE_RAID_5},
             {Interface::StorageMod::LogicalDrive::ATTR_NAME_STRIPE_SIZE, "128"},
             {Interface::StorageMod::LogicalDrive::ATTR_NAME_SECTORS, "32"},
             {Interface::StorageMod::LogicalDrive::ATTR_NAME_USEABLE_BLOCKS, "1028160"},
             {Interface::StorageMod::LogicalDrive::ATTR_NAME_BLOCKS_PER_DRIVE, "514112"},
             {Interface::StorageMod::LogicalDrive::ATTR_NAME_DATA_OFFSET, "0"},
             {Interface::StorageMod::LogicalDrive::ATTR_NAME_DRIVES_FOR_FAULT_TOLERANCE, "1"}})
        publish(logicalDrive, name, value);

    Operations::WriteHealArray operation;
    operation.setArgument(Core::DeviceOperation::Argument(
        Core::DeviceOperation::eActionApply,
        Core::AttributePair(Interface::QORLMod::Device::ATTR_NAME_UNIQUE_ID, Core::AttributeValue(replacement))));
    const Core::OperationReturn result = operation.visit(dynamic_cast<Schema::Array&>(*array));
    checks.expect(
        result.isSuccess(),
        std::string("result ") + result.getValueString(Interface::StorageMod::Array::ATTR_NAME_STATUS).c_str());
    checks.finish();
}

class HealArray : public StandInRun {
protected:
    // Opcode and unit of the commands the heal sent to logical drive 4.
    std::vector<std::string> commands() const
    {
        std::vector<std::string> sent;
        for (auto line : logged("control"))
            if (line["code"] == "0x8001" && line["unit"] == "0x0004" &&
                (line["opcode"] == "0x50" || line["opcode"] == "0x12" || line["opcode"] == "0x51" ||
                 line["opcode"] == "0x54"))
                sent.push_back(line["opcode"]);
        return sent;
    }
    // The saved state without white space.
    std::string state() const
    {
        std::string compact;
        for (const char c : StandInTest::readFile(file("state.json")))
            if (c != ' ' && c != '\n')
                compact += c;
        return compact;
    }
};

TEST_F(HealArray, ADegradedDriveIsChangedOntoTheReplacement)
{
    environment("transformations.json", "", {{"KRNVXM_STATE", file("state.json")}});
    EXPECT_CHILD_PASSES(runHeal("PD-15"));
    EXPECT_EQ(commands(), (std::vector<std::string>{"0x50", "0x12", "0x54"}));
    // The logical drive now lives on drives 12, 13 and 15.
    EXPECT_NE(state().find("\"drives\":[12,13,15]"), std::string::npos);
    EXPECT_EQ(state().find("\"drives\":[12,13,14]"), std::string::npos);
    // The controller rebuilds it onto the new drive (unit status 5).
    EXPECT_NE(state().find("\"unit_status\":5"), std::string::npos);
}

TEST_F(HealArray, AFailedDriveIsSetWhole)
{
    std::string fixture = StandInTest::readFile(StandInTest::fixturePath("transformations.json"));
    const std::string degraded = "\"unit_status\": 3";
    fixture.replace(fixture.find(degraded), degraded.size(), "\"unit_status\": 1");
    StandInTest::writeFile(file("failed.json"), fixture);
    environment("transformations.json", "", {{"KRNVXM_STATE", file("state.json")}});
    setenv("KRNVXM_FIXTURE", file("failed.json").c_str(), 1);
    EXPECT_CHILD_PASSES(runHeal("PD-15"));
    EXPECT_EQ(commands(), (std::vector<std::string>{"0x50", "0x12", "0x51"}));
}

TEST_F(HealArray, ADriveAlreadyInTheArrayIsRefusedBeforeAnyCommand)
{
    environment("transformations.json", "", {{"KRNVXM_STATE", file("state.json")}});
    EXPECT_EXIT(runHeal("PD-13"), ::testing::ExitedWithCode(1), "");
    EXPECT_TRUE(commands().empty());
}

}  // namespace

}  // namespace heal_array_test
