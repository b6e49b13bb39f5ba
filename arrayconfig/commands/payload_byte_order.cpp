#include "commands/payload_byte_order.h"

#include <array>
#include <cstring>

namespace PayloadByteOrder {

namespace {

// offsetof reaches into nested records too (logicalDriveParamTable.wMaxCylinders).
#define CONVERTED_MEMBER(Payload, member)                                   \
    ConvertedMember                                                          \
    {                                                                        \
        static_cast<std::uint32_t>(offsetof(Payload, member)),              \
            static_cast<std::uint32_t>(sizeof(static_cast<Payload*>(nullptr)->member)) \
    }

#define M(member) CONVERTED_MEMBER(IDENTIFY_CONTROLLER, member)
constexpr ConvertedMember kIdentifyController[] = {
    M(dwConfigurationSignature), M(dwDrivePresentMap), M(dwExternalDriveMap), M(dwBoardID),
    M(dwNonDiskMap), M(dwMaximumBlocks), M(dwControllerClock), M(wTaskFlags), M(wTotalAvailableMemorySize),
    M(wMaximumPhysicalDrivesPerLogicalUnit), M(wHostInitializationCode), M(wZeltImageSize),
    M(wOptionRomFWBuild)};
#undef M

#define M(member) CONVERTED_MEMBER(CONTROLLER_PARAMETERS, member)
constexpr ConvertedMember kControllerParameters[] = {M(wParityStripes), M(wQueueDepth), M(wElevatorTrend),
                                                     M(dwOSSpecific), M(dwMaxCoalesceDelay)};
#undef M

#define M(member) CONVERTED_MEMBER(REDUNDANT_CONTROLLER_PARAMETERS, member)
constexpr ConvertedMember kRedundantParameters[] = {M(dwRedundantWarningCodes), M(wLinked16bitIOAddress),
                                                    M(dwLinkedMemoryAddress), M(dwLinked32bitIOAddress)};
#undef M

#define M(member) CONVERTED_MEMBER(SENSE_EXPANSION_ABILITY, member)
constexpr ConvertedMember kExpansionAbility[] = {M(dwSupportFlags), M(dwExpansionMemorySize)};
#undef M

#define M(member) CONVERTED_MEMBER(LOGICAL_DRIVE_CONFIG, member)
constexpr ConvertedMember kLogicalDriveConfig[] = {
    M(dwSignature), M(wCPCPort), M(wPhysicalDrives), M(wAssignedDrives), M(wFaultToleranceMode),
    M(wDrivesConsumedForFaultTolerance), M(qwBigBlocksInLogicalDrive), M(wBlockSize),
    M(logicalDriveParamTable.wMaxCylinders), M(logicalDriveParamTable.wPreCompCylinder),
    M(logicalDriveParamTable.wMaxPhysicalCylinders), M(logicalDriveParamTable.wLandingZone),
    M(dwDriveAssignmentMap), M(wDistribution), M(dwSpareAssignmentMap), M(wOS), M(dwDataOffset),
    M(dwBlocksOnVolume), M(dwBlocksPerDrive), M(qwExtendedOffsetToData), M(qwExtendedBlocksPerDrive)};
#undef M

#define M(member) CONVERTED_MEMBER(IDENTIFY_LOGICAL_DRIVE, member)
constexpr ConvertedMember kIdentifyLogicalDrive[] = {
    M(wBlockSize), M(dwBlocksOnVolume), M(logicalDriveParamTable.wMaxCylinders),
    M(logicalDriveParamTable.wPreCompCylinder), M(logicalDriveParamTable.wMaxPhysicalCylinders),
    M(logicalDriveParamTable.wLandingZone), M(dwVolumeIdentifier), M(qwBigBlocksInLogicalDrive)};
#undef M

#define M(member) CONVERTED_MEMBER(LOGICAL_DRIVE_STATUS, member)
constexpr ConvertedMember kLogicalDriveStatus[] = {
    M(dwDriveFailureMap), M(dwBlocksLeftToRecover), M(dwReplacementDriveMap), M(dwActiveSpareMap),
    M(dwReplacedMarkedOKMap), M(qwBigBlocksLeftToRecover), M(wNeverAccessedLBAZonesMap),
    M(wUnwrittenLBAZonesMap)};
#undef M

#define M(member) CONVERTED_MEMBER(PHYSICAL_DRIVE_STATUS, member)
constexpr ConvertedMember kPhysicalDriveStatus[] = {
    M(wBlockSize), M(dwTotalBlocks), M(dwReservedBlocks), M(dwSpiSpeedRules), M(dwRPM), M(dwRISSize),
    M(qwBIGTotalBlockCount), M(qwRISStartingLBA), M(wPHYCount), M(wCurrentQDepthLimit),
    M(wPercentEnduranceUsed), M(wPowerOnHours)};
#undef M

#define M(member) CONVERTED_MEMBER(PASS_THROUGH_SPECIAL_INQUIRY, member)
constexpr ConvertedMember kSpecialInquiry[] = {M(dwNumberInquiryCommands), M(dwInquirySenseInfo),
                                               M(dwDeviceInformationPageSenseInfo),
                                               M(dwKorrinInquiryPageSenseInfo)};
#undef M

#define M(member) CONVERTED_MEMBER(MAINTENANCE_OPERATION, member)
constexpr ConvertedMember kMaintenance[] = {M(dwDuration), M(dwElapsed)};
#undef M

constexpr ConvertedMember kBusParameters[] = {CONVERTED_MEMBER(SENSE_BUS_PARAMETERS, wConnectionFlags)};

#define M(member) CONVERTED_MEMBER(CACHE_CONFIG_STATUS, member)
constexpr ConvertedMember kCacheConfigStatus[] = {
    M(dwCacheDisabledMap), M(wReadCacheSize), M(wWriteCacheSize), M(dwCacheFlags), M(wCacheDisableCode),
    M(wTotalMemorySize), M(wBatteryCount), M(wBatteryStatus), M(wParityReadErrors), M(wParityWriteErrors),
    M(wFailedBatteries), M(dwCacheFailureMap), M(wNonBatteryBackedMemorySize), M(wTotalAvailableMemorySize)};
#undef M

constexpr ConvertedMember kFlushDisableCache[] = {CONVERTED_MEMBER(FLUSH_DISABLE_CACHE, wDisableFlag)};
constexpr ConvertedMember kLockManagement[] = {CONVERTED_MEMBER(LOCK_MANAGEMENT_BUFFER, dwLock)};

#define M(member) CONVERTED_MEMBER(SENSE_MNP_STATISTICS, member)
constexpr ConvertedMember kMnpStatistics[] = {
    M(dwReferenceTime), M(qwSectorsRead), M(dwReadErrorsHard), M(dwReadErrorsRetryRecovered),
    M(qwReadErrorsECCCorrected), M(qwSectorsWritten), M(dwWriteErrorsHard), M(dwWriteErrorsRetryRecovered),
    M(qwSeekCount), M(qwSeekErrors), M(dwSpinCycles), M(wSpinUpTime), M(wPerformanceTest1),
    M(wPerformanceTest2), M(wPerformanceTest3), M(wPerformanceTest4), M(dwReallocationSectors),
    M(dwReallocatedSectors), M(wDRQTimeOuts), M(wOtherTimeOuts), M(wDriveRebuildCount), M(wSpinRetries),
    M(wRecoversFailedRead), M(wRecoversFailedWrite), M(wFormatErrors), M(wSelfTestFailures),
    M(dwNotReadyFailures), M(dwRemapAbortFailures), M(dwIRQDeglitchCount), M(dwBusFaults), M(dwHotPlugCount),
    M(wTrackRewriteErrors), M(wWriteErrorsAfterRemap), M(wMediaFailures), M(wHardwareErrors),
    M(wAbortedCommandFailures), M(wSpinUpFailures), M(wBadTargetCount), M(dwPredictiveFailureErrors)};
#undef M

#define M(member) CONVERTED_MEMBER(MNP_STATUS, member)
constexpr ConvertedMember kMnpStatus[] = {M(wCurrentDrive), M(wTimerRemaining), M(wMNPDelay)};
#undef M

constexpr ConvertedMember kMnpDelay[] = {CONVERTED_MEMBER(MNP_DELAY, wDelay)};

#define M(member) CONVERTED_MEMBER(SURFACE_STATUS, member)
constexpr ConvertedMember kSurfaceStatus[] = {M(wCurrentDrive), M(wSurfaceDelay)};
#undef M

constexpr ConvertedMember kSurfaceDelay[] = {CONVERTED_MEMBER(SURFACE_DELAY, wDelay)};

#define M(member) CONVERTED_MEMBER(MNP_PARAMETER_CONTROL, member)
constexpr ConvertedMember kMnpParameterControl[] = {
    M(wSerialNumber), M(wFirmwareRevision), M(wProductRevision), M(wReferenceTime), M(wSectorsRead),
    M(wReadErrorsHard), M(wReadErrorsRetryRecovered), M(wReadErrorsECCCorrected), M(wSectorsWritten),
    M(wWriteErrorsHard), M(wWriteErrorsRetryRecovered), M(wSeekCount), M(wSeekErrors), M(wSpinCycles),
    M(wSpinUpTime), M(wPerformanceTest1), M(wPerformanceTest2), M(wPerformanceTest3), M(wPerformanceTest4),
    M(wReallocationSects), M(wReallocatedSects), M(wDRQTimeouts), M(wOtherTimeouts), M(wDriveRebuildCount),
    M(wSpinRetries), M(wRecoversFailedRead), M(wRecoversFailedWrite), M(wFormatErrors), M(wSelfTestFailures),
    M(wNotReadyFailures), M(wRemapAbortFailures), M(wIRQDeglitchCount), M(wBusFaults), M(wHotPlugCount),
    M(wTrackRewriteErrors), M(wWriteErrorsAfterRemap), M(wBackgroundFirmwareRevision), M(wMediaFailures),
    M(wHardwareErrors), M(wAbortedCommandFailures), M(wSpinUpFailures), M(wBadTargetCount),
    M(wPredictiveFailureErrors)};
#undef M

#define M(member) CONVERTED_MEMBER(SENSE_MNP_THRESHOLDS, member)
constexpr ConvertedMember kMnpThresholds[] = {
    M(wThresholdFlags), M(dwReferenceTime), M(dwReadErrorsHard), M(dwReadErrorsRetryRecovered),
    M(qwReadErrorsECCCorrected), M(dwWriteErrorsHard), M(dwWriteErrorsRetryRecovered), M(qwSeekErrors),
    M(dwSpinCycles), M(wSpinUpTime), M(wPerformanceTest1), M(wPerformanceTest2), M(wPerformanceTest3),
    M(wPerformanceTest4), M(dwReallocatedSectors), M(wDRQTimeouts), M(wOtherTimeOuts), M(wDriveRebuildCount),
    M(wSpinRetries), M(wRecoversFailedRead), M(wRecoversFailedWrite), M(wFormatErrors), M(wSelfTestFailures),
    M(dwNotReadyFailures), M(dwRemapAbortFailures), M(dwIRQDeglitchCount), M(dwBusFaults), M(dwHotPlugCount),
    M(wTrackRewriteErrors), M(wWriteErrorsAfterRemap), M(wMediaFailures), M(wHardwareErrors),
    M(wAbortedCommandFailures), M(wSpinUpFailures), M(wBadTargetCount), M(dwMaxPredictiveFailureErrors)};
#undef M

// wEntryCount, dwErrorsLogged, then dwBlock, dwReferenceTime and
// wAdditionalInformation of every entry, then the trailing dwReferenceTime.
template <typename Log, std::size_t Entries>
constexpr std::array<ConvertedMember, 3 + 3 * Entries> errorLogMembers()
{
    std::array<ConvertedMember, 3 + 3 * Entries> members{};
    std::size_t next = 0;
    members[next++] = CONVERTED_MEMBER(Log, wEntryCount);
    members[next++] = CONVERTED_MEMBER(Log, dwErrorsLogged);
    const auto entries = static_cast<std::uint32_t>(offsetof(Log, PhysicalDriveErrorLogEntries));
    for (std::size_t i = 0; i < Entries; ++i) {
        const auto entry = entries + static_cast<std::uint32_t>(i * sizeof(PHYSICAL_DRIVE_ERROR_LOG_ENTRY));
        for (const ConvertedMember& m : {CONVERTED_MEMBER(PHYSICAL_DRIVE_ERROR_LOG_ENTRY, dwBlock),
                                         CONVERTED_MEMBER(PHYSICAL_DRIVE_ERROR_LOG_ENTRY, dwReferenceTime),
                                         CONVERTED_MEMBER(PHYSICAL_DRIVE_ERROR_LOG_ENTRY, wAdditionalInformation)})
            members[next++] = ConvertedMember{entry + m.offset, m.width};
    }
    members[next++] = CONVERTED_MEMBER(Log, dwReferenceTime);
    return members;
}

constexpr std::size_t kParallelLogEntries = 20;
constexpr std::size_t kSerialLogEntries = 64;
static_assert(sizeof(PARALLEL_SCSI_PHYSICAL_DRIVE_ERROR_LOG::PhysicalDriveErrorLogEntries) ==
              kParallelLogEntries * sizeof(PHYSICAL_DRIVE_ERROR_LOG_ENTRY));
static_assert(sizeof(SERIAL_SCSI_PHYSICAL_DRIVE_ERROR_LOG::PhysicalDriveErrorLogEntries) ==
              kSerialLogEntries * sizeof(PHYSICAL_DRIVE_ERROR_LOG_ENTRY));
constexpr auto kParallelErrorLog = errorLogMembers<PARALLEL_SCSI_PHYSICAL_DRIVE_ERROR_LOG, kParallelLogEntries>();
constexpr auto kSerialErrorLog = errorLogMembers<SERIAL_SCSI_PHYSICAL_DRIVE_ERROR_LOG, kSerialLogEntries>();

constexpr ConvertedMember kFirstWord[] = {{0, 2}};
constexpr ConvertedMember kFirstTwoDwords[] = {{0, 4}, {4, 4}};

#undef CONVERTED_MEMBER

template <typename Payload>
void convertPayload(Payload* payload, bool toControllerOrder)
{
    convertMembers(reinterpret_cast<unsigned char*>(payload), sizeof(Payload), convertedMembers<Payload>(),
                   toControllerOrder ? toController() : toHost());
}

// A DWORD of a received record, or 0 when it lies beyond the bytes received.
std::uint32_t readDword(const unsigned char* bytes, std::size_t length, std::size_t offset)
{
    std::uint32_t value = 0;
    if (offset <= length && sizeof value <= length - offset) std::memcpy(&value, bytes + offset, sizeof value);
    return value;
}

}  // namespace

WidthConversions toController()
{
    return {ByteOrder::noSwap16, ByteOrder::noSwap32, ByteOrder::noSwap64};
}

WidthConversions toHost()
{
    return {ByteOrder::controllerToHost16, ByteOrder::controllerToHost32, ByteOrder::controllerToHost64};
}

void convertMembers(unsigned char* bytes, std::size_t length, std::span<const ConvertedMember> members,
                    const WidthConversions& conversions)
{
    for (const ConvertedMember& member : members) {
        if (member.offset > length || member.width > length - member.offset) continue;
        unsigned char* at = bytes + member.offset;
        switch (member.width) {
        case 2: {
            std::uint16_t value;
            std::memcpy(&value, at, sizeof value);
            value = conversions.convert16(value);
            std::memcpy(at, &value, sizeof value);
            break;
        }
        case 4: {
            std::uint32_t value;
            std::memcpy(&value, at, sizeof value);
            value = conversions.convert32(value);
            std::memcpy(at, &value, sizeof value);
            break;
        }
        case 8: {
            std::uint64_t value;
            std::memcpy(&value, at, sizeof value);
            value = conversions.convert64(value);
            std::memcpy(at, &value, sizeof value);
            break;
        }
        default:
            break;
        }
    }
}

#define MEMBER_LIST(Payload, list)                                \
    template <>                                                   \
    std::span<const ConvertedMember> convertedMembers<Payload>() \
    {                                                             \
        return list;                                              \
    }                                                             \
    void convert(Payload* payload, bool toControllerOrder) { convertPayload(payload, toControllerOrder); }

MEMBER_LIST(IDENTIFY_CONTROLLER, kIdentifyController)
MEMBER_LIST(CONTROLLER_PARAMETERS, kControllerParameters)
MEMBER_LIST(REDUNDANT_CONTROLLER_PARAMETERS, kRedundantParameters)
MEMBER_LIST(SENSE_EXPANSION_ABILITY, kExpansionAbility)
MEMBER_LIST(LOGICAL_DRIVE_CONFIG, kLogicalDriveConfig)
MEMBER_LIST(IDENTIFY_LOGICAL_DRIVE, kIdentifyLogicalDrive)
MEMBER_LIST(LOGICAL_DRIVE_STATUS, kLogicalDriveStatus)
MEMBER_LIST(PHYSICAL_DRIVE_STATUS, kPhysicalDriveStatus)
MEMBER_LIST(PASS_THROUGH_SPECIAL_INQUIRY, kSpecialInquiry)
MEMBER_LIST(MAINTENANCE_OPERATION, kMaintenance)
MEMBER_LIST(SENSE_BUS_PARAMETERS, kBusParameters)
MEMBER_LIST(CACHE_CONFIG_STATUS, kCacheConfigStatus)
MEMBER_LIST(FLUSH_DISABLE_CACHE, kFlushDisableCache)
MEMBER_LIST(LOCK_MANAGEMENT_BUFFER, kLockManagement)
MEMBER_LIST(SENSE_MNP_STATISTICS, kMnpStatistics)
MEMBER_LIST(MNP_STATUS, kMnpStatus)
MEMBER_LIST(MNP_DELAY, kMnpDelay)
MEMBER_LIST(SURFACE_STATUS, kSurfaceStatus)
MEMBER_LIST(SURFACE_DELAY, kSurfaceDelay)
MEMBER_LIST(MNP_PARAMETER_CONTROL, kMnpParameterControl)
MEMBER_LIST(SENSE_MNP_THRESHOLDS, kMnpThresholds)
MEMBER_LIST(PARALLEL_SCSI_PHYSICAL_DRIVE_ERROR_LOG, kParallelErrorLog)
MEMBER_LIST(SERIAL_SCSI_PHYSICAL_DRIVE_ERROR_LOG, kSerialErrorLog)

#undef MEMBER_LIST

void convertFirstWord(void* payload, bool toControllerOrder)
{
    convertMembers(static_cast<unsigned char*>(payload), sizeof(std::uint16_t), kFirstWord,
                   toControllerOrder ? toController() : toHost());
}

void convertFirstTwoDwords(void* payload, bool toControllerOrder)
{
    convertMembers(static_cast<unsigned char*>(payload), 2 * sizeof(std::uint32_t), kFirstTwoDwords,
                   toControllerOrder ? toController() : toHost());
}

void convertNothing(void*, bool) {}

namespace {

// Structure versions at which members and entry parts appear; "above N" in
// each test below means a version greater than N.
constexpr std::uint32_t kVersionRequestCounts = 100;
constexpr std::uint32_t kVersionAverages = 101;
constexpr std::uint32_t kVersionTotalLength = 102;
constexpr std::uint32_t kVersionPhysicalLatency = 103;
constexpr std::uint32_t kVersionOffsets = 104;
constexpr std::uint32_t kVersionFixedLength = 105;
constexpr std::uint32_t kVersionVolumeFlags = 106;
constexpr std::uint32_t kVersionLongVolumeEntry = 107;
constexpr std::uint32_t kVersionPhysicalFlags = 108;
constexpr std::uint32_t kVersionFullVolumeEntry = 109;

// The oldest records: 64-byte volume entries of 8 DWORDs, physical entries
// holding nothing, volume entries right after the 88 bytes of fixed fields.
constexpr PerformanceRecordLayout kOldestRecordLayout{64, sizeof(PMS_PHYSICAL_DATA), 32, 0, 88, 0};

// The per-volume counter arrays: (first byte, DWORD count), present when the
// converted volume bytes exceed the first byte.
struct VolumeArray {
    std::uint32_t offset;
    std::uint32_t count;
};
constexpr VolumeArray kVolumeArrays[] = {
    {offsetof(PMS_VOLUME_DATA, dwReadRequestCountsBySize), 12},
    {offsetof(PMS_VOLUME_DATA, dwWriteRequestCountsBySize), 12},
    {offsetof(PMS_VOLUME_DATA, dwReadRequestCountsByLBAZone), 16},
    {offsetof(PMS_VOLUME_DATA, dwWriteRequestCountsByLBAZone), 16}};
constexpr std::uint32_t kVolumeScalarDwords = 22;  // dwLogicalWrites .. dwCoalescedRequests
constexpr std::uint32_t kPhysicalDwords = 7;       // dwReadRequests .. dwPhysicalFlags

void convertDwordToHost(unsigned char* bytes, std::size_t length, std::uint64_t offset)
{
    if (offset > length || sizeof(std::uint32_t) > length - offset) return;
    const ConvertedMember member{static_cast<std::uint32_t>(offset), sizeof(std::uint32_t)};
    convertMembers(bytes, length, std::span(&member, 1), toHost());
}

}  // namespace

PerformanceRecordLayout convertPerformanceRecordToHost(PMS_RECORD* record, bool useStoredOffsets,
                                                       std::uint16_t volumeEntryCount,
                                                       std::uint16_t physicalEntryCount, std::size_t recordLength)
{
    auto* bytes = reinterpret_cast<unsigned char*>(record);
    PerformanceRecordLayout layout = kOldestRecordLayout;
    const WidthConversions host = toHost();
    auto convertRecordMembers = [&](std::initializer_list<ConvertedMember> members) {
        convertMembers(bytes, recordLength, std::span(members.begin(), members.size()), host);
    };
#define R(member) CONVERTED_RECORD_MEMBER(member)
#define CONVERTED_RECORD_MEMBER(member)                                     \
    ConvertedMember                                                          \
    {                                                                        \
        static_cast<std::uint32_t>(offsetof(PMS_RECORD, member)),           \
            static_cast<std::uint32_t>(sizeof(static_cast<PMS_RECORD*>(nullptr)->member)) \
    }
    convertRecordMembers({R(dwSampleInterval), R(dwStructureVersion), R(dwVolumeMask), R(dwPercentBusy),
                          R(dwCommandListCount), R(dwAvgCommandListLatency), R(dwPercentActive)});
    const std::uint32_t version = readDword(bytes, recordLength, offsetof(PMS_RECORD, dwStructureVersion));
    if (version > kVersionRequestCounts) {
        convertRecordMembers({R(dwLogicalRequestCount), R(dwMaxOutstandingCmdLists)});
        layout.volumeBytesConverted = 56;
        layout.physicalBytesConverted = 12;
    }
    if (version > kVersionAverages)
        convertRecordMembers({R(dwAvgFreePhysicalRequests), R(dwAvgFreeLogicalRequests),
                              R(dwAvgFreeTotalXbufSectors), R(dwAvgFreeLargestXbufSectors),
                              R(dwAvgFreeProcessorRAM), R(dwAvgLockedStripes), R(dwAvgLockedStripesWaiting),
                              R(dwMaxDMAXferQueueDepth), R(dwPercentTimeWaitingForDMA)});
    if (version > kVersionTotalLength) convertRecordMembers({R(dwTotalStructureLength)});
    if (version > kVersionPhysicalLatency) layout.physicalBytesConverted = 20;
    if (version > kVersionOffsets) {
        convertRecordMembers({R(wMaxLogicalDrivesSupported), R(wMaxPhysicalDrivesSupported)});
        if (useStoredOffsets) {
            convertRecordMembers({R(dwOffsetToVolumeData), R(dwOffsetToPhysicalData)});
            layout.volumeOffset = readDword(bytes, recordLength, offsetof(PMS_RECORD, dwOffsetToVolumeData));
        }
    }
    if (version > kVersionFixedLength) convertRecordMembers({R(dwFixedFieldsLength)});
    if (version > kVersionVolumeFlags) {
        layout.volumeBytesConverted = 64;
        layout.physicalBytesConverted = 24;
    }
    if (version > kVersionLongVolumeEntry) {
        layout.volumeEntrySize = 96;
        layout.volumeBytesConverted = 84;
    }
    if (version > kVersionPhysicalFlags) layout.physicalBytesConverted = 28;
    if (version > kVersionFullVolumeEntry) {
        convertRecordMembers({R(dwAvgWriteCacheSectorsAvailable), R(dwAvgDirtyCacheLines),
                              R(wSizeOfStructureVolumeData), R(wSizeOfStructurePhysicalData)});
        layout.volumeEntrySize = sizeof(PMS_VOLUME_DATA);
        layout.volumeBytesConverted = sizeof(PMS_VOLUME_DATA);
    }
#undef R
#undef CONVERTED_RECORD_MEMBER

    // Entry positions are computed in 64 bits: stored offsets and counts come
    // from the controller and must not wrap into the record's own fields.
    std::uint64_t physicalOffset;
    if (useStoredOffsets && version > kVersionOffsets)
        physicalOffset = readDword(bytes, recordLength, offsetof(PMS_RECORD, dwOffsetToPhysicalData));
    else
        physicalOffset = std::uint64_t{volumeEntryCount} * layout.volumeEntrySize + layout.volumeOffset;
    layout.physicalOffset = static_cast<std::uint32_t>(physicalOffset);

    for (std::uint64_t entry = 0; entry < volumeEntryCount; ++entry) {
        const std::uint64_t base = layout.volumeOffset + entry * layout.volumeEntrySize;
        for (std::uint32_t k = 0; k < kVolumeScalarDwords; ++k)
            if (layout.volumeBytesConverted > 4 * k) convertDwordToHost(bytes, recordLength, base + 4 * k);
        for (const VolumeArray& array : kVolumeArrays)
            if (layout.volumeBytesConverted > array.offset)
                for (std::uint32_t k = 0; k < array.count; ++k)
                    convertDwordToHost(bytes, recordLength, base + array.offset + 4 * k);
    }
    for (std::uint64_t entry = 0; entry < physicalEntryCount; ++entry) {
        const std::uint64_t base = physicalOffset + entry * sizeof(PMS_PHYSICAL_DATA);
        for (std::uint32_t k = 0; k < kPhysicalDwords; ++k)
            if (layout.physicalBytesConverted > 4 * k) convertDwordToHost(bytes, recordLength, base + 4 * k);
    }
    return layout;
}

}  // namespace PayloadByteOrder
