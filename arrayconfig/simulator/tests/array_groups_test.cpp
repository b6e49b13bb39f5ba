// Arrays as the logical drives that share drives, on transformations.json:
// B holds logical drives 1 and 2 back to back on drives 2-4 (RAID 5, 514,112
// blocks per drive). A transformation writes them onto drives 2-4 and 10 one
// at a time; in between the array is still one array over the union of their
// drives, each logical drive reporting its own drive set. A record that would
// join two arrays is refused with the document unchanged.
#include <gtest/gtest.h>

#include <vector>

#include "bmic_commands.h"
#include "state_store.h"
#include "testing/test_support.h"

using namespace StandIn;
using StandInTest::get;
using StandInTest::put;

namespace array_groups_test {

constexpr std::uint8_t SENSE_CONFIGURATION = 0x50;
constexpr std::uint8_t CHANGE_CONFIGURATION = 0x54;
// Offsets in the 512-byte configuration record.
constexpr std::size_t ASSIGNED = 10, SMALL_MAP = 46, DATA_OFFSET = 66, BIG_MAP = 98;

class ArrayGroups : public ::testing::Test {
protected:
    void SetUp() override {
        std::string source;
        m_document = StateStore::load(StandInTest::fixturePath("transformations.json"), "", source);
        m_model.build(m_document);
    }
    BmicResult send(std::uint8_t opcode, std::uint32_t mode, std::vector<std::uint8_t>& data, std::uint16_t unit) {
        BmicCall call;
        call.opcode = opcode;
        call.unit = unit;
        call.mode = mode;
        call.data = data.data();
        call.dataLength = static_cast<std::uint32_t>(data.size());
        const SimObject object = *m_model.find(m_model.handleOf("slot1"));
        return executeBmic(m_document, object, call);
    }
    std::vector<std::uint8_t> sense(std::uint16_t unit) {
        std::vector<std::uint8_t> record(512, 0);
        EXPECT_EQ(send(SENSE_CONFIGURATION, Mode::DATA_IN, record, unit).completion.commandStatus,
                  CommandStatus::SUCCESS);
        return record;
    }
    // The unit's own record on other drives at another offset.
    BmicResult change(std::uint16_t unit, const std::vector<unsigned>& drives, std::uint32_t offset) {
        std::vector<std::uint8_t> record = sense(unit);
        for (std::size_t i = 0; i < 16; ++i) record[BIG_MAP + i] = 0;
        for (const unsigned drive : drives) record[BIG_MAP + drive / 8] |= static_cast<std::uint8_t>(1u << (drive % 8));
        put(record.data(), ASSIGNED, 2, drives.size());
        put(record.data(), DATA_OFFSET, 4, offset);
        return send(CHANGE_CONFIGURATION, Mode::DATA_OUT, record, unit);
    }
    // The data drives the unit reports, as the 16-bit small map.
    std::uint64_t reportedDrives(std::uint16_t unit) { return get(sense(unit).data(), SMALL_MAP, 2); }
    const Json& arrays() { return m_document["controllers"][0]["arrays"]; }

    Json m_document;
    ObjectModel m_model;
};

constexpr std::uint64_t OLD_DRIVES = 0x001C;  // drives 2, 3, 4
constexpr std::uint64_t NEW_DRIVES = 0x041C;  // drives 2, 3, 4, 10
// On four drives (three data drives) each logical drive takes 342,784 blocks.
constexpr std::uint32_t SECOND_OFFSET = 342784;

TEST_F(ArrayGroups, AHalfWrittenArrayStaysOneArrayOverTheUnionOfItsDrives) {
    ASSERT_EQ(change(1, {2, 3, 4, 10}, 0).completion.commandStatus, CommandStatus::SUCCESS);
    ASSERT_EQ(arrays().size(), 4u);
    EXPECT_EQ(arrays()[1]["id"], "B");
    EXPECT_EQ(arrays()[1]["drives"], Json({2, 3, 4, 10}));
    EXPECT_EQ(arrays()[1]["logical_drives"].size(), 2u);
    EXPECT_EQ(reportedDrives(1), NEW_DRIVES);
    EXPECT_EQ(reportedDrives(2), OLD_DRIVES);
    // The spare stays the array's.
    EXPECT_EQ(arrays()[1]["spares"], Json({5}));

    ASSERT_EQ(change(2, {2, 3, 4, 10}, SECOND_OFFSET).completion.commandStatus, CommandStatus::SUCCESS);
    EXPECT_EQ(arrays()[1]["drives"], Json({2, 3, 4, 10}));
    EXPECT_EQ(reportedDrives(2), NEW_DRIVES);
    for (const auto& logicalDrive : arrays()[1]["logical_drives"]) EXPECT_FALSE(logicalDrive.contains("drives"));
}

TEST_F(ArrayGroups, ALogicalDriveLeavingItsDrivesFreesThem) {
    // Both logical drives of B onto drives 10, 11 and 16, one after the other:
    // after the first, two arrays; after the second, drives 2-4 are unused.
    ASSERT_EQ(change(1, {10, 11, 16}, 0).completion.commandStatus, CommandStatus::SUCCESS);
    EXPECT_EQ(arrays().size(), 5u);
    ASSERT_EQ(change(2, {10, 11, 16}, 514112).completion.commandStatus, CommandStatus::SUCCESS);
    ASSERT_EQ(arrays().size(), 4u);
    const Json& moved = arrays()[3];
    EXPECT_EQ(moved["drives"], Json({10, 11, 16}));
    EXPECT_EQ(moved["logical_drives"].size(), 2u);
    for (const auto& array : arrays())
        for (const auto& drive : array["drives"]) {
            const auto index = drive.get<unsigned>();
            EXPECT_TRUE(index < 2 || index > 4) << index;
        }
}

TEST_F(ArrayGroups, ARecordReachingIntoAnotherArrayIsRefused) {
    const Json before = m_document;
    // Drive 6 is a data drive of C.
    EXPECT_EQ(change(1, {2, 3, 4, 6}, 0).completion.commandStatus, CommandStatus::INVALID);
    EXPECT_EQ(m_document, before);
}

}  // namespace array_groups_test
