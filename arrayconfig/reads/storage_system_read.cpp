#include "reads/storage_system_read.h"

#include "commands/controller_commands.h"
#include "commands/drive_map_instances.h"
#include "commands/scsi_status.h"
#include "core/attributes.h"
#include "interface/qorl_mod/operation_return.h"
#include "interface/storage_mod/array_controller.h"
#include "interface/storage_mod/storage_system.h"
#include "reads/attribute_publishing.h"
#include "reads/read_array_controller_info.h"
#include "reads/read_passes.h"
#include "schema/array_controller.h"
#include "schema/storage_system.h"

namespace StorageStorageSystem = Interface::StorageMod::StorageSystem;

namespace Operations {

namespace {

using namespace AttributePublishing;
using namespace ReadPasses;

// bConfiguredLogicalDrives: the extended count applies.
constexpr std::uint8_t EXTENDED_COUNT = 0xFF;
// dwYetMoreControllerFlags bit 12: the alternate preferred-path algorithm.
constexpr std::uint32_t ALTERNATE_PREFERRED_PATH = 1u << 12;
// wMoreSlotControlFlags bit 0: the asymmetrical submode is explicit.
constexpr std::uint16_t SUBMODE_EXPLICIT = 0x0001;
constexpr std::uint8_t PREFERRED_PATH_NONE = 0;
constexpr std::uint8_t PREFERRED_PATH_BY_OWNERSHIP = 1;

struct RedundancyRow {
    std::uint8_t mask;
    const char* mode;
    const char* supported;
};

// In order of precedence for the current mode and of the supported list.
constexpr RedundancyRow REDUNDANCY_ROWS[] = {
    {0x08, Interface::StorageMod::ArrayController::ATTR_VALUE_REDUNDANCY_MODE_ASYMMETRICAL_ACTIVE_ACTIVE,
     StorageStorageSystem::ATTR_VALUE_REDUNDANCY_MODES_SUPPORTED_ASYMMETRICAL_ACTIVE_ACTIVE},
    {0x10, StorageStorageSystem::ATTR_VALUE_REDUNDANCY_MODE_SYMMETRICAL_ACTIVE_ACTIVE,
     StorageStorageSystem::ATTR_VALUE_REDUNDANCY_MODES_SUPPORTED_SYMMETRICAL_ACTIVE_ACTIVE},
    {0x01, Interface::StorageMod::ArrayController::ATTR_VALUE_REDUNDANCY_MODE_ACTIVE_STANDBY,
     StorageStorageSystem::ATTR_VALUE_REDUNDANCY_MODES_SUPPORTED_ACTIVE_STANDBY},
    {0x02, StorageStorageSystem::ATTR_VALUE_REDUNDANCY_MODE_PRIMARY_SECONDARY,
     StorageStorageSystem::ATTR_VALUE_REDUNDANCY_MODES_SUPPORTED_PRIMARY_SECONDARY},
};

}  // namespace

ReadStorageSystemInfo::ReadStorageSystemInfo() : Core::DeviceOperation(DISCOVER_AND_READ_PASSES) {}

ReadStorageSystemInfo::~ReadStorageSystemInfo() = default;

Common::string ReadStorageSystemInfo::getName() const
{
    return Common::string(StorageStorageSystem::OPERATION_READ_STORAGE_SYSTEM_INFO);
}

int ReadStorageSystemInfo::getKind() const
{
    return READ_KIND;
}

void ReadStorageSystemInfo::publishDriveCounts(Schema::StorageSystem& system,
                                               const Common::copy_ptr<IDENTIFY_CONTROLLER>& identify)
{
    const std::uint16_t logical = identify->bConfiguredLogicalDrives == EXTENDED_COUNT
                                      ? identify->wExtendedLogicalUnitCount
                                      : identify->bConfiguredLogicalDrives;
    publishNumber(system, StorageStorageSystem::ATTR_NAME_LOGICAL_DRIVE_COUNT, logical);
    // A map whose extended offset points outside the reply stays empty: it is
    // never read beyond the bytes received.
    DriveMaps::DrivesPresent present(system);
    present.readFrom(identify);
    DriveMaps::ExternalDrives external(system);
    external.readFrom(identify);
    present |= external;
    publishNumber(system, Interface::StorageMod::ArrayController::ATTR_NAME_PHYSICAL_DRIVE_COUNT,
                  static_cast<std::uint16_t>(present.count()));
}

void ReadStorageSystemInfo::publishBoxName(Core::Device& system, const CONTROLLER_PARAMETERS& parameters)
{
    Common::string box = fieldText(parameters.sHardwareName);
    if (box.empty() && system.hasAttribute(StorageStorageSystem::ATTR_NAME_CHASSIS_SERIAL_NUMBER))
        box = system.getValueString(StorageStorageSystem::ATTR_NAME_CHASSIS_SERIAL_NUMBER);
    Core::AttributePublisher::publishAttribute(
        system,
        Core::AttributePair(StorageStorageSystem::ATTR_NAME_BOX_NAME, Core::AttributeValue(box)), true);
}

void ReadStorageSystemInfo::publishRedundancy(Schema::StorageSystem& system, const IDENTIFY_CONTROLLER& identify,
                                              const Common::copy_ptr<REDUNDANT_CONTROLLER_PARAMETERS>& redundant)
{
    for (const char* name : {StorageStorageSystem::ATTR_NAME_REDUNDANCY_MODE,
                             StorageStorageSystem::ATTR_NAME_ASYMMETRICAL_ACTIVE_ACTIVE_SUBMODE,
                             StorageStorageSystem::ATTR_NAME_REDUNDANCY_MODES_SUPPORTED})
        remove(system, name);
    DriveMaps::CurrentLunOwnership none(system);
    none.clear();
    system.setPreferredPath(PREFERRED_PATH_NONE, none);

    const std::uint8_t current = redundant->bCurrentControllerMode;
    if (current != 0) {
        const char* mode = "";
        for (const RedundancyRow& row : REDUNDANCY_ROWS)
            if (current & row.mask) {
                mode = row.mode;
                break;
            }
        publishText(system, StorageStorageSystem::ATTR_NAME_REDUNDANCY_MODE, mode);
        if (Common::string(mode) ==
                Interface::StorageMod::ArrayController::ATTR_VALUE_REDUNDANCY_MODE_ASYMMETRICAL_ACTIVE_ACTIVE &&
            (identify.dwYetMoreControllerFlags & ALTERNATE_PREFERRED_PATH) == 0) {
            publishText(
                system, StorageStorageSystem::ATTR_NAME_ASYMMETRICAL_ACTIVE_ACTIVE_SUBMODE,
                (redundant->wMoreSlotControlFlags & SUBMODE_EXPLICIT)
                    ? StorageStorageSystem::ATTR_VALUE_ASYMMETRICAL_ACTIVE_ACTIVE_SUBMODE_EXPLICIT
                    : StorageStorageSystem::ATTR_VALUE_ASYMMETRICAL_ACTIVE_ACTIVE_SUBMODE_IMPLICIT);
            // An extended map whose offset runs past the reply stays empty.
            DriveMaps::CurrentLunOwnership ownership(system);
            ownership.readFrom(redundant);
            system.setPreferredPath(PREFERRED_PATH_BY_OWNERSHIP, ownership);
        }
    }
    Common::list<Core::AttributeValue> supported;
    for (const RedundancyRow& row : REDUNDANCY_ROWS)
        if (redundant->bSupportedControllerModes & row.mask)
            supported.push_back(Core::AttributeValue(row.supported));
    // A one-element list has an empty text: publish by emptiness of the list.
    if (!supported.empty())
        Core::AttributePublisher::publishAttribute(
            system,
            Core::AttributePair(StorageStorageSystem::ATTR_NAME_REDUNDANCY_MODES_SUPPORTED,
                                Core::AttributeValue(supported)),
            true);
}

void ReadStorageSystemInfo::publishNodeName(Core::Device& system, const SUBSYSTEM_PARAMETERS& subsystem)
{
    constexpr std::size_t NODE_NAME_BYTES = 8;
    const std::uint8_t* bytes = reinterpret_cast<const std::uint8_t*>(subsystem.bNodeName);
    bool anySet = false;
    for (std::size_t i = 0; i < NODE_NAME_BYTES; ++i)
        anySet = anySet || bytes[i] != 0;
    if (anySet)
        publishText(system, StorageStorageSystem::ATTR_NAME_NODE_NAME, hexBytes(bytes, NODE_NAME_BYTES));
}

Core::OperationReturn ReadStorageSystemInfo::visit(Schema::StorageSystem& system)
{
    Core::OperationReturn result(Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_SUCCESS);
    publishText(system, StorageStorageSystem::ATTR_NAME_STATUS, StorageStorageSystem::ATTR_VALUE_STATUS_OK);

    SenseControllerCommand<IdentifyControllerTrait> identifyCommand;
    if (!sendCommandPublishStatus(identifyCommand, system, result))
        return result;
    const IDENTIFY_CONTROLLER& identify = *identifyCommand.payload();
    publishDriveCounts(system, identifyCommand.m_payload);

    SenseControllerCommand<SenseControllerCacheConfigStatusTrait> cache;
    if (result.isSuccess() && sendCommandPublishStatus(cache, system, result))
        ReadArrayControllerInfo::publishCacheRatio(system, identify, *cache.payload());
    SenseControllerCommand<SenseControllerParametersTrait> parameters;
    if (result.isSuccess() && sendCommandPublishStatus(parameters, system, result)) {
        ReadArrayControllerInfo::publishControllerParameters(system, identify, *parameters.payload(),
                                                             system.getProductId());
        publishBoxName(system, *parameters.payload());
    }
    if (result.isSuccess()) {
        SenseControllerCommand<SenseSurfaceStatusTrait> surface;
        if (surface.execute(system))
            ReadArrayControllerInfo::publishSurfaceAnalysisAttributes(system, identify, surface.m_payload);
        SenseControllerCommand<SenseMNPStatusTrait> mnp;
        if (mnp.execute(system))
            ReadArrayControllerInfo::publishMNPDelay(system, identify, *mnp.payload());
    }
    SenseControllerCommand<SenseRedundantParameterTrait> redundant;
    if (result.isSuccess() && sendCommandPublishStatus(redundant, system, result))
        publishRedundancy(system, identify, redundant.m_payload);
    SenseControllerCommand<SenseSubsystemInformationTrait> subsystem;
    if (result.isSuccess() && sendCommandPublishStatus(subsystem, system, result))
        publishNodeName(system, *subsystem.payload());
    return result;
}

}  // namespace Operations
