// The changed bytes a data-out command shows in the log, and controller pages
// that come back from the next sense with every byte as written.
#include "written_blocks.h"

#include <gtest/gtest.h>

#include <vector>

#include "bmic_commands.h"
#include "payload_fields.h"
#include "replies.h"
#include "state_store.h"
#include "testing/test_support.h"

namespace written_blocks_test {

using namespace StandIn;

namespace {

constexpr std::uint8_t SET_CONTROLLER_PARAMETERS = 0x63;
constexpr std::uint8_t SENSE_CONTROLLER_PARAMETERS = 0x64;
constexpr std::uint8_t SET_MNP_DELAY = 0x62;
constexpr std::size_t BLOCK = 512;

class WrittenBlocksTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string source;
        m_document = StateStore::load(StandInTest::fixturePath("settings_controller.json"), "", source);
        m_model.build(m_document);
    }
    BmicCall call(std::uint8_t opcode, std::uint32_t mode, std::vector<std::uint8_t>& data) {
        BmicCall bmic;
        bmic.opcode = opcode;
        bmic.mode = mode;
        bmic.data = data.data();
        bmic.dataLength = static_cast<std::uint32_t>(data.size());
        return bmic;
    }
    SimObject controller() { return *m_model.find(m_model.handleOf("slot3")); }
    std::vector<std::uint8_t> sense() {
        std::vector<std::uint8_t> block(BLOCK, 0);
        executeBmic(m_document, controller(), call(SENSE_CONTROLLER_PARAMETERS, Mode::DATA_IN, block));
        return block;
    }
    // Writes the block as a data-out command is handled: changes noted
    // first, then the page, then the whole block kept.
    std::string write(std::uint8_t opcode, std::vector<std::uint8_t> block) {
        const BmicCall bmic = call(opcode, Mode::DATA_OUT, block);
        const std::string changed = WrittenBlocks::changedOffsets(m_document, controller(), bmic);
        if (executeBmic(m_document, controller(), bmic).changed) WrittenBlocks::keep(m_document, controller(), bmic);
        return changed;
    }
    Json m_document;
    ObjectModel m_model;
};

TEST_F(WrittenBlocksTest, ChangedOffsetsNameRunsOfBytesThatDifferFromTheSense) {
    struct Row {
        const char* name;
        std::vector<std::size_t> flipped;
        const char* changed;
    };
    const Row rows[] = {
        {"nothing", {}, "none"},
        {"one byte", {14}, "14"},
        {"a run and a lone byte", {82, 83, 84, 86}, "82-84,86"},
        {"first and last byte", {0, 511}, "0,511"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<std::uint8_t> block = sense();
        for (const auto at : row.flipped) block[at] ^= 0x5A;
        const BmicCall bmic = call(SET_CONTROLLER_PARAMETERS, Mode::DATA_OUT, block);
        EXPECT_EQ(WrittenBlocks::changedOffsets(m_document, controller(), bmic), row.changed);
    }
    // A record without a sense counterpart is compared with zeros.
    std::vector<std::uint8_t> delay(BLOCK, 0);
    delay[0] = 0x32;
    EXPECT_EQ(WrittenBlocks::changedOffsets(m_document, controller(), call(SET_MNP_DELAY, Mode::DATA_OUT, delay)), "0");
}

TEST_F(WrittenBlocksTest, BytesNoLayoutNamesComeBackAsWritten) {
    std::vector<std::uint8_t> block = sense();
    // Byte 500 lies past every named member of the parameter block.
    const std::size_t unnamed = 500;
    ASSERT_EQ(block[unnamed], 0);
    block[unnamed] = 0xA5;
    block[14] = 64;  // the rebuild priority, a named member
    EXPECT_EQ(write(SET_CONTROLLER_PARAMETERS, block), "14,500");
    const std::vector<std::uint8_t> again = sense();
    EXPECT_EQ(again, block);
    EXPECT_EQ(write(SET_CONTROLLER_PARAMETERS, block), "none");
}

}  // namespace

}  // namespace written_blocks_test
