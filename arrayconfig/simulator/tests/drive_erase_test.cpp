// The stand-in's drive erase: the block it reports (worked out by hand from
// the erase-state layout), the requests it takes and refuses whole, and the
// progress it makes at each start of the library.
#include "drive_erase.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace drive_erase_test {

namespace {

namespace Erase = StandIn::DriveErase;

// 160 physical and 64 logical drives: physical words from byte 24, logical
// words from byte 24 + 320 = 344. Drive 0 is a data drive, drive 1 a spare,
// drive 2 in no array, drive 3 failed; logical drive 5 exists.
StandIn::Json eraseDomain() {
    return StandIn::Json::parse(R"({
      "identify_controller": {"wMaximumPhysicalDevicesSupported": 160, "wMaximumLogicalDevicesSupported": 64},
      "physical_drives": [{"index": 0, "blocks": 100000}, {"index": 1, "blocks": 100000},
                          {"index": 2, "blocks": 100000}, {"index": 3, "blocks": 100000, "failed": true},
                          {"index": 4, "blocks": 100000}],
      "arrays": [{"id": "A", "drives": [0, 4], "spares": [1], "logical_drives": [
        {"number": 5, "raid": "1", "blocks": 1000}]}],
      "drive_erase": {"physical": {"4": {"state": 3, "pattern": 32}}}
    })");
}

std::uint16_t wordAt(const std::vector<std::uint8_t>& block, std::size_t at) {
    return static_cast<std::uint16_t>(block[at] | (block[at + 1] << 8));
}

// A request as the program builds it from the reported block.
std::vector<std::uint8_t> requestOf(StandIn::Json& domain, std::vector<std::pair<std::size_t, std::uint16_t>> words) {
    std::vector<std::uint8_t> block = Erase::progressBlock(domain, domain);
    std::memset(block.data() + 24, 0, 320 + 128);
    for (const auto& [at, word] : words) {
        block[at] = static_cast<std::uint8_t>(word);
        block[at + 1] = static_cast<std::uint8_t>(word >> 8);
    }
    return block;
}

StandIn::BmicResult sendRequest(StandIn::Json& domain, std::vector<std::uint8_t> block) {
    StandIn::BmicCall call;
    call.opcode = 0xE4;
    call.mode = StandIn::Mode::DATA_OUT;
    call.data = block.data();
    call.dataLength = static_cast<std::uint32_t>(block.size());
    return *Erase::execute(domain, domain, call);
}

TEST(StandInDriveErase, ReportsTheLayoutAndEveryKeptWord) {
    StandIn::Json domain = eraseDomain();
    domain["drive_erase"]["logical"]["5"] = {{"state", 2}, {"pattern", 64}};
    const auto block = Erase::progressBlock(domain, domain);
    ASSERT_EQ(block.size(), 512u);
    const std::vector<std::uint8_t> header = {24, 0, 0, 0, 0x58, 1, 0, 0, 160, 0, 64, 0, 0, 2, 0, 0, 22, 0, 0, 0};
    EXPECT_EQ(std::vector<std::uint8_t>(block.begin(), block.begin() + 20), header);
    EXPECT_EQ(wordAt(block, 24 + 8), 0x0023);   // drive 4: completed, pattern 2
    EXPECT_EQ(wordAt(block, 344 + 10), 0x0042); // logical drive 5: erasing, pattern 3
    std::size_t nonZero = 0;
    for (std::size_t at = 24; at < 512; ++at) nonZero += block[at] != 0;
    EXPECT_EQ(nonZero, 2u);

    // Within the fixed limits there is no array, and the block is 512 bytes.
    StandIn::Json small = StandIn::Json::parse(R"({"physical_drives": []})");
    const auto plain = Erase::progressBlock(small, small);
    EXPECT_EQ(plain.size(), 512u);
    EXPECT_EQ(std::vector<std::uint8_t>(plain.begin(), plain.begin() + 8), std::vector<std::uint8_t>(8, 0));
}

TEST(StandInDriveErase, RefusesARequestWholeAndChangesNothing) {
    struct Row {
        const char* name;
        std::vector<std::pair<std::size_t, std::uint16_t>> words;
    };
    const std::vector<Row> rows = {
        {"a data drive of an array", {{24 + 0, 0x0021}}},
        {"a spare drive of an array", {{24 + 2, 0x0021}}},
        {"a failed drive", {{24 + 6, 0x0021}}},
        {"a drive that does not exist", {{24 + 20, 0x0021}}},
        {"an erased drive", {{24 + 8, 0x0021}}},
        {"a pattern code outside the table", {{24 + 4, 0x00A1}}},
        {"the logical-drive bit on a physical drive", {{24 + 4, 0x8021}}},
        {"a logical drive without the logical-drive bit", {{344 + 10, 0x0021}}},
        {"a logical drive that does not exist", {{344 + 12, 0x8021}}},
        {"a stop of a drive without an erase", {{24 + 4, 0x0002}}},
        {"a stop that names a pattern", {{24 + 8, 0x0022}}},
        {"another action", {{24 + 4, 0x0023}}},
        {"one sound request beside a refused one", {{24 + 4, 0x0021}, {24 + 0, 0x0021}}},
    };
    for (const Row& row : rows) {
        StandIn::Json domain = eraseDomain();
        const StandIn::Json before = domain;
        const auto result = sendRequest(domain, requestOf(domain, row.words));
        EXPECT_EQ(result.completion.commandStatus, 4) << row.name;
        EXPECT_FALSE(result.changed) << row.name;
        EXPECT_EQ(domain, before) << row.name;
    }
    StandIn::Json domain = eraseDomain();
    const StandIn::Json before = domain;
    auto moved = requestOf(domain, {{24 + 4, 0x0021}});
    moved[0] = 26;  // the arrays are not where this controller keeps them
    EXPECT_EQ(sendRequest(domain, moved).completion.commandStatus, 4);
    EXPECT_EQ(domain, before);
}

TEST(StandInDriveErase, AnEraseRunsUntilTheNextStartAndAStopEndsIt) {
    StandIn::Json document = StandIn::Json::parse(R"({"controllers": []})");
    document["controllers"].push_back(eraseDomain());
    StandIn::Json& domain = document["controllers"][0];
    domain["erase_state"] = {{"bOptionFlags", 0}};
    auto request = requestOf(domain, {{24 + 4, 0x0091}, {344 + 10, 0x8041}});
    request[21] = 1;  // option flags are kept as sent
    ASSERT_TRUE(sendRequest(domain, request).changed);
    EXPECT_EQ(domain["drive_erase"]["physical"]["2"], (StandIn::Json{{"state", 2}, {"pattern", 0x90}}));
    EXPECT_EQ(domain["drive_erase"]["logical"]["5"], (StandIn::Json{{"state", 2}, {"pattern", 0x40}}));
    // The program reads a drive's erase word only when it reports an erase.
    EXPECT_EQ(domain["physical_drives"][2]["identify_physical_drive"]["wExtraDeviceFlags"], 16);
    EXPECT_EQ(Erase::progressBlock(domain, domain)[21], 1);

    ASSERT_TRUE(Erase::advance(document));
    EXPECT_EQ(domain["drive_erase"]["physical"]["2"]["state"], Erase::STATE_COMPLETED);
    EXPECT_EQ(domain["drive_erase"]["logical"]["5"]["state"], Erase::STATE_COMPLETED);
    EXPECT_FALSE(Erase::advance(document));

    // A stop of an ended erase gives the drive back: no state, no report.
    ASSERT_TRUE(sendRequest(domain, requestOf(domain, {{24 + 4, 0x0002}})).changed);
    EXPECT_FALSE(domain["drive_erase"]["physical"].contains("2"));
    EXPECT_EQ(domain["physical_drives"][2]["identify_physical_drive"]["wExtraDeviceFlags"], 0);
}

}  // namespace

}  // namespace drive_erase_test
