#include "payload_fields.h"

#include <cstring>
#include <vector>

#include "byte_layout.h"

namespace StandIn {

namespace {

// Member lists transcribed from the payload catalogue; the offsets are the
// catalogue's, reserved spans are left out, nested records are byte strings.
// IDENTIFY_CONTROLLER, 512 bytes.
constexpr PayloadField kIdentifyControllerFields[] = {
    {"bConfiguredLogicalDrives", 0, FieldKind::U8, 1},
    {"dwConfigurationSignature", 1, FieldKind::U32, 4},
    {"sRAMFirmwareRev", 5, FieldKind::Text, 4},
    {"sROMFirmwareRev", 9, FieldKind::Text, 4},
    {"bHardwareRevision", 13, FieldKind::U8, 1},
    {"sBootBlockRevision", 14, FieldKind::Text, 4},
    {"dwDrivePresentMap", 18, FieldKind::U32, 4},
    {"dwExternalDriveMap", 22, FieldKind::U32, 4},
    {"dwBoardID", 26, FieldKind::U32, 4},
    {"bSwappedCableFlags", 30, FieldKind::U8, 1},
    {"dwNonDiskMap", 31, FieldKind::U32, 4},
    {"bBadHostRAMAddr", 35, FieldKind::U8, 1},
    {"bCPURev", 36, FieldKind::U8, 1},
    {"bPDPIRev", 37, FieldKind::U8, 1},
    {"bEPICRev", 38, FieldKind::U8, 1},
    {"bWCXCRev", 39, FieldKind::U8, 1},
    {"cMarketingRevision", 40, FieldKind::Text, 1},
    {"bControllerFlags", 41, FieldKind::U8, 1},
    {"bHostFlags", 42, FieldKind::U8, 1},
    {"bExpandDisableCode", 43, FieldKind::U8, 1},
    {"bProtocolChipCount", 44, FieldKind::U8, 1},
    {"dwMaximumBlocks", 45, FieldKind::U32, 4},
    {"dwControllerClock", 49, FieldKind::U32, 4},
    {"bDrivesPerBus", 53, FieldKind::U8, 1},
    {"pbBigDrivePresentMap", 54, FieldKind::Bytes, 16},
    {"pbBigExternalDriveMap", 70, FieldKind::Bytes, 16},
    {"pbBigNonDiskMap", 86, FieldKind::Bytes, 16},
    {"wTaskFlags", 102, FieldKind::U16, 2},
    {"bBussesForICL", 104, FieldKind::U8, 1},
    {"bSupportedControllerModes", 105, FieldKind::U8, 1},
    {"bCurrentControllerMode", 106, FieldKind::U8, 1},
    {"bControllerStatus", 107, FieldKind::U8, 1},
    {"bRedundantFailureReason", 108, FieldKind::U8, 1},
    {"bUnsupportedVOSKBusses", 109, FieldKind::U8, 1},
    {"bHostI2CAutorev", 110, FieldKind::U8, 1},
    {"bCPLDRevision", 111, FieldKind::U8, 1},
    {"bFibreChipCount", 112, FieldKind::U8, 1},
    {"bDaughterboardType", 113, FieldKind::U8, 1},
    {"bMoreSwappedCableFlags", 114, FieldKind::U8, 1},
    {"bAccessModuleStatus", 116, FieldKind::U8, 1},
    {"bADGSupport", 117, FieldKind::U8, 1},
    {"pbFeaturesSupported", 118, FieldKind::Bytes, 11},
    {"sROMInactiveRev", 129, FieldKind::Text, 4},
    {"bActiveROMStatus", 133, FieldKind::U8, 1},
    {"bPPCtoPCIBridgeStatus", 134, FieldKind::U8, 1},
    {"dwRedundantServerInfo", 135, FieldKind::U32, 4},
    {"bPercentWriteCache", 139, FieldKind::U8, 1},
    {"wDaughterboardSizeInMB", 140, FieldKind::U16, 2},
    {"bCacheBatteryCount", 142, FieldKind::U8, 1},
    {"wTotalAvailableMemorySize", 143, FieldKind::U16, 2},
    {"bMoreControllerFlags", 145, FieldKind::U8, 1},
    {"bXBoardHostI2CAutorev", 146, FieldKind::U8, 1},
    {"bBatteryPICRev", 147, FieldKind::U8, 1},
    {"sDDFFVersion", 148, FieldKind::Text, 4},
    {"wMaximumLogicalDevicesSupported", 152, FieldKind::U16, 2},
    {"wExtendedLogicalUnitCount", 154, FieldKind::U16, 2},
    {"wMaximumPhysicalDevicesSupported", 156, FieldKind::U16, 2},
    {"wMaximumPhysicalDrivesPerLogicalUnit", 158, FieldKind::U16, 2},
    {"bEnclosureCount", 160, FieldKind::U8, 1},
    {"bExpanderCount", 161, FieldKind::U8, 1},
    {"wOffsetToExtendedDrivePresentMap", 162, FieldKind::U16, 2},
    {"wOffsetToExtendedExternalDriveMap", 164, FieldKind::U16, 2},
    {"wOffsetToExtendedNonDiskMap", 166, FieldKind::U16, 2},
    {"bInternalPortStatus", 168, FieldKind::Bytes, 8},
    {"bExternalPortStatus", 176, FieldKind::Bytes, 8},
    {"dwYetMoreControllerFlags", 184, FieldKind::U32, 4},
    {"bLastLockup", 188, FieldKind::U8, 1},
    {"bPCISlot", 189, FieldKind::U8, 1},
    {"wFirmwareBuildNumber", 190, FieldKind::U16, 2},
    {"dwMaximumSafeFullStripeSizeMB", 192, FieldKind::U32, 4},
    {"dwTotalStructureLength", 196, FieldKind::U32, 4},
    {"sVendorID", 200, FieldKind::Text, 8},
    {"sProductID", 208, FieldKind::Text, 16},
    {"dwExtendedLastLockup", 224, FieldKind::U32, 4},
    {"wMaximumRAID01StripeSize", 228, FieldKind::U16, 2},
    {"wMaximumRAID45StripeSize", 230, FieldKind::U16, 2},
    {"wMaximumRAID6StripeSize", 232, FieldKind::U16, 2},
    {"wYetMoreSwappedCableFlags", 234, FieldKind::U16, 2},
    {"bMaximumDevicePaths", 236, FieldKind::U8, 1},
    {"wOffsetToZonedInDriveMap", 238, FieldKind::U16, 2},
    {"dwFixedStructureLength", 240, FieldKind::U32, 4},
    {"sFirmwareCompileTimeStamp", 244, FieldKind::Text, 24},
    {"dwEvenMoreControllerFlags", 268, FieldKind::U32, 4},
    {"wHostInitializationCode", 272, FieldKind::U16, 2},
    {"wZeltImageSize", 274, FieldKind::U16, 2},
    {"sOptionRomFWRev", 276, FieldKind::Text, 4},
    {"wOptionRomFWBuild", 280, FieldKind::U16, 2},
    {"wEncryptionStatus", 282, FieldKind::U16, 2},
    {"dwExtraControllerFlags", 284, FieldKind::U32, 4},
};

// CONTROLLER_PARAMETERS, 512 bytes.
constexpr PayloadField kControllerParametersFields[] = {
    {"bLEDFlag", 0, FieldKind::U8, 1},
    {"bCmdListVerification", 1, FieldKind::U8, 1},
    {"bBackedOutWriteDrives", 2, FieldKind::U8, 1},
    {"wParityStripes", 3, FieldKind::U16, 2},
    {"bControllerConfigurationFlags", 5, FieldKind::U8, 1},
    {"wQueueDepth", 6, FieldKind::U16, 2},
    {"wElevatorTrend", 8, FieldKind::U16, 2},
    {"bElevatorState", 10, FieldKind::U8, 1},
    {"bForceScanComplete", 11, FieldKind::U8, 1},
    {"bForcedTransferMode", 12, FieldKind::U8, 1},
    {"bForcedTransferWidth", 13, FieldKind::U8, 1},
    {"bRebuildPriority", 14, FieldKind::U8, 1},
    {"bExpandPriority", 15, FieldKind::U8, 1},
    {"bHostSdbASICFix", 16, FieldKind::U8, 1},
    {"bPDPIBurstDisabled", 17, FieldKind::U8, 1},
    {"sSoftwareName", 18, FieldKind::Text, 64},
    {"sHardwareName", 82, FieldKind::Text, 32},
    {"bBridgeRevision", 114, FieldKind::U8, 1},
    {"bSnapshotPriority", 115, FieldKind::U8, 1},
    {"dwOSSpecific", 116, FieldKind::U32, 4},
    {"bPOSTPromptTimeout", 120, FieldKind::U8, 1},
    {"bAutomaticDriveSlamming", 121, FieldKind::U8, 1},
    {"bDevicePathSelectionMethod", 122, FieldKind::U8, 1},
    {"bNVRAMFlags", 123, FieldKind::U8, 1},
    {"bCacheNVRAMFlags", 124, FieldKind::U8, 1},
    {"bDriveConfigurationFlags", 125, FieldKind::U8, 1},
    {"bOverTemperatureWarning", 128, FieldKind::U8, 1},
    {"bOverTemperatureShutdown", 129, FieldKind::U8, 1},
    {"bOverTemperatureConditionCancelled", 130, FieldKind::U8, 1},
    {"bMaxCoalesceCommands", 131, FieldKind::U8, 1},
    {"dwMaxCoalesceDelay", 132, FieldKind::U32, 4},
    {"sZELTPassword", 136, FieldKind::Text, 4},
    {"sAccessID", 140, FieldKind::Text, 16},
    {"sPrimaryBootLUN", 156, FieldKind::Text, 16},
    {"sSecondaryBootLUN", 172, FieldKind::Text, 16},
};

// REDUNDANT_CONTROLLER_PARAMETERS, 512 bytes.
constexpr PayloadField kRedundantParametersFields[] = {
    {"bSupportedControllerModes", 0, FieldKind::U8, 1},
    {"bCurrentControllerMode", 1, FieldKind::U8, 1},
    {"bControllerStatus", 2, FieldKind::U8, 1},
    {"bRedundantFailureReason", 3, FieldKind::U8, 1},
    {"dwRedundantWarningCodes", 4, FieldKind::U32, 4},
    {"bSlotControlFlags", 8, FieldKind::U8, 1},
    {"bLinkedIRQ", 9, FieldKind::U8, 1},
    {"wLinked16bitIOAddress", 10, FieldKind::U16, 2},
    {"dwLinkedMemoryAddress", 12, FieldKind::U32, 4},
    {"sCurrentControllerIdentifier", 16, FieldKind::Text, 32},
    {"sLinkedControllerIdentifier", 48, FieldKind::Text, 32},
    {"sCommonControllerIdentifier", 80, FieldKind::Text, 32},
    {"bCurrentControllerType", 112, FieldKind::U8, 1},
    {"bLinkedControllerType", 113, FieldKind::U8, 1},
    {"wMoreSlotControlFlags", 114, FieldKind::U16, 2},
    {"dwLinked32bitIOAddress", 116, FieldKind::U32, 4},
    {"pbPhysicalSlots", 120, FieldKind::Bytes, 2},
    {"pbControllerOrder", 122, FieldKind::Bytes, 2},
    {"dwCurrentLunOwnership", 124, FieldKind::U32, 4},
    {"dwPreferedLunOwnership", 128, FieldKind::U32, 4},
    {"bMinimumPercentProxiedRequests", 132, FieldKind::U8, 1},
    {"bMinimumRequestsForImplicitPathChange", 133, FieldKind::U8, 1},
    {"bMinimumPathOwnershipTimeAfterBoot", 134, FieldKind::U8, 1},
    {"bMinimumPathOwnershipTimeAfterPathChange", 135, FieldKind::U8, 1},
    {"wOffsetToExtendedCurrentLunOwnership", 136, FieldKind::U16, 2},
    {"wOffsetToExtendedPreferedLunOwnership", 138, FieldKind::U16, 2},
    {"dwTotalStructureLength", 140, FieldKind::U32, 4},
    {"wMaximumLogicalDevicesSupported", 144, FieldKind::U16, 2},
    {"dwFixedStructureLength", 146, FieldKind::U32, 4},
};

// SUBSYSTEM_PARAMETERS, 1600 bytes.
constexpr PayloadField kSubsystemParametersFields[] = {
    {"bControllerSlotNumber", 0, FieldKind::U8, 1},
    {"sChassisSerialNumber", 4, FieldKind::Text, 32},
    {"bPortName", 36, FieldKind::Bytes, 8},
    {"sControllerSerialNumber", 44, FieldKind::Text, 32},
    {"sCacheSerialNumber", 76, FieldKind::Text, 32},
    {"bLinkedPortName", 108, FieldKind::Bytes, 8},
    {"sLinkedControllerSerialNumber", 116, FieldKind::Text, 32},
    {"sLinkedCacheSerialNumber", 148, FieldKind::Text, 32},
    {"sSystemBoardSerialNumber", 180, FieldKind::Text, 32},
    {"sPowerBackplaneSerialNumber", 212, FieldKind::Text, 32},
    {"sSCSIDriveBackplaneSerialNumber", 244, FieldKind::Text, 32},
    {"sFanModuleSerialNumber", 276, FieldKind::Text, 32},
    {"sPowerSupply0SerialNumber", 308, FieldKind::Text, 32},
    {"sPowerSupply1SerialNumber", 340, FieldKind::Text, 32},
    {"sPowerBayFanModuleSerialNumber", 372, FieldKind::Text, 32},
    {"sFibreDaughterBoardSerialNumber", 404, FieldKind::Text, 16},
    {"bNodeName", 420, FieldKind::Text, 8},
    {"sDriveBackplane1SerialNumber", 428, FieldKind::Text, 32},
    {"sFanModule1SerialNumber", 460, FieldKind::Text, 32},
    {"bInternalPortCount", 492, FieldKind::U8, 1},
    {"bExternalPortCount", 493, FieldKind::U8, 1},
    {"internalPortInfo", 496, FieldKind::Bytes, 96},
    {"externalPortInfo", 592, FieldKind::Bytes, 96},
    {"sProductID", 688, FieldKind::Text, 16},
    {"dwTotalStructureLength", 704, FieldKind::U32, 4},
    {"additionalInternalPortInfo", 708, FieldKind::Bytes, 256},
    {"additionalExternalPortInfo", 964, FieldKind::Bytes, 256},
    {"bControllerTemperature", 1220, FieldKind::U8, 1},
    {"bCacheModuleTemperature", 1221, FieldKind::U8, 1},
    {"bSupercapTemperature", 1222, FieldKind::U8, 1},
    {"sHBAFirmwareRev", 1224, FieldKind::Bytes, 16},
    {"sHBAModeOptionROMRev", 1240, FieldKind::Bytes, 16},
    {"wCacheModuleDataWidth", 1256, FieldKind::U16, 2},
    {"wCacheModuleXferRate", 1258, FieldKind::U16, 2},
};

// LOGICAL_DRIVE_CONFIG, 512 bytes.
constexpr PayloadField kLogicalDriveConfigFields[] = {
    {"dwSignature", 0, FieldKind::U32, 4},
    {"wCPCPort", 4, FieldKind::U16, 2},
    {"bDataDistributionMode", 6, FieldKind::U8, 1},
    {"bSurfaceAnalysisControl", 7, FieldKind::U8, 1},
    {"wPhysicalDrives", 8, FieldKind::U16, 2},
    {"wAssignedDrives", 10, FieldKind::U16, 2},
    {"wFaultToleranceMode", 12, FieldKind::U16, 2},
    {"wDrivesConsumedForFaultTolerance", 14, FieldKind::U16, 2},
    {"qwBigBlocksInLogicalDrive", 16, FieldKind::U64, 8},
    {"wBlockSize", 24, FieldKind::U16, 2},
    {"bMoreUnitFlags", 26, FieldKind::U8, 1},
    {"bFastParityInitialization", 28, FieldKind::U8, 1},
    {"bNumberOfParityGroups", 29, FieldKind::U8, 1},
    {"logicalDriveParamTable", 30, FieldKind::Bytes, 16},
    {"dwDriveAssignmentMap", 46, FieldKind::U32, 4},
    {"wDistribution", 50, FieldKind::U16, 2},
    {"dwSpareAssignmentMap", 52, FieldKind::U32, 4},
    {"bBreakUpFlags", 56, FieldKind::U8, 1},
    {"bConfigurationFlags", 57, FieldKind::U8, 1},
    {"dwOtherVolumeSignature", 58, FieldKind::U32, 4},
    {"wOS", 62, FieldKind::U16, 2},
    {"bControllerOrder", 64, FieldKind::U8, 1},
    {"bAdditionalInfo", 65, FieldKind::U8, 1},
    {"dwDataOffset", 66, FieldKind::U32, 4},
    {"bBackedOutWriteDrives", 70, FieldKind::U8, 1},
    {"bParityDistributionMode", 71, FieldKind::U8, 1},
    {"bParityShiftFactor", 72, FieldKind::U8, 1},
    {"bBIOSDisableFlag", 73, FieldKind::U8, 1},
    {"dwBlocksOnVolume", 74, FieldKind::U32, 4},
    {"dwBlocksPerDrive", 78, FieldKind::U32, 4},
    {"bConfigModMajorVer", 82, FieldKind::U8, 1},
    {"bConfigModMinorVer", 83, FieldKind::U8, 1},
    {"bGUIMajorVer", 84, FieldKind::U8, 1},
    {"bGUIMinorVer", 85, FieldKind::U8, 1},
    {"bGUIOptions", 86, FieldKind::U8, 1},
    {"bLogicalDriveProperty", 87, FieldKind::U8, 1},
    {"bLogicalDriveAlignment", 88, FieldKind::U8, 1},
    {"dwBackupTimestamp", 89, FieldKind::U32, 4},
    {"bScratchPad", 93, FieldKind::Bytes, 5},
    {"pbBigDriveAssignmentMap", 98, FieldKind::Bytes, 16},
    {"pbBigSpareAssignmentMap", 114, FieldKind::Bytes, 16},
    {"bSnapshotSourceVolume", 130, FieldKind::U8, 1},
    {"bDriveTypeMixFlag", 131, FieldKind::U8, 1},
    {"bSnapshotResourceVolumeFlag", 228, FieldKind::U8, 1},
    {"bSnapshotRISCounter", 229, FieldKind::U8, 1},
    {"wExtendedSnapshotSourceVolume", 230, FieldKind::U16, 2},
    {"wOtherVolumeDriveNumber", 232, FieldKind::U16, 2},
    {"qwExtendedOffsetToData", 234, FieldKind::U64, 8},
    {"qwExtendedBlocksPerDrive", 242, FieldKind::U64, 8},
    {"wOffsetToExtendedDriveAssignmentMap", 250, FieldKind::U16, 2},
    {"wOffsetToExtendedSpareAssignmentMap", 252, FieldKind::U16, 2},
    {"wOffsetToExtendedPhysicalDriveOrderList", 254, FieldKind::U16, 2},
    {"dwTotalStructureLength", 256, FieldKind::U32, 4},
    {"wMaximumPhysicalDevicesSupported", 260, FieldKind::U16, 2},
    {"wMaximumPhysicalDrivesPerLogicalUnit", 262, FieldKind::U16, 2},
    {"dwFixedStructureLength", 264, FieldKind::U32, 4},
    {"bLUCacheBits", 268, FieldKind::U8, 1},
    {"bLUCacheState", 269, FieldKind::U8, 1},
    {"bLUCacheNumberOfPrimaryUnits", 270, FieldKind::U8, 1},
    {"wLUCacheOtherUnitNumber", 271, FieldKind::U16, 2},
    {"bLUCacheCachingAlgorithm", 273, FieldKind::U8, 1},
    {"bLUCacheWritePolicy", 274, FieldKind::U8, 1},
    {"dwCacheLineSizeBlocks", 275, FieldKind::U32, 4},
    {"bLUMaxWriteCmds", 279, FieldKind::U8, 1},
    {"bLUMaxReadCmds", 280, FieldKind::U8, 1},
    {"bLUCacheAlgorithmDetails", 288, FieldKind::Bytes, 12},
};

// IDENTIFY_LOGICAL_DRIVE, 512 bytes.
constexpr PayloadField kIdentifyLogicalDriveFields[] = {
    {"wBlockSize", 0, FieldKind::U16, 2},
    {"dwBlocksOnVolume", 2, FieldKind::U32, 4},
    {"logicalDriveParamTable", 6, FieldKind::Bytes, 16},
    {"bFaultToleranceMode", 22, FieldKind::U8, 1},
    {"bBIOSDisableFlag", 24, FieldKind::U8, 1},
    {"dwVolumeIdentifier", 26, FieldKind::U32, 4},
    {"sVolumeLabel", 30, FieldKind::Text, 64},
    {"qwBigBlocksInLogicalDrive", 94, FieldKind::U64, 8},
    {"bPage83Identifier", 102, FieldKind::Bytes, 16},
};

// The payloads below name the members the stand-in derives, stores or is
// asked to set by fixtures; the catalogue's other members stay zero.
// SENSE_EXPANSION_ABILITY, 512 bytes.
constexpr PayloadField kExpansionAbilityFields[] = {
    {"dwSupportFlags", 0, FieldKind::U32, 4},
    {"dwExpansionMemorySize", 4, FieldKind::U32, 4},
    {"pbTransformationCapabilityStatus", 8, FieldKind::Bytes, 32},
    {"wOffsetToExtendedTransformationCapabilityStatus", 40, FieldKind::U16, 2},
    {"wMaximumLogicalDevicesSupported", 42, FieldKind::U16, 2},
    {"dwTotalStructureLength", 44, FieldKind::U32, 4},
    {"dwFixedStructureLength", 48, FieldKind::U32, 4},
};

// EXTERNAL_BOX_PARAMETERS, 512 bytes.
constexpr PayloadField kExternalBoxParametersFields[] = {
    {"bFanStatus", 0, FieldKind::Bytes, 8},
    {"bPowerSupplyStatus", 8, FieldKind::Bytes, 8},
    {"bVoltageRegulatorModuleStatus", 16, FieldKind::Bytes, 8},
    {"bTemperatureTripPoint", 24, FieldKind::U8, 1},
    {"bTemperatureAlarmPoint", 25, FieldKind::U8, 1},
    {"bTemperatureHysteresis", 26, FieldKind::U8, 1},
    {"wTemperatureSensorStatus", 28, FieldKind::U16Array, 16},
    {"boxInquiryData", 44, FieldKind::Bytes, 36},
};

// SENSE_BUS_PARAMETERS, 1024 bytes.
constexpr PayloadField kBusParametersFields[] = {
    {"boxInquiryData", 0, FieldKind::Bytes, 36},
    {"bInquiryValid", 36, FieldKind::U8, 1},
    {"dwInstalledDriveMap", 37, FieldKind::U32, 4},
    {"bPhysicalBox", 105, FieldKind::U8, 1},
    {"wConnectionFlags", 128, FieldKind::U16, 2},
    {"dwBusMap", 200, FieldKind::U32, 4},
    {"sPhysicalPort", 214, FieldKind::Text, 2},
    {"pbBigInstalledDriveMap", 216, FieldKind::Bytes, 16},
    {"pbBigBusMap", 232, FieldKind::Bytes, 16},
    {"bBayCount", 266, FieldKind::U8, 1},
    {"sChassisSerialNumber", 268, FieldKind::Text, 40},
    {"wOffsetToExtendedBusMap", 407, FieldKind::U16, 2},
    {"dwTotalStructureLength", 412, FieldKind::U32, 4},
};

// MNP_STATUS, 512 bytes.
constexpr PayloadField kMnpStatusFields[] = {
    {"wCurrentDrive", 0, FieldKind::U16, 2},
    {"wTimerRemaining", 2, FieldKind::U16, 2},
    {"wMNPDelay", 4, FieldKind::U16, 2},
};

// MNP_DELAY and SURFACE_DELAY, 512 bytes each.
constexpr PayloadField kDelayFields[] = {
    {"wDelay", 0, FieldKind::U16, 2},
};

// SENSE_MNP_STATISTICS, 512 bytes.
constexpr PayloadField kMnpStatisticsFields[] = {
    {"bSerialNumber", 0, FieldKind::Text, 20},
    {"bFirmwareRevision", 20, FieldKind::Text, 8},
    {"bProductRevision", 28, FieldKind::Text, 40},
    {"dwReferenceTime", 68, FieldKind::U32, 4},
    {"qwSectorsRead", 72, FieldKind::U64, 8},
    {"dwReadErrorsHard", 80, FieldKind::U32, 4},
    {"qwSectorsWritten", 96, FieldKind::U64, 8},
    {"dwWriteErrorsHard", 104, FieldKind::U32, 4},
    {"wSpinUpTime", 132, FieldKind::U16, 2},
    {"wMediaFailures", 198, FieldKind::U16, 2},
    {"dwPredictiveFailureErrors", 208, FieldKind::U32, 4},
};

// SURFACE_STATUS, 1536 bytes.
constexpr PayloadField kSurfaceStatusFields[] = {
    {"wCurrentDrive", 0, FieldKind::U16, 2},
    {"wTimerRemaining", 98, FieldKind::U16, 2},
    {"wSurfaceDelay", 100, FieldKind::U16, 2},
    {"wCurrentVolume", 1390, FieldKind::U16, 2},
    {"bInitializationPercentageComplete", 1392, FieldKind::U8, 1},
    {"dwTotalStructureLength", 1422, FieldKind::U32, 4},
    {"wMaximumLogicalDevicesSupported", 1426, FieldKind::U16, 2},
    {"wMaximumPhysicalDevicesSupported", 1428, FieldKind::U16, 2},
    {"dwFixedStructureLength", 1430, FieldKind::U32, 4},
    // Where the controller keeps its surface-analysis settings in this block.
    {"dwOffsetToControllerSurfaceAnalysis", 1446, FieldKind::U32, 4},
};

// CACHE_CONFIG_STATUS, 512 bytes.
constexpr PayloadField kCacheConfigStatusFields[] = {
    {"dwCacheDisabledMap", 0, FieldKind::U32, 4},
    {"wReadCacheSize", 4, FieldKind::U16, 2},
    {"wWriteCacheSize", 6, FieldKind::U16, 2},
    {"bDisableFlag", 8, FieldKind::U8, 1},
    {"wOffsetToExtendedCacheDisabledMap", 9, FieldKind::U16, 2},
    {"bCacheConfigurationFlags", 15, FieldKind::U8, 1},
    {"dwTotalStructureLength", 16, FieldKind::U32, 4},
    {"wMaximumLogicalDevicesSupported", 20, FieldKind::U16, 2},
    {"dwFixedStructureLength", 24, FieldKind::U32, 4},
    {"dwCacheFlags", 32, FieldKind::U32, 4},
    {"wCacheDisableCode", 36, FieldKind::U16, 2},
    {"wTotalMemorySize", 38, FieldKind::U16, 2},
    {"wBatteryCount", 40, FieldKind::U16, 2},
    {"wBatteryStatus", 42, FieldKind::U16, 2},
    {"wFailedBatteries", 208, FieldKind::U16, 2},
    {"bBoardPresent", 210, FieldKind::U8, 1},
};

// FLUSH_DISABLE_CACHE, 512 bytes.
constexpr PayloadField kFlushDisableCacheFields[] = {
    {"wDisableFlag", 0, FieldKind::U16, 2},
};

// LU_CACHE_SENSE / LU_CACHE_CREATE, 512 bytes.
constexpr PayloadField kLuCacheCreateFields[] = {
    {"wValidDataLength", 0, FieldKind::U16, 2},
    {"bVersion", 2, FieldKind::U8, 1},
    {"bCachingAlgorithm", 3, FieldKind::U8, 1},
    {"bWritePolicy", 4, FieldKind::U8, 1},
    {"wPrimaryLUN", 5, FieldKind::U16, 2},
    {"dwCacheLineSizeBlocks", 7, FieldKind::U32, 4},
    {"bMaxWriteCommands", 11, FieldKind::U8, 1},
    {"bMaxReadCommands", 12, FieldKind::U8, 1},
    {"bWarmDepth", 75, FieldKind::U8, 1},
};

// LU_CACHE_STATS, 512 bytes.
constexpr PayloadField kLuCacheStatsFields[] = {
    {"wValidDataLength", 0, FieldKind::U16, 2},
    {"bVersion", 2, FieldKind::U8, 1},
    {"bCacheState", 3, FieldKind::U8, 1},
    {"dwDirtyCacheLines", 4, FieldKind::U32, 4},
    {"qwReadCacheHits", 8, FieldKind::U64, 8},
    {"qwWriteCacheHits", 40, FieldKind::U64, 8},
};

// LU_CACHE_RAM_INFO, 512 bytes.
constexpr PayloadField kLuCacheRamInfoFields[] = {
    {"wValidDataLength", 0, FieldKind::U16, 2},
    {"bVersion", 2, FieldKind::U8, 1},
    {"dwMemoryUsedForLUCacheBytes", 3, FieldKind::U32, 4},
    {"dwMemoryAvailableForLUCacheBytes", 7, FieldKind::U32, 4},
    {"bAlgo0Type", 11, FieldKind::U8, 1},
    {"bAlgo0BytesPerCacheLine", 12, FieldKind::U8, 1},
    {"wAlgo0FixedHeaderSizeBytes", 13, FieldKind::U16, 2},
    {"bAlgo0DataVolumesPerCacheVolume", 15, FieldKind::U8, 1},
    {"bAlgo0MaxCacheVolumeSizeBits", 16, FieldKind::U8, 1},
    {"bAlgo0MaxDataVolumeSizeBits", 17, FieldKind::U8, 1},
    {"bAlgo1Type", 18, FieldKind::U8, 1},
    {"bAlgo1BytesPerCacheLine", 19, FieldKind::U8, 1},
    {"wAlgo1FixedHeaderSizeBytes", 20, FieldKind::U16, 2},
    {"bAlgo1DataVolumesPerCacheVolume", 22, FieldKind::U8, 1},
    {"bAlgo1MaxCacheVolumeSizeBits", 23, FieldKind::U8, 1},
    {"bAlgo1MaxDataVolumeSizeBits", 24, FieldKind::U8, 1},
    {"bAlgo2Type", 25, FieldKind::U8, 1},
    {"bAlgo2BytesPerCacheLine", 26, FieldKind::U8, 1},
    {"wAlgo2FixedHeaderSizeBytes", 27, FieldKind::U16, 2},
    {"bAlgo2DataVolumesPerCacheVolume", 29, FieldKind::U8, 1},
    {"bAlgo2MaxCacheVolumeSizeBits", 30, FieldKind::U8, 1},
    {"bAlgo2MaxDataVolumeSizeBits", 31, FieldKind::U8, 1},
    {"bAlgo3Type", 32, FieldKind::U8, 1},
    {"bAlgo3BytesPerCacheLine", 33, FieldKind::U8, 1},
    {"wAlgo3FixedHeaderSizeBytes", 34, FieldKind::U16, 2},
    {"bAlgo3DataVolumesPerCacheVolume", 36, FieldKind::U8, 1},
    {"bAlgo3MaxCacheVolumeSizeBits", 37, FieldKind::U8, 1},
    {"bAlgo3MaxDataVolumeSizeBits", 38, FieldKind::U8, 1},
};

// LOCK_MANAGEMENT_BUFFER, 4 bytes.
constexpr PayloadField kLockManagementFields[] = {
    {"dwLock", 0, FieldKind::U32, 4},
};

// SENSE_DEFERRED_UPDATE_STATUS, 156 bytes: the nested DDFF_STATUS and
// DDFF_REQUEST records as byte strings.
constexpr PayloadField kDeferredUpdateStatusFields[] = {
    {"DDFFStatus", 0, FieldKind::Bytes, 44},
    {"DDFFREquest", 44, FieldKind::Bytes, 112},
};

// PHYSICAL_DRIVE_STATUS, 2048 bytes.
constexpr PayloadField kPhysicalDriveStatusFields[] = {
    {"bSCSIBus", 0, FieldKind::U8, 1},
    {"bSCSIID", 1, FieldKind::U8, 1},
    {"wBlockSize", 2, FieldKind::U16, 2},
    {"dwTotalBlocks", 4, FieldKind::U32, 4},
    {"dwReservedBlocks", 8, FieldKind::U32, 4},
    {"sDriveModel", 12, FieldKind::Text, 40},
    {"sDriveSerialNumber", 52, FieldKind::Text, 40},
    {"sDriveFirmwareRevision", 92, FieldKind::Text, 8},
    {"bDeviceFlags", 103, FieldKind::U8, 1},
    {"sPhysicalPort", 112, FieldKind::Text, 2},
    {"bPhysicalBox", 114, FieldKind::U8, 1},
    {"bPhysicalBay", 115, FieldKind::U8, 1},
    {"dwRPM", 116, FieldKind::U32, 4},
    {"bDeviceType", 120, FieldKind::U8, 1},
    {"qwBIGTotalBlockCount", 122, FieldKind::U64, 8},
    {"bWWID", 142, FieldKind::Bytes, 20},
    {"wPHYCount", 194, FieldKind::U16, 2},
    {"bPHYConnectedDeviceType", 196, FieldKind::Bytes, 256},
    {"wPHYToAttachedDeviceIndex", 708, FieldKind::U16Array, 512},
    {"bBoxIndex", 1220, FieldKind::U8, 1},
    {"wExtraDeviceFlags", 1222, FieldKind::U16, 2},
    {"bNegotiatedLinkRate", 1224, FieldKind::Bytes, 256},
    {"bRedundantPathPresentMap", 1736, FieldKind::U8, 1},
    {"bActivePathNumber", 1738, FieldKind::U8, 1},
    {"sMultiPathPort1", 1739, FieldKind::Text, 2},
    {"sMultiPathPort2", 1741, FieldKind::Text, 2},
    {"sMultiPathPort3", 1743, FieldKind::Text, 2},
    {"sMultiPathPort4", 1745, FieldKind::Text, 2},
    {"sMultiPathPort5", 1747, FieldKind::Text, 2},
    {"sMultiPathPort6", 1749, FieldKind::Text, 2},
    {"sMultiPathPort7", 1751, FieldKind::Text, 2},
    {"sMultiPathPort8", 1753, FieldKind::Text, 2},
    {"bLogicalBlocksPerPhysicalBlock", 1795, FieldKind::U8, 1},
};

// PASS_THROUGH_SPECIAL_INQUIRY, 802 bytes (the standard inquiry data at 14).
constexpr PayloadField kSpecialInquiryFields[] = {
    {"dwNumberInquiryCommands", 0, FieldKind::U32, 4},
    {"bInquirySCSIStatus", 5, FieldKind::U8, 1},
    {"bInquirySenseKey", 7, FieldKind::U8, 1},
    {"standardInquiryResponse", 14, FieldKind::Bytes, 256},
    {"deviceInformationResponse", 280, FieldKind::Bytes, 256},
};

// MAINTENANCE_OPERATION, 512 bytes.
constexpr PayloadField kMaintenanceFields[] = {
    {"dwDuration", 0, FieldKind::U32, 4},
    {"dwElapsed", 4, FieldKind::U32, 4},
    {"pbMaintenanceFlags", 8, FieldKind::Bytes, 256},
    {"wOffsetToExtendedMaintenanceFlags", 264, FieldKind::U16, 2},
    {"wMaximumPhysicalDevicesSupported", 266, FieldKind::U16, 2},
    {"dwTotalStructureLength", 268, FieldKind::U32, 4},
    {"dwFixedStructureLength", 272, FieldKind::U32, 4},
};

// ERASE_STATE, 512 bytes.
constexpr PayloadField kEraseStateFields[] = {
    {"wOffsetToPhysicalDriveEraseState", 0, FieldKind::U32, 4},
    {"wOffsetToLogicalDriveEraseState", 4, FieldKind::U32, 4},
    {"wMaximumPhysicalDevicesSupported", 8, FieldKind::U16, 2},
    {"wMaximumLogicalDevicesSupported", 10, FieldKind::U16, 2},
    {"dwTotalStructureLength", 12, FieldKind::U32, 4},
    {"dwFixedStructureLength", 16, FieldKind::U32, 4},
    {"bSupportFlags", 20, FieldKind::U8, 1},
    {"bOptionFlags", 21, FieldKind::U8, 1},
};

// REORDER_LOGICAL_DRIVES, 512 bytes.
constexpr PayloadField kReorderLogicalDrivesFields[] = {
    {"pbUnitNumber", 0, FieldKind::Bytes, 32},
    {"wOffsetToExtendedUnitNumber", 32, FieldKind::U16, 2},
    {"wMaximumLogicalDevicesSupported", 34, FieldKind::U16, 2},
    {"dwTotalStructureLength", 36, FieldKind::U32, 4},
    {"dwFixedStructureLength", 40, FieldKind::U32, 4},
};

// LOGICAL_DRIVE_STATUS, 1536 bytes.
constexpr PayloadField kLogicalDriveStatusFields[] = {
    {"bUnitStatus", 0, FieldKind::U8, 1},
    {"dwDriveFailureMap", 1, FieldKind::U32, 4},
    {"dwBlocksLeftToRecover", 421, FieldKind::U32, 4},
    {"bDriveRebuilding", 425, FieldKind::U8, 1},
    {"dwActiveSpareMap", 494, FieldKind::U32, 4},
    {"bSpareStatus", 498, FieldKind::U8, 1},
    {"pbBigDriveFailureMap", 539, FieldKind::Bytes, 16},
    {"pbBigActiveSpareMap", 827, FieldKind::Bytes, 16},
    {"qwBigBlocksLeftToRecover", 988, FieldKind::U64, 8},
    {"wOffsetToExtendedDriveFailureMap", 1004, FieldKind::U16, 2},
    {"wMaximumPhysicalDevicesSupported", 1018, FieldKind::U16, 2},
    {"dwTotalStructureLength", 1020, FieldKind::U32, 4},
};

// LABEL_LOGICAL_DRIVE, 512 bytes.
constexpr PayloadField kLabelLogicalDriveFields[] = {
    {"dwLogicalDriveIdentifier", 0, FieldKind::U32, 4},
    {"pbLogicalDriveLabel", 4, FieldKind::Text, 64},
};

// MIRROR_DRIVE_PAIR_INFO, 1024 bytes.
constexpr PayloadField kMirrorDrivePairInfoFields[] = {
    {"pwPairedDrive", 0, FieldKind::U16Array, 512},
    {"wOffsetToExtendedPairedDrive", 512, FieldKind::U16, 2},
    {"wMaximumPhysicalDrivesPerLogicalUnit", 514, FieldKind::U16, 2},
    {"dwTotalStructureLength", 516, FieldKind::U32, 4},
    {"dwFixedStructureLength", 520, FieldKind::U32, 4},
};

constexpr PayloadField kHostDeviceInfoFields[] = {
    {"bus_type", 0, FieldKind::U32, 4},
    {"location_form", 4, FieldKind::U32, 4},
    {"slot", 8, FieldKind::U16, 2},
    {"cabinet", 10, FieldKind::U16, 2},
    {"cell", 12, FieldKind::U16, 2},
    {"io_cabinet", 14, FieldKind::U16, 2},
    {"io_bay", 16, FieldKind::U16, 2},
    {"io_chassis", 18, FieldKind::U16, 2},
    {"eisa_board_id", 20, FieldKind::U32, 4},
    {"pci_subsystem_id", 28, FieldKind::U32, 4},
    {"pci_domain", 32, FieldKind::U16, 2},
    {"pci_bus", 34, FieldKind::U8, 1},
    {"pci_device", 35, FieldKind::U8, 1},
    {"pci_function", 36, FieldKind::U8, 1},
    {"blade_slot", 616, FieldKind::U16, 2},
};

constexpr PayloadField kFibreDeviceInfoFields[] = {
    {"node_wwn", 0, FieldKind::Bytes, 8},
    {"port_wwn", 8, FieldKind::Bytes, 8},
};

constexpr PayloadField kRemoteDeviceInfoFields[] = {
    {"device_type", 0, FieldKind::U16, 2},
    {"bus_type", 2, FieldKind::U8, 1},
    {"product_id", 11, FieldKind::Text, 16},
    {"port", 32, FieldKind::U8, 1},
};

constexpr PayloadField kLogicalDriveRecordFields[] = {
    {"access_name", 0, FieldKind::Text, 24},
    {"flags", 24, FieldKind::U16, 2},
    {"unique_identifier", 26, FieldKind::Bytes, 16},
    {"enclosure_product_id", 42, FieldKind::Text, 16},
    {"enclosure_wwid", 58, FieldKind::Bytes, 8},
    {"remote", 66, FieldKind::U8, 1},
};

constexpr PayloadField kDriverCapabilityFields[] = {
    {"capability_flags", 8, FieldKind::U8, 1},
};

constexpr PayloadField kObjectNumberFields[] = {
    {"object_number", 0, FieldKind::U32, 4},
};

constexpr PayloadField kCsmiDeviceRecordFields[] = {
    {"device_type", 0, FieldKind::U8, 1},
    {"phy_identifier", 1, FieldKind::U8, 1},
    {"sas_address", 2, FieldKind::Bytes, 8},
    {"port_identifier", 10, FieldKind::U8, 1},
    {"attached_sas_address", 11, FieldKind::Bytes, 8},
    {"last_byte", 19, FieldKind::U8, 1},
};

bool isPlainText(const std::uint8_t* bytes, std::size_t width) {
    std::size_t length = 0;
    while (length < width && bytes[length] != 0) {
        if (bytes[length] < 0x20 || bytes[length] > 0x7E) return false;
        ++length;
    }
    for (std::size_t i = length; i < width; ++i)
        if (bytes[i] != 0) return false;
    return true;
}

std::uint64_t fieldLimit(std::uint32_t width) {
    return width >= 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * width)) - 1;
}

// Encodes one value into `out` (the field's width); throws on a misfit.
void encodeValue(const PayloadField& field, const Json& value, const std::string& what, std::uint8_t* out) {
    std::memset(out, 0, field.width);
    switch (field.kind) {
    case FieldKind::U8:
    case FieldKind::U16:
    case FieldKind::U32:
    case FieldKind::U64: {
        const std::uint64_t number = jsonNumber(value, what);
        if (number > fieldLimit(field.width)) throw FixtureError(what + ": value does not fit the field");
        Bytes::putLe(out, 0, field.width, number);
        return;
    }
    case FieldKind::Text: {
        if (value.is_string()) {
            const auto text = value.get<std::string>();
            if (text.size() > field.width) throw FixtureError(what + ": text longer than the field");
            Bytes::putText(out, 0, field.width, text, '\0');
            return;
        }
        if (value.is_object() && value.contains("hex") && value["hex"].is_string()) {
            const auto bytes = hexBytes(value["hex"].get<std::string>(), what);
            if (bytes.size() > field.width) throw FixtureError(what + ": bytes longer than the field");
            std::memcpy(out, bytes.data(), bytes.size());
            return;
        }
        throw FixtureError(what + ": expected a text or {\"hex\": ...}");
    }
    case FieldKind::Bytes: {
        if (!value.is_string()) throw FixtureError(what + ": expected a hexadecimal text");
        const auto bytes = hexBytes(value.get<std::string>(), what);
        if (bytes.size() > field.width) throw FixtureError(what + ": bytes longer than the field");
        std::memcpy(out, bytes.data(), bytes.size());
        return;
    }
    case FieldKind::U16Array: {
        if (!value.is_array()) throw FixtureError(what + ": expected an array of numbers");
        if (value.size() * 2 > field.width) throw FixtureError(what + ": more elements than the field holds");
        for (std::size_t i = 0; i < value.size(); ++i) {
            const std::uint64_t number = jsonNumber(value[i], what);
            if (number > 0xFFFF) throw FixtureError(what + ": element does not fit 16 bits");
            Bytes::putLe(out, 2 * i, 2, number);
        }
        return;
    }
    }
}

}  // namespace

#define STANDIN_LAYOUT(function, text, bytes, fields)        \
    const PayloadLayout& function() {                        \
        static const PayloadLayout layout{text, bytes, fields}; \
        return layout;                                       \
    }

STANDIN_LAYOUT(identifyControllerLayout, "IDENTIFY_CONTROLLER", 512, kIdentifyControllerFields)
STANDIN_LAYOUT(controllerParametersLayout, "CONTROLLER_PARAMETERS", 512, kControllerParametersFields)
STANDIN_LAYOUT(redundantParametersLayout, "REDUNDANT_CONTROLLER_PARAMETERS", 512, kRedundantParametersFields)
STANDIN_LAYOUT(subsystemParametersLayout, "SUBSYSTEM_PARAMETERS", 1600, kSubsystemParametersFields)
STANDIN_LAYOUT(logicalDriveConfigLayout, "LOGICAL_DRIVE_CONFIG", 512, kLogicalDriveConfigFields)
STANDIN_LAYOUT(identifyLogicalDriveLayout, "IDENTIFY_LOGICAL_DRIVE", 512, kIdentifyLogicalDriveFields)
STANDIN_LAYOUT(expansionAbilityLayout, "SENSE_EXPANSION_ABILITY", 512, kExpansionAbilityFields)
STANDIN_LAYOUT(externalBoxParametersLayout, "EXTERNAL_BOX_PARAMETERS", 512, kExternalBoxParametersFields)
STANDIN_LAYOUT(busParametersLayout, "SENSE_BUS_PARAMETERS", 1024, kBusParametersFields)
STANDIN_LAYOUT(mnpStatusLayout, "MNP_STATUS", 512, kMnpStatusFields)
STANDIN_LAYOUT(mnpDelayLayout, "MNP_DELAY", 512, kDelayFields)
STANDIN_LAYOUT(mnpStatisticsLayout, "SENSE_MNP_STATISTICS", 512, kMnpStatisticsFields)
STANDIN_LAYOUT(surfaceStatusLayout, "SURFACE_STATUS", 1536, kSurfaceStatusFields)
STANDIN_LAYOUT(surfaceDelayLayout, "SURFACE_DELAY", 512, kDelayFields)
STANDIN_LAYOUT(cacheConfigStatusLayout, "CACHE_CONFIG_STATUS", 512, kCacheConfigStatusFields)
STANDIN_LAYOUT(flushDisableCacheLayout, "FLUSH_DISABLE_CACHE", 512, kFlushDisableCacheFields)
STANDIN_LAYOUT(luCacheCreateLayout, "LU_CACHE_CREATE", 512, kLuCacheCreateFields)
STANDIN_LAYOUT(luCacheStatsLayout, "LU_CACHE_STATS", 512, kLuCacheStatsFields)
STANDIN_LAYOUT(luCacheRamInfoLayout, "LU_CACHE_RAM_INFO", 512, kLuCacheRamInfoFields)
STANDIN_LAYOUT(lockManagementLayout, "LOCK_MANAGEMENT_BUFFER", 4, kLockManagementFields)
STANDIN_LAYOUT(deferredUpdateStatusLayout, "SENSE_DEFERRED_UPDATE_STATUS", 156, kDeferredUpdateStatusFields)
STANDIN_LAYOUT(physicalDriveStatusLayout, "PHYSICAL_DRIVE_STATUS", 2048, kPhysicalDriveStatusFields)
STANDIN_LAYOUT(specialInquiryLayout, "PASS_THROUGH_SPECIAL_INQUIRY", 802, kSpecialInquiryFields)
STANDIN_LAYOUT(maintenanceLayout, "MAINTENANCE_OPERATION", 512, kMaintenanceFields)
STANDIN_LAYOUT(eraseStateLayout, "ERASE_STATE", 512, kEraseStateFields)
STANDIN_LAYOUT(reorderLogicalDrivesLayout, "REORDER_LOGICAL_DRIVES", 512, kReorderLogicalDrivesFields)
STANDIN_LAYOUT(logicalDriveStatusLayout, "LOGICAL_DRIVE_STATUS", 1536, kLogicalDriveStatusFields)
STANDIN_LAYOUT(labelLogicalDriveLayout, "LABEL_LOGICAL_DRIVE", 512, kLabelLogicalDriveFields)
STANDIN_LAYOUT(mirrorDrivePairInfoLayout, "MIRROR_DRIVE_PAIR_INFO", 1024, kMirrorDrivePairInfoFields)
STANDIN_LAYOUT(hostDeviceInfoLayout, "host_device_info", 624, kHostDeviceInfoFields)
STANDIN_LAYOUT(fibreDeviceInfoLayout, "fibre_device_info", 24, kFibreDeviceInfoFields)
STANDIN_LAYOUT(remoteDeviceInfoLayout, "remote_device_info", 76, kRemoteDeviceInfoFields)
STANDIN_LAYOUT(logicalDriveRecordLayout, "logical_drive_record", 328, kLogicalDriveRecordFields)
STANDIN_LAYOUT(driverCapabilityLayout, "driver_capability", 12, kDriverCapabilityFields)
STANDIN_LAYOUT(objectNumberLayout, "object_number", 4, kObjectNumberFields)
STANDIN_LAYOUT(csmiDeviceRecordLayout, "csmi_device_record", 20, kCsmiDeviceRecordFields)

#undef STANDIN_LAYOUT

const PayloadField* findField(const PayloadLayout& layout, std::string_view name) {
    for (const auto& field : layout.fields)
        if (name == field.name) return &field;
    return nullptr;
}

void writeFields(const PayloadLayout& layout, const Json& members, std::uint8_t* payload) {
    if (members.is_null()) return;
    if (!members.is_object()) throw FixtureError(std::string(layout.name) + ": expected an object of members");
    for (const auto& [name, value] : members.items()) {
        const PayloadField* field = findField(layout, name);
        if (field == nullptr) throw FixtureError(std::string(layout.name) + " has no member " + name);
        encodeValue(*field, value, std::string(layout.name) + "." + name, payload + field->offset);
    }
}

void checkFields(const PayloadLayout& layout, const Json& members, const std::string& where) {
    std::vector<std::uint8_t> scratch(layout.size);
    try {
        writeFields(layout, members, scratch.data());
    } catch (const FixtureError& error) {
        throw FixtureError(where + ": " + error.what());
    }
}

Json readFields(const PayloadLayout& layout, const std::uint8_t* payload) {
    Json members = Json::object();
    for (const auto& field : layout.fields) {
        const std::uint8_t* at = payload + field.offset;
        switch (field.kind) {
        case FieldKind::U8:
        case FieldKind::U16:
        case FieldKind::U32:
        case FieldKind::U64:
            members[field.name] = Bytes::getLe(at, 0, field.width);
            break;
        case FieldKind::Text:
            if (isPlainText(at, field.width))
                members[field.name] = std::string(reinterpret_cast<const char*>(at), strnlen(reinterpret_cast<const char*>(at), field.width));
            else
                members[field.name] = Json{{"hex", hexText(at, field.width)}};
            break;
        case FieldKind::Bytes:
            members[field.name] = hexText(at, field.width);
            break;
        case FieldKind::U16Array: {
            Json numbers = Json::array();
            for (std::uint32_t i = 0; i < field.width / 2; ++i) numbers.push_back(Bytes::getLe(at, 2 * i, 2));
            members[field.name] = numbers;
            break;
        }
        }
    }
    return members;
}

}  // namespace StandIn
