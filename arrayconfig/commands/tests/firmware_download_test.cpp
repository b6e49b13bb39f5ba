#include "commands/firmware_download.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/stand_in_handles.h"
#include "testing/stand_in_run.h"

namespace firmware_download_test {

namespace {

constexpr const char* FIXTURE = "scsi_targets.json";
constexpr std::uint64_t SEP_ADDRESS = 0x0500000000000001ull;

std::vector<std::uint8_t> image(std::size_t size) {
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
    return bytes;
}

// What the target received, as the stand-in reports it: READ BUFFER of its
// download record (buffer F0) and of the image itself (mode 02).
struct Received {
    std::uint32_t size = 0;
    std::uint32_t steps = 0;
    std::uint8_t lastMode = 0;
    bool activated = false;
    std::vector<std::uint8_t> bytes;
};

bool readBack(SCSIDevice& device, std::uint8_t* cdb, std::uint8_t* data, std::uint32_t length) {
    std::uint8_t sense[SENSE_BUFFER_SIZE] = {};
    ScsiRequest request;
    request.direction = ScsiDirection::DATA_IN;
    request.setCdb(cdb, 10);
    request.dataBuffer = data;
    request.dataLength = length;
    request.senseBuffer = sense;
    request.senseLength = sizeof sense;
    device.send(request);
    return request.lowLevelStatus == 0 && request.scsiStatus == 0;
}

Received received(SCSIDevice& device) {
    Received result;
    std::uint8_t record[16] = {};
    std::uint8_t recordCdb[10] = {0x3C, 0x01, 0xF0, 0, 0, 0, 0, 0, 16, 0};
    if (!readBack(device, recordCdb, record, sizeof record)) return result;
    result.size = ScsiBytes::loadBigEndian32(record);
    result.steps = ScsiBytes::loadBigEndian32(record + 4);
    result.lastMode = record[8];
    result.activated = record[9] != 0;
    result.bytes.assign(result.size, 0);
    std::uint8_t dataCdb[10] = {0x3C, 0x02, 0x00};
    ScsiBytes::storeBigEndian24(dataCdb + 6, result.size);
    if (result.size > 0) readBack(device, dataCdb, result.bytes.data(), result.size);
    return result;
}

int pauses = 0;
void countPause(int) { ++pauses; }

void* drive0() { return StandInHandles::child(StandInHandles::controller(), StandInHandles::PHYSICAL_DRIVE, 0); }

std::vector<std::string> sentCdbs(const std::vector<StandInTest::LogFields>& lines, const std::string& prefix) {
    std::vector<std::string> found;
    for (const auto& line : lines)
        if (line.count("cdb") && line.at("cdb").rfind(prefix, 0) == 0) found.push_back(line.at("cdb") + "/" + line.at("dlen"));
    return found;
}

class FirmwareDownload : public StandInRun {};

TEST_F(FirmwareDownload, DriveImagesArriveWholeInChunksAndInOneStep) {
    environment(FIXTURE);
    EXPECT_CHILD_PASSES(({
        StandInTest::ChildChecks checks;
        ConcreteSCSIDevice device(drive0());
        const auto bytes = image(10000);
        FlashPhysicalDriveFirmware chunked(FlashPhysicalDriveFirmware::MODE_CHUNKED, bytes.data(), 10000, 4096);
        checks.expect(chunked.execute(device), "chunked flash");
        auto got = received(device);
        checks.expect(got.size == 10000 && got.steps == 3 && got.bytes == bytes, "chunks in place");
        FlashPhysicalDriveFirmware whole(FlashPhysicalDriveFirmware::MODE_WHOLE, bytes.data(), 8192, 0);
        checks.expect(whole.execute(device), "whole flash");
        got = received(device);
        checks.expect(got.size == 8192 && got.steps == 1 && got.lastMode == 0x05, "one step");
        FlashPhysicalDriveFirmware exact(FlashPhysicalDriveFirmware::MODE_CHUNKED, bytes.data(), 8192, 4096);
        checks.expect(exact.execute(device) && received(device).steps == 2, "an exact multiple sends no empty step");
        checks.finish();
    }));
    const auto cdbs = sentCdbs(logged("control"), "3B");
    const std::vector<std::string> expected = {
        "3B0700000000001000" "00/4096", "3B0700001000001000" "00/4096", "3B0700002000000710" "00/1808",
        "3B0500000000002000" "00/8192", "3B0700000000001000" "00/4096", "3B0700001000001000" "00/4096"};
    EXPECT_EQ(cdbs, expected);
}

TEST_F(FirmwareDownload, NothingOrOnlyPartOfAnImageSentIsAFailure) {
    environment(FIXTURE, R"([{"opcode": "0x3B", "nth": 2, "sense_key": 3, "asc": "0x0C", "ascq": 0}])");
    EXPECT_CHILD_PASSES(({
        StandInTest::ChildChecks checks;
        ConcreteSCSIDevice device(drive0());
        const auto bytes = image(4096 * 3);
        struct Case {
            const char* name;
            int mode;
            const std::uint8_t* data;
            unsigned int length;
            unsigned int chunk;
        };
        for (const Case& row : {Case{"empty image", 1, bytes.data(), 0, 4096}, Case{"no image", 0, nullptr, 100, 0},
                                Case{"chunk size 0", 1, bytes.data(), 4096, 0},
                                Case{"unknown mode", 2, bytes.data(), 4096, 4096}}) {
            FlashPhysicalDriveFirmware flash(row.mode, row.data, row.length, row.chunk);
            checks.expect(!flash.execute(device), row.name);
        }
        SCSIATADownloadMicrocode zeroChunk(bytes.data(), 4096, 0);
        checks.expect(!zeroChunk.execute(device), "ATA chunk size 0");
        SCSIATADownloadMicrocode partialBlock(bytes.data(), 1000, 512);
        checks.expect(!partialBlock.execute(device), "ATA image of a partial block");
        FlashSEPFirmware sepZero(FlashSEPFirmware::TYPE_CHUNKS, bytes.data(), 4096, 0);
        checks.expect(!sepZero.execute(device), "SEP chunk size 0");
        FlashSEPFirmware sepUnknown(9, bytes.data(), 4096, 4096);
        checks.expect(!sepUnknown.execute(device), "SEP unknown type");
        checks.expect(received(device).size == 0, "nothing reached the drive");
        // The second step fails: the third is not sent and the flash fails.
        FlashPhysicalDriveFirmware partial(FlashPhysicalDriveFirmware::MODE_CHUNKED, bytes.data(), 4096 * 3, 4096);
        checks.expect(!partial.execute(device) && partial.senseKey() == 3, "partial flash fails with its sense");
        checks.expect(received(device).size == 4096, "only the first chunk arrived");
        checks.finish();
    }));
    EXPECT_EQ(sentCdbs(logged("control"), "3B").size(), 2u);
}

TEST_F(FirmwareDownload, AtaMicrocodeTravelsInBlocks) {
    environment(FIXTURE);
    EXPECT_CHILD_PASSES(({
        StandInTest::ChildChecks checks;
        ConcreteSCSIDevice device(drive0());
        const auto bytes = image(512 * 5);
        SCSIATADownloadMicrocode download(bytes.data(), 512 * 5, 1024);
        checks.expect(download.execute(device), "download");
        const auto got = received(device);
        checks.expect(got.size == 512 * 5 && got.steps == 3 && got.bytes == bytes, "whole image in place");
        checks.finish();
    }));
    const std::vector<std::string> expected = {
        "850A06000300020000000000000092" "00/1024", "850A06000300020000000200000092" "00/1024",
        "850A06000300010000000400000092" "00/512"};
    EXPECT_EQ(sentCdbs(logged("control"), "850A"), expected);
}

TEST_F(FirmwareDownload, EnclosureProcessorChunksAppendUnderTheLockAndActivate) {
    environment(FIXTURE);
    EXPECT_CHILD_PASSES(({
        StandInTest::ChildChecks checks;
        FlashSEPFirmware::setPause(&countPause);
        ConcretePassThruDevice sep({StandInHandles::controller(), SEP_ADDRESS});
        const auto bytes = image(9000);
        FlashSEPFirmware mode7(FlashSEPFirmware::TYPE_CHUNKS, bytes.data(), 9000, 4096);
        checks.expect(mode7.execute(sep), "type 1");
        auto got = received(sep);
        checks.expect(got.size == 9000 && got.steps == 3 && got.bytes == bytes && got.activated, "appended and saved");
        checks.expect(pauses == 2, "a pause after each full chunk only");
        FlashSEPFirmware modeE(FlashSEPFirmware::TYPE_CHUNKS_DEFERRED, bytes.data(), 9000, 4096);
        checks.expect(modeE.execute(sep), "type 4");
        got = received(sep);
        checks.expect(got.size == 9000 && got.bytes == bytes && !got.activated, "placed at offsets, not active");
        FlashSEPFirmware activate(FlashSEPFirmware::TYPE_ACTIVATE, nullptr, 0, 4096);
        checks.expect(activate.execute(sep) && received(sep).activated, "activated");
        FlashSEPFirmware whole(FlashSEPFirmware::TYPE_WHOLE, bytes.data(), 3000, 0);
        checks.expect(whole.execute(sep) && received(sep).size == 3000, "type 0");
        checks.finish();
    }));
    const auto cdbs = sentCdbs(logged("control"), "3B");
    const std::vector<std::string> expected = {
        "3B0700000000001000" "00/4096", "3B0700000000001000" "00/4096", "3B0700000000000328" "00/808",
        "3B0E00000000001000" "00/4096", "3B0E00001000001000" "00/4096", "3B0E00002000000328" "00/808",
        "3B0F00000000000000" "00/0",    "3B0500000000000BB8" "00/3000"};
    EXPECT_EQ(cdbs, expected);
}

std::string sRecords(int count) {
    std::string text = "\r\n";
    for (int i = 0; i < count; ++i) {
        char record[64];
        std::snprintf(record, sizeof record, "S113%04X00112233445566778899AABBCCDDEEFF%02X\r\n", i & 0xFFFF, i & 0xFF);
        text += record;
    }
    return text;
}

TEST_F(FirmwareDownload, SRecordBatchesEndAtRecordBoundaries) {
    environment(FIXTURE);
    EXPECT_CHILD_PASSES(({
        StandInTest::ChildChecks checks;
        ConcreteSCSIDevice device(drive0());
        ConcretePassThruDevice sep({StandInHandles::controller(), SEP_ADDRESS});
        const std::string text = sRecords(600);
        const auto* data = reinterpret_cast<const std::uint8_t*>(text.data());
        FlashSEPFirmware records(FlashSEPFirmware::TYPE_SRECORDS, data, static_cast<unsigned int>(text.size()), 0);
        checks.expect(records.execute(sep), "S-record flash");
        const auto got = received(sep);
        checks.expect(std::string(got.bytes.begin(), got.bytes.end()) == text.substr(2), "every record arrived once");
        const std::string broken = text.substr(0, 100) + "X" + text.substr(100);
        FlashSEPFirmware bad(FlashSEPFirmware::TYPE_SRECORDS_DEFERRED, reinterpret_cast<const std::uint8_t*>(broken.data()),
                             static_cast<unsigned int>(broken.size()), 0);
        checks.expect(!bad.execute(sep), "text that is not S-records fails");
        checks.finish();
    }));
    // 44 bytes a record: a batch closes after 256 records (11,264 bytes).
    const auto cdbs = sentCdbs(logged("control"), "3B07");
    const std::vector<std::string> expected = {"3B0700000000002C0000/11264", "3B0700000000002C0000/11264",
                                               "3B0700000000000F2000/3872"};
    EXPECT_EQ(cdbs, expected);
}

TEST_F(FirmwareDownload, UnitAttentionAndQueueFullAreRetriedWithinTheirLimits) {
    environment(FIXTURE, R"([{"opcode": "0x3B", "nth": 1, "count": 3, "scsi_status": "0x28"},
                             {"opcode": "0x3B", "nth": 1, "count": 0, "sense_key": 6, "asc": "0x29", "ascq": 0}])");
    EXPECT_CHILD_PASSES(({
        StandInTest::ChildChecks checks;
        pauses = 0;
        FlashSEPFirmware::setPause(&countPause);
        ConcretePassThruDevice sep({StandInHandles::controller(), SEP_ADDRESS});
        const auto bytes = image(100);
        FlashSEPFirmware flash(FlashSEPFirmware::TYPE_WHOLE, bytes.data(), 100, 0);
        checks.expect(!flash.execute(sep) && flash.senseKey() == 6, "fails with unit attention");
        checks.expect(pauses == 3, "a pause after each queue full");
        checks.expect(flash.reportedOffset() == 0, "no information field in the sense data");
        checks.finish();
    }));
    // Three queue-full deliveries, then 11 with unit attention.
    EXPECT_EQ(sentCdbs(logged("control"), "3B").size(), 3u + 11u);
}

}  // namespace

}  // namespace firmware_download_test
