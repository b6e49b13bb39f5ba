/*
 * Checks a drive's simulated wear data through the ways it can be read: LOG SENSE pages and ATA
 * pass-through logs by executeScsi, and a 16-byte register block by executeSsdRegisterBlock. The
 * JSON settings given to ssd() decide which pages and logs the device offers and what numbers they
 * hold. The register-block and executeSsd entry points return an optional, and an empty one means
 * the request is left to other handling.
 */
#include "ssd_logs.h"

#include <gtest/gtest.h>

#include "scsi_commands.h"

namespace ssd_logs_test {

using namespace StandIn;

// The stand-in's SSD wear replies, read back at the byte offsets of the LOG
// SENSE and ATA log layouts.
namespace {

ScsiDevice ssd(const char* settings) {
    ScsiDevice device;
    device.blocks = 1000;
    device.stateKey = "ssd-test";
    device.settings = Json::parse(settings);
    return device;
}

// The lists log_pages and ata_logs are hex bytes naming what the drive offers. Values may be plain
// numbers or hex strings, and both forms are used here.
const char* const WORN = R"({"log_pages": "00 2F 36", "ssd": {"power_on_hours": 1000, "wear_used": 9700,
    "log_full": true, "smart_asc": "0x5D", "smart_ascq": "0x73", "power_cycles": "0x01020304",
    "ata_logs": "00 04 B6"}})";

Completion send(const ScsiDevice& device, std::vector<std::uint8_t> cdb, std::vector<std::uint8_t>& data,
                std::uint32_t mode = Mode::DATA_IN) {
    ScsiCall call;
    call.cdb = cdb.data();
    call.cdbLength = static_cast<std::uint8_t>(cdb.size());
    call.mode = mode;
    call.data = data.data();
    call.dataLength = static_cast<std::uint32_t>(data.size());
    return executeScsi(device, call);
}

// ATA PASS-THROUGH(16) with the page count in byte 6, the log address in byte 8 and the ATA
// command in byte 14, where 0x2F is READ LOG EXT.
std::vector<std::uint8_t> passThroughReadLog(std::uint8_t address, std::uint8_t pages) {
    return {0x85, 0x08, 0x0E, 0, 0, 0, pages, 0, address, 0, 0, 0, 0, 0, 0x2F, 0};
}

TEST(SsdLogs, WearPageCarriesTheRecord) {
    std::vector<std::uint8_t> page(260, 0xEE);
    // Byte 2 joins page control and page code: 0x76 = 0x40 | 0x36, the cumulative values of page
    // 0x36. Bytes 7-8 ask for 0x0104 = 260 bytes, the size of the buffer.
    const auto completion = send(ssd(WORN), {0x4D, 0, 0x76, 0, 0, 0, 0, 0x01, 0x04, 0}, page);
    EXPECT_EQ(completion.scsiStatus, 0);
    EXPECT_EQ(page[0], 0x36);
    EXPECT_EQ((page[18] << 8) | page[19], 1000);
    EXPECT_EQ((page[26] << 8) | page[27], 9700);
    EXPECT_EQ((page[28] << 8) | page[29], 0xFFFF);
}

TEST(SsdLogs, InformationalExceptionsFromEitherParameter) {
    std::vector<std::uint8_t> fromZero(16, 0);
    send(ssd(WORN), {0x4D, 0, 0x6F, 0, 0, 0, 0, 0, 0x10, 0}, fromZero);
    // Behind the 4-byte page header and the 4-byte parameter header, the first value byte of
    // parameter 0 is byte 8.
    EXPECT_EQ(fromZero[8], 0x5D);
    EXPECT_EQ(fromZero[9], 0x73);
    std::vector<std::uint8_t> fromFour(12, 0);
    // Byte 6 is the low byte of the parameter pointer, so the reply starts at parameter 4. The 12
    // bytes are page header, parameter header and a 4-byte value: power_cycles in big-endian
    // order.
    send(ssd(WORN), {0x4D, 0, 0x6F, 0, 0, 0, 0x04, 0, 0x0C, 0}, fromFour);
    EXPECT_EQ(fromFour[5], 0x04);  // the parameter code comes first
    EXPECT_EQ(std::vector<std::uint8_t>(fromFour.begin() + 8, fromFour.end()),
              (std::vector<std::uint8_t>{1, 2, 3, 4}));
}

TEST(SsdLogs, AtaDirectoryAndWearLog) {
    std::vector<std::uint8_t> directory(512, 0xEE);
    EXPECT_EQ(send(ssd(WORN), passThroughReadLog(0x00, 1), directory).scsiStatus, 0);
    // The directory holds one 16-bit entry per log address, 256 * 2 = 512 bytes. An entry must be
    // non-zero exactly for the addresses listed in ata_logs.
    for (unsigned address = 0; address < 256; ++address) {
        const bool listed = address == 0x00 || address == 0x04 || address == 0xB6;
        EXPECT_EQ(directory[2 * address] != 0 || directory[2 * address + 1] != 0, listed) << address;
    }
    std::vector<std::uint8_t> wear(512, 0xEE);
    EXPECT_EQ(send(ssd(WORN), passThroughReadLog(0xB6, 1), wear).scsiStatus, 0);
    EXPECT_EQ((wear[26] << 8) | wear[27], 9700);
}

TEST(SsdLogs, UnlistedLogIsRefused) {
    // The drive has wear settings but lists just the directory, so the refusal comes from the list
    // and not from missing wear data.
    std::vector<std::uint8_t> page(512, 0);
    const auto completion = send(ssd(R"({"ssd": {"ata_logs": "00"}})"), passThroughReadLog(0xB6, 1), page);
    EXPECT_EQ(completion.scsiStatus, SCSI_CHECK_CONDITION);
    EXPECT_EQ(completion.senseKey, SENSE_ILLEGAL_REQUEST);
}

TEST(SsdLogs, RegisterBlockReadsTheSameLogs) {
    std::vector<std::uint8_t> block(16, 0);
    // The register block puts the same request at other offsets: page count in byte 9, log address
    // in byte 10, command in byte 14.
    block[9] = 1;
    block[10] = 0xB6;
    block[14] = 0x2F;
    std::vector<std::uint8_t> wear(512, 0);
    ScsiCall call;
    call.cdb = block.data();
    call.cdbLength = 16;
    call.mode = Mode::DATA_IN;
    call.data = wear.data();
    call.dataLength = 512;
    const auto completion = executeSsdRegisterBlock(ssd(WORN), call);
    // Must stop the test when empty, since the next line dereferences the optional.
    ASSERT_TRUE(completion.has_value());
    EXPECT_EQ((wear[18] << 8) | wear[19], 1000);
    block[14] = 0xEC;  // IDENTIFY DEVICE stays with the adapter device
    EXPECT_FALSE(executeSsdRegisterBlock(ssd(WORN), call).has_value());
}

TEST(SsdLogs, DrivesWithoutWearDataKeepTheGenericReplies) {
    ScsiDevice device = ssd(R"({"log_pages": "00 36"})");
    ScsiState state;
    std::vector<std::uint8_t> cdb = {0x4D, 0, 0x76, 0, 0, 0, 0, 0x01, 0x04, 0};
    std::vector<std::uint8_t> page(260, 0);
    ScsiCall call;
    call.cdb = cdb.data();
    call.cdbLength = 10;
    call.mode = Mode::DATA_IN;
    call.data = page.data();
    call.dataLength = 260;
    // Page 0x36 is in log_pages, but without an "ssd" member executeSsd returns nothing, which
    // leaves the reply to the generic code.
    EXPECT_FALSE(executeSsd(device, state, call).has_value());
}

}  // namespace

}  // namespace ssd_logs_test
