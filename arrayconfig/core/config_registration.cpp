#include "core/config_registration.h"

#include <iterator>

namespace Interface::ConfigMod {

namespace {

using namespace Core::RegisteredClasses;

// Operation classes named in the comments; they live with the configuration,
// transformation, settings and maintenance operations and fill their slots
// themselves. Two names differ from their classes' (WriteRenumberLogicalDrive,
// WriteManageSSDCaching): the registry knows them by name only. Three pairs
// name a class the operation has no visit for (boot volume on the mod root,
// erase drive on arrays and on controllers); they are declared all the same,
// and the set-up never enables them.
const Core::RegistrationStep STEPS[] = {
    {&ArrayController, "OPERATION_WRITE_AUTO_CONFIGURE_STORAGE"},  // WriteAutoConfigureStorage
    {&ArrayController, "OPERATION_WRITE_CLEAR_CONFIGURATION"},  // WriteClearConfiguration
    {&ArrayController, "OPERATION_WRITE_CONFIGURE_UNASSIGNED_PHYSICAL_DRIVE"},  // WriteConfigureUnassignedPhysicalDrive
    {&ArrayController, "OPERATION_WRITE_CREATE_ARRAY"},  // WriteCreateArray
    {&ArrayController, "OPERATION_WRITE_CREATE_CACHING_ARRAY"},  // WriteCreateCachingArray
    {&ArrayController, "OPERATION_WRITE_MANAGE_ADVANCED_CONTROLLER_PARAMETERS"},  // WriteManageAdvancedControllerParameters
    {&ArrayController, "OPERATION_WRITE_MANAGE_ARRAY_ACCELERATOR"},  // WriteManageArrayAccelerator
    {&ArrayController, "OPERATION_WRITE_MANAGE_CONTROLLER_PARAMETERS"},  // WriteManageControllerParameters
    {&ArrayController, "OPERATION_WRITE_SET_BOOT_VOLUME"},  // WriteSetBootVolume
    {&ArrayController, "OPERATION_WRITE_SET_BOOT_CONTROLLER"},  // WriteSetBootController
    {&ArrayController, "OPERATION_WRITE_SET_HBA_MODE"},  // WriteSetHBAMode
    {&ArrayController, "OPERATION_WRITE_SET_SPLIT_READCACHE"},  // WriteSetSplitReadCache
    {&Initiator, "OPERATION_WRITE_MANAGE_CONNECTION_NAME"},  // WriteManageConnectionName
    {&Initiator, "OPERATION_WRITE_MANAGE_HOST_MODE"},  // WriteManageHostMode
    {&LogicalDrive, "OPERATION_WRITE_MANAGE_SSP_ACL"},  // WriteManageSSPACL
    {&ModRoot, "OPERATION_WRITE_SET_BOOT_VOLUME"},  // WriteSetBootVolume
    {&ModRoot, "OPERATION_WRITE_SET_BOOT_DEVICE"},  // WriteSetBootDevice
    {&StorageEnclosure, "OPERATION_WRITE_SET_STORAGE_ENCLOSURE_SERIAL_NUMBER"},  // WriteSetStorageEnclosureSerialNumber
    {&StorageSystem, "OPERATION_WRITE_CREATE_INITIATOR"},  // WriteCreateInitiator
    {&StorageSystem, "OPERATION_WRITE_MANAGE_SSP_ACL"},  // WriteManageSSPACL
    {&StorageSystem, "OPERATION_WRITE_MANAGE_SSP_STATE"},  // WriteManageSSPState
    {&StorageSystem, "OPERATION_WRITE_MANAGE_BOX_NAME"},  // WriteManageBoxName
    {&StorageSystem, "OPERATION_WRITE_LOCK_STORAGE_SYSTEM"},  // WriteLockStorageSystem
    {&StorageSystem, "OPERATION_WRITE_SET_BOOT_VOLUME"},  // WriteSetBootVolume
    {&StorageSystem, "OPERATION_WRITE_UNLOCK_STORAGE_SYSTEM"},  // WriteUnlockStorageSystem
    {&TapeDrive, "OPERATION_WRITE_DISABLE_OBDR_MODE"},  // WriteDisableOBDRMode
    {&TapeDrive, "OPERATION_WRITE_ENABLE_OBDR_MODE"},  // WriteEnableOBDRMode
    {&Array, "OPERATION_WRITE_CONFIGURE_UNUSED_SPACE"},  // WriteConfigureUnusedSpace
    {&Array, "OPERATION_WRITE_CREATE_LOGICAL_DRIVE"},  // WriteCreateLogicalDrive
    {&Array, "OPERATION_WRITE_CREATE_CACHING_LOGICAL_DRIVE"},  // WriteCreateCachingLogicalDrive
    {&Array, "OPERATION_WRITE_REMOVE_ARRAY_GAPS"},  // WriteRemoveArrayGaps
    {&Array, "OPERATION_WRITE_ALIGN_LOGICAL_DRIVES"},  // WriteAlignLogicalDrives
    {&Array, "OPERATION_WRITE_DELETE_ARRAY"},  // WriteDeleteArray
    {&Array, "OPERATION_WRITE_DEVICE_BLINK"},  // WriteDeviceBlink
    {&Array, "OPERATION_WRITE_ERASE_DRIVE"},  // WriteEraseDrive
    {&Array, "OPERATION_WRITE_EXPAND_ARRAY"},  // WriteExpandArray
    {&Array, "OPERATION_WRITE_JOIN_ARRAY"},  // WriteJoinArray
    {&Array, "OPERATION_WRITE_MANAGE_SPARE_DRIVE"},  // WriteManageSpareDrive
    {&Array, "OPERATION_WRITE_MIRROR_ARRAY"},  // WriteMirrorArray
    {&Array, "OPERATION_WRITE_REPLACE_ARRAY"},  // WriteReplaceArray
    {&Array, "OPERATION_WRITE_MOVE_ARRAY"},  // WriteMoveArray
    {&Array, "OPERATION_WRITE_HEAL_ARRAY"},  // WriteHealArray
    {&Array, "OPERATION_WRITE_SHRINK_ARRAY"},  // WriteShrinkArray
    {&Array, "OPERATION_WRITE_SPLIT_ARRAY"},  // WriteSplitArray
    {&Array, "OPERATION_WRITE_SET_VOLUME_VISIBILITY"},  // WriteSetVolumeVisibility
    {&Array, "OPERATION_WRITE_CREATE_SPLIT_MIRROR_BACKUP"},  // WriteCreateSplitMirrorBackup
    {&Array, "OPERATION_WRITE_MANAGE_SPLIT_MIRROR_BACKUP"},  // WriteManageSplitMirrorBackup
    {&Array, "OPERATION_WRITE_MANAGE_LOGICAL_DRIVE_ACCELERATION"},  // WriteManageLogicalDriveAcceleration
    {&ArrayController, "OPERATION_WRITE_SET_SPARE_MODE"},  // WriteSetSpareMode
    {&ArrayController, "OPERATION_WRITE_DEVICE_BLINK"},  // WriteDeviceBlink
    {&ArrayController, "OPERATION_WRITE_DISABLE_OTHER_CONTROLLER"},  // WriteDisableOtherController
    {&ArrayController, "OPERATION_WRITE_ERASE_DRIVE"},  // WriteEraseDrive
    {&ArrayController, "OPERATION_WRITE_FLUSH_DISABLE_CACHE"},  // WriteFlushDisableCache
    {&ArrayController, "OPERATION_WRITE_SET_DRIVE_WRITE_CACHE"},  // WriteSetDriveWriteCache
    {&DriveCage, "OPERATION_WRITE_DEVICE_BLINK"},  // WriteDeviceBlink
    {&LogicalDrive, "OPERATION_WRITE_CREATE_CACHING_LOGICAL_DRIVE"},  // WriteCreateCachingLogicalDrive
    {&LogicalDrive, "OPERATION_WRITE_DELETE_LOGICAL_DRIVE"},  // WriteDeleteLogicalDrive
    {&LogicalDrive, "OPERATION_WRITE_DEVICE_BLINK"},  // WriteDeviceBlink
    {&LogicalDrive, "OPERATION_WRITE_ENABLE_ERASED_DRIVE"},  // WriteEnableErasedDrive
    {&LogicalDrive, "OPERATION_WRITE_ERASE_DRIVE"},  // WriteEraseDrive
    {&LogicalDrive, "OPERATION_WRITE_EXTEND_LOGICAL_DRIVE"},  // WriteExtendLogicalDrive
    {&LogicalDrive, "OPERATION_WRITE_MIGRATE_LOGICAL_DRIVE"},  // WriteMigrateLogicalDrive
    {&LogicalDrive, "OPERATION_WRITE_MOVE_LOGICAL_DRIVE"},  // WriteMoveLogicalDrive
    {&LogicalDrive, "OPERATION_WRITE_REENABLE_LOGICAL_DRIVE"},  // WriteReenableLogicalDrive
    {&LogicalDrive, "OPERATION_WRITE_REORDER_LOGICAL_DRIVE"},  // WriteRenumberLogicalDrive
    {&LogicalDrive, "OPERATION_WRITE_SET_LOGICAL_DRIVE_NAME"},  // WriteSetLogicalDriveName
    {&LogicalDrive, "OPERATION_WRITE_SET_PREFERRED_PATH"},  // WriteSetPreferredPath
    {&LogicalDrive, "OPERATION_WRITE_STOP_DRIVE_ERASE"},  // WriteStopDriveErase
    {&LogicalDrive, "OPERATION_WRITE_SET_VOLUME_VISIBILITY"},  // WriteSetVolumeVisibility
    {&LogicalDrive, "OPERATION_WRITE_MODIFY_SSD_CACHING_PARAMETERS"},  // WriteManageSSDCaching
    {&PhysicalDrive, "OPERATION_WRITE_DEVICE_BLINK"},  // WriteDeviceBlink
    {&PhysicalDrive, "OPERATION_WRITE_ENABLE_ERASED_DRIVE"},  // WriteEnableErasedDrive
    {&PhysicalDrive, "OPERATION_WRITE_ERASE_DRIVE"},  // WriteEraseDrive
    {&PhysicalDrive, "OPERATION_WRITE_STOP_DRIVE_ERASE"},  // WriteStopDriveErase
    {&PhysicalDrive, "OPERATION_WRITE_MODIFY_RIS"},  // WriteModifyRIS
    {&SEP, "OPERATION_READ_SEP_CONFIGURATION_MODE"},  // ReadSEPConfigurationMode
    {&SEP, "OPERATION_WRITE_SET_SEP_CONFIGURATION_MODE"},  // WriteSetSEPConfigurationMode
    {&SEP, "OPERATION_READ_SEP_ZONING"},  // ReadSEPZoning
    {&SEP, "OPERATION_WRITE_SET_SEP_ZONING"},  // WriteSetSEPZoning
    {&StorageEnclosure, "OPERATION_WRITE_DEVICE_BLINK"},  // WriteDeviceBlink
    {&StorageSystem, "OPERATION_WRITE_AUTO_CONFIGURE_STORAGE"},  // WriteAutoConfigureStorage
    {&StorageSystem, "OPERATION_WRITE_CLEAR_CONFIGURATION"},  // WriteClearConfiguration
    {&StorageSystem, "OPERATION_WRITE_CONFIGURE_UNASSIGNED_PHYSICAL_DRIVE"},  // WriteConfigureUnassignedPhysicalDrive
    {&StorageSystem, "OPERATION_WRITE_CREATE_ARRAY"},  // WriteCreateArray
    {&StorageSystem, "OPERATION_WRITE_CREATE_CACHING_ARRAY"},  // WriteCreateCachingArray
    {&StorageSystem, "OPERATION_WRITE_DEVICE_BLINK"},  // WriteDeviceBlink
    {&StorageSystem, "OPERATION_WRITE_MANAGE_ADVANCED_CONTROLLER_PARAMETERS"},  // WriteManageAdvancedControllerParameters
    {&StorageSystem, "OPERATION_WRITE_MANAGE_ARRAY_ACCELERATOR"},  // WriteManageArrayAccelerator
    {&StorageSystem, "OPERATION_WRITE_MANAGE_CONTROLLER_PARAMETERS"},  // WriteManageControllerParameters
    {&StorageSystem, "OPERATION_WRITE_SET_ASYMMETRICAL_ACTIVE_ACTIVE_SUBMODE"},  // WriteSetAsymmetricalActiveActiveSubmode
    {&StorageSystem, "OPERATION_WRITE_SET_DRIVE_WRITE_CACHE"},  // WriteSetDriveWriteCache
};

}  // namespace

void registerOperations()
{
    Core::performRegistrationSteps(STEPS, std::size(STEPS));
}

const Core::RegistrationStep* registrationSteps()
{
    return STEPS;
}

std::size_t registrationStepCount()
{
    return std::size(STEPS);
}

}  // namespace Interface::ConfigMod
