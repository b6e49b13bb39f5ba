// The ATA commands: the register block and transfer they hand to a VQDevice,
// the text byte-pair swap of IDENTIFY DEVICE data, and that finish runs only
// after a successful send.
#include "commands/ata_command.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace ata_command_test {

namespace {

// Records the request and answers with a chosen outcome; identify data is
// filled with each byte's own offset.
class RecordingDevice : public VQDevice {
public:
    bool answer = true;
    std::uint8_t scsiStatus = 0;
    ScsiRequest seen;
    int sends = 0;

    bool send(ScsiRequest& request) override {
        ++sends;
        seen = request;
        auto* data = static_cast<std::uint8_t*>(request.dataBuffer);
        for (std::uint32_t i = 0; i < request.dataLength; ++i) data[i] = static_cast<std::uint8_t>(i);
        request.scsiStatus = scsiStatus;
        return answer;
    }
};

std::vector<std::uint8_t> registers(const ScsiRequest& request) {
    return std::vector<std::uint8_t>(request.commandArea, request.commandArea + ScsiRequest::COMMAND_AREA_SIZE);
}

TEST(AtaCommands, IdentifyAsksForFiveHundredTwelveBytesAndSwapsItsTexts) {
    RecordingDevice device;
    ATAIdentify identify;
    EXPECT_TRUE(identify.execute(device));
    EXPECT_TRUE(device.seen.bypassCacheLookup);
    EXPECT_EQ(device.seen.direction, ScsiDirection::DATA_IN);
    EXPECT_EQ(device.seen.dataLength, 512u);
    // Previous registers all 0; current: command EC only.
    EXPECT_EQ(registers(device.seen),
              (std::vector<std::uint8_t>{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xEC, 0}));
    // Text ranges swapped pair by pair, everything else as received.
    const std::uint8_t* data = identify.data();
    struct Range {
        std::size_t first, length;
    };
    const Range swapped[] = {{20, 20}, {46, 8}, {54, 40}, {216, 8}};
    for (std::size_t i = 0; i < 512; ++i) {
        std::size_t expected = i;
        for (const auto& range : swapped)
            if (i >= range.first && i < range.first + range.length) expected = i ^ 1;
        EXPECT_EQ(data[i], static_cast<std::uint8_t>(expected)) << i;
    }
}

TEST(AtaCommands, ReadLogExtPutsPageCountAndLogAddressInTheCurrentRegisters) {
    RecordingDevice device;
    std::uint8_t buffer[512];
    ATAReadLogExt read(0xB6, 1, buffer, 512);
    EXPECT_TRUE(read.execute(device));
    EXPECT_EQ(registers(device.seen), (std::vector<std::uint8_t>{0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0xB6, 0, 0, 0, 0x2F, 0}));
    EXPECT_EQ(device.seen.dataBuffer, buffer);
    EXPECT_EQ(device.seen.dataLength, 512u);
    EXPECT_EQ(buffer[21], 21) << "log data is not swapped";
}

TEST(AtaCommands, FinishRunsOnlyAfterASuccessfulSend) {
    struct Row {
        const char* name;
        bool answer;
        std::uint8_t scsiStatus;
    };
    const Row rows[] = {{"driver failure", false, 0}, {"check condition", false, 2}, {"good", true, 0}};
    for (const auto& row : rows) {
        RecordingDevice device;
        device.answer = row.answer;
        device.scsiStatus = row.scsiStatus;
        ATAIdentify identify;
        EXPECT_EQ(identify.execute(device), row.answer) << row.name;
        // Unswapped serial-number bytes show that finish did not run.
        EXPECT_EQ(identify.data()[20], row.answer ? 21 : 20) << row.name;
        EXPECT_EQ(device.sends, 1) << row.name;
    }
}

}  // namespace

}  // namespace ata_command_test
