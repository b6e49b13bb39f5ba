// Payload structures against the layout tables: sizes and member offsets
// written out from the tables, and every member of every structure against
// the catalogue, whose offsets are sums of the member sizes.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>

#include "commands/payload_registry.h"
#include "testing/payload_compiled_layouts.h"

namespace payload_layout_test {

namespace {

struct SizeRow {
    const char* name;
    std::size_t compiled;
    std::size_t expected;
};

#define SIZE_ROW(S, expected) SizeRow{#S, sizeof(S), expected}
const SizeRow kSizes[] = {
    SIZE_ROW(IDENTIFY_CONTROLLER, 512), SIZE_ROW(CONTROLLER_PARAMETERS, 512),
    SIZE_ROW(REDUNDANT_CONTROLLER_PARAMETERS, 512), SIZE_ROW(SENSE_EXPANSION_ABILITY, 512),
    SIZE_ROW(SUBSYSTEM_PARAMETERS, 1600), SIZE_ROW(PHYSICAL_PORT_INFO, 12),
    SIZE_ROW(ADDITIONAL_PHYSICAL_PORT_INFO, 32), SIZE_ROW(NOTIFY_ON_EVENT, 512),
    SIZE_ROW(SENSE_DEFERRED_UPDATE_STATUS, 156), SIZE_ROW(DDFF_STATUS, 44), SIZE_ROW(DDFF_REQUEST, 112),
    SIZE_ROW(LOGICAL_DRIVE_CONFIG, 512), SIZE_ROW(DRIVE_PARAM_TABLE, 16), SIZE_ROW(IDENTIFY_LOGICAL_DRIVE, 512),
    SIZE_ROW(LOGICAL_DRIVE_STATUS, 1536), SIZE_ROW(LABEL_LOGICAL_DRIVE, 512), SIZE_ROW(REORDER_LOGICAL_DRIVES, 512),
    SIZE_ROW(MIRROR_DRIVE_PAIR_INFO, 1024), SIZE_ROW(PHYSICAL_DRIVE_STATUS, 2048), SIZE_ROW(ERASE_STATE, 512),
    SIZE_ROW(PHYSICAL_DRIVE_ERROR_LOG_ENTRY, 20), SIZE_ROW(PARALLEL_SCSI_PHYSICAL_DRIVE_ERROR_LOG, 512),
    SIZE_ROW(SERIAL_SCSI_PHYSICAL_DRIVE_ERROR_LOG, 1536), SIZE_ROW(MAINTENANCE_OPERATION, 512),
    SIZE_ROW(FAIL_PHYSICAL_DRIVE_OPERATION, 512), SIZE_ROW(RESET_SCSI_DEVICE_OPERATION, 512),
    SIZE_ROW(INJECT_FAULT, 48), SIZE_ROW(MARK_BAD_SECTOR, 8), SIZE_ROW(PASS_THROUGH_SPECIAL_INQUIRY, 802),
    SIZE_ROW(SCSI_STANDARD_INQUIRY_DATA, 256), SIZE_ROW(SCSI_DEVICE_INFORMATION, 256),
    SIZE_ROW(SCSI_KORRIN_INQUIRY_DATA, 256), SIZE_ROW(SCSI_DEVICE_INFO, 8), SIZE_ROW(SENSE_BUS_PARAMETERS, 1024),
    SIZE_ROW(BOX_INQUIRY_DATA, 36), SIZE_ROW(ALARM_STRUCTURE, 21), SIZE_ROW(EXTERNAL_BOX_PARAMETERS, 512),
    SIZE_ROW(CACHE_CONFIG_STATUS, 512), SIZE_ROW(FLUSH_DISABLE_CACHE, 512), SIZE_ROW(LU_CACHE_SENSE, 512),
    SIZE_ROW(LU_CACHE_CREATE, 512), SIZE_ROW(LU_CACHE_STATS, 512), SIZE_ROW(LU_CACHE_RAM_INFO, 512),
    SIZE_ROW(LOCAL_NVRAM_ERROR, 12), SIZE_ROW(LOCAL_NVRAM_GEN1, 1024), SIZE_ROW(LOCAL_NVRAM_GEN2, 1024),
    SIZE_ROW(LOCAL_NVRAM_GEN3, 1024), SIZE_ROW(LOCAL_NVRAM_GEN4, 8192), SIZE_ROW(NO_PAYLOAD, 512),
    SIZE_ROW(DUMMY_PAYLOAD, 512), SIZE_ROW(CHAR_PAYLOAD, 512), SIZE_ROW(READ_WRITE_BUFFER, 512),
    SIZE_ROW(CLP_PASS_THROUGH_BUFFER, 4352), SIZE_ROW(LOCK_MANAGEMENT_BUFFER, 4),
    SIZE_ROW(COLLECT_BUFFER_PAYLOAD, 16384), SIZE_ROW(NVRAM_PASS_THROUGH_PAYLOAD, 256),
    SIZE_ROW(FLASH_FBWC_PAYLOAD, 49152), SIZE_ROW(FLASH_DRIVE_PELLHORN_PAYLOAD, 32768), SIZE_ROW(MESSAGE, 256),
    SIZE_ROW(TRANSFER_DATA, 5), SIZE_ROW(SENSE_MNP_STATISTICS, 512), SIZE_ROW(SENSE_MNP_THRESHOLDS, 160),
    SIZE_ROW(SENSE_MNP_VIOLATIONS, 512), SIZE_ROW(MNP_PARAMETER_CONTROL, 128), SIZE_ROW(MNP_STATUS, 512),
    SIZE_ROW(MNP_DELAY, 512), SIZE_ROW(SURFACE_ANALYSIS_SETTINGS, 64), SIZE_ROW(SURFACE_STATUS, 1536),
    SIZE_ROW(SURFACE_DELAY, 512), SIZE_ROW(VOLUME_PROFILE_DATA, 1740), SIZE_ROW(VOLUME_PROFILE_DATA_TOTAL, 24368),
    SIZE_ROW(PMS_RECORD, 5464), SIZE_ROW(PMS_VOLUME_DATA, 320), SIZE_ROW(PMS_PHYSICAL_DATA, 52),
};
#undef SIZE_ROW

TEST(PayloadLayout, StructureSizesMatchTheLayoutTables)
{
    for (const SizeRow& row : kSizes) EXPECT_EQ(row.compiled, row.expected) << row.name;
}

struct MemberRow {
    const char* name;
    std::size_t offset;
    std::size_t size;
    std::size_t expectedOffset;
    std::size_t expectedSize;
};

#define MEMBER_ROW(S, m, offset, size) \
    MemberRow{#S "." #m, offsetof(S, m), sizeof(static_cast<S*>(nullptr)->m), offset, size}
const MemberRow kMembers[] = {
    // Unaligned numbers of the controller identity and parameters.
    MEMBER_ROW(IDENTIFY_CONTROLLER, dwConfigurationSignature, 1, 4),
    MEMBER_ROW(IDENTIFY_CONTROLLER, dwNonDiskMap, 31, 4),
    MEMBER_ROW(IDENTIFY_CONTROLLER, dwMaximumBlocks, 45, 4),
    MEMBER_ROW(IDENTIFY_CONTROLLER, pbBigDrivePresentMap, 54, 16),
    MEMBER_ROW(IDENTIFY_CONTROLLER, bMoreSwappedCableFlags, 114, 1),
    MEMBER_ROW(IDENTIFY_CONTROLLER, bAccessModuleStatus, 116, 1),
    MEMBER_ROW(IDENTIFY_CONTROLLER, wTotalAvailableMemorySize, 143, 2),
    MEMBER_ROW(IDENTIFY_CONTROLLER, dwTotalStructureLength, 196, 4),
    MEMBER_ROW(IDENTIFY_CONTROLLER, reserved1, 288, 224),
    MEMBER_ROW(CONTROLLER_PARAMETERS, wParityStripes, 3, 2),
    MEMBER_ROW(CONTROLLER_PARAMETERS, sAccessID, 140, 16),
    MEMBER_ROW(REDUNDANT_CONTROLLER_PARAMETERS, dwTotalStructureLength, 140, 4),
    MEMBER_ROW(SENSE_EXPANSION_ABILITY, dwTotalStructureLength, 44, 4),
    MEMBER_ROW(SUBSYSTEM_PARAMETERS, internalPortInfo, 496, 96),
    MEMBER_ROW(SUBSYSTEM_PARAMETERS, externalPortInfo, 592, 96),
    MEMBER_ROW(SUBSYSTEM_PARAMETERS, dwTotalStructureLength, 704, 4),
    MEMBER_ROW(SUBSYSTEM_PARAMETERS, additionalInternalPortInfo, 708, 256),
    MEMBER_ROW(SUBSYSTEM_PARAMETERS, additionalExternalPortInfo, 964, 256),
    MEMBER_ROW(SENSE_DEFERRED_UPDATE_STATUS, DDFFREquest, 44, 112),
    // Logical drives: the nested geometry table at 30 and at 6.
    MEMBER_ROW(LOGICAL_DRIVE_CONFIG, reserved1, 27, 1),
    MEMBER_ROW(LOGICAL_DRIVE_CONFIG, logicalDriveParamTable.wMaxCylinders, 30, 2),
    MEMBER_ROW(LOGICAL_DRIVE_CONFIG, logicalDriveParamTable.wPreCompCylinder, 35, 2),
    MEMBER_ROW(LOGICAL_DRIVE_CONFIG, logicalDriveParamTable.wMaxPhysicalCylinders, 39, 2),
    MEMBER_ROW(LOGICAL_DRIVE_CONFIG, logicalDriveParamTable.wLandingZone, 42, 2),
    MEMBER_ROW(LOGICAL_DRIVE_CONFIG, dwTotalStructureLength, 256, 4),
    MEMBER_ROW(IDENTIFY_LOGICAL_DRIVE, logicalDriveParamTable.wMaxCylinders, 6, 2),
    MEMBER_ROW(IDENTIFY_LOGICAL_DRIVE, logicalDriveParamTable.wPreCompCylinder, 11, 2),
    MEMBER_ROW(IDENTIFY_LOGICAL_DRIVE, logicalDriveParamTable.wMaxPhysicalCylinders, 15, 2),
    MEMBER_ROW(IDENTIFY_LOGICAL_DRIVE, logicalDriveParamTable.wLandingZone, 18, 2),
    MEMBER_ROW(LOGICAL_DRIVE_STATUS, dwBlocksLeftToRecover, 421, 4),
    MEMBER_ROW(LOGICAL_DRIVE_STATUS, qwBigBlocksLeftToRecover, 988, 8),
    MEMBER_ROW(LOGICAL_DRIVE_STATUS, dwTotalStructureLength, 1020, 4),
    MEMBER_ROW(LOGICAL_DRIVE_STATUS, dwFixedStructureLength, 1044, 4),
    MEMBER_ROW(REORDER_LOGICAL_DRIVES, dwTotalStructureLength, 36, 4),
    MEMBER_ROW(MIRROR_DRIVE_PAIR_INFO, dwTotalStructureLength, 516, 4),
    // Physical drives, devices and enclosures.
    MEMBER_ROW(PHYSICAL_DRIVE_STATUS, bPHYConnectedDeviceType, 196, 256),
    MEMBER_ROW(PHYSICAL_DRIVE_STATUS, bPHYToDriveBayNumber, 452, 256),
    MEMBER_ROW(PHYSICAL_DRIVE_STATUS, wPHYToAttachedDeviceIndex, 708, 512),
    MEMBER_ROW(PHYSICAL_DRIVE_STATUS, bNegotiatedLinkRate, 1224, 256),
    MEMBER_ROW(PHYSICAL_DRIVE_STATUS, bPhyToPhyMap, 1480, 256),
    MEMBER_ROW(ERASE_STATE, wOffsetToPhysicalDriveEraseState, 0, 4),
    MEMBER_ROW(PARALLEL_SCSI_PHYSICAL_DRIVE_ERROR_LOG, wEntryCount, 1, 2),
    MEMBER_ROW(PARALLEL_SCSI_PHYSICAL_DRIVE_ERROR_LOG, PhysicalDriveErrorLogEntries, 8, 400),
    MEMBER_ROW(PARALLEL_SCSI_PHYSICAL_DRIVE_ERROR_LOG, dwReferenceTime, 408, 4),
    MEMBER_ROW(SERIAL_SCSI_PHYSICAL_DRIVE_ERROR_LOG, PhysicalDriveErrorLogEntries, 8, 1280),
    MEMBER_ROW(SERIAL_SCSI_PHYSICAL_DRIVE_ERROR_LOG, dwReferenceTime, 1288, 4),
    MEMBER_ROW(PASS_THROUGH_SPECIAL_INQUIRY, standardInquiryResponse, 14, 256),
    MEMBER_ROW(PASS_THROUGH_SPECIAL_INQUIRY, deviceInformationResponse, 280, 256),
    MEMBER_ROW(PASS_THROUGH_SPECIAL_INQUIRY, korrinInquiryResponse, 546, 256),
    MEMBER_ROW(SENSE_BUS_PARAMETERS, alarmData, 107, 21),
    MEMBER_ROW(SENSE_BUS_PARAMETERS, wConnectionFlags, 128, 2),
    MEMBER_ROW(SENSE_BUS_PARAMETERS, dwTotalStructureLength, 412, 4),
    MEMBER_ROW(SENSE_BUS_PARAMETERS, wBigHotPlugCount, 486, 512),
    // Cache, NVRAM and buffers.
    MEMBER_ROW(CACHE_CONFIG_STATUS, dwTotalStructureLength, 16, 4),
    MEMBER_ROW(CACHE_CONFIG_STATUS, dwCacheFailureMap, 211, 4),
    MEMBER_ROW(CACHE_CONFIG_STATUS, reserved2, 231, 1),
    MEMBER_ROW(LU_CACHE_SENSE, dwCacheLineSizeBlocks, 7, 4),
    MEMBER_ROW(LU_CACHE_CREATE, dwCacheLineSizeBlocks, 7, 4),
    MEMBER_ROW(LOCAL_NVRAM_GEN1, ErrorLog, 132, 192),
    MEMBER_ROW(LOCAL_NVRAM_GEN2, ErrorLog, 136, 192),
    MEMBER_ROW(LOCAL_NVRAM_GEN3, ErrorLog, 138, 192),
    MEMBER_ROW(LOCAL_NVRAM_GEN4, ErrorLog, 138, 192),
    MEMBER_ROW(LOCAL_NVRAM_GEN1, wChecksum, 1022, 2),
    MEMBER_ROW(LOCAL_NVRAM_GEN3, reserved1, 844, 178),
    MEMBER_ROW(LOCAL_NVRAM_GEN4, wChecksum1, 1022, 2),
    MEMBER_ROW(LOCAL_NVRAM_GEN4, wChecksum2, 8190, 2),
    MEMBER_ROW(TRANSFER_DATA, transfer_count, 3, 2),
    // Monitoring, surface analysis and performance.
    MEMBER_ROW(SENSE_MNP_THRESHOLDS, qwReadErrorsECCCorrected, 14, 8),
    MEMBER_ROW(SENSE_MNP_THRESHOLDS, qwSeekErrors, 30, 8),
    MEMBER_ROW(SENSE_MNP_THRESHOLDS, dwMaxPredictiveFailureErrors, 106, 4),
    MEMBER_ROW(SURFACE_STATUS, pdwCurrentBlock, 102, 128),
    MEMBER_ROW(SURFACE_STATUS, pdwBigCurrentBlock, 718, 512),
    MEMBER_ROW(SURFACE_STATUS, dwTotalStructureLength, 1422, 4),
    MEMBER_ROW(VOLUME_PROFILE_DATA_TOTAL, volumeProfileData, 0, 24360),
    MEMBER_ROW(VOLUME_PROFILE_DATA_TOTAL, dwStartDate, 24360, 4),
    MEMBER_ROW(PMS_RECORD, dwOffsetToVolumeData, 80, 4),
    MEMBER_ROW(PMS_RECORD, wSizeOfStructurePhysicalData, 102, 2),
    MEMBER_ROW(PMS_VOLUME_DATA, dwWriteRequestCountsByLBAZone, 256, 64),
};
#undef MEMBER_ROW

TEST(PayloadLayout, MemberOffsetsMatchTheLayoutTables)
{
    for (const MemberRow& row : kMembers) {
        EXPECT_EQ(row.offset, row.expectedOffset) << row.name;
        EXPECT_EQ(row.size, row.expectedSize) << row.name;
    }
}

const MemberInstance* catalogueMember(const char* structure, const char* member)
{
    const std::int64_t index = findStructureInstance(structure);
    if (index < 0) return nullptr;
    for (std::uint64_t i = 0; i < memberInstanceCount; ++i)
        if (memberInstances[i].structureIndex == static_cast<std::uint64_t>(index) &&
            std::strncmp(memberInstances[i].name, member, kPayloadNameCapacity) == 0)
            return &memberInstances[i];
    return nullptr;
}

// The catalogue derives offsets from member sizes alone and the compiler from
// the member types, so a wrong size, a wrong array length or a missing member
// on either side shows up here.
TEST(PayloadLayout, EveryStructureMemberAgreesWithTheCatalogue)
{
    Interface::CommandMod::initialize(false);
    for (const PayloadTest::CompiledMember& compiled : PayloadTest::kCompiledMembers) {
        const MemberInstance* registered = catalogueMember(compiled.structure, compiled.member);
        ASSERT_NE(registered, nullptr) << compiled.structure << "." << compiled.member;
        EXPECT_EQ(registered->offset, compiled.offset) << compiled.structure << "." << compiled.member;
        EXPECT_EQ(registered->size, compiled.size) << compiled.structure << "." << compiled.member;
    }
    EXPECT_EQ(std::size(PayloadTest::kCompiledMembers), memberInstanceCount);
    for (const PayloadTest::CompiledStructure& compiled : PayloadTest::kCompiledStructures) {
        const std::int64_t index = findStructureInstance(compiled.structure);
        ASSERT_GE(index, 0) << compiled.structure;
        EXPECT_EQ(structureInstances[index].size, compiled.size) << compiled.structure;
    }
}

}  // namespace

}  // namespace payload_layout_test
