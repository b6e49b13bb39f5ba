#include "commands/ciss_commands.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "testing/stand_in_handles.h"
#include "testing/stand_in_run.h"

namespace ciss_commands_test {

namespace {

constexpr const char* FIXTURE = "scsi_targets.json";

void* drive(std::uint32_t index) {
    return StandInHandles::child(StandInHandles::controller(), StandInHandles::PHYSICAL_DRIVE, index);
}

class CissCommands : public StandInRun {};

TEST_F(CissCommands, ControllerScanReportAndVendorBuffer) {
    environment(FIXTURE);
    EXPECT_CHILD_PASSES(({
        StandInTest::ChildChecks checks;
        ConcreteSCSIDevice controller(StandInHandles::controller());
        CISSScan scan;
        checks.expect(scan.execute(controller), "scan through the extended mode");
        ReportPhysicalLunsType2 report;
        checks.expect(report.execute(controller), "physical LUN report");
        std::vector<ReportPhysicalLunsType2::Entry> entries(report.begin(), report.end());
        checks.expect(entries.size() == 3, "two drives and the enclosure processor");
        checks.expect(entries.size() == 3 && entries[1][1] == 1 && entries[1][16] == 0 && entries[2][7] == 0x05 &&
                          entries[2][16] == 0x0D,
                      "entries as returned");
        ConcreteSCSIDevice oldFormat(drive(1));
        ReportPhysicalLunsType2 refused;
        checks.expect(!refused.execute(oldFormat) && refused.begin() == refused.end(), "format 01 fails");

        ReadSOB sob;
        checks.expect(sob.execute(controller), "vendor buffer");
        std::uint32_t size = 0, field = 0;
        std::memcpy(&size, sob.buffer().data() + 8, 4);
        std::memcpy(&field, sob.buffer().data() + 12, 4);
        checks.expect(sob.buffer().size() == 4096 && size == 4096 && field == 3, "two reads agreed on 4096");
        checks.finish();
    }));
    int sobReads = 0;
    bool scanned = false;
    for (const auto& line : logged("control")) {
        if (line.at("cdb").rfind("3C05", 0) == 0) ++sobReads;
        if (line.at("cdb") == "02000000000000000000000000000000") scanned = line.at("dir") == "out-ext";
    }
    EXPECT_EQ(sobReads, 3);  // 1024 (size 2048), 2048 (size 4096), 4096 (size 4096: agreed)
    EXPECT_TRUE(scanned);
}

TEST_F(CissCommands, AtaPassThroughAndLogPages) {
    environment(FIXTURE);
    EXPECT_CHILD_PASSES(({
        StandInTest::ChildChecks checks;
        ConcreteSCSIDevice device(drive(0));
        std::vector<std::uint8_t> log(1024, 0);
        SCSIATAReadLogExt readLog(0x30, 2, log.data(), 1024);
        checks.expect(readLog.execute(device) && log[0] == 0x30 && log[1000] == static_cast<std::uint8_t>(0x30 + 1000),
                      "log pages");
        // Two pages asked of a one-page buffer: the request asks for one.
        std::vector<std::uint8_t> onePage(512, 0);
        SCSIATAReadLogExt clipped(0x30, 2, onePage.data(), 512);
        checks.expect(clipped.execute(device) && onePage[511] == static_cast<std::uint8_t>(0x30 + 511),
                      "log pages clipped to the buffer");
        SCSIATAIdentifyDevice identify;
        checks.expect(identify.execute(device), "identify");
        checks.expect(std::memcmp(identify.data() + 54, "VXD1000S", 8) == 0 &&
                          std::memcmp(identify.data() + 20, "KD3B0007", 8) == 0 && identify.data()[216] == 0x60,
                      "strings in reading order after the swap");
        std::uint64_t blocks = 0;
        std::memcpy(&blocks, identify.data() + 200, 8);
        checks.expect(blocks == 4096, "48-bit capacity left little-endian");

        std::uint8_t wear[ReadWLLPage::LENGTH] = {};
        ReadWLLPage wearPage(wear);
        checks.expect(wearPage.execute(device) && wear[0] == 0x36 && wear[4] == 4, "wear page");
        std::uint8_t smart0[ReadWLLSmartPageParam0::LENGTH] = {};
        ReadWLLSmartPageParam0 parameter0(smart0);
        checks.expect(parameter0.execute(device) && smart0[0] == 0x2F && smart0[5] == 0 && smart0[7] == 8,
                      "parameter 0000");
        std::uint8_t smart4[ReadWLLSmartPageParam4::LENGTH] = {};
        ReadWLLSmartPageParam4 parameter4(smart4);
        checks.expect(parameter4.execute(device) && smart4[5] == 4 && smart4[8] == 4, "parameter 0004 first");
        std::uint8_t bitmap[32] = {};
        bitmap[31] = 0x80;
        ReadSupportedLogPages supported(bitmap);
        checks.expect(supported.execute(device), "supported pages");
        checks.expect(bitmap[0] == 0x01 && bitmap[5] == 0x80 && bitmap[6] == 0x40 && bitmap[31] == 0x80,
                      "codes 00, 2F, 36 set; earlier bits kept");
        checks.finish();
    }));
    std::vector<std::string> sent;
    for (const auto& line : logged("control")) sent.push_back(line.at("cdb") + "/" + line.at("dlen"));
    // The log-sense allocation lengths never exceed the buffers (260 and 12
    // bytes) that take the replies.
    for (const char* cdb : {"85080E00000002003000000000002F00/1024", "85080E00000001003000000000002F00/512",
                            "85080E0000000100000000000000EC00/512", "4D007600000000010400/260",
                            "4D006F00000000001000/16", "4D006F00000004000C00/12", "4D000000000000010000/260"})
        EXPECT_NE(std::find(sent.begin(), sent.end(), cdb), sent.end()) << cdb;
}

}  // namespace

}  // namespace ciss_commands_test
