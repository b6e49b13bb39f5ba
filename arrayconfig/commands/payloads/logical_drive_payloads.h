#pragma once
#include <cstddef>
#include <cstdint>

// Logical-drive payloads: configuration with its geometry table, identity,
// status, label, drive order and mirror partners.
//
// Every record is packed: members follow one another without padding, so
// multi-byte members may start at odd offsets. Numbers are little-endian as the
// controller sends them; payload_byte_order.h converts them. Member names are
// the payload catalogue's, irregular spellings included. Each record also has
// the name with a leading underscore, the form the command traits hold.

#pragma pack(push, 1)

// Geometry table nested in LOGICAL_DRIVE_CONFIG and IDENTIFY_LOGICAL_DRIVE.
struct _DRIVE_PARAM_TABLE {
    std::uint16_t wMaxCylinders;
    std::uint8_t bMaxHeads;
    std::uint8_t bTranslationSignature;
    std::uint8_t bPhysSectorsPerTrack;
    std::uint16_t wPreCompCylinder;
    std::uint8_t bMaxECCBurst;
    std::uint8_t bDriveControl;
    std::uint16_t wMaxPhysicalCylinders;
    std::uint8_t bMaxPhysicalHeads;
    std::uint16_t wLandingZone;
    std::uint8_t bSectorsPerTrack;
    std::uint8_t bChecksum;
};
typedef _DRIVE_PARAM_TABLE DRIVE_PARAM_TABLE;

// Sense/SenseOriginal/Set/ChangeLogicalDriveConfigurationTrait and
// JoinSplitLogicalDriveTrait.
struct _LOGICAL_DRIVE_CONFIG {
    std::uint32_t dwSignature;
    std::uint16_t wCPCPort;
    std::uint8_t bDataDistributionMode;
    std::uint8_t bSurfaceAnalysisControl;
    std::uint16_t wPhysicalDrives;
    std::uint16_t wAssignedDrives;
    std::uint16_t wFaultToleranceMode;
    std::uint16_t wDrivesConsumedForFaultTolerance;
    std::uint64_t qwBigBlocksInLogicalDrive;
    std::uint16_t wBlockSize;
    std::uint8_t bMoreUnitFlags;
    std::uint8_t reserved1[1];
    std::uint8_t bFastParityInitialization;
    std::uint8_t bNumberOfParityGroups;
    DRIVE_PARAM_TABLE logicalDriveParamTable;
    std::uint32_t dwDriveAssignmentMap;
    std::uint16_t wDistribution;
    std::uint32_t dwSpareAssignmentMap;
    std::uint8_t bBreakUpFlags;
    std::uint8_t bConfigurationFlags;
    std::uint32_t dwOtherVolumeSignature;
    std::uint16_t wOS;
    std::uint8_t bControllerOrder;
    std::uint8_t bAdditionalInfo;
    std::uint32_t dwDataOffset;
    std::uint8_t bBackedOutWriteDrives;
    std::uint8_t bParityDistributionMode;
    std::uint8_t bParityShiftFactor;
    std::uint8_t bBIOSDisableFlag;
    std::uint32_t dwBlocksOnVolume;
    std::uint32_t dwBlocksPerDrive;
    std::uint8_t bConfigModMajorVer;
    std::uint8_t bConfigModMinorVer;
    std::uint8_t bGUIMajorVer;
    std::uint8_t bGUIMinorVer;
    std::uint8_t bGUIOptions;
    std::uint8_t bLogicalDriveProperty;
    std::uint8_t bLogicalDriveAlignment;
    std::uint32_t dwBackupTimestamp;
    std::uint8_t bScratchPad[5];
    std::uint8_t pbBigDriveAssignmentMap[16];
    std::uint8_t pbBigSpareAssignmentMap[16];
    std::uint8_t bSnapshotSourceVolume;
    std::uint8_t bDriveTypeMixFlag;
    std::uint8_t reserved2[96];
    std::uint8_t bSnapshotResourceVolumeFlag;
    std::uint8_t bSnapshotRISCounter;
    std::uint16_t wExtendedSnapshotSourceVolume;
    std::uint16_t wOtherVolumeDriveNumber;
    std::uint64_t qwExtendedOffsetToData;
    std::uint64_t qwExtendedBlocksPerDrive;
    std::uint16_t wOffsetToExtendedDriveAssignmentMap;
    std::uint16_t wOffsetToExtendedSpareAssignmentMap;
    std::uint16_t wOffsetToExtendedPhysicalDriveOrderList;
    std::uint32_t dwTotalStructureLength;
    std::uint16_t wMaximumPhysicalDevicesSupported;
    std::uint16_t wMaximumPhysicalDrivesPerLogicalUnit;
    std::uint32_t dwFixedStructureLength;
    std::uint8_t bLUCacheBits;
    std::uint8_t bLUCacheState;
    std::uint8_t bLUCacheNumberOfPrimaryUnits;
    std::uint16_t wLUCacheOtherUnitNumber;
    std::uint8_t bLUCacheCachingAlgorithm;
    std::uint8_t bLUCacheWritePolicy;
    std::uint32_t dwCacheLineSizeBlocks;
    std::uint8_t bLUMaxWriteCmds;
    std::uint8_t bLUMaxReadCmds;
    std::uint8_t reserved3[7];
    std::uint8_t bLUCacheAlgorithmDetails[12];
    std::uint8_t reserved5[212];
};
typedef _LOGICAL_DRIVE_CONFIG LOGICAL_DRIVE_CONFIG;

// IdentifyLogicalDriveTrait.
struct _IDENTIFY_LOGICAL_DRIVE {
    std::uint16_t wBlockSize;
    std::uint32_t dwBlocksOnVolume;
    DRIVE_PARAM_TABLE logicalDriveParamTable;
    std::uint8_t bFaultToleranceMode;
    std::uint8_t reserved3;
    std::uint8_t bBIOSDisableFlag;
    std::uint8_t reserved2;
    std::uint32_t dwVolumeIdentifier;
    char sVolumeLabel[64];
    std::uint64_t qwBigBlocksInLogicalDrive;
    std::uint8_t bPage83Identifier[16];
    std::uint8_t reserved1[394];
};
typedef _IDENTIFY_LOGICAL_DRIVE IDENTIFY_LOGICAL_DRIVE;

// SenseLogicalDriveStatusTrait.
struct _LOGICAL_DRIVE_STATUS {
    std::uint8_t bUnitStatus;
    std::uint32_t dwDriveFailureMap;
    std::uint16_t wReadErrorCount[32];
    std::uint16_t wWriteErrorCount[32];
    std::uint8_t bDriveErrorData[256];
    std::uint8_t bDRQTimeOutCount[32];
    std::uint32_t dwBlocksLeftToRecover;
    std::uint8_t bDriveRebuilding;
    std::uint16_t wRemapCount[32];
    std::uint32_t dwReplacementDriveMap;
    std::uint32_t dwActiveSpareMap;
    std::uint8_t bSpareStatus;
    std::uint8_t bSpareToReplaceMap[32];
    std::uint32_t dwReplacedMarkedOKMap;
    std::uint8_t bMediaExchanged;
    std::uint8_t bCacheFailure;
    std::uint8_t bExpandFailure;
    std::uint8_t bUnitFlags;
    std::uint8_t pbBigDriveFailureMap[16];
    std::uint16_t pwBigRemapCount[128];
    std::uint8_t pbBigReplacementDriveMap[16];
    std::uint8_t pbBigActiveSpareMap[16];
    std::uint8_t pbBigSpareToReplaceMap[128];
    std::uint8_t pbBigReplacedMarkedOKMap[16];
    std::uint8_t bBigDriveRebuilding;
    std::uint64_t qwBigBlocksLeftToRecover;
    std::uint16_t wNeverAccessedLBAZonesMap;
    std::uint16_t wUnwrittenLBAZonesMap;
    std::uint8_t bSourceResourceVolumeFlag;
    std::uint8_t bReplicaState;
    std::uint16_t wExtendedDriveRebuilding;
    std::uint16_t wOffsetToExtendedDriveFailureMap;
    std::uint16_t wOffsetToExtendedReplacementDriveMap;
    std::uint16_t wOffsetToExtendedActiveSpareMap;
    std::uint16_t wOffsetToExtendedReplacedMarkedOKMap;
    std::uint16_t wOffsetToExtendedSpareToReplaceMap;
    std::uint16_t wOffsetToExtendedRemapCount;
    std::uint16_t wOffsetToDriveRebuildPercentage;
    std::uint16_t wMaximumPhysicalDevicesSupported;
    std::uint32_t dwTotalStructureLength;
    std::uint16_t wOffsetToExtendedRedundantPathFailureMap;
    std::uint8_t bEncryptionFlags;
    std::uint8_t bRedundantCablingFlags;
    std::uint8_t pbBigRedundantPathFailureMap[16];
    std::uint32_t dwFixedStructureLength;
    std::uint8_t reserved1[488];
};
typedef _LOGICAL_DRIVE_STATUS LOGICAL_DRIVE_STATUS;

// LabelLogicalDriveTrait.
struct _LABEL_LOGICAL_DRIVE {
    std::uint32_t dwLogicalDriveIdentifier;
    std::uint8_t pbLogicalDriveLabel[64];
    std::uint8_t reserved[444];
};
typedef _LABEL_LOGICAL_DRIVE LABEL_LOGICAL_DRIVE;

// ReorderLogicalDriveTrait.
struct _REORDER_LOGICAL_DRIVES {
    std::uint8_t pbUnitNumber[32];
    std::uint16_t wOffsetToExtendedUnitNumber;
    std::uint16_t wMaximumLogicalDevicesSupported;
    std::uint32_t dwTotalStructureLength;
    std::uint32_t dwFixedStructureLength;
    std::uint8_t reserved[468];
};
typedef _REORDER_LOGICAL_DRIVES REORDER_LOGICAL_DRIVES;

// MirrorDrivePairInfoTrait.
struct _MIRROR_DRIVE_PAIR_INFO {
    std::uint16_t pwPairedDrive[256];
    std::uint16_t wOffsetToExtendedPairedDrive;
    std::uint16_t wMaximumPhysicalDrivesPerLogicalUnit;
    std::uint32_t dwTotalStructureLength;
    std::uint32_t dwFixedStructureLength;
    std::uint8_t reserved[500];
};
typedef _MIRROR_DRIVE_PAIR_INFO MIRROR_DRIVE_PAIR_INFO;

#pragma pack(pop)

// Values of LOGICAL_DRIVE_CONFIG members that the program writes by name.
namespace LogicalDriveConfigValues {
// wCPCPort of every record the program writes for a new logical drive, the
// temporary one of a mirror included.
inline constexpr std::uint16_t CPC_PORT = 2;
// bDataDistributionMode: data striped over all the drives, or over parity
// groups (RAID 50 and 60).
inline constexpr std::uint8_t DISTRIBUTION_STRIPED = 2;
inline constexpr std::uint8_t DISTRIBUTION_PARITY_GROUPS = 7;
// bParityShiftFactor: parity moves on every stripe, by the default step, or
// never.
inline constexpr std::uint8_t PARITY_SHIFT_EVERY_STRIPE = 0;
inline constexpr std::uint8_t PARITY_SHIFT_DEFAULT = 4;
inline constexpr std::uint8_t PARITY_SHIFT_NEVER = 64;
// wBlockSize: the bytes of a logical block.
inline constexpr std::uint16_t BLOCK_BYTES = 512;
}  // namespace LogicalDriveConfigValues

// Sizes and member offsets as the payload catalogue registers them.
static_assert(sizeof(DRIVE_PARAM_TABLE) == 16);
static_assert(offsetof(DRIVE_PARAM_TABLE, wMaxCylinders) == 0);
static_assert(offsetof(DRIVE_PARAM_TABLE, bMaxHeads) == 2);
static_assert(offsetof(DRIVE_PARAM_TABLE, bTranslationSignature) == 3);
static_assert(offsetof(DRIVE_PARAM_TABLE, bPhysSectorsPerTrack) == 4);
static_assert(offsetof(DRIVE_PARAM_TABLE, wPreCompCylinder) == 5);
static_assert(offsetof(DRIVE_PARAM_TABLE, bMaxECCBurst) == 7);
static_assert(offsetof(DRIVE_PARAM_TABLE, bDriveControl) == 8);
static_assert(offsetof(DRIVE_PARAM_TABLE, wMaxPhysicalCylinders) == 9);
static_assert(offsetof(DRIVE_PARAM_TABLE, bMaxPhysicalHeads) == 11);
static_assert(offsetof(DRIVE_PARAM_TABLE, wLandingZone) == 12);
static_assert(offsetof(DRIVE_PARAM_TABLE, bSectorsPerTrack) == 14);
static_assert(offsetof(DRIVE_PARAM_TABLE, bChecksum) == 15);
static_assert(sizeof(LOGICAL_DRIVE_CONFIG) == 512);
static_assert(offsetof(LOGICAL_DRIVE_CONFIG, dwSignature) == 0);
static_assert(offsetof(LOGICAL_DRIVE_CONFIG, wCPCPort) == 4);
static_assert(offsetof(LOGICAL_DRIVE_CONFIG, bDataDistributionMode) == 6);
static_assert(offsetof(LOGICAL_DRIVE_CONFIG, bSurfaceAnalysisControl) == 7);
static_assert(offsetof(LOGICAL_DRIVE_CONFIG, wPhysicalDrives) == 8);
static_assert(offsetof(LOGICAL_DRIVE_CONFIG, wAssignedDrives) == 10);
static_assert(offsetof(LOGICAL_DRIVE_CONFIG, wFaultToleranceMode) == 12);
static_assert(offsetof(LOGICAL_DRIVE_CONFIG, wDrivesConsumedForFaultTolerance) == 14);
static_assert(offsetof(LOGICAL_DRIVE_CONFIG, qwBigBlocksInLogicalDrive) == 16);
static_assert(offsetof(LOGICAL_DRIVE_CONFIG, wBlockSize) == 24);
static_assert(offsetof(LOGICAL_DRIVE_CONFIG, bMoreUnitFlags) == 26);
static_assert(offsetof(LOGICAL_DRIVE_CONFIG, reserved1) == 27);
static_assert(offsetof(LOGICAL_DRIVE_CONFIG, bFastParityInitialization) == 28);
static_assert(offsetof(LOGICAL_DRIVE_CONFIG, bNumberOfParityGroups) == 29);
static_assert(offsetof(LOGICAL_DRIVE_CONFIG, logicalDriveParamTable) == 30);
static_assert(offsetof(LOGICAL_DRIVE_CONFIG, dwDriveAssignmentMap) == 46);
static_assert(offsetof(LOGICAL_DRIVE_CONFIG, wDistribution) == 50);
static_assert(offsetof(LOGICAL_DRIVE_CONFIG, dwSpareAssignmentMap) == 52);
static_assert(offsetof(LOGICAL_DRIVE_CONFIG, bBreakUpFlags) == 56);
static_assert(offsetof(LOGICAL_DRIVE_CONFIG, bConfigurationFlags) == 57);
static_assert(offsetof(LOGICAL_DRIVE_CONFIG, dwOtherVolumeSignature) == 58);
static_assert(offsetof(LOGICAL_DRIVE_CONFIG, wOS) == 62);
static_assert(offsetof(LOGICAL_DRIVE_CONFIG, bControllerOrder) == 64);
static_assert(offsetof(LOGICAL_DRIVE_CONFIG, bAdditionalInfo) == 65);
static_assert(offsetof(LOGICAL_DRIVE_CONFIG, dwDataOffset) == 66);
static_assert(offsetof(LOGICAL_DRIVE_CONFIG, bBackedOutWriteDrives) == 70);
static_assert(offsetof(LOGICAL_DRIVE_CONFIG, bParityDistributionMode) == 71);
static_assert(offsetof(LOGICAL_DRIVE_CONFIG, bParityShiftFactor) == 72);
static_assert(offsetof(LOGICAL_DRIVE_CONFIG, bBIOSDisableFlag) == 73);
static_assert(offsetof(LOGICAL_DRIVE_CONFIG, dwBlocksOnVolume) == 74);
static_assert(offsetof(LOGICAL_DRIVE_CONFIG, dwBlocksPerDrive) == 78);
static_assert(offsetof(LOGICAL_DRIVE_CONFIG, bConfigModMajorVer) == 82);
static_assert(offsetof(LOGICAL_DRIVE_CONFIG, bConfigModMinorVer) == 83);
static_assert(offsetof(LOGICAL_DRIVE_CONFIG, bGUIMajorVer) == 84);
static_assert(offsetof(LOGICAL_DRIVE_CONFIG, bGUIMinorVer) == 85);
static_assert(offsetof(LOGICAL_DRIVE_CONFIG, bGUIOptions) == 86);
static_assert(offsetof(LOGICAL_DRIVE_CONFIG, bLogicalDriveProperty) == 87);
static_assert(offsetof(LOGICAL_DRIVE_CONFIG, bLogicalDriveAlignment) == 88);
static_assert(offsetof(LOGICAL_DRIVE_CONFIG, dwBackupTimestamp) == 89);
static_assert(offsetof(LOGICAL_DRIVE_CONFIG, bScratchPad) == 93);
static_assert(offsetof(LOGICAL_DRIVE_CONFIG, pbBigDriveAssignmentMap) == 98);
static_assert(offsetof(LOGICAL_DRIVE_CONFIG, pbBigSpareAssignmentMap) == 114);
static_assert(offsetof(LOGICAL_DRIVE_CONFIG, bSnapshotSourceVolume) == 130);
static_assert(offsetof(LOGICAL_DRIVE_CONFIG, bDriveTypeMixFlag) == 131);
static_assert(offsetof(LOGICAL_DRIVE_CONFIG, reserved2) == 132);
static_assert(offsetof(LOGICAL_DRIVE_CONFIG, bSnapshotResourceVolumeFlag) == 228);
static_assert(offsetof(LOGICAL_DRIVE_CONFIG, bSnapshotRISCounter) == 229);
static_assert(offsetof(LOGICAL_DRIVE_CONFIG, wExtendedSnapshotSourceVolume) == 230);
static_assert(offsetof(LOGICAL_DRIVE_CONFIG, wOtherVolumeDriveNumber) == 232);
static_assert(offsetof(LOGICAL_DRIVE_CONFIG, qwExtendedOffsetToData) == 234);
static_assert(offsetof(LOGICAL_DRIVE_CONFIG, qwExtendedBlocksPerDrive) == 242);
static_assert(offsetof(LOGICAL_DRIVE_CONFIG, wOffsetToExtendedDriveAssignmentMap) == 250);
static_assert(offsetof(LOGICAL_DRIVE_CONFIG, wOffsetToExtendedSpareAssignmentMap) == 252);
static_assert(offsetof(LOGICAL_DRIVE_CONFIG, wOffsetToExtendedPhysicalDriveOrderList) == 254);
static_assert(offsetof(LOGICAL_DRIVE_CONFIG, dwTotalStructureLength) == 256);
static_assert(offsetof(LOGICAL_DRIVE_CONFIG, wMaximumPhysicalDevicesSupported) == 260);
static_assert(offsetof(LOGICAL_DRIVE_CONFIG, wMaximumPhysicalDrivesPerLogicalUnit) == 262);
static_assert(offsetof(LOGICAL_DRIVE_CONFIG, dwFixedStructureLength) == 264);
static_assert(offsetof(LOGICAL_DRIVE_CONFIG, bLUCacheBits) == 268);
static_assert(offsetof(LOGICAL_DRIVE_CONFIG, bLUCacheState) == 269);
static_assert(offsetof(LOGICAL_DRIVE_CONFIG, bLUCacheNumberOfPrimaryUnits) == 270);
static_assert(offsetof(LOGICAL_DRIVE_CONFIG, wLUCacheOtherUnitNumber) == 271);
static_assert(offsetof(LOGICAL_DRIVE_CONFIG, bLUCacheCachingAlgorithm) == 273);
static_assert(offsetof(LOGICAL_DRIVE_CONFIG, bLUCacheWritePolicy) == 274);
static_assert(offsetof(LOGICAL_DRIVE_CONFIG, dwCacheLineSizeBlocks) == 275);
static_assert(offsetof(LOGICAL_DRIVE_CONFIG, bLUMaxWriteCmds) == 279);
static_assert(offsetof(LOGICAL_DRIVE_CONFIG, bLUMaxReadCmds) == 280);
static_assert(offsetof(LOGICAL_DRIVE_CONFIG, reserved3) == 281);
static_assert(offsetof(LOGICAL_DRIVE_CONFIG, bLUCacheAlgorithmDetails) == 288);
static_assert(offsetof(LOGICAL_DRIVE_CONFIG, reserved5) == 300);
static_assert(sizeof(IDENTIFY_LOGICAL_DRIVE) == 512);
static_assert(offsetof(IDENTIFY_LOGICAL_DRIVE, wBlockSize) == 0);
static_assert(offsetof(IDENTIFY_LOGICAL_DRIVE, dwBlocksOnVolume) == 2);
static_assert(offsetof(IDENTIFY_LOGICAL_DRIVE, logicalDriveParamTable) == 6);
static_assert(offsetof(IDENTIFY_LOGICAL_DRIVE, bFaultToleranceMode) == 22);
static_assert(offsetof(IDENTIFY_LOGICAL_DRIVE, reserved3) == 23);
static_assert(offsetof(IDENTIFY_LOGICAL_DRIVE, bBIOSDisableFlag) == 24);
static_assert(offsetof(IDENTIFY_LOGICAL_DRIVE, reserved2) == 25);
static_assert(offsetof(IDENTIFY_LOGICAL_DRIVE, dwVolumeIdentifier) == 26);
static_assert(offsetof(IDENTIFY_LOGICAL_DRIVE, sVolumeLabel) == 30);
static_assert(offsetof(IDENTIFY_LOGICAL_DRIVE, qwBigBlocksInLogicalDrive) == 94);
static_assert(offsetof(IDENTIFY_LOGICAL_DRIVE, bPage83Identifier) == 102);
static_assert(offsetof(IDENTIFY_LOGICAL_DRIVE, reserved1) == 118);
static_assert(sizeof(LOGICAL_DRIVE_STATUS) == 1536);
static_assert(offsetof(LOGICAL_DRIVE_STATUS, bUnitStatus) == 0);
static_assert(offsetof(LOGICAL_DRIVE_STATUS, dwDriveFailureMap) == 1);
static_assert(offsetof(LOGICAL_DRIVE_STATUS, wReadErrorCount) == 5);
static_assert(offsetof(LOGICAL_DRIVE_STATUS, wWriteErrorCount) == 69);
static_assert(offsetof(LOGICAL_DRIVE_STATUS, bDriveErrorData) == 133);
static_assert(offsetof(LOGICAL_DRIVE_STATUS, bDRQTimeOutCount) == 389);
static_assert(offsetof(LOGICAL_DRIVE_STATUS, dwBlocksLeftToRecover) == 421);
static_assert(offsetof(LOGICAL_DRIVE_STATUS, bDriveRebuilding) == 425);
static_assert(offsetof(LOGICAL_DRIVE_STATUS, wRemapCount) == 426);
static_assert(offsetof(LOGICAL_DRIVE_STATUS, dwReplacementDriveMap) == 490);
static_assert(offsetof(LOGICAL_DRIVE_STATUS, dwActiveSpareMap) == 494);
static_assert(offsetof(LOGICAL_DRIVE_STATUS, bSpareStatus) == 498);
static_assert(offsetof(LOGICAL_DRIVE_STATUS, bSpareToReplaceMap) == 499);
static_assert(offsetof(LOGICAL_DRIVE_STATUS, dwReplacedMarkedOKMap) == 531);
static_assert(offsetof(LOGICAL_DRIVE_STATUS, bMediaExchanged) == 535);
static_assert(offsetof(LOGICAL_DRIVE_STATUS, bCacheFailure) == 536);
static_assert(offsetof(LOGICAL_DRIVE_STATUS, bExpandFailure) == 537);
static_assert(offsetof(LOGICAL_DRIVE_STATUS, bUnitFlags) == 538);
static_assert(offsetof(LOGICAL_DRIVE_STATUS, pbBigDriveFailureMap) == 539);
static_assert(offsetof(LOGICAL_DRIVE_STATUS, pwBigRemapCount) == 555);
static_assert(offsetof(LOGICAL_DRIVE_STATUS, pbBigReplacementDriveMap) == 811);
static_assert(offsetof(LOGICAL_DRIVE_STATUS, pbBigActiveSpareMap) == 827);
static_assert(offsetof(LOGICAL_DRIVE_STATUS, pbBigSpareToReplaceMap) == 843);
static_assert(offsetof(LOGICAL_DRIVE_STATUS, pbBigReplacedMarkedOKMap) == 971);
static_assert(offsetof(LOGICAL_DRIVE_STATUS, bBigDriveRebuilding) == 987);
static_assert(offsetof(LOGICAL_DRIVE_STATUS, qwBigBlocksLeftToRecover) == 988);
static_assert(offsetof(LOGICAL_DRIVE_STATUS, wNeverAccessedLBAZonesMap) == 996);
static_assert(offsetof(LOGICAL_DRIVE_STATUS, wUnwrittenLBAZonesMap) == 998);
static_assert(offsetof(LOGICAL_DRIVE_STATUS, bSourceResourceVolumeFlag) == 1000);
static_assert(offsetof(LOGICAL_DRIVE_STATUS, bReplicaState) == 1001);
static_assert(offsetof(LOGICAL_DRIVE_STATUS, wExtendedDriveRebuilding) == 1002);
static_assert(offsetof(LOGICAL_DRIVE_STATUS, wOffsetToExtendedDriveFailureMap) == 1004);
static_assert(offsetof(LOGICAL_DRIVE_STATUS, wOffsetToExtendedReplacementDriveMap) == 1006);
static_assert(offsetof(LOGICAL_DRIVE_STATUS, wOffsetToExtendedActiveSpareMap) == 1008);
static_assert(offsetof(LOGICAL_DRIVE_STATUS, wOffsetToExtendedReplacedMarkedOKMap) == 1010);
static_assert(offsetof(LOGICAL_DRIVE_STATUS, wOffsetToExtendedSpareToReplaceMap) == 1012);
static_assert(offsetof(LOGICAL_DRIVE_STATUS, wOffsetToExtendedRemapCount) == 1014);
static_assert(offsetof(LOGICAL_DRIVE_STATUS, wOffsetToDriveRebuildPercentage) == 1016);
static_assert(offsetof(LOGICAL_DRIVE_STATUS, wMaximumPhysicalDevicesSupported) == 1018);
static_assert(offsetof(LOGICAL_DRIVE_STATUS, dwTotalStructureLength) == 1020);
static_assert(offsetof(LOGICAL_DRIVE_STATUS, wOffsetToExtendedRedundantPathFailureMap) == 1024);
static_assert(offsetof(LOGICAL_DRIVE_STATUS, bEncryptionFlags) == 1026);
static_assert(offsetof(LOGICAL_DRIVE_STATUS, bRedundantCablingFlags) == 1027);
static_assert(offsetof(LOGICAL_DRIVE_STATUS, pbBigRedundantPathFailureMap) == 1028);
static_assert(offsetof(LOGICAL_DRIVE_STATUS, dwFixedStructureLength) == 1044);
static_assert(offsetof(LOGICAL_DRIVE_STATUS, reserved1) == 1048);
static_assert(sizeof(LABEL_LOGICAL_DRIVE) == 512);
static_assert(offsetof(LABEL_LOGICAL_DRIVE, dwLogicalDriveIdentifier) == 0);
static_assert(offsetof(LABEL_LOGICAL_DRIVE, pbLogicalDriveLabel) == 4);
static_assert(offsetof(LABEL_LOGICAL_DRIVE, reserved) == 68);
static_assert(sizeof(REORDER_LOGICAL_DRIVES) == 512);
static_assert(offsetof(REORDER_LOGICAL_DRIVES, pbUnitNumber) == 0);
static_assert(offsetof(REORDER_LOGICAL_DRIVES, wOffsetToExtendedUnitNumber) == 32);
static_assert(offsetof(REORDER_LOGICAL_DRIVES, wMaximumLogicalDevicesSupported) == 34);
static_assert(offsetof(REORDER_LOGICAL_DRIVES, dwTotalStructureLength) == 36);
static_assert(offsetof(REORDER_LOGICAL_DRIVES, dwFixedStructureLength) == 40);
static_assert(offsetof(REORDER_LOGICAL_DRIVES, reserved) == 44);
static_assert(sizeof(MIRROR_DRIVE_PAIR_INFO) == 1024);
static_assert(offsetof(MIRROR_DRIVE_PAIR_INFO, pwPairedDrive) == 0);
static_assert(offsetof(MIRROR_DRIVE_PAIR_INFO, wOffsetToExtendedPairedDrive) == 512);
static_assert(offsetof(MIRROR_DRIVE_PAIR_INFO, wMaximumPhysicalDrivesPerLogicalUnit) == 514);
static_assert(offsetof(MIRROR_DRIVE_PAIR_INFO, dwTotalStructureLength) == 516);
static_assert(offsetof(MIRROR_DRIVE_PAIR_INFO, dwFixedStructureLength) == 520);
static_assert(offsetof(MIRROR_DRIVE_PAIR_INFO, reserved) == 524);
