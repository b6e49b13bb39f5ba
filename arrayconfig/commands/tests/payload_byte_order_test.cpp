// Byte order: the reversals for big-endian SCSI fields, the width conversions
// of BMIC members, and which members each payload conversion touches.
#include "commands/payload_byte_order.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <string>
#include <vector>

#include "commands/payload_registry.h"

namespace payload_byte_order_test {

namespace {

using PayloadByteOrder::ConvertedMember;

TEST(ByteOrder, SwapsReverseTheBytes)
{
    EXPECT_EQ(ByteOrder::swap16(0x1234), 0x3412);
    EXPECT_EQ(ByteOrder::swap32(0x12345678u), 0x78563412u);
    EXPECT_EQ(ByteOrder::swap64(0x0102030405060708ull), 0x0807060504030201ull);
    EXPECT_EQ(ByteOrder::swap16(0x00FF), 0xFF00);
    EXPECT_EQ(ByteOrder::swap32(0x80000000u), 0x00000080u);
    EXPECT_EQ(ByteOrder::swap64(0x8000000000000001ull), 0x0100000000000080ull);
}

TEST(ByteOrder, SwapsRoundTripAndMatchABytewiseReversal)
{
    const unsigned long long patterns[] = {0, ~0ull, 1ull << 63, 1, 0x5555555555555555ull, 0xAAAAAAAAAAAAAAAAull,
                                           0x00FF00FF00FF00FFull, 0x0123456789ABCDEFull};
    for (unsigned long long value : patterns) {
        unsigned char bytes[8], reversed[8];
        std::memcpy(bytes, &value, 8);
        for (int i = 0; i < 8; ++i) reversed[i] = bytes[7 - i];
        unsigned long long expected64;
        std::memcpy(&expected64, reversed, 8);
        EXPECT_EQ(ByteOrder::swap64(value), expected64);
        EXPECT_EQ(ByteOrder::swap64(ByteOrder::swap64(value)), value);

        const auto value32 = static_cast<unsigned int>(value);
        EXPECT_EQ(ByteOrder::swap32(ByteOrder::swap32(value32)), value32);
        EXPECT_EQ(ByteOrder::swap32(value32), static_cast<unsigned int>(expected64 >> 32));
        const auto value16 = static_cast<unsigned short>(value);
        EXPECT_EQ(ByteOrder::swap16(ByteOrder::swap16(value16)), value16);
        EXPECT_EQ(ByteOrder::swap16(value16), static_cast<unsigned short>(expected64 >> 48));
    }
}

TEST(ByteOrder, ControllerOrderIsLittleEndian)
{
    // The controller's bytes 78 56 34 12 mean 0x12345678 on any host.
    const unsigned char wire[] = {0x78, 0x56, 0x34, 0x12};
    std::uint32_t raw;
    std::memcpy(&raw, wire, 4);
    EXPECT_EQ(ByteOrder::controllerToHost32(raw), 0x12345678u);
    EXPECT_EQ(ByteOrder::noSwap32(ByteOrder::controllerToHost32(raw)), raw);
    if constexpr (std::endian::native == std::endian::little) {
        EXPECT_EQ(ByteOrder::noSwap16(0xBEEF), 0xBEEF);
        EXPECT_EQ(ByteOrder::controllerToHost64(0x0123456789ABCDEFull), 0x0123456789ABCDEFull);
    }
}

// A member path as the byte-order table names it ("dwBoardID", or
// "logicalDriveParamTable.wMaxCylinders" inside a nested record), resolved
// through the catalogue.
ConvertedMember resolve(const char* structure, const std::string& path)
{
    Interface::CommandMod::initialize(false);
    std::string owner = structure;
    std::string rest = path;
    std::uint64_t offset = 0;
    for (;;) {
        const std::size_t dot = rest.find('.');
        const std::string member = rest.substr(0, dot);
        std::vector<unsigned char> scratch(64 * 1024);
        StructureView view(owner.c_str(), scratch.data());
        Common::string type;
        std::size_t size = 0, memberOffset = 0;
        bool nested = false;
        if (!view.getMemberInfo(member.c_str(), type, size, memberOffset, nested)) {
            ADD_FAILURE() << structure << " has no member " << path;
            return {0, 0};
        }
        offset += memberOffset;
        if (dot == std::string::npos) return {static_cast<std::uint32_t>(offset), static_cast<std::uint32_t>(size)};
        owner = std::string(type.c_str(), type.length());
        rest = rest.substr(dot + 1);
    }
}

struct ConversionRow {
    const char* structure;
    std::span<const ConvertedMember> members;
    std::vector<std::string> expected;
};

TEST(PayloadConversions, TouchExactlyTheListedMembers)
{
    using namespace PayloadByteOrder;
    const ConversionRow rows[] = {
        {"IDENTIFY_CONTROLLER", convertedMembers<IDENTIFY_CONTROLLER>(),
         {"dwConfigurationSignature", "dwDrivePresentMap", "dwExternalDriveMap", "dwBoardID", "dwNonDiskMap",
          "dwMaximumBlocks", "dwControllerClock", "wTaskFlags", "wTotalAvailableMemorySize",
          "wMaximumPhysicalDrivesPerLogicalUnit", "wHostInitializationCode", "wZeltImageSize", "wOptionRomFWBuild"}},
        {"CONTROLLER_PARAMETERS", convertedMembers<CONTROLLER_PARAMETERS>(),
         {"wParityStripes", "wQueueDepth", "wElevatorTrend", "dwOSSpecific", "dwMaxCoalesceDelay"}},
        {"REDUNDANT_CONTROLLER_PARAMETERS", convertedMembers<REDUNDANT_CONTROLLER_PARAMETERS>(),
         {"dwRedundantWarningCodes", "wLinked16bitIOAddress", "dwLinkedMemoryAddress", "dwLinked32bitIOAddress"}},
        {"SENSE_EXPANSION_ABILITY", convertedMembers<SENSE_EXPANSION_ABILITY>(),
         {"dwSupportFlags", "dwExpansionMemorySize"}},
        {"LOGICAL_DRIVE_CONFIG", convertedMembers<LOGICAL_DRIVE_CONFIG>(),
         {"dwSignature", "wCPCPort", "wPhysicalDrives", "wAssignedDrives", "wFaultToleranceMode",
          "wDrivesConsumedForFaultTolerance", "qwBigBlocksInLogicalDrive", "wBlockSize",
          "logicalDriveParamTable.wMaxCylinders", "logicalDriveParamTable.wPreCompCylinder",
          "logicalDriveParamTable.wMaxPhysicalCylinders", "logicalDriveParamTable.wLandingZone",
          "dwDriveAssignmentMap", "wDistribution", "dwSpareAssignmentMap", "wOS", "dwDataOffset",
          "dwBlocksOnVolume", "dwBlocksPerDrive", "qwExtendedOffsetToData", "qwExtendedBlocksPerDrive"}},
        {"IDENTIFY_LOGICAL_DRIVE", convertedMembers<IDENTIFY_LOGICAL_DRIVE>(),
         {"wBlockSize", "dwBlocksOnVolume", "logicalDriveParamTable.wMaxCylinders",
          "logicalDriveParamTable.wPreCompCylinder", "logicalDriveParamTable.wMaxPhysicalCylinders",
          "logicalDriveParamTable.wLandingZone", "dwVolumeIdentifier", "qwBigBlocksInLogicalDrive"}},
        {"LOGICAL_DRIVE_STATUS", convertedMembers<LOGICAL_DRIVE_STATUS>(),
         {"dwDriveFailureMap", "dwBlocksLeftToRecover", "dwReplacementDriveMap", "dwActiveSpareMap",
          "dwReplacedMarkedOKMap", "qwBigBlocksLeftToRecover", "wNeverAccessedLBAZonesMap", "wUnwrittenLBAZonesMap"}},
        {"PHYSICAL_DRIVE_STATUS", convertedMembers<PHYSICAL_DRIVE_STATUS>(),
         {"wBlockSize", "dwTotalBlocks", "dwReservedBlocks", "dwSpiSpeedRules", "dwRPM", "dwRISSize",
          "qwBIGTotalBlockCount", "qwRISStartingLBA", "wPHYCount", "wCurrentQDepthLimit", "wPercentEnduranceUsed",
          "wPowerOnHours"}},
        {"PASS_THROUGH_SPECIAL_INQUIRY", convertedMembers<PASS_THROUGH_SPECIAL_INQUIRY>(),
         {"dwNumberInquiryCommands", "dwInquirySenseInfo", "dwDeviceInformationPageSenseInfo",
          "dwKorrinInquiryPageSenseInfo"}},
        {"MAINTENANCE_OPERATION", convertedMembers<MAINTENANCE_OPERATION>(), {"dwDuration", "dwElapsed"}},
        {"SENSE_BUS_PARAMETERS", convertedMembers<SENSE_BUS_PARAMETERS>(), {"wConnectionFlags"}},
        {"CACHE_CONFIG_STATUS", convertedMembers<CACHE_CONFIG_STATUS>(),
         {"dwCacheDisabledMap", "wReadCacheSize", "wWriteCacheSize", "dwCacheFlags", "wCacheDisableCode",
          "wTotalMemorySize", "wBatteryCount", "wBatteryStatus", "wParityReadErrors", "wParityWriteErrors",
          "wFailedBatteries", "dwCacheFailureMap", "wNonBatteryBackedMemorySize", "wTotalAvailableMemorySize"}},
        {"FLUSH_DISABLE_CACHE", convertedMembers<FLUSH_DISABLE_CACHE>(), {"wDisableFlag"}},
        {"LOCK_MANAGEMENT_BUFFER", convertedMembers<LOCK_MANAGEMENT_BUFFER>(), {"dwLock"}},
        {"MNP_STATUS", convertedMembers<MNP_STATUS>(), {"wCurrentDrive", "wTimerRemaining", "wMNPDelay"}},
        {"MNP_DELAY", convertedMembers<MNP_DELAY>(), {"wDelay"}},
        {"SURFACE_STATUS", convertedMembers<SURFACE_STATUS>(), {"wCurrentDrive", "wSurfaceDelay"}},
        {"SURFACE_DELAY", convertedMembers<SURFACE_DELAY>(), {"wDelay"}},
    };
    for (const ConversionRow& row : rows) {
        ASSERT_EQ(row.members.size(), row.expected.size()) << row.structure;
        for (std::size_t i = 0; i < row.expected.size(); ++i) {
            const ConvertedMember expected = resolve(row.structure, row.expected[i]);
            EXPECT_EQ(row.members[i].offset, expected.offset) << row.structure << "." << row.expected[i];
            EXPECT_EQ(row.members[i].width, expected.width) << row.structure << "." << row.expected[i];
        }
    }
}

// "All" conversions: every plain WORD, DWORD and QWORD of the structure in
// catalogue order, and nothing else.
std::vector<ConvertedMember> everyNumberOf(const char* structure)
{
    Interface::CommandMod::initialize(false);
    const std::int64_t index = findStructureInstance(structure);
    std::vector<ConvertedMember> members;
    for (std::uint64_t i = 0; i < memberInstanceCount; ++i) {
        const MemberInstance& m = memberInstances[i];
        if (m.structureIndex != static_cast<std::uint64_t>(index)) continue;
        const std::string type = m.type;
        if (type == "WORD" || type == "DWORD" || type == "QWORD")
            members.push_back({static_cast<std::uint32_t>(m.offset), static_cast<std::uint32_t>(m.size)});
    }
    return members;
}

TEST(PayloadConversions, AllMemberConversionsCoverEveryNumber)
{
    using namespace PayloadByteOrder;
    const struct {
        const char* structure;
        std::span<const ConvertedMember> members;
        std::size_t count;
    } rows[] = {
        {"SENSE_MNP_STATISTICS", convertedMembers<SENSE_MNP_STATISTICS>(), 39},
        {"SENSE_MNP_THRESHOLDS", convertedMembers<SENSE_MNP_THRESHOLDS>(), 36},
        {"MNP_PARAMETER_CONTROL", convertedMembers<MNP_PARAMETER_CONTROL>(), 43},
        {"CONTROLLER_PARAMETERS", convertedMembers<CONTROLLER_PARAMETERS>(), 5},
        {"PASS_THROUGH_SPECIAL_INQUIRY", convertedMembers<PASS_THROUGH_SPECIAL_INQUIRY>(), 4},
        {"MNP_STATUS", convertedMembers<MNP_STATUS>(), 3},
    };
    for (const auto& row : rows) {
        const std::vector<ConvertedMember> expected = everyNumberOf(row.structure);
        ASSERT_EQ(row.members.size(), row.count) << row.structure;
        ASSERT_EQ(expected.size(), row.count) << row.structure;
        for (std::size_t i = 0; i < row.count; ++i) {
            EXPECT_EQ(row.members[i].offset, expected[i].offset) << row.structure << " #" << i;
            EXPECT_EQ(row.members[i].width, expected[i].width) << row.structure << " #" << i;
        }
    }
}

TEST(PayloadConversions, ErrorLogsCoverEveryEntryWhateverTheCount)
{
    using namespace PayloadByteOrder;
    const auto serial = convertedMembers<SERIAL_SCSI_PHYSICAL_DRIVE_ERROR_LOG>();
    const auto parallel = convertedMembers<PARALLEL_SCSI_PHYSICAL_DRIVE_ERROR_LOG>();
    ASSERT_EQ(serial.size(), 2u + 64 * 3 + 1);
    ASSERT_EQ(parallel.size(), 2u + 20 * 3 + 1);
    // wEntryCount at 1, dwErrorsLogged at 4; entry i at 8 + 20 i holds dwBlock
    // at +8, dwReferenceTime at +12 and wAdditionalInformation at +16.
    EXPECT_EQ(serial[0].offset, 1u);
    EXPECT_EQ(serial[0].width, 2u);
    EXPECT_EQ(serial[1].offset, 4u);
    for (std::uint32_t i = 0; i < 64; ++i) {
        EXPECT_EQ(serial[2 + 3 * i].offset, 8 + 20 * i + 8);
        EXPECT_EQ(serial[3 + 3 * i].offset, 8 + 20 * i + 12);
        EXPECT_EQ(serial[4 + 3 * i].offset, 8 + 20 * i + 16);
        EXPECT_EQ(serial[4 + 3 * i].width, 2u);
    }
    EXPECT_EQ(serial.back().offset, 1288u);
    EXPECT_EQ(parallel.back().offset, 408u);
    EXPECT_EQ(parallel[2 + 3 * 19].offset, 8u + 20 * 19 + 8);
}

std::uint16_t reverse16(std::uint16_t v) { return ByteOrder::swap16(v); }
std::uint32_t reverse32(std::uint32_t v) { return ByteOrder::swap32(v); }
std::uint64_t reverse64(std::uint64_t v) { return ByteOrder::swap64(v); }

TEST(PayloadConversions, MemberWalkReversesOnlyListedBytesWithinTheBuffer)
{
    const PayloadByteOrder::WidthConversions reversal{reverse16, reverse32, reverse64};
    const ConvertedMember members[] = {{1, 4}, {5, 2}, {8, 8}, {14, 4}};
    std::vector<unsigned char> bytes(16);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<unsigned char>(i);
    PayloadByteOrder::convertMembers(bytes.data(), bytes.size(), members, reversal);
    // The last member would end at 18, past the 16 bytes: left alone.
    const std::vector<unsigned char> expected = {0, 4, 3, 2, 1, 6, 5, 7, 15, 14, 13, 12, 11, 10, 9, 8};
    EXPECT_EQ(bytes, expected);
}

template <typename Payload>
void expectUnchangedBothWays()
{
    std::vector<unsigned char> original(sizeof(Payload));
    for (std::size_t i = 0; i < original.size(); ++i) original[i] = static_cast<unsigned char>(i * 37 + 11);
    Payload payload;
    std::memcpy(&payload, original.data(), sizeof payload);
    PayloadByteOrder::convert(&payload, true);
    EXPECT_EQ(std::memcmp(&payload, original.data(), sizeof payload), 0) << "to controller";
    PayloadByteOrder::convert(&payload, false);
    EXPECT_EQ(std::memcmp(&payload, original.data(), sizeof payload), 0) << "to host";
}

TEST(PayloadConversions, LeaveEveryByteAloneOnALittleEndianHost)
{
    if constexpr (std::endian::native != std::endian::little) GTEST_SKIP() << "big-endian host";
    expectUnchangedBothWays<IDENTIFY_CONTROLLER>();
    expectUnchangedBothWays<CONTROLLER_PARAMETERS>();
    expectUnchangedBothWays<REDUNDANT_CONTROLLER_PARAMETERS>();
    expectUnchangedBothWays<SENSE_EXPANSION_ABILITY>();
    expectUnchangedBothWays<LOGICAL_DRIVE_CONFIG>();
    expectUnchangedBothWays<IDENTIFY_LOGICAL_DRIVE>();
    expectUnchangedBothWays<LOGICAL_DRIVE_STATUS>();
    expectUnchangedBothWays<PHYSICAL_DRIVE_STATUS>();
    expectUnchangedBothWays<PASS_THROUGH_SPECIAL_INQUIRY>();
    expectUnchangedBothWays<MAINTENANCE_OPERATION>();
    expectUnchangedBothWays<SENSE_BUS_PARAMETERS>();
    expectUnchangedBothWays<CACHE_CONFIG_STATUS>();
    expectUnchangedBothWays<FLUSH_DISABLE_CACHE>();
    expectUnchangedBothWays<LOCK_MANAGEMENT_BUFFER>();
    expectUnchangedBothWays<SENSE_MNP_STATISTICS>();
    expectUnchangedBothWays<MNP_STATUS>();
    expectUnchangedBothWays<MNP_DELAY>();
    expectUnchangedBothWays<SURFACE_STATUS>();
    expectUnchangedBothWays<SURFACE_DELAY>();
    expectUnchangedBothWays<MNP_PARAMETER_CONTROL>();
    expectUnchangedBothWays<SENSE_MNP_THRESHOLDS>();
    expectUnchangedBothWays<PARALLEL_SCSI_PHYSICAL_DRIVE_ERROR_LOG>();
    expectUnchangedBothWays<SERIAL_SCSI_PHYSICAL_DRIVE_ERROR_LOG>();

    unsigned char table[2048];
    for (std::size_t i = 0; i < sizeof table; ++i) table[i] = static_cast<unsigned char>(i);
    unsigned char copy[2048];
    std::memcpy(copy, table, sizeof table);
    PayloadByteOrder::convertFirstWord(table, true);
    PayloadByteOrder::convertFirstTwoDwords(table, false);
    PayloadByteOrder::convertNothing(table, true);
    EXPECT_EQ(std::memcmp(table, copy, sizeof table), 0);
}

struct PerformanceRow {
    const char* name;
    std::uint32_t version;
    bool useStoredOffsets;
    std::uint32_t storedVolumeOffset;
    std::uint32_t storedPhysicalOffset;
    std::uint16_t volumes;
    std::uint16_t physicals;
    PayloadByteOrder::PerformanceRecordLayout expected;
};

TEST(PerformanceRecordConversion, ReportsEntryLayoutByVersion)
{
    const PerformanceRow rows[] = {
        {"version 100, two volumes, one drive", 100, false, 0, 0, 2, 1, {64, 52, 32, 0, 88, 216}},
        {"version 110 read with its offsets", 110, true, 200, 900, 2, 3, {320, 52, 320, 28, 200, 900}},
        {"version 110 without its offsets", 110, false, 200, 900, 2, 1, {320, 52, 320, 28, 88, 728}},
        {"version 101", 101, false, 0, 0, 1, 1, {64, 52, 56, 12, 88, 152}},
        {"version 104: offsets not yet used", 104, true, 200, 900, 1, 1, {64, 52, 56, 20, 88, 152}},
        {"version 105 with offsets", 105, true, 120, 400, 1, 1, {64, 52, 56, 20, 120, 400}},
        {"version 107", 107, false, 0, 0, 1, 1, {64, 52, 64, 24, 88, 152}},
        {"version 108", 108, false, 0, 0, 1, 1, {96, 52, 84, 24, 88, 184}},
        {"version 109", 109, false, 0, 0, 1, 1, {96, 52, 84, 28, 88, 184}},
    };
    for (const PerformanceRow& row : rows) {
        std::vector<unsigned char> bytes(sizeof(PMS_RECORD));
        auto* record = reinterpret_cast<PMS_RECORD*>(bytes.data());
        record->dwStructureVersion = row.version;
        record->dwOffsetToVolumeData = row.storedVolumeOffset;
        record->dwOffsetToPhysicalData = row.storedPhysicalOffset;
        const std::vector<unsigned char> before = bytes;
        const auto layout = PayloadByteOrder::convertPerformanceRecordToHost(record, row.useStoredOffsets, row.volumes,
                                                                             row.physicals);
        EXPECT_EQ(layout.volumeEntrySize, row.expected.volumeEntrySize) << row.name;
        EXPECT_EQ(layout.physicalEntrySize, row.expected.physicalEntrySize) << row.name;
        EXPECT_EQ(layout.volumeBytesConverted, row.expected.volumeBytesConverted) << row.name;
        EXPECT_EQ(layout.physicalBytesConverted, row.expected.physicalBytesConverted) << row.name;
        EXPECT_EQ(layout.volumeOffset, row.expected.volumeOffset) << row.name;
        EXPECT_EQ(layout.physicalOffset, row.expected.physicalOffset) << row.name;
        if constexpr (std::endian::native == std::endian::little) {
            EXPECT_EQ(bytes, before) << row.name;
        }
    }
}

TEST(PerformanceRecordConversion, StoredOffsetsNeverReachPastTheRecord)
{
    // Offsets and counts from the controller that point outside the bytes
    // received; the sanitizer build checks that nothing outside is touched.
    std::vector<unsigned char> bytes(sizeof(PMS_RECORD));
    auto* record = reinterpret_cast<PMS_RECORD*>(bytes.data());
    record->dwStructureVersion = 110;
    record->dwOffsetToVolumeData = 0xFFFFFFF0u;
    record->dwOffsetToPhysicalData = sizeof(PMS_RECORD) - 8;
    const auto layout = PayloadByteOrder::convertPerformanceRecordToHost(record, true, 0xFFFF, 0xFFFF);
    EXPECT_EQ(layout.volumeOffset, 0xFFFFFFF0u);
    EXPECT_EQ(layout.physicalOffset, sizeof(PMS_RECORD) - 8);

    // A short reply: only its own bytes may be read or written.
    std::vector<unsigned char> shortReply(40);
    reinterpret_cast<PMS_RECORD*>(shortReply.data())->dwStructureVersion = 100;
    const auto shortLayout = PayloadByteOrder::convertPerformanceRecordToHost(
        reinterpret_cast<PMS_RECORD*>(shortReply.data()), false, 10, 10, shortReply.size());
    EXPECT_EQ(shortLayout.volumeOffset, 88u);
}

}  // namespace

}  // namespace payload_byte_order_test
