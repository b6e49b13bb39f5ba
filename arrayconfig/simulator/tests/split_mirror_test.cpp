// The stand-in's split mirrors on split_mirrors.json: the mirror-pair table
// (0x5D) worked out by hand from each layout, the split and join requests
// (0x5E) it carries out, and the ones it refuses with the document as it was.
// Drives 0-1 hold a RAID 1 (unit 0), 2-5 two RAID 1+0 (units 1 and 2), 6-8 a
// RAID 1ADM (unit 3), 9-11 a RAID 5 (unit 4).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bmic_commands.h"
#include "configuration.h"
#include "state_store.h"
#include "testing/test_support.h"

using namespace StandIn;
using StandInTest::get;
using StandInTest::put;

namespace split_mirror_test {

constexpr std::uint8_t SENSE_CONFIGURATION = 0x50;
constexpr std::uint8_t PAIR_INFO = 0x5D;
constexpr std::uint8_t JOIN_SPLIT = 0x5E;
// Offsets in the 512-byte configuration record.
constexpr std::size_t ASSIGNED = 10, FAULT_TOLERANCE = 12, SMALL_MAP = 46, BREAK_UP = 56, OTHER_SIGNATURE = 58,
                      BIOS_DISABLE = 73, BIG_MAP = 98, OTHER_NUMBER = 232, SIGNATURE = 0;

class SplitMirrorCommands : public ::testing::Test {
protected:
    void SetUp() override { load(); }
    void load() {
        std::string source;
        m_document = StateStore::load(StandInTest::fixturePath(m_fixture), "", source);
        m_model.build(m_document);
    }
    Json& controller() { return m_document["controllers"][0]; }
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
    std::vector<std::uint8_t> sense(std::uint8_t opcode, std::uint16_t unit, std::size_t size = 512) {
        std::vector<std::uint8_t> data(size, 0);
        EXPECT_EQ(send(opcode, Mode::DATA_IN, data, unit).completion.commandStatus, CommandStatus::SUCCESS);
        return data;
    }
    // The unit's own record turned into a split or join request.
    std::vector<std::uint8_t> request(std::uint16_t unit, std::uint8_t flags, std::uint16_t mode,
                                      const std::vector<unsigned>& drives, std::uint16_t other,
                                      std::uint32_t otherSignature = 0) {
        std::vector<std::uint8_t> record = sense(SENSE_CONFIGURATION, unit);
        std::uint32_t map = 0;
        for (std::size_t i = 0; i < 16; ++i) record[BIG_MAP + i] = 0;
        for (const unsigned drive : drives) {
            record[BIG_MAP + drive / 8] = static_cast<std::uint8_t>(record[BIG_MAP + drive / 8] | (1u << (drive % 8)));
            map |= 1u << drive;
        }
        put(record.data(), SMALL_MAP, 4, map);
        put(record.data(), ASSIGNED, 2, drives.size());
        put(record.data(), FAULT_TOLERANCE, 2, mode);
        record[BREAK_UP] = flags;
        put(record.data(), OTHER_SIGNATURE, 4, otherSignature);
        put(record.data(), OTHER_NUMBER, 2, other);
        return record;
    }
    std::vector<std::uint64_t> drivesOf(std::uint16_t unit) {
        const auto view = Configuration::findLogicalDrive(controller(), unit);
        return view ? view->drives : std::vector<std::uint64_t>();
    }
    std::string raidOf(std::uint16_t unit) {
        const Json* entry = Configuration::logicalDriveEntry(controller(), unit);
        return entry ? memberText(*entry, "raid", "0") : "";
    }
    const char* m_fixture = "split_mirrors.json";
    Json m_document;
    ObjectModel m_model;
};

TEST_F(SplitMirrorCommands, PairTablesFollowTheLayout) {
    // Three-way groups in the fixture are all group 0; a RAID 1+0ADM on six
    // drives shows two groups: position j in group j mod 2.
    Json& arrays = controller()["arrays"];
    arrays[2]["drives"] = {6, 7, 8, 9, 10, 11};
    arrays[2]["logical_drives"][0]["raid"] = "10ADM";
    arrays[2]["logical_drives"][0]["blocks_per_drive"] = 514112;
    arrays.erase(3);
    m_model.build(m_document);
    struct Row {
        const char* name;
        std::uint16_t unit;
        std::vector<std::pair<unsigned, unsigned>> entries;  // drive index, pair entry
    };
    const Row rows[] = {
        {"RAID 1 pairs its two drives", 0, {{0, 1}, {1, 0}}},
        {"RAID 1+0 pairs the halves of its drive list", 1, {{2, 4}, {3, 5}, {4, 2}, {5, 3}}},
        {"RAID 1+0ADM groups every other drive", 3, {{6, 0}, {7, 1}, {8, 0}, {9, 1}, {10, 0}, {11, 1}}},
    };
    for (const Row& row : rows) {
        const auto table = sense(PAIR_INFO, row.unit, 1024);
        for (const auto& [drive, entry] : row.entries) EXPECT_EQ(get(table.data(), 2 * drive, 2), entry) << row.name;
        EXPECT_EQ(get(table.data(), 516, 4), 1024u) << row.name;
    }
}

TEST_F(SplitMirrorCommands, AControllerOfMoreThan128DrivesAppendsEveryDrivesEntry) {
    // 256 drive indexes: 512 bytes of entries behind the 1,024-byte record.
    controller()["identify_controller"]["wMaximumPhysicalDevicesSupported"] = 256;
    const auto table = sense(PAIR_INFO, 1, 1536);
    EXPECT_EQ(get(table.data(), 512, 2), 1024u);
    EXPECT_EQ(get(table.data(), 514, 2), 256u);
    EXPECT_EQ(get(table.data(), 516, 4), 1536u);
    // RAID 1+0 on drives 2-5: 2 with 4, 3 with 5, in both tables; every
    // other entry 0.
    const std::pair<unsigned, unsigned> pairs[] = {{2, 4}, {3, 5}, {4, 2}, {5, 3}};
    for (unsigned drive = 0; drive < 256; ++drive) {
        unsigned partner = 0;
        for (const auto& [own, other] : pairs)
            if (own == drive) partner = other;
        EXPECT_EQ(get(table.data(), 1024 + 2 * drive, 2), partner) << drive;
        EXPECT_EQ(get(table.data(), 2 * drive, 2), partner) << drive;
    }
    // A 1,024-byte transfer gets the record and is told there is more.
    std::vector<std::uint8_t> first(1024, 0);
    EXPECT_EQ(send(PAIR_INFO, Mode::DATA_IN, first, 1).completion.commandStatus, CommandStatus::DATA_OVERRUN);
    EXPECT_EQ(get(first.data(), 516, 4), 1536u);
}

TEST_F(SplitMirrorCommands, RefusedSplitsChangeNothing) {
    struct Row {
        const char* name;
        std::uint16_t unit;
        std::uint16_t mode;
        std::vector<unsigned> drives;
        std::uint16_t other;
    };
    const Row rows[] = {
        {"both drives of the pair", 0, 0, {0, 1}, 7},
        {"no drive", 0, 0, {}, 7},
        {"a drive of another array", 0, 0, {2}, 7},
        {"two drives of one RAID 1+0 pair", 1, 0, {2, 4}, 7},
        {"the level kept", 0, 2, {0}, 7},
        {"one drive of a three-way group", 3, 2, {6}, 7},
        {"a three-way mirror split to RAID 0", 3, 0, {6, 7}, 7},
        {"the other half's number taken", 0, 0, {0}, 1},
        {"the other half's number at the limit", 0, 0, {0}, 32},
        {"not a mirror", 4, 0, {9}, 7},
        {"no logical drive at the unit", 9, 0, {0}, 7},
    };
    for (const Row& row : rows) {
        load();
        const Json before = m_document;
        auto payload = row.unit == 9 ? request(0, 1, row.mode, row.drives, row.other, 0x1234)
                                     : request(row.unit, 1, row.mode, row.drives, row.other, 0x1234);
        const auto result = send(JOIN_SPLIT, Mode::DATA_OUT, payload, row.unit);
        EXPECT_EQ(result.completion.commandStatus, CommandStatus::INVALID) << row.name;
        EXPECT_FALSE(result.changed) << row.name;
        EXPECT_EQ(m_document, before) << row.name;
    }
}

TEST_F(SplitMirrorCommands, ASplitHidesTheNewHalfAndAJoinMergesItBack) {
    auto split = request(0, 1, 0, {0}, 7, 0x0BADCAFE);
    split[BIOS_DISABLE] = 0x02;
    ASSERT_TRUE(send(JOIN_SPLIT, Mode::DATA_OUT, split, 0).changed);
    EXPECT_EQ(raidOf(0), "0");
    EXPECT_EQ(drivesOf(0), (std::vector<std::uint64_t>{0}));
    EXPECT_EQ(raidOf(7), "0");
    EXPECT_EQ(drivesOf(7), (std::vector<std::uint64_t>{1}));
    EXPECT_EQ(controller()["arrays"].size(), 5u);
    // Each half names the other; only the new half is hidden; both keep the
    // data.
    const auto own = sense(SENSE_CONFIGURATION, 0);
    const auto half = sense(SENSE_CONFIGURATION, 7);
    EXPECT_EQ(get(half.data(), SIGNATURE, 4), 0x0BADCAFEu);
    EXPECT_EQ(get(own.data(), OTHER_SIGNATURE, 4), 0x0BADCAFEu);
    EXPECT_EQ(get(half.data(), OTHER_SIGNATURE, 4), get(own.data(), SIGNATURE, 4));
    EXPECT_EQ(half[BIOS_DISABLE] & 0x02, 0x02);
    EXPECT_EQ(own[BIOS_DISABLE] & 0x02, 0);
    EXPECT_EQ(Configuration::logicalDriveEntry(controller(), 7)->at("block_data"),
              Configuration::logicalDriveEntry(controller(), 0)->at("block_data"));
    // A half that is no mirror has no pairs.
    EXPECT_EQ(get(sense(PAIR_INFO, 0, 1024).data(), 0, 2), 0u);

    // A join naming a logical drive that is not the other half, or another
    // drive set, is refused.
    const Json splitState = m_document;
    auto stranger = request(0, 2, 2, {0, 2, 3, 4, 5}, 1);
    EXPECT_FALSE(send(JOIN_SPLIT, Mode::DATA_OUT, stranger, 0).changed);
    auto wrongDrives = request(0, 2, 2, {0}, 7);
    EXPECT_FALSE(send(JOIN_SPLIT, Mode::DATA_OUT, wrongDrives, 0).changed);
    EXPECT_EQ(m_document, splitState);

    auto join = request(0, 2, 2, {0, 1}, 7);
    ASSERT_TRUE(send(JOIN_SPLIT, Mode::DATA_OUT, join, 0).changed);
    EXPECT_EQ(raidOf(0), "1");
    EXPECT_EQ(drivesOf(0), (std::vector<std::uint64_t>{0, 1}));
    EXPECT_EQ(Configuration::logicalDriveEntry(controller(), 7), nullptr);
    EXPECT_EQ(controller()["arrays"].size(), 4u);
    EXPECT_EQ(get(sense(SENSE_CONFIGURATION, 0).data(), OTHER_SIGNATURE, 4), 0u);
}

TEST_F(SplitMirrorCommands, AHalfSplitArrayStaysOneArray) {
    // Array B holds two RAID 1+0 logical drives, 1 and 2.
    auto first = request(1, 1, 0, {2, 3}, 8, 0x100);
    ASSERT_TRUE(send(JOIN_SPLIT, Mode::DATA_OUT, first, 1).changed);
    EXPECT_EQ(controller()["arrays"].size(), 4u);
    EXPECT_EQ(drivesOf(1), (std::vector<std::uint64_t>{2, 3}));
    EXPECT_EQ(drivesOf(8), (std::vector<std::uint64_t>{4, 5}));
    EXPECT_EQ(drivesOf(2), (std::vector<std::uint64_t>{2, 3, 4, 5}));
    EXPECT_NO_THROW(Configuration::check(controller(), "half split"));

    auto last = request(2, 1, 0, {2, 3}, 9, 0x200);
    ASSERT_TRUE(send(JOIN_SPLIT, Mode::DATA_OUT, last, 2).changed);
    ASSERT_EQ(controller()["arrays"].size(), 5u);
    EXPECT_EQ(controller()["arrays"][1]["drives"], Json({2, 3}));
    EXPECT_EQ(controller()["arrays"][1]["logical_drives"].size(), 2u);
    EXPECT_EQ(drivesOf(9), (std::vector<std::uint64_t>{4, 5}));
}

// The re-mirror's join on transformations_moves.json: logical drive 0, a
// RAID 0 on drives 0-1 (514,112 blocks per drive from block 0), takes in a
// hidden RAID 0 copy at unit 4 on unassigned drives 8-9 and becomes a RAID
// 1+0 over all four; the copy's number is free again. The join names no
// signature: the copy is no split half.
class RemirrorJoinCommands : public SplitMirrorCommands {
protected:
    RemirrorJoinCommands() { m_fixture = "transformations_moves.json"; }
    struct Copy {
        std::vector<unsigned> drives{8, 9};
        bool hidden = true;
        std::uint32_t dataOffset = 0;
        std::uint64_t blocks = 1028160;
    };
    // Logical drive 0's record on the copy's drives, as the re-mirror makes it.
    void makeCopy(const Copy& copy) {
        auto record = request(0, 0, 0, copy.drives, 0);
        put(record.data(), SIGNATURE, 4, 0x7E7E0001u);
        put(record.data(), BLOCKS, 8, copy.blocks);
        put(record.data(), DATA_OFFSET, 4, copy.dataOffset);
        record[BIOS_DISABLE] = static_cast<std::uint8_t>(copy.hidden ? record[BIOS_DISABLE] | 0x02 : 0);
        ASSERT_TRUE(send(SET_CONFIGURATION, Mode::DATA_OUT, record, COPY).changed);
    }
    BmicResult join(const std::vector<unsigned>& drives, std::uint16_t mode = 2, std::uint8_t flags = 2) {
        auto record = request(0, flags, mode, drives, COPY);
        return send(JOIN_SPLIT, Mode::DATA_OUT, record, 0);
    }
    static constexpr std::uint8_t SET_CONFIGURATION = 0x51;
    static constexpr std::uint16_t COPY = 4;
    static constexpr std::size_t BLOCKS = 16, DATA_OFFSET = 66;
};

TEST_F(RemirrorJoinCommands, TheCopyBecomesTheMirrorHalfAndItsNumberIsFreed) {
    const auto signature = get(sense(SENSE_CONFIGURATION, 0).data(), SIGNATURE, 4);
    makeCopy({});
    ASSERT_EQ(controller()["arrays"].size(), 4u);
    const auto result = join({0, 1, 8, 9});
    ASSERT_EQ(result.completion.commandStatus, CommandStatus::SUCCESS);
    ASSERT_TRUE(result.changed);

    EXPECT_EQ(Configuration::logicalDriveEntry(controller(), COPY), nullptr);
    const Json& arrays = controller()["arrays"];
    ASSERT_EQ(arrays.size(), 3u);
    EXPECT_EQ(arrays[0]["id"], "A");
    EXPECT_EQ(arrays[0]["drives"], Json({0, 1, 8, 9}));
    const auto view = Configuration::findLogicalDrive(controller(), 0);
    ASSERT_TRUE(view);
    EXPECT_EQ(memberText(*view->logicalDrive, "raid", ""), "10");
    EXPECT_EQ(view->blocks, 1028160u);
    EXPECT_EQ(view->dataOffset, 0u);
    EXPECT_EQ(view->blocksPerDrive, 514112u);
    // The new half is built from the old one: recovering until the next start.
    EXPECT_EQ(memberNumber(*view->logicalDrive, "unit_status", 0), 5u);
    // Pairs of the RAID 1+0 over drives 0, 1, 8, 9: 0 with 8, 1 with 9.
    const auto pairs = sense(PAIR_INFO, 0, 1024);
    for (const auto& [drive, partner] : std::vector<std::pair<unsigned, unsigned>>{{0, 8}, {1, 9}, {8, 0}, {9, 1}})
        EXPECT_EQ(get(pairs.data(), 2 * drive, 2), partner) << drive;
    const auto record = sense(SENSE_CONFIGURATION, 0);
    EXPECT_EQ(get(record.data(), SIGNATURE, 4), signature);
    EXPECT_EQ(get(record.data(), FAULT_TOLERANCE, 2), 2u);
    EXPECT_EQ(get(record.data(), OTHER_NUMBER, 2), 0u);
    EXPECT_EQ(get(record.data(), BIG_MAP, 2), 0x0303u);
    EXPECT_NO_THROW(Configuration::check(controller(), "re-mirrored"));
}

TEST_F(RemirrorJoinCommands, JoinsOfAnythingButTheUnitsCopyChangeNothing) {
    struct Row {
        const char* name;
        Copy copy;
        std::vector<unsigned> joined;
        std::uint16_t mode;
        std::uint8_t flags;
    };
    const Row rows[] = {
        {"a copy the host can see", {{8, 9}, false, 0, 1028160}, {0, 1, 8, 9}, 2, 2},
        {"a copy on one drive fewer", {{8}, true, 0, 1028160}, {0, 1, 8}, 2, 2},
        {"a copy at another data offset", {{8, 9}, true, 2048, 1028160}, {0, 1, 8, 9}, 2, 2},
        {"a copy holding fewer blocks", {{8, 9}, true, 0, 1020000}, {0, 1, 8, 9}, 2, 2},
        {"the record missing a drive of the copy", {}, {0, 1, 8}, 2, 2},
        {"a three-way mirror asked for", {}, {0, 1, 8, 9}, 6, 2},
        {"a rollback instead of a join", {}, {0, 1, 8, 9}, 2, 0x0E},
    };
    for (const Row& row : rows) {
        load();
        makeCopy(row.copy);
        const Json before = m_document;
        const auto result = join(row.joined, row.mode, row.flags);
        EXPECT_EQ(result.completion.commandStatus, CommandStatus::INVALID) << row.name;
        EXPECT_FALSE(result.changed) << row.name;
        EXPECT_EQ(m_document, before) << row.name;
    }
}

}  // namespace split_mirror_test
