#pragma once
#include <cstddef>
#include <cstdint>

// Cache, NVRAM and buffer payloads: cache configuration and status, caching
// logical units, local NVRAM layouts, and the plain buffers.
//
// Every record is packed: members follow one another without padding, so
// multi-byte members may start at odd offsets. Numbers are little-endian as the
// controller sends them; payload_byte_order.h converts them. Member names are
// the payload catalogue's, irregular spellings included. Each record also has
// the name with a leading underscore, the form the command traits hold.

#pragma pack(push, 1)

// SenseControllerCacheConfigStatusTrait / SetControllerCacheConfigStatusTrait.
struct _CACHE_CONFIG_STATUS {
    std::uint32_t dwCacheDisabledMap;
    std::uint16_t wReadCacheSize;
    std::uint16_t wWriteCacheSize;
    std::uint8_t bDisableFlag;
    std::uint16_t wOffsetToExtendedCacheDisabledMap;
    std::uint16_t wOffsetToExtendedCacheFailureMap;
    std::uint16_t wOffsetToExtendedReadCacheDisabledMap;
    std::uint8_t bCacheConfigurationFlags;
    std::uint32_t dwTotalStructureLength;
    std::uint16_t wMaximumLogicalDevicesSupported;
    std::uint16_t wOffsetToExtendedWriteCacheDisabledMap;
    std::uint32_t dwFixedStructureLength;
    std::uint8_t reserved3[4];
    std::uint32_t dwCacheFlags;
    std::uint16_t wCacheDisableCode;
    std::uint16_t wTotalMemorySize;
    std::uint16_t wBatteryCount;
    std::uint16_t wBatteryStatus;
    std::uint16_t wParityReadErrors;
    std::uint16_t wParityWriteErrors;
    std::uint8_t bErrorLog[160];
    std::uint16_t wFailedBatteries;
    std::uint8_t bBoardPresent;
    std::uint32_t dwCacheFailureMap;
    std::uint8_t bMaxErrorLogEntries;
    std::uint8_t bNVRAMLoadStatus;
    std::uint8_t bMemorySizeShiftFactor;
    std::uint16_t wNonBatteryBackedMemorySize;
    std::uint8_t bMemoryState;
    std::uint8_t bCacheAutoRev;
    std::uint16_t wTotalAvailableMemorySize;
    std::uint8_t bPercentReadCache;
    std::uint8_t bPercentWriteCache;
    std::uint8_t bDefaultPercentReadCache;
    std::uint8_t bDefaultPercentWriteCache;
    std::uint16_t wInstalledBatteries;
    std::uint8_t bCacheSupportFlags;
    std::uint8_t reserved2;
    std::uint8_t bDetailedBatteryStatus[16];
    std::uint8_t bDetailedTorvellHardwareStatus[8];
    std::uint8_t reserved1[256];
};
typedef _CACHE_CONFIG_STATUS CACHE_CONFIG_STATUS;

// FlushDisableCacheTrait.
struct _FLUSH_DISABLE_CACHE {
    std::uint16_t wDisableFlag;
    std::uint8_t reserved[510];
};
typedef _FLUSH_DISABLE_CACHE FLUSH_DISABLE_CACHE;

// Caching logical units (SenseSSDCacheLUNTrait / SetSSDCacheLUNTrait).
struct _LU_CACHE_SENSE {
    std::uint16_t wValidDataLength;
    std::uint8_t bVersion;
    std::uint8_t bCachingAlgorithm;
    std::uint8_t bWritePolicy;
    std::uint16_t wPrimaryLUN;
    std::uint32_t dwCacheLineSizeBlocks;
    std::uint8_t bMaxWriteCommands;
    std::uint8_t bMaxReadCommands;
    std::uint8_t reserved1[51];
    std::uint8_t reserved2[11];
    std::uint8_t bWarmDepth;
    std::uint8_t reserved3[436];
};
typedef _LU_CACHE_SENSE LU_CACHE_SENSE;

struct _LU_CACHE_CREATE {
    std::uint16_t wValidDataLength;
    std::uint8_t bVersion;
    std::uint8_t bCachingAlgorithm;
    std::uint8_t bWritePolicy;
    std::uint16_t wPrimaryLUN;
    std::uint32_t dwCacheLineSizeBlocks;
    std::uint8_t bMaxWriteCommands;
    std::uint8_t bMaxReadCommands;
    std::uint8_t reserved1[51];
    std::uint8_t reserved2[11];
    std::uint8_t bWarmDepth;
    std::uint8_t reserved3[436];
};
typedef _LU_CACHE_CREATE LU_CACHE_CREATE;

struct _LU_CACHE_STATS {
    std::uint16_t wValidDataLength;
    std::uint8_t bVersion;
    std::uint8_t bCacheState;
    std::uint32_t dwDirtyCacheLines;
    std::uint64_t qwReadCacheHits;
    std::uint64_t qwReadCacheMissDoLoad;
    std::uint64_t qwReadCacheMissLoading;
    std::uint64_t qwReadCacheMissSkip;
    std::uint64_t qwWriteCacheHits;
    std::uint64_t qwWriteCacheMissDoLoad;
    std::uint64_t qwWriteCacheMissLoading;
    std::uint64_t qwWriteCacheMissSkip;
    std::uint32_t dwLoadFailures;
    std::uint64_t qwReadCacheMissTotal;
    std::uint64_t qwWriteCacheMissTotal;
    std::uint64_t qwReadCacheMissLocked;
    std::uint64_t qwWriteCacheMissLocked;
    std::uint8_t reserved1[404];
};
typedef _LU_CACHE_STATS LU_CACHE_STATS;

struct _LU_CACHE_RAM_INFO {
    std::uint16_t wValidDataLength;
    std::uint8_t bVersion;
    std::uint32_t dwMemoryUsedForLUCacheBytes;
    std::uint32_t dwMemoryAvailableForLUCacheBytes;
    std::uint8_t bAlgo0Type;
    std::uint8_t bAlgo0BytesPerCacheLine;
    std::uint16_t wAlgo0FixedHeaderSizeBytes;
    std::uint8_t bAlgo0DataVolumesPerCacheVolume;
    std::uint8_t bAlgo0MaxCacheVolumeSizeBits;
    std::uint8_t bAlgo0MaxDataVolumeSizeBits;
    std::uint8_t bAlgo1Type;
    std::uint8_t bAlgo1BytesPerCacheLine;
    std::uint16_t wAlgo1FixedHeaderSizeBytes;
    std::uint8_t bAlgo1DataVolumesPerCacheVolume;
    std::uint8_t bAlgo1MaxCacheVolumeSizeBits;
    std::uint8_t bAlgo1MaxDataVolumeSizeBits;
    std::uint8_t bAlgo2Type;
    std::uint8_t bAlgo2BytesPerCacheLine;
    std::uint16_t wAlgo2FixedHeaderSizeBytes;
    std::uint8_t bAlgo2DataVolumesPerCacheVolume;
    std::uint8_t bAlgo2MaxCacheVolumeSizeBits;
    std::uint8_t bAlgo2MaxDataVolumeSizeBits;
    std::uint8_t bAlgo3Type;
    std::uint8_t bAlgo3BytesPerCacheLine;
    std::uint16_t wAlgo3FixedHeaderSizeBytes;
    std::uint8_t bAlgo3DataVolumesPerCacheVolume;
    std::uint8_t bAlgo3MaxCacheVolumeSizeBits;
    std::uint8_t bAlgo3MaxDataVolumeSizeBits;
    std::uint8_t reserved1[473];
};
typedef _LU_CACHE_RAM_INFO LU_CACHE_RAM_INFO;

struct _LOCAL_NVRAM_ERROR {
    std::uint16_t wTrapAddressHighOrPostResults;
    std::uint16_t wLockupReasonOrPostError;
    std::uint32_t dwRISUpdatesOrPostErrorDetail;
    std::uint16_t wFirmwareVersion;
    std::uint16_t wTrapAddressLow;
};
typedef _LOCAL_NVRAM_ERROR LOCAL_NVRAM_ERROR;

struct _LOCAL_NVRAM_GEN1 {
    std::uint32_t dwGlobalConfigurationSignature;
    std::uint32_t dwConfigurationSignature[32];
    LOCAL_NVRAM_ERROR ErrorLog[16];
    std::uint8_t bMemoryState;
    std::uint8_t bBridgeRevision;
    std::uint8_t bNVRAMFlags;
    char sCurrentHostSerialNumber[16];
    std::uint16_t wIncarnationNumber;
    char sPreviousHostSerialNumber1[16];
    char sPreviousHostSerialNumber2[16];
    char sPreviousHostSerialNumber3[16];
    char sAccessID[16];
    std::uint8_t reserved1[613];
    std::uint16_t wChecksum;
};
typedef _LOCAL_NVRAM_GEN1 LOCAL_NVRAM_GEN1;

struct _LOCAL_NVRAM_GEN2 {
    std::uint32_t dwBoardID;
    std::uint32_t dwGlobalConfigurationSignature;
    std::uint32_t dwConfigurationSignature[32];
    LOCAL_NVRAM_ERROR ErrorLog[16];
    std::uint8_t bMemoryState;
    std::uint8_t bBridgeRevision;
    std::uint8_t bNVRAMFlags;
    char sCurrentHostSerialNumber[16];
    std::uint16_t wIncarnationNumber;
    char sPreviousHostSerialNumber1[16];
    char sPreviousHostSerialNumber2[16];
    char sPreviousHostSerialNumber3[16];
    char sAccessID[16];
    std::uint8_t reserved1[609];
    std::uint16_t wChecksum;
};
typedef _LOCAL_NVRAM_GEN2 LOCAL_NVRAM_GEN2;

// Bytes 588..843 carry nothing the controller documents; they keep their place.
struct _LOCAL_NVRAM_GEN3 {
    std::uint8_t bReserved2;
    std::uint8_t bGPIOFlag;
    std::uint32_t dwBoardID;
    std::uint32_t dwGlobalConfigurationSignature;
    std::uint32_t dwConfigurationSignature[32];
    LOCAL_NVRAM_ERROR ErrorLog[16];
    std::uint8_t bMemoryState;
    std::uint8_t bBridgeRevision;
    std::uint8_t bNVRAMFlags;
    char sCurrentHostSerialNumber[16];
    std::uint16_t wIncarnationNumber;
    char sPreviousHostSerialNumber1[16];
    char sPreviousHostSerialNumber2[16];
    char sPreviousHostSerialNumber3[16];
    char sAccessID[16];
    std::uint8_t bLastLockup;
    std::uint8_t bPCISlot;
    std::uint32_t dwSASPhySettings[8];
    std::uint8_t bPhySettingsValid;
    std::uint8_t bPhyEnable;
    std::uint8_t bCLPFlags;
    std::uint8_t bWWIDNumber[8];
    std::uint32_t dwConfigurationSignature2[32];
    std::uint8_t undescribed588[256];
    std::uint8_t reserved1[178];
    std::uint16_t wChecksum;
};
typedef _LOCAL_NVRAM_GEN3 LOCAL_NVRAM_GEN3;

// Bytes 588..843 carry nothing the controller documents; they keep their place.
struct _LOCAL_NVRAM_GEN4 {
    std::uint8_t bReserved2;
    std::uint8_t bGPIOFlag;
    std::uint32_t dwBoardID;
    std::uint32_t dwGlobalConfigurationSignature;
    std::uint32_t dwConfigurationSignature1[32];
    LOCAL_NVRAM_ERROR ErrorLog[16];
    std::uint8_t bMemoryState;
    std::uint8_t bBridgeRevision;
    std::uint8_t bNVRAMFlags;
    char sCurrentHostSerialNumber[16];
    std::uint16_t wIncarnationNumber;
    char sPreviousHostSerialNumber1[16];
    char sPreviousHostSerialNumber2[16];
    char sPreviousHostSerialNumber3[16];
    char sAccessID[16];
    std::uint8_t bLastLockup;
    std::uint8_t bPCISlot;
    std::uint32_t dwSASPhySettings[8];
    std::uint8_t bPhySettingsValid;
    std::uint8_t bPhyEnable;
    std::uint8_t bCLPFlags;
    std::uint8_t bWWIDNumber[8];
    std::uint32_t dwConfigurationSignature2[32];
    std::uint8_t undescribed588[256];
    std::uint8_t reserved2[178];
    std::uint16_t wChecksum1;
    std::uint8_t reserved1[7166];
    std::uint16_t wChecksum2;
};
typedef _LOCAL_NVRAM_GEN4 LOCAL_NVRAM_GEN4;

struct _NO_PAYLOAD {
    std::uint8_t EMPTY[512];
};
typedef _NO_PAYLOAD NO_PAYLOAD;

struct _DUMMY_PAYLOAD {
    std::uint8_t EMPTY[512];
};
typedef _DUMMY_PAYLOAD DUMMY_PAYLOAD;

struct _CHAR_PAYLOAD {
    char sDatax[512];
};
typedef _CHAR_PAYLOAD CHAR_PAYLOAD;

struct _CLP_PASS_THROUGH_BUFFER {
    std::uint8_t bCommand[256];
    std::uint8_t bResponse[4096];
};
typedef _CLP_PASS_THROUGH_BUFFER CLP_PASS_THROUGH_BUFFER;

struct _READ_WRITE_BUFFER {
    std::uint8_t ARRAY[512];
};
typedef _READ_WRITE_BUFFER READ_WRITE_BUFFER;

// LockManagementTrait.
struct _LOCK_MANAGEMENT_BUFFER {
    std::uint32_t dwLock;
};
typedef _LOCK_MANAGEMENT_BUFFER LOCK_MANAGEMENT_BUFFER;

// CollectBufferTrait.
struct _COLLECT_BUFFER_PAYLOAD {
    std::uint8_t ARRAY[16384];
};
typedef _COLLECT_BUFFER_PAYLOAD COLLECT_BUFFER_PAYLOAD;

// NVRAMPassThroughTrait.
struct _NVRAM_PASS_THROUGH_PAYLOAD {
    std::uint8_t ARRAY[256];
};
typedef _NVRAM_PASS_THROUGH_PAYLOAD NVRAM_PASS_THROUGH_PAYLOAD;

// FlashFBWCTrait.
struct _FLASH_FBWC_PAYLOAD {
    std::uint8_t ARRAY[49152];
};
typedef _FLASH_FBWC_PAYLOAD FLASH_FBWC_PAYLOAD;

// FlashDrivePellhornTrait.
struct _FLASH_DRIVE_PELLHORN_PAYLOAD {
    std::uint8_t ARRAY[32768];
};
typedef _FLASH_DRIVE_PELLHORN_PAYLOAD FLASH_DRIVE_PELLHORN_PAYLOAD;

struct _MESSAGE {
    std::uint8_t pMessage[256];
};
typedef _MESSAGE MESSAGE;

struct _TRANSFER_DATA {
    std::uint8_t address_high_direction;
    std::uint16_t address_low;
    std::uint16_t transfer_count;
};
typedef _TRANSFER_DATA TRANSFER_DATA;

#pragma pack(pop)

// Sizes and member offsets as the payload catalogue registers them.
static_assert(sizeof(CACHE_CONFIG_STATUS) == 512);
static_assert(offsetof(CACHE_CONFIG_STATUS, dwCacheDisabledMap) == 0);
static_assert(offsetof(CACHE_CONFIG_STATUS, wReadCacheSize) == 4);
static_assert(offsetof(CACHE_CONFIG_STATUS, wWriteCacheSize) == 6);
static_assert(offsetof(CACHE_CONFIG_STATUS, bDisableFlag) == 8);
static_assert(offsetof(CACHE_CONFIG_STATUS, wOffsetToExtendedCacheDisabledMap) == 9);
static_assert(offsetof(CACHE_CONFIG_STATUS, wOffsetToExtendedCacheFailureMap) == 11);
static_assert(offsetof(CACHE_CONFIG_STATUS, wOffsetToExtendedReadCacheDisabledMap) == 13);
static_assert(offsetof(CACHE_CONFIG_STATUS, bCacheConfigurationFlags) == 15);
static_assert(offsetof(CACHE_CONFIG_STATUS, dwTotalStructureLength) == 16);
static_assert(offsetof(CACHE_CONFIG_STATUS, wMaximumLogicalDevicesSupported) == 20);
static_assert(offsetof(CACHE_CONFIG_STATUS, wOffsetToExtendedWriteCacheDisabledMap) == 22);
static_assert(offsetof(CACHE_CONFIG_STATUS, dwFixedStructureLength) == 24);
static_assert(offsetof(CACHE_CONFIG_STATUS, reserved3) == 28);
static_assert(offsetof(CACHE_CONFIG_STATUS, dwCacheFlags) == 32);
static_assert(offsetof(CACHE_CONFIG_STATUS, wCacheDisableCode) == 36);
static_assert(offsetof(CACHE_CONFIG_STATUS, wTotalMemorySize) == 38);
static_assert(offsetof(CACHE_CONFIG_STATUS, wBatteryCount) == 40);
static_assert(offsetof(CACHE_CONFIG_STATUS, wBatteryStatus) == 42);
static_assert(offsetof(CACHE_CONFIG_STATUS, wParityReadErrors) == 44);
static_assert(offsetof(CACHE_CONFIG_STATUS, wParityWriteErrors) == 46);
static_assert(offsetof(CACHE_CONFIG_STATUS, bErrorLog) == 48);
static_assert(offsetof(CACHE_CONFIG_STATUS, wFailedBatteries) == 208);
static_assert(offsetof(CACHE_CONFIG_STATUS, bBoardPresent) == 210);
static_assert(offsetof(CACHE_CONFIG_STATUS, dwCacheFailureMap) == 211);
static_assert(offsetof(CACHE_CONFIG_STATUS, bMaxErrorLogEntries) == 215);
static_assert(offsetof(CACHE_CONFIG_STATUS, bNVRAMLoadStatus) == 216);
static_assert(offsetof(CACHE_CONFIG_STATUS, bMemorySizeShiftFactor) == 217);
static_assert(offsetof(CACHE_CONFIG_STATUS, wNonBatteryBackedMemorySize) == 218);
static_assert(offsetof(CACHE_CONFIG_STATUS, bMemoryState) == 220);
static_assert(offsetof(CACHE_CONFIG_STATUS, bCacheAutoRev) == 221);
static_assert(offsetof(CACHE_CONFIG_STATUS, wTotalAvailableMemorySize) == 222);
static_assert(offsetof(CACHE_CONFIG_STATUS, bPercentReadCache) == 224);
static_assert(offsetof(CACHE_CONFIG_STATUS, bPercentWriteCache) == 225);
static_assert(offsetof(CACHE_CONFIG_STATUS, bDefaultPercentReadCache) == 226);
static_assert(offsetof(CACHE_CONFIG_STATUS, bDefaultPercentWriteCache) == 227);
static_assert(offsetof(CACHE_CONFIG_STATUS, wInstalledBatteries) == 228);
static_assert(offsetof(CACHE_CONFIG_STATUS, bCacheSupportFlags) == 230);
static_assert(offsetof(CACHE_CONFIG_STATUS, reserved2) == 231);
static_assert(offsetof(CACHE_CONFIG_STATUS, bDetailedBatteryStatus) == 232);
static_assert(offsetof(CACHE_CONFIG_STATUS, bDetailedTorvellHardwareStatus) == 248);
static_assert(offsetof(CACHE_CONFIG_STATUS, reserved1) == 256);
static_assert(sizeof(FLUSH_DISABLE_CACHE) == 512);
static_assert(offsetof(FLUSH_DISABLE_CACHE, wDisableFlag) == 0);
static_assert(offsetof(FLUSH_DISABLE_CACHE, reserved) == 2);
static_assert(sizeof(LU_CACHE_SENSE) == 512);
static_assert(offsetof(LU_CACHE_SENSE, wValidDataLength) == 0);
static_assert(offsetof(LU_CACHE_SENSE, bVersion) == 2);
static_assert(offsetof(LU_CACHE_SENSE, bCachingAlgorithm) == 3);
static_assert(offsetof(LU_CACHE_SENSE, bWritePolicy) == 4);
static_assert(offsetof(LU_CACHE_SENSE, wPrimaryLUN) == 5);
static_assert(offsetof(LU_CACHE_SENSE, dwCacheLineSizeBlocks) == 7);
static_assert(offsetof(LU_CACHE_SENSE, bMaxWriteCommands) == 11);
static_assert(offsetof(LU_CACHE_SENSE, bMaxReadCommands) == 12);
static_assert(offsetof(LU_CACHE_SENSE, reserved1) == 13);
static_assert(offsetof(LU_CACHE_SENSE, reserved2) == 64);
static_assert(offsetof(LU_CACHE_SENSE, bWarmDepth) == 75);
static_assert(offsetof(LU_CACHE_SENSE, reserved3) == 76);
static_assert(sizeof(LU_CACHE_CREATE) == 512);
static_assert(offsetof(LU_CACHE_CREATE, wValidDataLength) == 0);
static_assert(offsetof(LU_CACHE_CREATE, bVersion) == 2);
static_assert(offsetof(LU_CACHE_CREATE, bCachingAlgorithm) == 3);
static_assert(offsetof(LU_CACHE_CREATE, bWritePolicy) == 4);
static_assert(offsetof(LU_CACHE_CREATE, wPrimaryLUN) == 5);
static_assert(offsetof(LU_CACHE_CREATE, dwCacheLineSizeBlocks) == 7);
static_assert(offsetof(LU_CACHE_CREATE, bMaxWriteCommands) == 11);
static_assert(offsetof(LU_CACHE_CREATE, bMaxReadCommands) == 12);
static_assert(offsetof(LU_CACHE_CREATE, reserved1) == 13);
static_assert(offsetof(LU_CACHE_CREATE, reserved2) == 64);
static_assert(offsetof(LU_CACHE_CREATE, bWarmDepth) == 75);
static_assert(offsetof(LU_CACHE_CREATE, reserved3) == 76);
static_assert(sizeof(LU_CACHE_STATS) == 512);
static_assert(offsetof(LU_CACHE_STATS, wValidDataLength) == 0);
static_assert(offsetof(LU_CACHE_STATS, bVersion) == 2);
static_assert(offsetof(LU_CACHE_STATS, bCacheState) == 3);
static_assert(offsetof(LU_CACHE_STATS, dwDirtyCacheLines) == 4);
static_assert(offsetof(LU_CACHE_STATS, qwReadCacheHits) == 8);
static_assert(offsetof(LU_CACHE_STATS, qwReadCacheMissDoLoad) == 16);
static_assert(offsetof(LU_CACHE_STATS, qwReadCacheMissLoading) == 24);
static_assert(offsetof(LU_CACHE_STATS, qwReadCacheMissSkip) == 32);
static_assert(offsetof(LU_CACHE_STATS, qwWriteCacheHits) == 40);
static_assert(offsetof(LU_CACHE_STATS, qwWriteCacheMissDoLoad) == 48);
static_assert(offsetof(LU_CACHE_STATS, qwWriteCacheMissLoading) == 56);
static_assert(offsetof(LU_CACHE_STATS, qwWriteCacheMissSkip) == 64);
static_assert(offsetof(LU_CACHE_STATS, dwLoadFailures) == 72);
static_assert(offsetof(LU_CACHE_STATS, qwReadCacheMissTotal) == 76);
static_assert(offsetof(LU_CACHE_STATS, qwWriteCacheMissTotal) == 84);
static_assert(offsetof(LU_CACHE_STATS, qwReadCacheMissLocked) == 92);
static_assert(offsetof(LU_CACHE_STATS, qwWriteCacheMissLocked) == 100);
static_assert(offsetof(LU_CACHE_STATS, reserved1) == 108);
static_assert(sizeof(LU_CACHE_RAM_INFO) == 512);
static_assert(offsetof(LU_CACHE_RAM_INFO, wValidDataLength) == 0);
static_assert(offsetof(LU_CACHE_RAM_INFO, bVersion) == 2);
static_assert(offsetof(LU_CACHE_RAM_INFO, dwMemoryUsedForLUCacheBytes) == 3);
static_assert(offsetof(LU_CACHE_RAM_INFO, dwMemoryAvailableForLUCacheBytes) == 7);
static_assert(offsetof(LU_CACHE_RAM_INFO, bAlgo0Type) == 11);
static_assert(offsetof(LU_CACHE_RAM_INFO, bAlgo0BytesPerCacheLine) == 12);
static_assert(offsetof(LU_CACHE_RAM_INFO, wAlgo0FixedHeaderSizeBytes) == 13);
static_assert(offsetof(LU_CACHE_RAM_INFO, bAlgo0DataVolumesPerCacheVolume) == 15);
static_assert(offsetof(LU_CACHE_RAM_INFO, bAlgo0MaxCacheVolumeSizeBits) == 16);
static_assert(offsetof(LU_CACHE_RAM_INFO, bAlgo0MaxDataVolumeSizeBits) == 17);
static_assert(offsetof(LU_CACHE_RAM_INFO, bAlgo1Type) == 18);
static_assert(offsetof(LU_CACHE_RAM_INFO, bAlgo1BytesPerCacheLine) == 19);
static_assert(offsetof(LU_CACHE_RAM_INFO, wAlgo1FixedHeaderSizeBytes) == 20);
static_assert(offsetof(LU_CACHE_RAM_INFO, bAlgo1DataVolumesPerCacheVolume) == 22);
static_assert(offsetof(LU_CACHE_RAM_INFO, bAlgo1MaxCacheVolumeSizeBits) == 23);
static_assert(offsetof(LU_CACHE_RAM_INFO, bAlgo1MaxDataVolumeSizeBits) == 24);
static_assert(offsetof(LU_CACHE_RAM_INFO, bAlgo2Type) == 25);
static_assert(offsetof(LU_CACHE_RAM_INFO, bAlgo2BytesPerCacheLine) == 26);
static_assert(offsetof(LU_CACHE_RAM_INFO, wAlgo2FixedHeaderSizeBytes) == 27);
static_assert(offsetof(LU_CACHE_RAM_INFO, bAlgo2DataVolumesPerCacheVolume) == 29);
static_assert(offsetof(LU_CACHE_RAM_INFO, bAlgo2MaxCacheVolumeSizeBits) == 30);
static_assert(offsetof(LU_CACHE_RAM_INFO, bAlgo2MaxDataVolumeSizeBits) == 31);
static_assert(offsetof(LU_CACHE_RAM_INFO, bAlgo3Type) == 32);
static_assert(offsetof(LU_CACHE_RAM_INFO, bAlgo3BytesPerCacheLine) == 33);
static_assert(offsetof(LU_CACHE_RAM_INFO, wAlgo3FixedHeaderSizeBytes) == 34);
static_assert(offsetof(LU_CACHE_RAM_INFO, bAlgo3DataVolumesPerCacheVolume) == 36);
static_assert(offsetof(LU_CACHE_RAM_INFO, bAlgo3MaxCacheVolumeSizeBits) == 37);
static_assert(offsetof(LU_CACHE_RAM_INFO, bAlgo3MaxDataVolumeSizeBits) == 38);
static_assert(offsetof(LU_CACHE_RAM_INFO, reserved1) == 39);
static_assert(sizeof(LOCAL_NVRAM_ERROR) == 12);
static_assert(offsetof(LOCAL_NVRAM_ERROR, wTrapAddressHighOrPostResults) == 0);
static_assert(offsetof(LOCAL_NVRAM_ERROR, wLockupReasonOrPostError) == 2);
static_assert(offsetof(LOCAL_NVRAM_ERROR, dwRISUpdatesOrPostErrorDetail) == 4);
static_assert(offsetof(LOCAL_NVRAM_ERROR, wFirmwareVersion) == 8);
static_assert(offsetof(LOCAL_NVRAM_ERROR, wTrapAddressLow) == 10);
static_assert(sizeof(LOCAL_NVRAM_GEN1) == 1024);
static_assert(offsetof(LOCAL_NVRAM_GEN1, dwGlobalConfigurationSignature) == 0);
static_assert(offsetof(LOCAL_NVRAM_GEN1, dwConfigurationSignature) == 4);
static_assert(offsetof(LOCAL_NVRAM_GEN1, ErrorLog) == 132);
static_assert(offsetof(LOCAL_NVRAM_GEN1, bMemoryState) == 324);
static_assert(offsetof(LOCAL_NVRAM_GEN1, bBridgeRevision) == 325);
static_assert(offsetof(LOCAL_NVRAM_GEN1, bNVRAMFlags) == 326);
static_assert(offsetof(LOCAL_NVRAM_GEN1, sCurrentHostSerialNumber) == 327);
static_assert(offsetof(LOCAL_NVRAM_GEN1, wIncarnationNumber) == 343);
static_assert(offsetof(LOCAL_NVRAM_GEN1, sPreviousHostSerialNumber1) == 345);
static_assert(offsetof(LOCAL_NVRAM_GEN1, sPreviousHostSerialNumber2) == 361);
static_assert(offsetof(LOCAL_NVRAM_GEN1, sPreviousHostSerialNumber3) == 377);
static_assert(offsetof(LOCAL_NVRAM_GEN1, sAccessID) == 393);
static_assert(offsetof(LOCAL_NVRAM_GEN1, reserved1) == 409);
static_assert(offsetof(LOCAL_NVRAM_GEN1, wChecksum) == 1022);
static_assert(sizeof(LOCAL_NVRAM_GEN2) == 1024);
static_assert(offsetof(LOCAL_NVRAM_GEN2, dwBoardID) == 0);
static_assert(offsetof(LOCAL_NVRAM_GEN2, dwGlobalConfigurationSignature) == 4);
static_assert(offsetof(LOCAL_NVRAM_GEN2, dwConfigurationSignature) == 8);
static_assert(offsetof(LOCAL_NVRAM_GEN2, ErrorLog) == 136);
static_assert(offsetof(LOCAL_NVRAM_GEN2, bMemoryState) == 328);
static_assert(offsetof(LOCAL_NVRAM_GEN2, bBridgeRevision) == 329);
static_assert(offsetof(LOCAL_NVRAM_GEN2, bNVRAMFlags) == 330);
static_assert(offsetof(LOCAL_NVRAM_GEN2, sCurrentHostSerialNumber) == 331);
static_assert(offsetof(LOCAL_NVRAM_GEN2, wIncarnationNumber) == 347);
static_assert(offsetof(LOCAL_NVRAM_GEN2, sPreviousHostSerialNumber1) == 349);
static_assert(offsetof(LOCAL_NVRAM_GEN2, sPreviousHostSerialNumber2) == 365);
static_assert(offsetof(LOCAL_NVRAM_GEN2, sPreviousHostSerialNumber3) == 381);
static_assert(offsetof(LOCAL_NVRAM_GEN2, sAccessID) == 397);
static_assert(offsetof(LOCAL_NVRAM_GEN2, reserved1) == 413);
static_assert(offsetof(LOCAL_NVRAM_GEN2, wChecksum) == 1022);
static_assert(sizeof(LOCAL_NVRAM_GEN3) == 1024);
static_assert(offsetof(LOCAL_NVRAM_GEN3, bReserved2) == 0);
static_assert(offsetof(LOCAL_NVRAM_GEN3, bGPIOFlag) == 1);
static_assert(offsetof(LOCAL_NVRAM_GEN3, dwBoardID) == 2);
static_assert(offsetof(LOCAL_NVRAM_GEN3, dwGlobalConfigurationSignature) == 6);
static_assert(offsetof(LOCAL_NVRAM_GEN3, dwConfigurationSignature) == 10);
static_assert(offsetof(LOCAL_NVRAM_GEN3, ErrorLog) == 138);
static_assert(offsetof(LOCAL_NVRAM_GEN3, bMemoryState) == 330);
static_assert(offsetof(LOCAL_NVRAM_GEN3, bBridgeRevision) == 331);
static_assert(offsetof(LOCAL_NVRAM_GEN3, bNVRAMFlags) == 332);
static_assert(offsetof(LOCAL_NVRAM_GEN3, sCurrentHostSerialNumber) == 333);
static_assert(offsetof(LOCAL_NVRAM_GEN3, wIncarnationNumber) == 349);
static_assert(offsetof(LOCAL_NVRAM_GEN3, sPreviousHostSerialNumber1) == 351);
static_assert(offsetof(LOCAL_NVRAM_GEN3, sPreviousHostSerialNumber2) == 367);
static_assert(offsetof(LOCAL_NVRAM_GEN3, sPreviousHostSerialNumber3) == 383);
static_assert(offsetof(LOCAL_NVRAM_GEN3, sAccessID) == 399);
static_assert(offsetof(LOCAL_NVRAM_GEN3, bLastLockup) == 415);
static_assert(offsetof(LOCAL_NVRAM_GEN3, bPCISlot) == 416);
static_assert(offsetof(LOCAL_NVRAM_GEN3, dwSASPhySettings) == 417);
static_assert(offsetof(LOCAL_NVRAM_GEN3, bPhySettingsValid) == 449);
static_assert(offsetof(LOCAL_NVRAM_GEN3, bPhyEnable) == 450);
static_assert(offsetof(LOCAL_NVRAM_GEN3, bCLPFlags) == 451);
static_assert(offsetof(LOCAL_NVRAM_GEN3, bWWIDNumber) == 452);
static_assert(offsetof(LOCAL_NVRAM_GEN3, dwConfigurationSignature2) == 460);
static_assert(offsetof(LOCAL_NVRAM_GEN3, undescribed588) == 588);
static_assert(offsetof(LOCAL_NVRAM_GEN3, reserved1) == 844);
static_assert(offsetof(LOCAL_NVRAM_GEN3, wChecksum) == 1022);
static_assert(sizeof(LOCAL_NVRAM_GEN4) == 8192);
static_assert(offsetof(LOCAL_NVRAM_GEN4, bReserved2) == 0);
static_assert(offsetof(LOCAL_NVRAM_GEN4, bGPIOFlag) == 1);
static_assert(offsetof(LOCAL_NVRAM_GEN4, dwBoardID) == 2);
static_assert(offsetof(LOCAL_NVRAM_GEN4, dwGlobalConfigurationSignature) == 6);
static_assert(offsetof(LOCAL_NVRAM_GEN4, dwConfigurationSignature1) == 10);
static_assert(offsetof(LOCAL_NVRAM_GEN4, ErrorLog) == 138);
static_assert(offsetof(LOCAL_NVRAM_GEN4, bMemoryState) == 330);
static_assert(offsetof(LOCAL_NVRAM_GEN4, bBridgeRevision) == 331);
static_assert(offsetof(LOCAL_NVRAM_GEN4, bNVRAMFlags) == 332);
static_assert(offsetof(LOCAL_NVRAM_GEN4, sCurrentHostSerialNumber) == 333);
static_assert(offsetof(LOCAL_NVRAM_GEN4, wIncarnationNumber) == 349);
static_assert(offsetof(LOCAL_NVRAM_GEN4, sPreviousHostSerialNumber1) == 351);
static_assert(offsetof(LOCAL_NVRAM_GEN4, sPreviousHostSerialNumber2) == 367);
static_assert(offsetof(LOCAL_NVRAM_GEN4, sPreviousHostSerialNumber3) == 383);
static_assert(offsetof(LOCAL_NVRAM_GEN4, sAccessID) == 399);
static_assert(offsetof(LOCAL_NVRAM_GEN4, bLastLockup) == 415);
static_assert(offsetof(LOCAL_NVRAM_GEN4, bPCISlot) == 416);
static_assert(offsetof(LOCAL_NVRAM_GEN4, dwSASPhySettings) == 417);
static_assert(offsetof(LOCAL_NVRAM_GEN4, bPhySettingsValid) == 449);
static_assert(offsetof(LOCAL_NVRAM_GEN4, bPhyEnable) == 450);
static_assert(offsetof(LOCAL_NVRAM_GEN4, bCLPFlags) == 451);
static_assert(offsetof(LOCAL_NVRAM_GEN4, bWWIDNumber) == 452);
static_assert(offsetof(LOCAL_NVRAM_GEN4, dwConfigurationSignature2) == 460);
static_assert(offsetof(LOCAL_NVRAM_GEN4, undescribed588) == 588);
static_assert(offsetof(LOCAL_NVRAM_GEN4, reserved2) == 844);
static_assert(offsetof(LOCAL_NVRAM_GEN4, wChecksum1) == 1022);
static_assert(offsetof(LOCAL_NVRAM_GEN4, reserved1) == 1024);
static_assert(offsetof(LOCAL_NVRAM_GEN4, wChecksum2) == 8190);
static_assert(sizeof(NO_PAYLOAD) == 512);
static_assert(offsetof(NO_PAYLOAD, EMPTY) == 0);
static_assert(sizeof(DUMMY_PAYLOAD) == 512);
static_assert(offsetof(DUMMY_PAYLOAD, EMPTY) == 0);
static_assert(sizeof(CHAR_PAYLOAD) == 512);
static_assert(offsetof(CHAR_PAYLOAD, sDatax) == 0);
static_assert(sizeof(CLP_PASS_THROUGH_BUFFER) == 4352);
static_assert(offsetof(CLP_PASS_THROUGH_BUFFER, bCommand) == 0);
static_assert(offsetof(CLP_PASS_THROUGH_BUFFER, bResponse) == 256);
static_assert(sizeof(READ_WRITE_BUFFER) == 512);
static_assert(offsetof(READ_WRITE_BUFFER, ARRAY) == 0);
static_assert(sizeof(LOCK_MANAGEMENT_BUFFER) == 4);
static_assert(offsetof(LOCK_MANAGEMENT_BUFFER, dwLock) == 0);
static_assert(sizeof(COLLECT_BUFFER_PAYLOAD) == 16384);
static_assert(offsetof(COLLECT_BUFFER_PAYLOAD, ARRAY) == 0);
static_assert(sizeof(NVRAM_PASS_THROUGH_PAYLOAD) == 256);
static_assert(offsetof(NVRAM_PASS_THROUGH_PAYLOAD, ARRAY) == 0);
static_assert(sizeof(FLASH_FBWC_PAYLOAD) == 49152);
static_assert(offsetof(FLASH_FBWC_PAYLOAD, ARRAY) == 0);
static_assert(sizeof(FLASH_DRIVE_PELLHORN_PAYLOAD) == 32768);
static_assert(offsetof(FLASH_DRIVE_PELLHORN_PAYLOAD, ARRAY) == 0);
static_assert(sizeof(MESSAGE) == 256);
static_assert(offsetof(MESSAGE, pMessage) == 0);
static_assert(sizeof(TRANSFER_DATA) == 5);
static_assert(offsetof(TRANSFER_DATA, address_high_direction) == 0);
static_assert(offsetof(TRANSFER_DATA, address_low) == 1);
static_assert(offsetof(TRANSFER_DATA, transfer_count) == 3);
