// The controller information read against the driver-library stand-in: the
// commands it sends by location and family, the controller state it leaves,
// and a failed command that turns into the communication-error state. Each
// scenario runs in a fresh child process (the library binding is
// process-wide).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/attributes.h"
#include "interface/qorl_mod/operation_return.h"
#include "interface/storage_mod/array.h"
#include "interface/storage_mod/array_controller.h"
#include "interface/storage_mod/logical_drive.h"
#include "reads/capability_controller_publisher.h"
#include "reads/read_array_controller_info.h"
#include "schema/array_controller.h"
#include "schema/mod_root.h"
#include "schema/storage_system.h"
#include "testing/stand_in_handles.h"
#include "testing/stand_in_run.h"

namespace read_array_controller_info_test {

namespace {

using StandInTest::ChildChecks;

constexpr char KNOWN_FAMILY[] = "ATTR_VALUE_CONTROLLER_FIRMWARE_FAMILY_CORVEN";

// Ignores its argument, so the family a scenario gets does not depend on what the controller
// reports.
Common::string knownFamily(const Common::string&)
{
    return Common::string(KNOWN_FAMILY);
}

// Counterpart of knownFamily for the case in which the read must send no command.
Common::string unknownFamily(const Common::string&)
{
    return Common::string(Interface::StorageMod::ArrayController::ATTR_VALUE_CONTROLLER_FIRMWARE_FAMILY_UNKNOWN);
}

// One run of readController, filled in by position, so the field order matters to every test
// below. expectSuccess and state are independent: the newer-layout case succeeds as an operation
// and still leaves a controller state.
struct Scenario {
    const char* location;
    bool familyKnown;
    bool latePass;
    bool expectSuccess;
    const char* state;  // empty: no state, status OK
};

// Performs one read on a controller that has no parent, then checks what it published. The checks
// after the late-pass branch apply to the first pass only.
[[noreturn]] void readController(Scenario scenario)
{
    ChildChecks checks;
    // The lookup has to be replaced before the read runs, because the family decides whether any
    // command is sent. The replacement is global, but it ends with the child process.
    Operations::setFirmwareFamilyLookup(scenario.familyKnown ? &knownFamily : &unknownFamily);
    Common::shared_ptr<Core::Device> device(
        new Schema::ArrayController(StandInHandles::controller(), false, 32, 128, "stand-in"));
    device->publishAttribute(Core::AttributePair(Interface::StorageMod::ArrayController::ATTR_NAME_LOCATION,
                                                 Core::AttributeValue(scenario.location)));
    Common::shared_ptr<Core::DeviceOperation> read(new Operations::ReadArrayControllerInfo());
    // The number given to the context selects the pass: 1 for the ordinary read, 2 for the late
    // one.
    read->setContext(Common::shared_ptr<Core::OperationContext>(new Core::OperationContext(scenario.latePass ? 2 : 1)));
    const Core::OperationReturn result = device->performOperation(read);
    checks.expect(
        result.isSuccess() == scenario.expectSuccess,
        std::string("result ") + result.getValueString(Interface::QORLMod::OperationReturn::ATTR_NAME_STATUS).c_str());
    // The late pass must not publish a status at all, so absence is checked instead of a value. No
    // logical drive was published below this device, hence the count "0". finish() ends the child
    // here, before the first-pass checks.
    if (scenario.latePass) {
        checks.expect(!device->hasAttribute(Interface::QORLMod::OperationReturn::ATTR_NAME_STATUS),
                      "the late pass leaves the status alone");
        checks.expect(
            device->getValueString(Interface::StorageMod::ArrayController::ATTR_NAME_DATA_LOGICAL_DRIVE_COUNT) == "0",
            "data count");
        checks.finish();
    }
    // A controller without a state is expected to read back as an empty string, which is how a
    // scenario writes "no state".
    const std::string state =
        device->getValueString(Interface::StorageMod::ArrayController::ATTR_NAME_CONTROLLER_STATE).c_str();
    checks.expect(state == scenario.state, "state " + state);
    const std::string status = device->getValueString(Interface::QORLMod::OperationReturn::ATTR_NAME_STATUS).c_str();
    // The expected status follows from the state just read: empty goes with OK, anything else with
    // not OK.
    checks.expect(status == (state.empty() ? Interface::StorageMod::Array::ATTR_VALUE_STATUS_OK
                                           : Interface::StorageMod::ArrayController::ATTR_VALUE_STATUS_NOT_OK),
                  "status " + status);
    // The family is kept as a private attribute, and it must be there for an unknown family too,
    // holding the unknown constant.
    checks.expect(
        device->getPrivateAttribute(Interface::StorageMod::ArrayController::ATTR_NAME_CONTROLLER_FIRMWARE_FAMILY)
                .toString() ==
            (scenario.familyKnown
                 ? KNOWN_FAMILY
                 : Interface::StorageMod::ArrayController::ATTR_VALUE_CONTROLLER_FIRMWARE_FAMILY_UNKNOWN),
        "private family");
    // This also covers the newer-layout scenario, which succeeds with a known family: its identify
    // data must be published although the read stops early.
    if (scenario.expectSuccess && scenario.familyKnown)
        checks.expect(
            device->hasAttribute(Interface::StorageMod::ArrayController::ATTR_NAME_CONTROLLER_DISABLED_CONFIG_STATUS),
            "identify published");
    checks.finish();
}

class ControllerInformationRead : public StandInRun {
protected:
    // Opcodes of the logged control calls with code 0x8001, in the order they were sent. Calls
    // with another code are left out, and a command that was made to fail still appears.
    std::vector<std::string> opcodes() const
    {
        std::vector<std::string> sent;
        for (auto line : logged("control"))
            if (line["code"] == "0x8001")
                sent.push_back(line["opcode"]);
        return sent;
    }
};

// The common start of a full read of devices_local_controller.json: 0x11 once, then 0x50 for each
// of its three logical drives.
const std::vector<std::string> IDENTIFY_AND_THREE_LOGICAL_DRIVES = {"0x11", "0x50", "0x50", "0x50"};

// Takes head by value, so the shared constant stays as it is. Adding {"0x66"} to it, for example,
// gives a list of five opcodes.
std::vector<std::string> plus(std::vector<std::string> head, const std::vector<std::string>& tail)
{
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

// Four common commands and five more, nine in all. The comparison is exact, so an extra, missing
// or reordered command fails the test.
TEST_F(ControllerInformationRead, LocalControllerReadsParametersSurfaceAndMnp)
{
    environment("devices_local_controller.json");
    EXPECT_CHILD_PASSES(
        readController({Interface::StorageMod::ArrayController::ATTR_VALUE_LOCATION_LOCAL, true, false, true, ""}));
    EXPECT_EQ(opcodes(), plus(IDENTIFY_AND_THREE_LOGICAL_DRIVES, {"0x66", "0xC1", "0x64", "0x70", "0x72"}));
}

// 0x66 and 0xC1 are sent as for a local controller, with 0x82 between them; 0x64, 0x70 and 0x72
// must not appear.
TEST_F(ControllerInformationRead, RemoteControllerReadsRedundancyInstead)
{
    environment("devices_local_controller.json");
    EXPECT_CHILD_PASSES(
        readController({Interface::StorageMod::ArrayController::ATTR_VALUE_LOCATION_REMOTE, true, false, true, ""}));
    EXPECT_EQ(opcodes(), plus(IDENTIFY_AND_THREE_LOGICAL_DRIVES, {"0x66", "0x82", "0xC1"}));
}

// Sending nothing is not an error here: the child expects success, no state and an OK status.
TEST_F(ControllerInformationRead, UnknownFamilySendsNothing)
{
    environment("devices_local_controller.json");
    EXPECT_CHILD_PASSES(
        readController({Interface::StorageMod::ArrayController::ATTR_VALUE_LOCATION_LOCAL, false, false, true, ""}));
    EXPECT_TRUE(opcodes().empty());
}

// The fault hits the fifth command, 0x66. It is the last entry in the log, which shows that the
// 0xC1 a local controller would get next was never sent.
TEST_F(ControllerInformationRead, FailedCommandStopsTheReadWithCommunicationError)
{
    environment("devices_local_controller.json",
                R"([{"code": "0x8001", "opcode": "0x66", "sense_key": 4, "asc": "0x44", "ascq": 0}])");
    EXPECT_CHILD_PASSES(readController(
        {Interface::StorageMod::ArrayController::ATTR_VALUE_LOCATION_LOCAL, true, false, false,
         Interface::StorageMod::ArrayController::ATTR_VALUE_CONTROLLER_STATE_CONTROLLER_COMMUNICATION_ERROR}));
    EXPECT_EQ(opcodes(), plus(IDENTIFY_AND_THREE_LOGICAL_DRIVES, {"0x66"}));
}

// The operation itself reports success; the problem shows only in the controller state and the
// not-OK status.
TEST_F(ControllerInformationRead, NewerConfigurationLayoutNeedsAnUpdatedProgram)
{
    environment("devices_newer_layout.json");
    EXPECT_CHILD_PASSES(readController(
        {Interface::StorageMod::ArrayController::ATTR_VALUE_LOCATION_LOCAL, true, false, true,
         Interface::StorageMod::ArrayController::ATTR_VALUE_CONTROLLER_STATE_NEED_UPDATED_STORAGEMOD_VERSION}));
    // The check stops at the first logical drive of the newer layout, and no
    // further read follows.
    EXPECT_EQ(opcodes(), (std::vector<std::string>{"0x11", "0x50"}));
}

// The family is known and the controller local, so the pass number alone accounts for the empty
// log.
TEST_F(ControllerInformationRead, LatePassPublishesOnlyTheCounts)
{
    environment("devices_local_controller.json");
    EXPECT_CHILD_PASSES(
        readController({Interface::StorageMod::ArrayController::ATTR_VALUE_LOCATION_LOCAL, true, true, true, ""}));
    EXPECT_TRUE(opcodes().empty());
}

// The RAID levels the read offers for new logical drives: the levels of
// the controller's own IDENTIFY answer for a controller of its own, nothing
// (and no command) for a controller inside a storage system.
[[noreturn]] void offeredLevels(bool insideStorageSystem)
{
    ChildChecks checks;
    // The root comes from getSharedThis() rather than from a second shared pointer around the raw
    // object, so there is one owner count for it.
    Common::shared_ptr<Core::Device> root = (new Schema::ModRoot())->getSharedThis();
    Common::shared_ptr<Core::Device> parent = root;
    // The storage system becomes the controller's parent in place of the root. This is the only
    // difference between the two cases.
    if (insideStorageSystem) {
        Schema::StorageSystem::ControllerPath path;
        path.handle = StandInHandles::controller();
        path.active = 1;
        parent = Common::shared_ptr<Core::Device>(
            new Schema::StorageSystem(path, 32, 128, "SGV2040X17Q", "VXW VAULT 2040  ", "ATTR_VALUE_BUS_TYPE_FIBRE"));
        root->publishDevice(parent);
    }
    Common::shared_ptr<Core::Device> controller(
        new Schema::ArrayController(StandInHandles::controller(), false, 32, 128, "stand-in"));
    // The controller must be in the tree before the capabilities are built, since its parent
    // decides whether levels are offered.
    parent->publishDevice(controller);
    Operations::ReadArrayControllerInfo read;
    // Called directly, without performing the read, so the commands of the full read do not show
    // up in the log.
    const Common::shared_ptr<Core::Capability> tree = read.buildCapabilities(controller);
    checks.expect(static_cast<bool>(tree), "a tree");
    std::vector<std::string> levels;
    // The tree has two levels below its root: RAID classes, and the RAID levels inside each class.
    // The walk flattens them in tree order, so front() is the first level of the first class.
    for (auto raidClass = tree->childrenBegin(); raidClass != tree->childrenEnd(); ++raidClass)
        for (auto level = (*raidClass)->childrenBegin(); level != (*raidClass)->childrenEnd(); ++level)
            levels.push_back((*level)->getValueString(Interface::StorageMod::LogicalDrive::ATTR_NAME_RAID).c_str());
    // A tree is returned in both cases. Inside a storage system its root must have no children, so
    // even a class without levels would fail the check.
    if (insideStorageSystem)
        checks.expect(levels.empty() && tree->childrenBegin() == tree->childrenEnd(), "an empty root");
    else
        checks.expect(!levels.empty() && levels.front() == "ATTR_VALUE_RAID_0",
                      "levels from RAID 0 on, got " + std::to_string(levels.size()));
    checks.finish();
}

// One 0x11 is enough to build the tree; no logical drive is asked.
TEST_F(ControllerInformationRead, AControllerOfItsOwnOffersItsRaidLevels)
{
    environment("devices_local_controller.json");
    EXPECT_CHILD_PASSES(offeredLevels(false));
    EXPECT_EQ(opcodes(), (std::vector<std::string>{"0x11"}));
}

TEST_F(ControllerInformationRead, AControllerInsideAStorageSystemOffersNothing)
{
    environment("devices_local_controller.json");
    EXPECT_CHILD_PASSES(offeredLevels(true));
    EXPECT_TRUE(opcodes().empty());
}

}  // namespace

}  // namespace read_array_controller_info_test
