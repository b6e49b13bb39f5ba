#include "core/storage_registration.h"

#include <iterator>

#include "core/device_events.h"
#include "core/event_threads.h"

namespace Interface::StorageMod {

namespace {

using namespace Core::RegisteredClasses;

// Operation classes named in the comments; they live with discovery,
// associations and information reads and fill their slots themselves.
// Thirteen of them serve several classes; the registry builds each with the
// creator of its first step.
const Core::RegistrationStep STEPS[] = {
    {&ArrayController, "OPERATION_ASSOCIATION_ARRAY_CONTROLLER_HOST_BUS_ADAPTER"},  // AssociationArrayControllerHostBusAdapter
    {&ArrayController, "OPERATION_ASSOCIATION_ARRAY_CONTROLLER_LOGICAL_DRIVE"},  // AssociationArrayControllerLogicalDrive
    {&ArrayController, "OPERATION_ASSOCIATION_ARRAY_CONTROLLER_PHYSICAL_DRIVE"},  // AssociationArrayControllerPhysicalDrive
    {&LogicalDrive, "OPERATION_DISCOVER_DISK_EXTENTS"},  // DiscoverDiskExtent
    {&LogicalDrive, "OPERATION_ASSOCIATION_LOGICAL_DRIVE_INITIATOR"},  // AssociationLogicalDriveInitiator
    {&ModRoot, "OPERATION_DISCOVER_ARRAY_CONTROLLERS"},  // DiscoverArrayController
    {&ModRoot, "OPERATION_DISCOVER_FAILED_ARRAY_CONTROLLERS"},  // DiscoverFailedArrayController
    {&ModRoot, "OPERATION_DISCOVER_NON_BRIVANE_CONTROLLERS"},  // DiscoverNonBrivaneController
    {&ModRoot, "OPERATION_DISCOVER_HOST_BUS_ADAPTERS"},  // DiscoverHostBusAdapter
    {&ModRoot, "OPERATION_WRITE_ALLOWED_CONTROLLER_DISCOVERY"},  // WriteAllowedControllerDiscovery
    {&ModRoot, "OPERATION_WRITE_BUS_RESCAN_TYPE"},  // WriteBusRescanType
    {&ModRoot, "OPERATION_WRITE_SET_CAPABILITY_MASK"},  // WriteSetCapabilityMask
    {&StorageSystem, "OPERATION_ASSOCIATION_STORAGE_SYSTEM_INITIATOR"},  // AssociationStorageSystemInitiator
    {&StorageSystem, "OPERATION_DISCOVER_INITIATORS"},  // DiscoverInitiator
    {&Array, "OPERATION_ASSOCIATION_ARRAY_PHYSICAL_DRIVE"},  // AssociationArrayPhysicalDrive
    {&Array, "OPERATION_DISCOVER_LOGICAL_DRIVES"},  // DiscoverLogicalDrive
    {&Array, "OPERATION_READ_ARRAY_INFO"},  // ReadArrayInfo
    {&ArrayController, "OPERATION_DISCOVER_REMOTE_VOLUMES"},  // DiscoverRemoteVolumes
    {&ArrayController, "OPERATION_DISCOVER_ARRAYS"},  // DiscoverArray
    {&ArrayController, "OPERATION_DISCOVER_EXPANDERS"},  // DiscoverExpander
    {&ArrayController, "OPERATION_DISCOVER_PHYSICAL_DRIVES"},  // DiscoverPhysicalDrive
    {&ArrayController, "OPERATION_DISCOVER_SEPS"},  // DiscoverSEP
    {&ArrayController, "OPERATION_DISCOVER_STORAGE_ENCLOSURES"},  // DiscoverStorageEnclosure
    {&ArrayController, "OPERATION_DISCOVER_TAPE_DRIVES"},  // DiscoverTapeDrive
    {&ArrayController, "OPERATION_DISCOVER_PAIRED_CONTROLLERS"},  // DiscoverPairedController
    {&ArrayController, "OPERATION_READ_ARRAY_CONTROLLER_INFO"},  // ReadArrayControllerInfo
    {&ArrayController, "OPERATION_READ_BMIC_COMMAND"},  // ReadBMICCommand
    {&ArrayController, "OPERATION_WRITE_BMIC_COMMAND"},  // WriteBMICCommand
    {&ArrayController, "OPERATION_WRITE_REENUMERATE"},  // WriteStorageReenumerate
    {&ArrayController, "OPERATION_READ_ARRAY_CONTROLLER_BOOTABLE_STATUS"},  // ReadArrayControllerBootableStatus
    {&ArrayController, "OPERATION_DISCOVER_EXTERNAL_ARRAY_CONTROLLERS"},  // DiscoverExternalArrayController
    {&ArrayController, "OPERATION_READ_SCSI_COMMAND"},  // ReadSCSICommand
    {&ArrayController, "OPERATION_WRITE_SCSI_COMMAND"},  // WriteSCSICommand
    {&NonBrivaneController, "OPERATION_DISCOVER_NON_BRIVANE_PHYSICAL_DRIVES"},  // DiscoverNonBrivanePhysicalDrive
    {&DriveCage, "OPERATION_DISCOVER_PHYSICAL_DRIVES"},  // DiscoverPhysicalDrive
    {&DriveCage, "OPERATION_DISCOVER_TAPE_DRIVES"},  // DiscoverTapeDrive
    {&Expander, "OPERATION_DISCOVER_PHYS"},  // DiscoverPhy
    {&LogicalDrive, "OPERATION_DISCOVER_MIRROR_GROUPS"},  // DiscoverMirrorGroup
    {&LogicalDrive, "OPERATION_DISCOVER_PARITY_GROUPS"},  // DiscoverParityGroup
    {&LogicalDrive, "OPERATION_READ_EXPAND_REBUILD_INFO"},  // ReadExpandRebuildInfo
    {&LogicalDrive, "OPERATION_READ_LOGICAL_DRIVE_INFO"},  // ReadLogicalDriveInfo
    {&LogicalDrive, "OPERATION_READ_SCSI_COMMAND"},  // ReadSCSICommand
    {&LogicalDrive, "OPERATION_WRITE_SCSI_COMMAND"},  // WriteSCSICommand
    {&MirrorGroup, "OPERATION_ASSOCIATION_MIRROR_GROUP_PHYSICAL_DRIVE"},  // AssociationMirrorGroupPhysicalDrive
    {&ModRoot, "OPERATION_DISCOVER_STORAGE_SYSTEMS"},  // DiscoverStorageSystem
    {&ParityGroup, "OPERATION_ASSOCIATION_PARITY_GROUP_PHYSICAL_DRIVE"},  // AssociationParityGroupPhysicalDrive
    {&PhysicalDrive, "OPERATION_READ_PHYSICAL_DRIVE_INFO"},  // ReadPhysicalDriveInfo
    {&PhysicalDrive, "OPERATION_READ_EXTENDED_INFO"},  // ReadSSDInfo
    {&PhysicalDrive, "OPERATION_READ_SCSI_COMMAND"},  // ReadSCSICommand
    {&PhysicalDrive, "OPERATION_WRITE_SCSI_COMMAND"},  // WriteSCSICommand
    {&NonBrivanePhysicalDrive, "OPERATION_READ_EXTENDED_INFO"},  // ReadSSDInfo
    {&PhysicalDrive, "OPERATION_DISCOVER_PHYS"},  // DiscoverPhy
    {&PhysicalDrive, "OPERATION_ASSOCIATION_PHYSICAL_DRIVE_PHYSICAL_DRIVE"},  // AssociationPhysicalDrivePhysicalDrive
    {&SEP, "OPERATION_DISCOVER_PHYS"},  // DiscoverPhy
    {&SEP, "OPERATION_READ_SCSI_COMMAND"},  // ReadSCSICommand
    {&SEP, "OPERATION_WRITE_SCSI_COMMAND"},  // WriteSCSICommand
    {&StorageEnclosure, "OPERATION_DISCOVER_DRIVE_CAGES"},  // DiscoverDriveCage
    {&StorageEnclosure, "OPERATION_DISCOVER_EXPANDERS"},  // DiscoverExpander
    {&StorageEnclosure, "OPERATION_DISCOVER_SEPS"},  // DiscoverSEP
    {&StorageSystem, "OPERATION_ASSOCIATION_STORAGE_SYSTEM_PHYSICAL_DRIVE"},  // AssociationStorageSystemPhysicalDrive
    {&StorageSystem, "OPERATION_DISCOVER_ARRAYS"},  // DiscoverArray
    {&StorageSystem, "OPERATION_DISCOVER_ARRAY_CONTROLLERS"},  // DiscoverArrayController
    {&StorageSystem, "OPERATION_DISCOVER_PHYSICAL_DRIVES"},  // DiscoverPhysicalDrive
    {&StorageSystem, "OPERATION_DISCOVER_STORAGE_ENCLOSURES"},  // DiscoverStorageEnclosure
    {&StorageSystem, "OPERATION_DISCOVER_TAPE_DRIVES"},  // DiscoverTapeDrive
    {&StorageSystem, "OPERATION_READ_BMIC_COMMAND"},  // ReadBMICCommand
    {&StorageSystem, "OPERATION_READ_STORAGE_SYSTEM_INFO"},  // ReadStorageSystemInfo
    {&StorageSystem, "OPERATION_WRITE_REENUMERATE"},  // WriteStorageReenumerate
    {&HostBusAdapter, "OPERATION_DISCOVER_STORAGE_ENCLOSURES"},  // DiscoverStorageEnclosure
};

// Values of the SCSI fields the two patterns test.
constexpr std::uint16_t COMMAND_STATUS_SCSI_ERROR = 0x00FF;  // matched exactly; only 0xFFFF matches any
constexpr std::uint8_t SCSI_STATUS_CHECK_CONDITION = 0x02;
constexpr std::uint8_t SENSE_KEY_ILLEGAL_REQUEST = 0x05;
constexpr std::uint8_t ASC_INVALID_FIELD_IN_CDB = 0x24;
constexpr std::uint8_t ASC_INVALID_FIELD_IN_PARAMETER_LIST = 0x26;
constexpr std::uint8_t ANY_QUALIFIER = 0xFF;
// Low-level statuses of the driver library for a short and a long transfer.
constexpr std::uint32_t LOW_LEVEL_BUFFER_OVERRUN = 0x8000000D;
constexpr std::uint32_t LOW_LEVEL_BUFFER_UNDERRUN = 0x8000000C;

StatusMappingTarget* g_statusMappingTarget = nullptr;

}  // namespace

void setStatusMappingTarget(StatusMappingTarget* target)
{
    g_statusMappingTarget = target;
}

void registerOperations()
{
    Core::EventSourceRegistry::registerCreator(EventSourceVexmar::EVENT_SOURCE_VEXMAR,
                                               new EventSourceCreator< ::EventSourceVexmar>());

    Core::performRegistrationSteps(STEPS, std::size(STEPS));

    if (g_statusMappingTarget == nullptr)
        return;
    g_statusMappingTarget->addStatusMapping(COMMAND_STATUS_SCSI_ERROR, SCSI_STATUS_CHECK_CONDITION,
                                            SENSE_KEY_ILLEGAL_REQUEST, ASC_INVALID_FIELD_IN_CDB, ANY_QUALIFIER,
                                            "ATTR_VALUE_STATUS_INVALID_FIELD_IN_CDB");
    g_statusMappingTarget->addStatusMapping(COMMAND_STATUS_SCSI_ERROR, SCSI_STATUS_CHECK_CONDITION,
                                            SENSE_KEY_ILLEGAL_REQUEST, ASC_INVALID_FIELD_IN_PARAMETER_LIST,
                                            ANY_QUALIFIER, "ATTR_VALUE_STATUS_INVALID_FIELD_IN_PARAMETER_LIST");
    g_statusMappingTarget->addLowLevelStatusMapping(LOW_LEVEL_BUFFER_OVERRUN,
                                                    "ATTR_VALUE_STATUS_LOW_LEVEL_BUFFER_OVERRUN");
    g_statusMappingTarget->addLowLevelStatusMapping(LOW_LEVEL_BUFFER_UNDERRUN,
                                                    "ATTR_VALUE_STATUS_LOW_LEVEL_BUFFER_UNDERRUN");
}

const Core::RegistrationStep* registrationSteps()
{
    return STEPS;
}

std::size_t registrationStepCount()
{
    return std::size(STEPS);
}

}  // namespace Interface::StorageMod
