#include "commands/scsi_command.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "testing/stand_in_handles.h"
#include "testing/stand_in_run.h"

namespace scsi_command_test {

namespace {

constexpr const char* FIXTURE = "scsi_targets.json";

// The drive at that index of the fixture's one controller, loaded as
// discovery would find it.
void* drive(std::uint32_t index) {
    void* controller = StandInHandles::controller();
    return controller == nullptr ? nullptr : StandInHandles::child(controller, StandInHandles::PHYSICAL_DRIVE, index);
}

std::vector<std::string> cdbs(const std::vector<StandInTest::LogFields>& lines) {
    std::vector<std::string> found;
    for (const auto& line : lines)
        if (line.count("cdb")) found.push_back(line.at("cdb"));
    return found;
}

bool wasSent(const std::vector<std::string>& all, const std::string& cdb) {
    for (const auto& line : all)
        if (line == cdb) return true;
    return false;
}

class ScsiCommands : public StandInRun {};

TEST_F(ScsiCommands, StandardCommandsRoundTripThroughTheStandIn) {
    environment(FIXTURE);
    EXPECT_CHILD_PASSES(({
        StandInTest::ChildChecks checks;
        ConcreteSCSIDevice device(drive(0));
        TestUnitReady ready;
        checks.expect(ready.execute(device), "test unit ready");

        std::uint8_t inquiry[ReportStandardInquiry::LENGTH] = {};
        ReportStandardInquiry standard(inquiry);
        checks.expect(standard.execute(device), "standard inquiry");
        checks.expect(std::memcmp(inquiry + 16, "VXD1000S", 8) == 0, "product at byte 16");

        std::vector<std::uint8_t> identify(292, 0);
        SCSIIdentify identifyCommand(identify.data(), 292);
        checks.expect(identifyCommand.execute(device), "identify (short reply is an underrun, still a success)");

        std::uint8_t serial[VPDPage80::LENGTH] = {};
        VPDPage80 page80(serial);
        checks.expect(page80.execute(device) && std::memcmp(serial + 4, "KD3B0007", 8) == 0, "serial page");

        std::uint8_t supported[64] = {};
        SCSIReadVPDPage pages(supported, sizeof supported, 0x00);
        checks.expect(pages.execute(device) && supported[3] == 3 && supported[5] == 0x80, "supported pages");

        VPDPage83 page83;
        checks.expect(page83.execute(device), "page 83");
        int descriptors = 0;
        for (const auto& descriptor : page83) {
            ++descriptors;
            if (descriptors > 1) continue;
            checks.expect(descriptor.identifierType == 3 && descriptor.identifierLength == 16, "NAA descriptor");
            checks.expect(static_cast<std::uint8_t>(descriptor.identifier[0]) == 0x60, "identifier bytes");
        }
        checks.expect(descriptors == 3, "three descriptors");

        std::uint8_t volume[VolumeIdentification::OUTPUT_LENGTH] = {};
        VolumeIdentification volumeId(volume);
        checks.expect(volumeId.execute(device) && volume[0] == 0x60 && volume[15] == 0x45, "volume identifier");

        std::uint8_t capacity10[8] = {};
        SCSIReadCapacity10 read10(0x01020304, capacity10);
        checks.expect(read10.execute(device), "read capacity 10");
        std::uint32_t last = 0, blockLength = 0;
        std::memcpy(&last, capacity10, 4);
        std::memcpy(&blockLength, capacity10 + 4, 4);
        checks.expect(last == 4095 && blockLength == 512, "capacity 10 in host order");

        std::uint8_t capacity16[32] = {};
        SCSIReadCapacity16 read16(0x0102030405060708ull, capacity16);
        checks.expect(read16.execute(device), "read capacity 16");
        std::uint64_t last16 = 0;
        std::memcpy(&last16, capacity16, 8);
        checks.expect(last16 == 4095, "capacity 16 in host order");

        std::vector<std::uint8_t> blocks(1024, 0xEE);
        SCSIRead10 readBlocks(7, blocks.data(), 1024);
        checks.expect(readBlocks.execute(device) && blocks[0] == 7 && blocks[512] == 8, "read 10 of blocks 7 and 8");
        SCSIRead16 readBlocks16(9, blocks.data(), 512);
        checks.expect(readBlocks16.execute(device) && blocks[0] == 9, "read 16 of block 9");

        // Mode pages: change the caching page, read it back both ways.
        std::uint8_t select[8 + 20] = {};
        select[8] = 0x08;
        select[9] = 18;
        select[10] = 0x00;  // write cache off
        select[11] = 0x5A;
        SCSIModeSelect modeSelect(select, sizeof select, true, false);
        checks.expect(modeSelect.execute(device), "mode select 10");
        std::uint8_t sense[64] = {};
        SCSIModeSense modeSense(sense, sizeof sense, 0x08, 0);
        checks.expect(modeSense.execute(device) && sense[8] == 0x08 && sense[11] == 0x5A, "mode sense of page 08");
        std::uint8_t select6[4 + 12] = {};
        select6[4] = 0x0A;
        select6[5] = 10;
        select6[6] = 0x33;
        ModeSelect6 modeSelect6(select6, sizeof select6);
        checks.expect(modeSelect6.execute(device), "mode select 6");
        ModeSense10 all;
        checks.expect(all.execute(device), "mode sense of all pages");
        std::map<unsigned char, std::string> pages10;
        for (const auto& [code, bytes] : all) pages10[code] = std::string(bytes.c_str(), bytes.length());
        checks.expect(all.header().length() == 16, "header with its block descriptor");
        checks.expect(pages10.size() == 3 && pages10[0x0A].size() == 12 && pages10[0x0A][2] == 0x33 &&
                          pages10[0x08][3] == 0x5A,
                      "pages after both selects");

        std::uint8_t parameters[12] = {0x0D, 0, 0, 8};
        SCSILogSelect logSelect(parameters, sizeof parameters, 0, 0, true, true, 1);
        checks.expect(logSelect.execute(device), "log select");
        SCSILogSelect pageLogSelect(parameters, sizeof parameters, 0x0D, 0, false, false, 1);
        checks.expect(pageLogSelect.execute(device), "page-addressed log select");
        checks.finish();
    }));
    const auto all = cdbs(logged("control"));
    // Big-endian fields as the command blocks carry them.
    const std::vector<std::string> expected = {
        "000000000000",
        "12000000" "5F00",
        "12000000" "2400",
        "12018000FF00",
        "12010000" "4000",
        "12018300" "9D00",
        "25000102030400000000",
        "9E100102030405060708" "00000020" "0000",
        "2800" "00000007" "00" "0002" "00",
        "8800" "0000000000000009" "00000001" "0000",
        "5510000000000000" "1C00",
        "5A080800000000004000",
        "15000000" "1000",
        "5A003F00000000FC0000",
        "4C034000000000000C00",
        "4C004D00000000000000",
    };
    for (const auto& cdb : expected) EXPECT_TRUE(wasSent(all, cdb)) << cdb;
}

TEST_F(ScsiCommands, MalformedRepliesAreRejected) {
    environment(FIXTURE);
    EXPECT_CHILD_PASSES(({
        StandInTest::ChildChecks checks;
        ConcreteSCSIDevice device(drive(1));
        // Page length 0x40 runs past the twelve bytes the drive sent.
        VPDPage83 page83;
        checks.expect(!page83.execute(device), "page 83 longer than received");
        checks.expect(page83.begin() == page83.end(), "no descriptors kept");
        std::uint8_t volume[VolumeIdentification::OUTPUT_LENGTH] = {};
        VolumeIdentification volumeId(volume);
        checks.expect(!volumeId.execute(device) && volume[0] == 0, "no identifier from a malformed page");
        // A mode page that claims 20 bytes where 3 were sent is not kept.
        ModeSense10 all;
        checks.expect(all.execute(device), "header accepted");
        checks.expect(all.begin() == all.end(), "the cut page is dropped");
        checks.finish();
    }));
}

TEST_F(ScsiCommands, FailuresAreReportedThroughTheStatuses) {
    environment(FIXTURE, R"([{"opcode": "0x12", "sense_key": 5, "asc": "0x24", "ascq": 1},
                             {"opcode": "0x00", "command_status": 4}])");
    EXPECT_CHILD_PASSES(({
        StandInTest::ChildChecks checks;
        ConcreteSCSIDevice device(drive(0));
        VPDPage83 page83;
        checks.expect(!page83.execute(device), "check condition fails");
        checks.expect(page83.delivered() && page83.scsiStatus() == 2 && page83.senseKey() == 5 &&
                          page83.additionalSenseCode() == 0x24 && page83.additionalSenseCodeQualifier() == 1,
                      "sense data stored");
        TestUnitReady ready;
        checks.expect(!ready.execute(device) && ready.commandStatus() == 4, "command status 4 fails");
        checks.finish();
    }));
}

TEST_F(ScsiCommands, DriverUnderrunCountsAsDeliveredOnlyForDataOut) {
    environment(FIXTURE, R"([{"opcode": "0x15", "status": "0x8000000C"}, {"opcode": "0x25", "status": "0x8000000C"},
                             {"opcode": "0x28", "command_status": 2}])");
    EXPECT_CHILD_PASSES(({
        StandInTest::ChildChecks checks;
        ConcreteSCSIDevice device(drive(0));
        std::uint8_t list[4] = {};
        ModeSelect6 select(list, sizeof list);
        checks.expect(select.execute(device) && select.delivered() && select.lowLevelStatus() == 0,
                      "data-out underrun: delivered and good");
        std::uint8_t capacity[8] = {};
        SCSIReadCapacity10 read(0, capacity);
        checks.expect(!read.execute(device) && !read.delivered() && read.lowLevelStatus() == 0x8000000C,
                      "data-in underrun: not delivered");
        std::uint8_t block[512] = {};
        SCSIRead10 read10(0, block, sizeof block);
        checks.expect(read10.execute(device) && read10.commandStatus() == 2, "a CISS underrun succeeds");
        checks.finish();
    }));
}

TEST_F(ScsiCommands, AVendorIdentifierAloneGivesNoVolumeIdentifier) {
    environment(FIXTURE);
    EXPECT_CHILD_PASSES(({
        StandInTest::ChildChecks checks;
        // The controller's page carries no descriptor: a short reply, which
        // the controller reports as a data underrun, still yields false.
        ConcreteSCSIDevice controller(StandInHandles::controller());
        std::uint8_t output[VolumeIdentification::OUTPUT_LENGTH] = {};
        VolumeIdentification none(output);
        checks.expect(!none.execute(controller), "no NAA identifier: false");
        std::memset(output, 0x11, 16);
        VolumeIdentification stored(output);
        checks.expect(stored.execute(controller), "a pre-filled identifier answers true");
        ConcreteSCSIDevice device(drive(0));
        std::uint8_t both[VolumeIdentification::OUTPUT_LENGTH] = {};
        VolumeIdentification identification(both);
        checks.expect(identification.execute(device) && std::memcmp(both + 16, "VXW1", 4) == 0, "vendor bytes 16-19");
        checks.finish();
    }));
}

// A device that cannot send at all answers false without touching any status.
class UnsendableDevice : public SCSIDevice {
public:
    bool send(ScsiRequest&) override { return false; }
    std::uint32_t queryFlag() const override { return 0; }
    bool rescan() override { return false; }
};

TEST(ScsiCommandsWithoutDelivery, ARequestThatWasNeverSentIsAFailure) {
    UnsendableDevice device;
    ScsiRequest request;
    TestUnitReady testUnitReady;
    EXPECT_FALSE(testUnitReady.send(device, request));
    std::uint8_t reply[ReportStandardInquiry::LENGTH] = {};
    ReportStandardInquiry inquiry(reply);
    EXPECT_FALSE(inquiry.send(device, request));
}

TEST(ScsiBytes, BigEndianFieldsAgainstHandWrittenBytes) {
    std::uint8_t bytes[8] = {};
    ScsiBytes::storeBigEndian32(bytes, 0x01020304);
    EXPECT_EQ(std::vector<std::uint8_t>(bytes, bytes + 4), (std::vector<std::uint8_t>{1, 2, 3, 4}));
    ScsiBytes::storeBigEndian24(bytes, 0x0A0B0C);
    EXPECT_EQ(std::vector<std::uint8_t>(bytes, bytes + 3), (std::vector<std::uint8_t>{0x0A, 0x0B, 0x0C}));
    ScsiBytes::storeBigEndian64(bytes, 0x0102030405060708ull);
    EXPECT_EQ(bytes[0], 1);
    EXPECT_EQ(bytes[7], 8);
    EXPECT_EQ(ScsiBytes::loadBigEndian64(bytes), 0x0102030405060708ull);
    ScsiBytes::storeBigEndian16(bytes, 0xFC00);
    EXPECT_EQ(bytes[0], 0xFC);
    EXPECT_EQ(ScsiBytes::loadBigEndian16(bytes), 0xFC00);
    EXPECT_EQ(ScsiBytes::byteSwap16(0x1234), 0x3412);
}

}  // namespace

}  // namespace scsi_command_test
