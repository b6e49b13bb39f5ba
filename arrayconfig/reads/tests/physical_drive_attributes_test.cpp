// The identity, size, location, path, interface and statistics attributes
// that the physical-drive read takes from a drive's replies, each checked
// against hand-computed texts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "interface/storage_mod/expander.h"
#include "interface/storage_mod/logical_drive.h"
#include "interface/storage_mod/physical_drive.h"
#include "interface/storage_mod/sep.h"
#include "interface/storage_mod/storage_enclosure.h"
#include "reads/physical_drive_read.h"
#include "schema/storage_enclosure.h"

namespace StoragePhysicalDrive = Interface::StorageMod::PhysicalDrive;

namespace physical_drive_attributes_test {

namespace {

using Operations::ReadPhysicalDriveInfo;
using Facts = ReadPhysicalDriveInfo::ControllerFacts;

// Returns the marker "<absent>" for a missing attribute, so a table can expect absence with an
// ordinary string comparison and still tell it from an empty value. The characters are copied into
// the returned string before any temporary from getValueString ends.
std::string text(const Core::Device& drive, const char* name)
{
    return drive.hasAttribute(name) ? drive.getValueString(name).c_str() : "<absent>";
}

// Fills a fixed-size character field as a reply holds it: shorter text is padded with zero bytes
// and longer text is cut at N. Text of N or more characters leaves no terminator. N is deduced
// from the array, so a plain pointer does not compile here.
template <std::size_t N>
void put(char (&field)[N], const char* value)
{
    std::memset(field, 0, N);
    std::memcpy(field, value, std::min(N, std::strlen(value)));
}

// Sets the three facts that the location tests vary and leaves the others at their defaults. The
// rows for missing big-drive and rapid-parity support rely on this; a test that needs either one
// sets it on the result.
Facts facts(bool sas, bool storageSystem = false, bool multiPath = false)
{
    Facts f;
    f.sasFeatures = sas;
    f.ownerIsStorageSystem = storageSystem;
    f.multiPathSupported = multiPath;
    return f;
}

// One set of reply fields and facts with the four texts expected from it. The SCSI ID has no
// column because the test derives it from the bus column.
struct LocationRow {
    const char* name;
    const char* port;
    std::uint8_t box;
    std::uint8_t bay;
    Facts facts;
    const char* expectPort;
    const char* expectBox;
    const char* expectBay;
    const char* expectBus;
};

const LocationRow LOCATION_ROWS[] = {
    {"sasPort", "1I", 1, 4, facts(true), "1I", "1", "4", "<absent>"},
    {"blankPort", "  ", 1, 4, facts(true), "<absent>", "1", "4", "<absent>"},
    {"emptyPort", "", 1, 4, facts(true), "<absent>", "1", "4", "<absent>"},
    {"unknownPort", "??", 255, 255, facts(true), Interface::StorageMod::Expander::ATTR_VALUE_PORT_UNKNOWN,
     StoragePhysicalDrive::ATTR_VALUE_BOX_UNKNOWN,
     StoragePhysicalDrive::ATTR_VALUE_BAY_UNKNOWN, "<absent>"},
    {"parallelScsi", "1I", 1, 4, facts(false), "<absent>", "<absent>", "<absent>", "2"},
    {"storageSystemWithoutSas", "1I", 7, 9, facts(false, true), "<absent>", "7", "9", "2"},
};

TEST(PhysicalDriveLocation, PortBoxBayOrBusAndTarget)
{
    for (const LocationRow& row : LOCATION_ROWS) {
        SCOPED_TRACE(row.name);
        Schema::PhysicalDrive drive(nullptr, 0, 0);
        // Zeroed, so fields a row does not set cannot vary from run to run.
        PHYSICAL_DRIVE_STATUS reply{};
        put(reply.sPhysicalPort, row.port);
        reply.bPhysicalBox = row.box;
        reply.bPhysicalBay = row.bay;
        // Bus and ID are filled for SAS rows too, so their absence there is due to the facts and
        // not to an empty reply.
        reply.bSCSIBus = 2;
        reply.bSCSIID = 5;
        ReadPhysicalDriveInfo::publishLocation(drive, reply, row.facts);
        EXPECT_EQ(text(drive, Interface::StorageMod::Expander::ATTR_NAME_PORT), row.expectPort);
        EXPECT_EQ(text(drive, StoragePhysicalDrive::ATTR_NAME_BOX), row.expectBox);
        EXPECT_EQ(text(drive, StoragePhysicalDrive::ATTR_NAME_BAY), row.expectBay);
        EXPECT_EQ(text(drive, StoragePhysicalDrive::ATTR_NAME_SCSI_BUS), row.expectBus);
        // The ID must come and go together with the bus: it is 5 where a bus is expected and
        // absent otherwise.
        EXPECT_EQ(text(drive, StoragePhysicalDrive::ATTR_NAME_SCSI_ID),
                  std::string(row.expectBus) == "<absent>" ? "<absent>" : "5");
    }
}

// Reads one value out of a path's attribute map. A value that is not a map gives "<no map>" and a
// missing key gives "<absent>", so a failed check shows which of the two happened.
std::string entry(const Core::AttributeValue& path, const char* key)
{
    const auto* map = path.getValue().get<Core::AttributeMap>();
    if (map == nullptr)
        return "<no map>";
    const auto found = map->find(Common::string(key));
    return found == map->end() ? "<absent>" : found->second.getValue().toString().c_str();
}

// The present map 0x03 names paths 0 and 1 and the failure map 0x02 marks path 1, which gives two
// entries in path order. Path 0 is OK and active; path 1 has failed and is inactive.
TEST(PhysicalDrivePaths, OneMapPerPresentOrFailedPath)
{
    Schema::PhysicalDrive drive(nullptr, 0, 0);
    PHYSICAL_DRIVE_STATUS reply{};
    // Inside a path entry 255 keeps its number, for the bay here and for the second box below,
    // whereas the drive's own box and bay attributes turn 255 into the unknown text.
    reply.bPhysicalBay = 255;
    reply.bRedundantPathPresentMap = 0x03;
    reply.bRedundantPathFailureMap = 0x02;
    reply.bActivePathNumber = 0;
    put(reply.sMultiPathPort1, "1E");
    put(reply.sMultiPathPort2, "2E");
    reply.bMultiPathBox1 = 1;
    reply.bMultiPathBox2 = 255;
    // The third fact, multi-path support, is what sets this call apart from the location rows.
    ReadPhysicalDriveInfo::publishLocation(drive, reply, facts(true, false, true));
    // Held in a local because the list and entry references taken below point into it.
    const Core::AttributeValue paths =
        drive.getAttribute(Interface::StorageMod::StorageEnclosure::ATTR_NAME_MULTI_DOMAIN_PATHS);
    const auto* list = paths.getValue().get<Common::list<Core::AttributeValue>>();
    // ASSERT stops the test here, so a missing or short list is never dereferenced below.
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->size(), 2u);
    const Core::AttributeValue& first = list->front();
    const Core::AttributeValue& second = list->back();
    EXPECT_EQ(entry(first, Interface::StorageMod::Expander::ATTR_NAME_PORT), "1E");
    EXPECT_EQ(entry(first, StoragePhysicalDrive::ATTR_NAME_BOX), "1");
    EXPECT_EQ(entry(first, StoragePhysicalDrive::ATTR_NAME_BAY), "255");
    EXPECT_EQ(entry(first, Interface::StorageMod::StorageEnclosure::ATTR_NAME_MULTI_DOMAIN_STATUS),
              Interface::StorageMod::StorageEnclosure::ATTR_VALUE_MULTI_DOMAIN_STATUS_OK);
    EXPECT_EQ(entry(first, Interface::StorageMod::StorageEnclosure::ATTR_NAME_IS_PATH_ACTIVE),
              "ATTR_VALUE_IS_PATH_ACTIVE_TRUE");
    EXPECT_EQ(entry(second, Interface::StorageMod::Expander::ATTR_NAME_PORT), "2E");
    EXPECT_EQ(entry(second, StoragePhysicalDrive::ATTR_NAME_BOX), "255");
    EXPECT_EQ(entry(second, Interface::StorageMod::StorageEnclosure::ATTR_NAME_MULTI_DOMAIN_STATUS),
              Interface::StorageMod::StorageEnclosure::ATTR_VALUE_MULTI_DOMAIN_STATUS_PATH_FAILURE);
    EXPECT_EQ(entry(second, Interface::StorageMod::StorageEnclosure::ATTR_NAME_IS_PATH_ACTIVE),
              "ATTR_VALUE_IS_PATH_ACTIVE_FALSE");

    // Uses the same reply for the drive-wide status: one failed path out of two is enough to make
    // it a path failure, although the active path is OK.
    ReadPhysicalDriveInfo::publishIdentityDetails(drive, reply, facts(true));
    EXPECT_EQ(text(drive, Interface::StorageMod::StorageEnclosure::ATTR_NAME_MULTI_DOMAIN_STATUS),
              Interface::StorageMod::StorageEnclosure::ATTR_VALUE_MULTI_DOMAIN_STATUS_PATH_FAILURE);
}

// Bit 7 is set only in the failure map, so a path that is not present but has failed still yields
// an entry. With both maps zero the attribute is missing altogether; an empty list is not
// published.
TEST(PhysicalDrivePaths, SinglePathIsStillPublishedAndNoPathIsNot)
{
    PHYSICAL_DRIVE_STATUS reply{};
    reply.bRedundantPathFailureMap = 0x80;
    Schema::PhysicalDrive single(nullptr, 0, 0);
    ReadPhysicalDriveInfo::publishMultiDomainPaths(single, reply);
    const Core::AttributeValue paths =
        single.getAttribute(Interface::StorageMod::StorageEnclosure::ATTR_NAME_MULTI_DOMAIN_PATHS);
    const auto* list = paths.getValue().get<Common::list<Core::AttributeValue>>();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->size(), 1u);

    reply.bRedundantPathFailureMap = 0;
    // A second drive is needed, since the first already carries the attribute from the call above.
    Schema::PhysicalDrive none(nullptr, 0, 0);
    ReadPhysicalDriveInfo::publishMultiDomainPaths(none, reply);
    EXPECT_FALSE(none.hasAttribute(Interface::StorageMod::StorageEnclosure::ATTR_NAME_MULTI_DOMAIN_PATHS));
}

// The common starting reply for the identity tests, with many values placed at an edge so that a
// row needs to change only a field or two to reach the other side.
PHYSICAL_DRIVE_STATUS identityReply()
{
    PHYSICAL_DRIVE_STATUS reply{};
    // All 32 bits set sends the reader to the 64-bit count, but only with big-drive support.
    // Otherwise 4294967295 itself is published.
    reply.dwTotalBlocks = 0xFFFFFFFF;
    reply.qwBIGTotalBlockCount = 7814037168ull;
    reply.dwReservedBlocks = 32;
    reply.wBlockSize = 512;
    // A shift count, not a number of blocks: 512 << 3 gives the native block size 4096.
    reply.bLogicalBlocksPerPhysicalBlock = 3;
    put(reply.sDriveModel, "  ATA     KX480SATA01   ");
    put(reply.sDriveSerialNumber, "SN0042");
    put(reply.sDriveFirmwareRevision, "KX02    ");
    // Nine bytes are stored but only the first eight make up the published text of sixteen digits,
    // so 99 must not appear in it.
    const std::uint8_t wwid[] = {0x50, 0x00, 0xC5, 0x00, 0xAB, 0xCD, 0xEF, 0x01, 0x99};
    std::memcpy(reply.bWWID, wwid, sizeof(wwid));
    reply.bKorrinDriveStamped = 1;
    reply.bLastFailureReason = 55;
    reply.wPHYCount = 2;
    // Just below a round figure, to show the rounding: 7199 is published as 7200.
    reply.dwRPM = 7199;
    reply.bDeviceType = 1;
    // Bit 6 makes the drive NCQ capable. With bit 7 clear, the enabled attribute is still
    // published, as false.
    reply.bEvenMoreDeviceFlags = 0x40;
    reply.wExtraDeviceFlags = 0x4040;
    // The three temperatures treat their limits differently: a current value of 255 is left out, a
    // threshold of 255 is published as it stands, and a maximum of 0 is left out.
    reply.bCurrentTemperature = 255;
    reply.bTemperatureThreshold = 255;
    reply.bMaximumTemperature = 0;
    return reply;
}

// Publishes the unchanged reply with SAS, big-drive and rapid-parity support all on, the setting
// in which the largest number of attributes can appear.
TEST(PhysicalDriveIdentity, DetailsFromTheReply)
{
    Schema::PhysicalDrive drive(nullptr, 0, 0);
    Facts f = facts(true);
    f.bigDriveSupport = true;
    f.rapidParityInitializationSupported = true;
    ReadPhysicalDriveInfo::publishIdentityDetails(drive, identityReply(), f);
    EXPECT_EQ(text(drive, StoragePhysicalDrive::ATTR_NAME_TOTAL_BLOCKS), "7814037168");
    EXPECT_EQ(text(drive, StoragePhysicalDrive::ATTR_NAME_RIS_BLOCKS), "32");
    EXPECT_EQ(text(drive, Interface::StorageMod::LogicalDrive::ATTR_NAME_BLOCK_SIZE), "512");
    EXPECT_EQ(text(drive, StoragePhysicalDrive::ATTR_NAME_NATIVE_BLOCK_SIZE), "4096");
    // The published model keeps its leading and trailing blanks. The firmware update check below
    // still recognises the drive, so the padding of model and revision does not count there.
    EXPECT_EQ(text(drive, StoragePhysicalDrive::ATTR_NAME_DRIVE_MODEL), "  ATA     KX480SATA01   ");
    EXPECT_EQ(text(drive, Interface::StorageMod::StorageEnclosure::ATTR_NAME_SERIAL_NUMBER), "SN0042");
    EXPECT_EQ(text(drive, StoragePhysicalDrive::ATTR_NAME_DRIVE_REQUIRES_FW_UPDATE),
              StoragePhysicalDrive::ATTR_VALUE_DRIVE_REQUIRES_FW_UPDATE_TRUE);
    EXPECT_EQ(text(drive, Interface::StorageMod::Expander::ATTR_NAME_WWID), "5000C500ABCDEF01");
    EXPECT_EQ(text(drive, Interface::StorageMod::SEP::ATTR_NAME_FIRMWARE_REVISION), "KX02    ");
    EXPECT_EQ(text(drive, StoragePhysicalDrive::ATTR_NAME_STAMPED), StoragePhysicalDrive::ATTR_VALUE_STAMPED_YES);
    EXPECT_EQ(text(drive, "ATTR_NAME_LAST_FAILURE_REASON"), "ATTR_VALUE_LAST_FAILURE_REASON_SMART_ERROR_REPORTED");
    EXPECT_EQ(text(drive, StoragePhysicalDrive::ATTR_NAME_PHY_COUNT), "2");
    EXPECT_EQ(text(drive, StoragePhysicalDrive::ATTR_NAME_ROTATIONAL_SPEED), "7200");
    EXPECT_EQ(text(drive, StoragePhysicalDrive::ATTR_NAME_NCQ_CAPABLE),
              StoragePhysicalDrive::ATTR_VALUE_NCQ_CAPABLE_TRUE);
    EXPECT_EQ(text(drive, StoragePhysicalDrive::ATTR_NAME_NCQ_ENABLED),
              StoragePhysicalDrive::ATTR_VALUE_NCQ_ENABLED_FALSE);
    // Both path maps are zero in this reply, so no drive-wide path status is published.
    EXPECT_EQ(text(drive, Interface::StorageMod::StorageEnclosure::ATTR_NAME_MULTI_DOMAIN_STATUS), "<absent>");
    EXPECT_EQ(text(drive, StoragePhysicalDrive::ATTR_NAME_UNSUPPORTED_CONFIG_MEMBER),
              StoragePhysicalDrive::ATTR_VALUE_UNSUPPORTED_CONFIG_MEMBER_TRUE);
    EXPECT_EQ(text(drive, StoragePhysicalDrive::ATTR_NAME_CURRENT_TEMPERATURE), "<absent>");
    EXPECT_EQ(text(drive, StoragePhysicalDrive::ATTR_NAME_TEMPERATURE_THRESHOLD), "255");
    EXPECT_EQ(text(drive, StoragePhysicalDrive::ATTR_NAME_MAXIMUM_TEMPERATURE), "<absent>");
    EXPECT_EQ(text(drive, StoragePhysicalDrive::ATTR_NAME_RPI_CAPABLE),
              StoragePhysicalDrive::ATTR_VALUE_RPI_CAPABLE_TRUE);
}

// One change to the common reply and the single attribute it affects. The shape is a plain
// function pointer, so the lambdas in the table cannot capture anything.
struct DetailRow {
    const char* name;
    void (*shape)(PHYSICAL_DRIVE_STATUS&);
    bool sas;
    const char* attribute;
    const char* expected;
};

// An empty shape means that the row tests a missing fact and not a changed reply. A shift of 33
// counts as 33 modulo 32, which is 1, so 512 becomes 1024. NCQ flags of 0x80 lack the capable bit,
// and the enabled bit alone publishes nothing. A speed of 1 marks a drive without rotation and is
// left out.
const DetailRow DETAIL_ROWS[] = {
    {"allOnesWithoutBigSupport", [](PHYSICAL_DRIVE_STATUS&) {}, true,
     StoragePhysicalDrive::ATTR_NAME_TOTAL_BLOCKS, "4294967295"},
    {"otherRevisionNeedsNoUpdate", [](PHYSICAL_DRIVE_STATUS& r) { put(r.sDriveFirmwareRevision, "KX04"); }, true,
     StoragePhysicalDrive::ATTR_NAME_DRIVE_REQUIRES_FW_UPDATE,
     StoragePhysicalDrive::ATTR_VALUE_DRIVE_REQUIRES_FW_UPDATE_FALSE},
    {"caseMatters", [](PHYSICAL_DRIVE_STATUS& r) { put(r.sDriveFirmwareRevision, "kx02"); }, true,
     StoragePhysicalDrive::ATTR_NAME_DRIVE_REQUIRES_FW_UPDATE,
     StoragePhysicalDrive::ATTR_VALUE_DRIVE_REQUIRES_FW_UPDATE_FALSE},
    {"noPhyCountWithoutSas", [](PHYSICAL_DRIVE_STATUS&) {}, false,
     StoragePhysicalDrive::ATTR_NAME_PHY_COUNT, "<absent>"},
    {"solidStateHasNoSpeed", [](PHYSICAL_DRIVE_STATUS& r) { r.dwRPM = 1; }, true,
     StoragePhysicalDrive::ATTR_NAME_ROTATIONAL_SPEED, "<absent>"},
    {"sasSpeedRounded",
     [](PHYSICAL_DRIVE_STATUS& r) {
         // Rounds down to 10000, as 15049 does to 15000 in the next row. Device type 2 has a speed
         // like type 1, but no NCQ attributes; type 3 has no speed either.
         r.dwRPM = 10025;
         r.bDeviceType = 2;
     },
     true, StoragePhysicalDrive::ATTR_NAME_ROTATIONAL_SPEED, "10000"},
    {"speedHalvesUp", [](PHYSICAL_DRIVE_STATUS& r) { r.dwRPM = 15049; }, true,
     StoragePhysicalDrive::ATTR_NAME_ROTATIONAL_SPEED, "15000"},
    {"noSpeedForOtherTypes", [](PHYSICAL_DRIVE_STATUS& r) { r.bDeviceType = 3; }, true,
     StoragePhysicalDrive::ATTR_NAME_ROTATIONAL_SPEED, "<absent>"},
    {"ncqNotCapableHasNoEnabled", [](PHYSICAL_DRIVE_STATUS& r) { r.bEvenMoreDeviceFlags = 0x80; }, true,
     StoragePhysicalDrive::ATTR_NAME_NCQ_ENABLED, "<absent>"},
    {"sasHasNoNcq", [](PHYSICAL_DRIVE_STATUS& r) { r.bDeviceType = 2; }, true,
     StoragePhysicalDrive::ATTR_NAME_NCQ_CAPABLE, "<absent>"},
    {"temperatureByteKeepsItsText", [](PHYSICAL_DRIVE_STATUS& r) { r.bCurrentTemperature = 41; }, true,
     StoragePhysicalDrive::ATTR_NAME_CURRENT_TEMPERATURE, "41"},
    {"nativeShiftTakenModulo32", [](PHYSICAL_DRIVE_STATUS& r) { r.bLogicalBlocksPerPhysicalBlock = 33; }, true,
     StoragePhysicalDrive::ATTR_NAME_NATIVE_BLOCK_SIZE, "1024"},
    {"noRpiWithoutCapability", [](PHYSICAL_DRIVE_STATUS&) {}, true,
     StoragePhysicalDrive::ATTR_NAME_RPI_CAPABLE, "<absent>"},
};

TEST(PhysicalDriveIdentity, EdgeCases)
{
    for (const DetailRow& row : DETAIL_ROWS) {
        SCOPED_TRACE(row.name);
        Schema::PhysicalDrive drive(nullptr, 0, 0);
        // Taken anew for each row, so a change made by one shape does not reach the next.
        PHYSICAL_DRIVE_STATUS reply = identityReply();
        row.shape(reply);
        // Only the SAS fact comes from the row; big-drive and rapid-parity support stay off,
        // unlike in the test above.
        ReadPhysicalDriveInfo::publishIdentityDetails(drive, reply, facts(row.sas));
        EXPECT_EQ(text(drive, row.attribute), row.expected);
    }
}

// The two flag bytes that form the key, and the texts it selects. A key that selects nothing
// leaves both attributes out.
struct TransferRow {
    std::uint8_t deviceFlags;
    std::uint8_t yetMoreFlags;
    const char* rate;
    const char* mode;
};

// Key bits 0-3 from bits 2, 3, 6, 7 of bDeviceFlags, bits 4-5 from bits 0, 3
// of bYetMoreDeviceFlags.
const TransferRow TRANSFER_ROWS[] = {
    {0x00, 0x00, StoragePhysicalDrive::ATTR_VALUE_TRANSFER_RATE_5_MB_PER_SEC,
     StoragePhysicalDrive::ATTR_VALUE_TRANSFER_MODE_ASYNC_NARROW},
    {0x04, 0x00, StoragePhysicalDrive::ATTR_VALUE_TRANSFER_RATE_10_MB_PER_SEC,
     StoragePhysicalDrive::ATTR_VALUE_TRANSFER_MODE_ASYNC_WIDE},
    {0xCC, 0x00, StoragePhysicalDrive::ATTR_VALUE_TRANSFER_RATE_80_MB_PER_SEC,
     StoragePhysicalDrive::ATTR_VALUE_TRANSFER_MODE_ULTRA_2_WIDE},
    {0xC8, 0x01, StoragePhysicalDrive::ATTR_VALUE_TRANSFER_RATE_80_MB_PER_SEC,
     StoragePhysicalDrive::ATTR_VALUE_TRANSFER_MODE_ULTRA_3_NARROW},
    {0xCC, 0x09, StoragePhysicalDrive::ATTR_VALUE_TRANSFER_RATE_320_MB_PER_SEC,
     StoragePhysicalDrive::ATTR_VALUE_TRANSFER_MODE_ULTRA_320_WIDE},
    {0x44, 0x00, "<absent>", "<absent>"},  // key 5
};

// For 0xC8 and 0x01, bits 3, 6 and 7 give 14 and the second byte adds 16, so key 30 selects 80 MB
// and Ultra 3 narrow. 0xCC with 0x09 sets all six bits, key 63, for Ultra 320 wide. 0x44 gives 1 +
// 4 = 5, which has no entry.
TEST(PhysicalDriveTransfer, NegotiationKeySelectsRateAndMode)
{
    for (const TransferRow& row : TRANSFER_ROWS) {
        // The casts make the bytes print as numbers; a std::uint8_t would be streamed as a
        // character.
        SCOPED_TRACE(testing::Message() << int(row.deviceFlags) << "/" << int(row.yetMoreFlags));
        Schema::PhysicalDrive drive(nullptr, 0, 0);
        PHYSICAL_DRIVE_STATUS reply{};
        reply.bDeviceFlags = row.deviceFlags;
        reply.bYetMoreDeviceFlags = row.yetMoreFlags;
        ReadPhysicalDriveInfo::publishTransferRateAndMode(drive, reply);
        EXPECT_EQ(text(drive, StoragePhysicalDrive::ATTR_NAME_TRANSFER_RATE), row.rate);
        EXPECT_EQ(text(drive, StoragePhysicalDrive::ATTR_NAME_TRANSFER_MODE), row.mode);
    }
}

// A counter with all bits of its own width set is left out, shown here for 16, 32 and 64 bits.
// Predictive failures are the exception and are published even then.
TEST(PhysicalDriveStatistics, CountersWithAllBitsSetAreLeftOut)
{
    Schema::PhysicalDrive drive(nullptr, 0, 0);
    SENSE_MNP_STATISTICS s{};
    // Converted to hours by dividing by 60 and dropping the rest, so 119 gives 1.
    s.dwReferenceTime = 119;
    s.dwPredictiveFailureErrors = 0xFFFFFFFF;
    s.qwSectorsRead = 123456789012ull;
    s.qwSeekErrors = ~0ull;
    s.wFormatErrors = 0xFFFF;
    // One below the 16-bit limit, so it is an ordinary count and must be published.
    s.wOtherTimeOuts = 0xFFFE;
    s.dwBusFaults = 0xFFFFFFFF;
    s.wBadTargetCount = 3;
    ReadPhysicalDriveInfo::publishStatistics(drive, s);
    EXPECT_EQ(text(drive, StoragePhysicalDrive::ATTR_NAME_MNP_SERVICE_HOURS), "1");
    EXPECT_EQ(text(drive, StoragePhysicalDrive::ATTR_NAME_MNP_PREDICTIVE_FAILURES), "4294967295");
    EXPECT_EQ(text(drive, StoragePhysicalDrive::ATTR_NAME_MNP_SECTORS_READ), "123456789012");
    EXPECT_EQ(text(drive, StoragePhysicalDrive::ATTR_NAME_MNP_SEEK_ERRORS), "<absent>");
    EXPECT_EQ(text(drive, StoragePhysicalDrive::ATTR_NAME_MNP_FORMAT_ERRORS), "<absent>");
    EXPECT_EQ(text(drive, StoragePhysicalDrive::ATTR_NAME_MNP_OTHER_TIME_OUTS), "65534");
    EXPECT_EQ(text(drive, StoragePhysicalDrive::ATTR_NAME_MNP_SCSI_BUS_FAULTS), "<absent>");
    EXPECT_EQ(text(drive, StoragePhysicalDrive::ATTR_NAME_MNP_BAD_TARGET_ERRORS), "3");
    // This field was never set, and its zero is still published: zero is a valid count, not a
    // missing one.
    EXPECT_EQ(text(drive, StoragePhysicalDrive::ATTR_NAME_MNP_SPIN_UP_ERRORS), "0");

    // The reference time is not left out when all its bits are set: 4294967295 / 60 gives
    // 71582788. Publishing again on the same drive also shows that the earlier "1" is replaced.
    s.dwReferenceTime = 0xFFFFFFFF;
    ReadPhysicalDriveInfo::publishStatistics(drive, s);
    EXPECT_EQ(text(drive, StoragePhysicalDrive::ATTR_NAME_MNP_SERVICE_HOURS), "71582788");
}

}  // namespace

}  // namespace physical_drive_attributes_test
