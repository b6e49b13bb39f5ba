/*
 * Tests the firmware update of a simulated controller with two banks, from the transfer in chunks
 * to the restart that puts a new image into use. A transfer frees the collect buffer, fills it
 * chunk by chunk and then sends the flash command, which judges the collected image and writes the
 * inactive bank. The running version changes only at a soft reset or power cycle. All steps work
 * on one JSON document, so every test depends on the state its earlier commands left there.
 */
#include "firmware_flash.h"

#include <gtest/gtest.h>

#include <functional>

#include "bmic_commands.h"
#include "testing/firmware_test_image.h"
#include "payload_fields.h"
#include "replies.h"
#include "state_store.h"
#include "testing/test_support.h"

namespace firmware_flash_test {

using namespace StandIn;

namespace {

constexpr std::uint8_t SOFT_RESET = 0x40;
constexpr std::uint8_t COLLECT = 0xD2;
constexpr std::uint8_t FREE = 0xD3;
constexpr std::uint8_t FLASH = 0xF7;
constexpr std::size_t CHUNK = 16384;

// Packs the chunk number and the chunk count with their low bytes in the lower half and their high
// bytes in the upper half. Chunk 2 of 3 gives 0x00000302, and chunk 258 of 300, that is 0x102 of
// 0x12C, gives 0x01012C02. Each value must fit in 16 bits.
std::uint32_t chunkParameter(std::uint32_t index, std::uint32_t count) {
    return (index & 0xFF) | (count & 0xFF) << 8 | (index >> 8) << 16 | (count >> 8) << 24;
}

class FirmwareBanks : public ::testing::Test {
protected:
    // Loads the fixture with an empty state path and replaces both members, so a test may call
    // this again to start over.
    void SetUp() override {
        std::string source;
        m_document = StateStore::load(StandInTest::fixturePath("flash_controller.json"), "", source);
        m_model.build(m_document);
    }
    BmicResult send(std::uint8_t opcode, std::uint32_t mode, std::uint32_t parameter = 0,
                    std::vector<std::uint8_t> data = {}) {
        BmicCall call;
        call.opcode = opcode;
        call.mode = mode;
        call.parameter = parameter;
        call.data = data.empty() ? nullptr : data.data();
        call.dataLength = static_cast<std::uint32_t>(data.size());
        const SimObject object = *m_model.find(m_model.handleOf("slot1"));
        return executeBmic(m_document, object, call);
    }
    // The image in collect-buffer chunks, sent in the order given (chunk
    // numbers from 1), then the flash command.
    BmicResult flash(const std::vector<std::uint8_t>& image, std::vector<std::uint32_t> order = {}) {
        // Rounds up so that a partial last chunk counts: 40000 bytes make 3 chunks, of 16384,
        // 16384 and 7232 bytes.
        const auto count = static_cast<std::uint32_t>((image.size() + CHUNK - 1) / CHUNK);
        if (order.empty())
            for (std::uint32_t n = 1; n <= count; ++n) order.push_back(n);
        // Drops chunks left from an earlier transfer, which would otherwise mix with this image.
        send(FREE, Mode::NO_DATA);
        for (const auto index : order) {
            const std::size_t from = (index - 1) * CHUNK;
            const std::size_t to = std::min(image.size(), from + CHUNK);
            const auto result = send(COLLECT, Mode::DATA_OUT, chunkParameter(index, count),
                                     std::vector<std::uint8_t>(image.begin() + from, image.begin() + to));
            // Every chunk must be accepted, even one that is repeated or out of order, because the
            // refusal is expected only from the flash command.
            EXPECT_EQ(result.completion.commandStatus, CommandStatus::SUCCESS);
        }
        return send(FLASH, Mode::NO_DATA);
    }
    // Decodes the version from the identify reply, as a client would see it, and not from the bank
    // records.
    std::string running() {
        Json& controller = m_document["controllers"][0];
        const Json fields = readFields(identifyControllerLayout(), Replies::identifyController(controller, controller).data());
        return fields["sRAMFirmwareRev"].get<std::string>();
    }
    Json m_document;
    ObjectModel m_model;
};

TEST_F(FirmwareBanks, AGoodImageGoesToTheInactiveBankAndRunsOnlyAfterAResetOrARestart) {
    const auto image = FirmwareTestImage::build("1.10", 40000);
    const auto result = flash(image);
    EXPECT_EQ(result.completion.commandStatus, CommandStatus::SUCCESS);
    EXPECT_TRUE(result.changed);
    EXPECT_EQ(running(), "1.00");
    const Json& banks = m_document["controllers"][0]["firmware"]["banks"];
    EXPECT_EQ(banks[0]["version"], "1.00");
    EXPECT_EQ(banks[1]["version"], "1.10");
    EXPECT_EQ(banks[1]["state"], "complete");

    // The restart is tried on a copy, so the original can still show that a soft reset activates
    // the same bank.
    Json restarted = m_document;
    EXPECT_TRUE(FirmwareFlash::powerCycle(restarted));
    EXPECT_EQ(restarted["controllers"][0]["identify_controller"]["sRAMFirmwareRev"], "1.10");
    EXPECT_FALSE(FirmwareFlash::powerCycle(restarted)) << "a second restart boots the same bank";

    send(SOFT_RESET, Mode::NO_DATA);
    EXPECT_EQ(running(), "1.10");
    // The next image goes to the bank now inactive, the first one.
    EXPECT_EQ(flash(FirmwareTestImage::build("1.20", 100)).completion.commandStatus, CommandStatus::SUCCESS);
    EXPECT_EQ(m_document["controllers"][0]["firmware"]["banks"][0]["version"], "1.20");
    EXPECT_EQ(running(), "1.10");
}

TEST_F(FirmwareBanks, ImagesAControllerCannotTakeAreRefusedAsAFlashErrorAndChangeNothing) {
    using Image = std::vector<std::uint8_t>;
    struct Row {
        const char* name;
        std::function<Image()> image;
        std::vector<std::uint32_t> order;
    };
    const auto good = [] { return FirmwareTestImage::build("1.10", 40000); };
    // Rows that alter a header field seal the header again, so that its CRC holds and the altered
    // field itself is what gets the image refused. The header CRC row leaves that step out on
    // purpose.
    const Row rows[] = {
        {"short header", [] { Image i = FirmwareTestImage::build("1.10", 64); i.resize(40); return i; }, {}},
        {"bad magic", [&] { Image i = good(); i[0] = 'X'; FirmwareTestImage::sealHeader(i); return i; }, {}},
        {"unknown format", [&] { Image i = good(); FirmwareTestImage::putLe32(i, 8, 2); FirmwareTestImage::sealHeader(i); return i; }, {}},
        {"header CRC", [&] { Image i = good(); i[13] ^= 1; return i; }, {}},
        {"body CRC", [&] { Image i = good(); i[20000] ^= 0x80; return i; }, {}},
        {"length field", [&] { Image i = good(); FirmwareTestImage::putLe32(i, 20, 39937); FirmwareTestImage::sealHeader(i); return i; }, {}},
        {"cut short", [&] { Image i = good(); i.resize(39999); return i; }, {}},
        {"another board", [] { return FirmwareTestImage::build("1.10", 40000, 0x15900102); }, {}},
        {"chunks out of order", good, {2, 1, 3}},
        {"a chunk missing", good, {1, 3}},
        {"a chunk twice", good, {1, 2, 2, 3}},
    };
    for (const auto& row : rows) {
        // Each row needs a fresh controller, so that nothing collected or written by the previous
        // row can affect it.
        SetUp();
        const auto result = flash(row.image(), row.order);
        EXPECT_EQ(result.completion.commandStatus, 0x00FF) << row.name;
        EXPECT_EQ(result.completion.scsiStatus, SCSI_CHECK_CONDITION) << row.name;
        EXPECT_EQ(result.completion.senseKey, SENSE_ILLEGAL_REQUEST) << row.name;
        EXPECT_EQ(result.completion.asc, 0x2C) << row.name;
        EXPECT_FALSE(result.changed) << row.name;
        EXPECT_EQ(m_document["controllers"][0]["firmware"]["banks"][1]["state"], "empty") << row.name;
        // A reset after the refusal must find nothing to activate, so the old version has to stay.
        send(SOFT_RESET, Mode::NO_DATA);
        EXPECT_EQ(running(), "1.00") << row.name;
    }
}

TEST_F(FirmwareBanks, APowerLossDuringTheFlashLeavesTheBankIncompleteAndTheOldFirmwareRunning) {
    send(FREE, Mode::NO_DATA);
    const auto image = FirmwareTestImage::build("1.10", 20000);
    send(COLLECT, Mode::DATA_OUT, chunkParameter(1, 2), std::vector<std::uint8_t>(image.begin(), image.begin() + CHUNK));
    send(COLLECT, Mode::DATA_OUT, chunkParameter(2, 2), std::vector<std::uint8_t>(image.begin() + CHUNK, image.end()));
    // Built by hand because the send helper has no way to set the power loss flag.
    BmicCall call;
    call.opcode = FLASH;
    call.mode = Mode::NO_DATA;
    call.powerLoss = true;
    const SimObject object = *m_model.find(m_model.handleOf("slot1"));
    // The interrupted flash still counts as a change, since the half-written bank must be
    // remembered across the restart.
    EXPECT_TRUE(executeBmic(m_document, object, call).changed);
    EXPECT_EQ(m_document["controllers"][0]["firmware"]["banks"][1]["state"], "incomplete");
    // An incomplete bank is not eligible to boot, so the power cycle reports no change.
    EXPECT_FALSE(FirmwareFlash::powerCycle(m_document));
    EXPECT_EQ(running(), "1.00");
    // A new transfer rewrites the bank whole.
    EXPECT_EQ(flash(image).completion.commandStatus, CommandStatus::SUCCESS);
    EXPECT_TRUE(FirmwareFlash::powerCycle(m_document));
    EXPECT_EQ(running(), "1.10");
}

TEST_F(FirmwareBanks, TheTableCrcAgreesWithTheBitwiseDefinition) {
    const std::string check = "123456789";
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(check.data());
    EXPECT_EQ(FirmwareFlash::crc32(bytes, check.size()), 0xCBF43926u);  // the published check value
    const auto image = FirmwareTestImage::build("9.99", 70000);
    // Compares two separate implementations over a longer input, where the short check string
    // alone might miss a wrong table entry.
    EXPECT_EQ(FirmwareFlash::crc32(image.data(), image.size()), FirmwareTestImage::crc32(image.data(), image.size()));
}

}  // namespace

}  // namespace firmware_flash_test
