// The storage-system read: drive counts, box name, redundancy modes and the
// preferred-path record, node name, each against hand-made replies; and one
// visit against the driver-library stand-in with the commands it sends.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/attributes.h"
#include "interface/storage_mod/array_controller.h"
#include "interface/storage_mod/storage_system.h"
#include "reads/storage_system_read.h"
#include "schema/array_controller.h"
#include "schema/mod_root.h"
#include "schema/storage_system.h"
#include "testing/stand_in_handles.h"
#include "testing/stand_in_run.h"

namespace StorageStorageSystem = Interface::StorageMod::StorageSystem;

namespace storage_system_read_test {

namespace {

using Operations::ReadStorageSystemInfo;
using StandInTest::ChildChecks;
typedef Common::shared_ptr<Core::Device> Ptr;

// Lets a row demand that an attribute is missing, as distinct from published but empty, which the
// box name can be.
constexpr const char* ABSENT = "<absent>";

std::string text(const Core::Device& device, const char* name)
{
    return device.hasAttribute(name) ? device.getValueString(name).c_str() : ABSENT;
}

// The supported modes as the element values joined by blanks.
std::string supportedModes(const Core::Device& device)
{
    // A missing attribute and one of the wrong type give different texts, so a failure tells which
    // of the two happened.
    if (!device.hasAttribute(StorageStorageSystem::ATTR_NAME_REDUNDANCY_MODES_SUPPORTED))
        return ABSENT;
    // Kept in a local variable because list points into it and has to stay valid through the loop.
    const Core::AttributeValue value = device.getAttribute(StorageStorageSystem::ATTR_NAME_REDUNDANCY_MODES_SUPPORTED);
    const auto* list = value.getValue().get<Common::list<Core::AttributeValue>>();
    if (list == nullptr)
        return "<not a list>";
    std::string joined;
    // The elements keep their published order, so the expected texts check the order too. The
    // blank goes between elements, not after the last.
    for (const Core::AttributeValue& element : *list)
        joined += (joined.empty() ? "" : " ") + std::string(element.getValue().toString().c_str());
    return joined;
}

// Returns a raw pointer that each caller hands straight to a Ptr, which then owns it. The default
// of 128 physical drives stays with the fixed drive maps; 129 moves to the extended ones.
Schema::StorageSystem* system(std::int16_t maxLogical = 32, std::int16_t maxPhysical = 128)
{
    return new Schema::StorageSystem(Schema::StorageSystem::ControllerPath{}, maxLogical, maxPhysical, "SERIAL1",
                                     "BOX", "ATTR_VALUE_BUS_TYPE_FIBRE");
}

// The tests fill in just the fields they are about and rely on the rest being zero.
template <typename P>
Common::copy_ptr<P> zeroed()
{
    return Common::copy_ptr<P>(1, false, sizeof(P));
}

// Lowest bit first: drive 9 is bit 1 of byte 1. There is no range check, so the caller must keep n
// inside the map.
void setBit(std::uint8_t* map, unsigned n)
{
    map[n / 8] |= static_cast<std::uint8_t>(1u << (n % 8));
}

TEST(StorageSystemCounts, LogicalCountAndPresentOrExternalDrives)
{
    Ptr box(system());
    auto identify = zeroed<IDENTIFY_CONTROLLER>();
    // 255 is the most this byte can hold; at that value the wider field is used, hence the
    // expected 300.
    identify->bConfiguredLogicalDrives = 255;
    identify->wExtendedLogicalUnitCount = 300;
    setBit(identify->pbBigDrivePresentMap, 0);
    setBit(identify->pbBigDrivePresentMap, 5);
    setBit(identify->pbBigExternalDriveMap, 5);
    // Present are 0 and 5, external 5 and 9. The count is that of the union, 0, 5 and 9, so 3;
    // adding the two maps up would give 4.
    setBit(identify->pbBigExternalDriveMap, 9);
    ReadStorageSystemInfo::publishDriveCounts(dynamic_cast<Schema::StorageSystem&>(*box), identify);
    EXPECT_EQ(text(*box, StorageStorageSystem::ATTR_NAME_LOGICAL_DRIVE_COUNT), "300");
    EXPECT_EQ(text(*box, Interface::StorageMod::ArrayController::ATTR_NAME_PHYSICAL_DRIVE_COUNT), "3");

    // The wide field still holds 300, so the expected "0" shows that it is not used while the byte
    // is below 255. The second call also has to replace the first count.
    identify->bConfiguredLogicalDrives = 0;
    ReadStorageSystemInfo::publishDriveCounts(dynamic_cast<Schema::StorageSystem&>(*box), identify);
    EXPECT_EQ(text(*box, StorageStorageSystem::ATTR_NAME_LOGICAL_DRIVE_COUNT), "0");
}

TEST(StorageSystemCounts, ExtendedMapsAreFoundThroughTheirOffsets)
{
    // One drive more than 128, the smallest count that switches to the extended maps.
    Ptr box(system(32, 129));
    auto identify = zeroed<IDENTIFY_CONTROLLER>();
    setBit(identify->pbBigDrivePresentMap, 1);  // not read with 129 drives
    // Both offsets count bytes from the start of the identify reply, which is why the bits are set
    // through a byte pointer below.
    identify->wOffsetToExtendedDrivePresentMap = 300;
    identify->wOffsetToExtendedExternalDriveMap = 320;
    auto* bytes = reinterpret_cast<std::uint8_t*>(identify.get());
    // The last of the 129 drives, number 128, is bit 0 of byte 316. The map takes 17 bytes, 300 to
    // 316, and so stays clear of the external map at 320.
    setBit(bytes + 300, 128);
    setBit(bytes + 320, 2);
    ReadStorageSystemInfo::publishDriveCounts(dynamic_cast<Schema::StorageSystem&>(*box), identify);
    // Drive 128 is present and drive 2 external. Reading the fixed map as well would add drive 1
    // and give 3.
    EXPECT_EQ(text(*box, Interface::StorageMod::ArrayController::ATTR_NAME_PHYSICAL_DRIVE_COUNT), "2");

    // An offset that would run past the reply reads nothing.
    identify->wOffsetToExtendedDrivePresentMap = 500;
    // A map for 129 drives needs 17 bytes, so from offset 500 it would reach byte 516.
    identify->wOffsetToExtendedExternalDriveMap = 500;
    ReadStorageSystemInfo::publishDriveCounts(dynamic_cast<Schema::StorageSystem&>(*box), identify);
    // The count is published as 0 and replaces the earlier 2; it is not left as it was.
    EXPECT_EQ(text(*box, Interface::StorageMod::ArrayController::ATTR_NAME_PHYSICAL_DRIVE_COUNT), "0");
}

TEST(StorageSystemBoxName, HardwareNameOrChassisSerial)
{
    // All zero, so the hardware name starts out empty and the serial number has to serve.
    CONTROLLER_PARAMETERS parameters{};
    Ptr bare(system());
    // Leaves the box with neither source of a name.
    bare->unpublishAttribute(StorageStorageSystem::ATTR_NAME_CHASSIS_SERIAL_NUMBER);
    ReadStorageSystemInfo::publishBoxName(*bare, parameters);
    // Published although empty.
    EXPECT_EQ(text(*bare, StorageStorageSystem::ATTR_NAME_BOX_NAME), "");
    Ptr serial(system());
    // Published explicitly, so the expected name comes from this line and not from the
    // constructor's argument.
    serial->publishAttribute(Core::AttributePair(StorageStorageSystem::ATTR_NAME_CHASSIS_SERIAL_NUMBER,
                                                 Core::AttributeValue("SGV2040X17Q")));
    ReadStorageSystemInfo::publishBoxName(*serial, parameters);
    EXPECT_EQ(text(*serial, StorageStorageSystem::ATTR_NAME_BOX_NAME), "SGV2040X17Q");
    // Copies the ten characters without a terminator. The serial number is still there, so the
    // next call shows that the hardware name takes precedence.
    std::memcpy(parameters.sHardwareName, "Vault East", 10);
    ReadStorageSystemInfo::publishBoxName(*serial, parameters);
    EXPECT_EQ(text(*serial, StorageStorageSystem::ATTR_NAME_BOX_NAME), "Vault East");
}

// The raw controller fields of one case, then what must be published from them. ABSENT in a text
// column means the attribute must not exist.
struct RedundancyRow {
    const char* name;
    // A bit mask, and more than one bit may be set: 0x18 holds 0x08 and 0x10, and the expected
    // mode is that of 0x08.
    std::uint8_t current;
    // Each known bit adds one name to the list: 0x1B has four bits set and gives four names. With
    // 0 there is no list at all, not an empty one.
    std::uint8_t supported;
    std::uint32_t yetMoreFlags;
    // The lowest bit selects the submode: 1 is explicit, 0 implicit.
    std::uint16_t slotFlags;
    const char* mode;
    const char* submode;
    const char* supportedText;
    // 1 when the ownership mask is taken over as the preferred-path map, 0 when the map must stay
    // empty.
    unsigned pathMode;
};

// The second row sets bit 12 of the controller flags: the mode is still published, but neither a
// submode nor a preferred path. The third has a current mode bit without a name, 0x04, yet its
// supported list is filled, so the two fields are judged separately.
const RedundancyRow REDUNDANCY_ROWS[] = {
    {"asymmetricalFirst", 0x18, 0x1B, 0, 1,
     Interface::StorageMod::ArrayController::ATTR_VALUE_REDUNDANCY_MODE_ASYMMETRICAL_ACTIVE_ACTIVE,
     StorageStorageSystem::ATTR_VALUE_ASYMMETRICAL_ACTIVE_ACTIVE_SUBMODE_EXPLICIT,
     "ATTR_VALUE_REDUNDANCY_MODES_SUPPORTED_ASYMMETRICAL_ACTIVE_ACTIVE "
     "ATTR_VALUE_REDUNDANCY_MODES_SUPPORTED_SYMMETRICAL_ACTIVE_ACTIVE "
     "ATTR_VALUE_REDUNDANCY_MODES_SUPPORTED_ACTIVE_STANDBY ATTR_VALUE_REDUNDANCY_MODES_SUPPORTED_PRIMARY_SECONDARY",
     1},
    {"alternatePathAlgorithm", 0x08, 0, 1u << 12, 1,
     Interface::StorageMod::ArrayController::ATTR_VALUE_REDUNDANCY_MODE_ASYMMETRICAL_ACTIVE_ACTIVE, ABSENT, ABSENT, 0},
    {"unknownModeBit", 0x04, 0x01, 0, 0, ABSENT, ABSENT, "ATTR_VALUE_REDUNDANCY_MODES_SUPPORTED_ACTIVE_STANDBY", 0},
    {"noMode", 0, 0, 0, 0, ABSENT, ABSENT, ABSENT, 0},
    {"implicit", 0x08, 0x08, 0, 0,
     Interface::StorageMod::ArrayController::ATTR_VALUE_REDUNDANCY_MODE_ASYMMETRICAL_ACTIVE_ACTIVE,
     StorageStorageSystem::ATTR_VALUE_ASYMMETRICAL_ACTIVE_ACTIVE_SUBMODE_IMPLICIT,
     "ATTR_VALUE_REDUNDANCY_MODES_SUPPORTED_ASYMMETRICAL_ACTIVE_ACTIVE", 1},
};

TEST(StorageSystemRedundancy, ModeSubmodeSupportedAndPreferredPath)
{
    for (const RedundancyRow& row : REDUNDANCY_ROWS) {
        SCOPED_TRACE(row.name);
        Ptr box(system());
        auto& storage = dynamic_cast<Schema::StorageSystem&>(*box);
        // A leftover from an earlier visit. Rows without a mode expect ABSENT, so the call has to
        // remove the old value and not merely skip publishing.
        box->publishAttribute(Core::AttributePair(StorageStorageSystem::ATTR_NAME_REDUNDANCY_MODE,
                                                  Core::AttributeValue("earlier")));
        IDENTIFY_CONTROLLER identify{};
        identify.dwYetMoreControllerFlags = row.yetMoreFlags;
        auto redundant = zeroed<REDUNDANT_CONTROLLER_PARAMETERS>();
        redundant->bCurrentControllerMode = row.current;
        redundant->bSupportedControllerModes = row.supported;
        redundant->wMoreSlotControlFlags = row.slotFlags;
        // Binary 101, that is logical drives 0 and 2. It is the same in every row, so an empty map
        // in a row with path mode 0 is due to the mode and not to the mask.
        redundant->dwCurrentLunOwnership = 0x5;
        ReadStorageSystemInfo::publishRedundancy(storage, identify, redundant);
        EXPECT_EQ(text(*box, StorageStorageSystem::ATTR_NAME_REDUNDANCY_MODE), row.mode);
        EXPECT_EQ(text(*box, StorageStorageSystem::ATTR_NAME_ASYMMETRICAL_ACTIVE_ACTIVE_SUBMODE), row.submode);
        EXPECT_EQ(supportedModes(*box), row.supportedText);
        EXPECT_EQ(storage.getPreferredPathMode(), row.pathMode);
        // Both sides are truth values: the bit must be set in mode 1 and clear in mode 0.
        EXPECT_EQ(storage.getPreferredPathMap().isSet(0), row.pathMode == 1);
        EXPECT_EQ(storage.getPreferredPathMap().isSet(2), row.pathMode == 1);
        // Bit 1 is clear in the mask, so it must not be set in either mode; this catches a map
        // that is filled as a whole.
        EXPECT_FALSE(storage.getPreferredPathMap().isSet(1));
    }
}

TEST(StorageSystemNodeName, SixteenHexDigitsUnlessAllZero)
{
    Ptr box(system());
    SUBSYSTEM_PARAMETERS subsystem{};
    ReadStorageSystemInfo::publishNodeName(*box, subsystem);
    EXPECT_EQ(text(*box, StorageStorageSystem::ATTR_NAME_NODE_NAME), ABSENT);
    // Begins with a small byte and a zero byte, so a conversion that drops leading zeros would not
    // reach 16 digits. The bytes are printed in memory order, in upper case.
    const std::uint8_t name[8] = {0x0A, 0x00, 0xFF, 0x10, 0, 0, 0, 0x01};
    std::memcpy(subsystem.bNodeName, name, sizeof(name));
    ReadStorageSystemInfo::publishNodeName(*box, subsystem);
    EXPECT_EQ(text(*box, StorageStorageSystem::ATTR_NAME_NODE_NAME), "0A00FF1000000001");
}

[[noreturn]] void capabilitiesWithoutControllers()
{
    ChildChecks checks;
    Ptr root = (new Schema::ModRoot())->getSharedThis();
    void* host = StandInHandles::controller(StandInHandles::ROOT_HOST_DEVICES, 0);
    Schema::StorageSystem::ControllerPath path;
    path.handle = StandInHandles::child(host, StandInHandles::REMOTE_DEVICE, 0);
    // No array controller is published below this box, which is the whole point of the case.
    Ptr box(new Schema::StorageSystem(path, 32, 128, "SGV2040X17Q", "VXW VAULT 2040  ", "ATTR_VALUE_BUS_TYPE_FIBRE"));
    root->publishDevice(box);
    ReadStorageSystemInfo read;
    const Common::shared_ptr<Core::Capability> tree = read.buildCapabilities(box);
    // The pointer is tested first, so a missing tree fails the check instead of being
    // dereferenced.
    checks.expect(tree && tree->childrenBegin() == tree->childrenEnd(), "an empty root");
    checks.finish();
}

// Runs one visit in a child process. With expectSuccess false the caller has arranged for a
// command to fail, and just the results that precede the failure are checked.
[[noreturn]] void readStorageSystem(bool expectSuccess)
{
    ChildChecks checks;
    Ptr root = (new Schema::ModRoot())->getSharedThis();
    void* host = StandInHandles::controller(StandInHandles::ROOT_HOST_DEVICES, 0);
    Schema::StorageSystem::ControllerPath path;
    path.handle = StandInHandles::child(host, StandInHandles::REMOTE_DEVICE, 0);
    path.active = 1;
    Ptr box(new Schema::StorageSystem(path, 32, 128, "SGV2040X17Q", "VXW VAULT 2040  ", "ATTR_VALUE_BUS_TYPE_FIBRE"));
    root->publishDevice(box);
    Common::shared_ptr<Core::DeviceOperation> read(new ReadStorageSystemInfo());
    // Goes through the device and not straight to the read, so the visit takes the ordinary path
    // of an operation.
    const Core::OperationReturn result = box->performOperation(read);
    checks.expect(result.isSuccess() == expectSuccess, "result");
    // Status and drive counts are expected in both cases, because they must already be published
    // when the parameters command fails.
    checks.expect(text(*box, StorageStorageSystem::ATTR_NAME_STATUS) ==
                      StorageStorageSystem::ATTR_VALUE_STATUS_OK,
                  "status");
    checks.expect(text(*box, StorageStorageSystem::ATTR_NAME_LOGICAL_DRIVE_COUNT) != ABSENT, "counts");
    // The redundancy mode comes from the later commands, which a failed visit never sends.
    if (expectSuccess)
        checks.expect(text(*box, StorageStorageSystem::ATTR_NAME_REDUNDANCY_MODE) ==
                          Interface::StorageMod::ArrayController::ATTR_VALUE_REDUNDANCY_MODE_ACTIVE_STANDBY,
                      "mode " + text(*box, StorageStorageSystem::ATTR_NAME_REDUNDANCY_MODE));
    checks.finish();
}

class StorageSystemRead : public StandInRun {
protected:
    // The opcodes in the order they were sent, limited to records with control code 0x8001; others
    // in the same log are left out.
    std::vector<std::string> opcodes() const
    {
        std::vector<std::string> sent;
        for (auto line : logged("control"))
            if (line["code"] == "0x8001")
                sent.push_back(line["opcode"]);
        return sent;
    }
};

TEST_F(StorageSystemRead, SevenCommandsInOrder)
{
    environment("discovery_storage.json");
    EXPECT_CHILD_PASSES(readStorageSystem(true));
    // The whole sequence is compared, so an added, dropped or swapped command fails the test.
    EXPECT_EQ(opcodes(), (std::vector<std::string>{"0x11", "0xC1", "0x64", "0x70", "0x72", "0x82", "0x66"}));
}

TEST_F(StorageSystemRead, FailedParametersSkipTheRest)
{
    // Sense key 4 with code 44 is a hardware error, internal target failure. The rule has no
    // count, unlike the one that refuses a single host-mode report.
    environment("discovery_storage.json",
                R"([{"code": "0x8001", "opcode": "0x64", "sense_key": 4, "asc": "0x44", "ascq": 0}])");
    EXPECT_CHILD_PASSES(readStorageSystem(false));
    // 0x64 is the last command: the four that follow it in a good visit are not sent, and the
    // failed one is not repeated.
    EXPECT_EQ(opcodes(), (std::vector<std::string>{"0x11", "0xC1", "0x64"}));
}

TEST_F(StorageSystemRead, CapabilitiesWithoutArrayControllerAreEmptyAndSendNothing)
{
    environment("discovery_storage.json");
    EXPECT_CHILD_PASSES(capabilitiesWithoutControllers());
    EXPECT_TRUE(opcodes().empty());
}

}  // namespace

}  // namespace storage_system_read_test
