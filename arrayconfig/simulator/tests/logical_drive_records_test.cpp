// A logical drive's configuration record comes back from the next sense with
// every byte the program wrote, named or not, and the configuration lock
// answers each host as the controller does.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bmic_commands.h"
#include "configuration.h"
#include "state_store.h"
#include "testing/test_support.h"
#include "written_blocks.h"

namespace logical_drive_records_test {

using namespace StandIn;

namespace {

constexpr std::uint8_t SENSE_LOGICAL_DRIVE_CONFIGURATION = 0x50;
constexpr std::uint8_t SET_LOGICAL_DRIVE_CONFIGURATION = 0x51;
constexpr std::uint8_t LOCK_MANAGEMENT = 0xD4;
constexpr std::size_t RECORD = 512;

class LogicalDriveRecordsTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string source;
        m_document = StateStore::load(StandInTest::fixturePath("settings_controller.json"), "", source);
        m_model.build(m_document);
    }
    SimObject controller() { return *m_model.find(m_model.handleOf("slot3")); }
    BmicCall call(std::uint8_t opcode, std::uint32_t mode, std::vector<std::uint8_t>& data, std::uint16_t unit,
                  std::uint32_t parameter = 0) {
        BmicCall bmic;
        bmic.opcode = opcode;
        bmic.mode = mode;
        bmic.unit = unit;
        bmic.parameter = parameter;
        bmic.data = data.data();
        bmic.dataLength = static_cast<std::uint32_t>(data.size());
        return bmic;
    }
    std::vector<std::uint8_t> sense(std::uint16_t unit) {
        std::vector<std::uint8_t> record(RECORD, 0);
        executeBmic(m_document, controller(), call(SENSE_LOGICAL_DRIVE_CONFIGURATION, Mode::DATA_IN, record, unit));
        return record;
    }
    // As the library handles a data-out command: changes noted, the command
    // run, the record kept when it was taken.
    std::string write(std::uint16_t unit, std::vector<std::uint8_t> record) {
        const BmicCall bmic = call(SET_LOGICAL_DRIVE_CONFIGURATION, Mode::DATA_OUT, record, unit);
        const std::string changed = WrittenBlocks::changedOffsets(m_document, controller(), bmic);
        if (executeBmic(m_document, controller(), bmic).changed) WrittenBlocks::keep(m_document, controller(), bmic);
        return changed;
    }
    Json& domain() { return m_document[controller().domain]; }
    Json m_document;
    ObjectModel m_model;
};

TEST_F(LogicalDriveRecordsTest, EveryWrittenByteOfARecordComesBack) {
    struct Row {
        const char* name;
        std::vector<std::pair<std::size_t, std::uint8_t>> bytes;
        const char* changed;
    };
    const Row rows[] = {
        {"accelerated path flag", {{26, 0x08}}, "26"},
        {"boot disable flag and property", {{73, 1}, {87, 2}}, "73,87"},
        {"other signature", {{58, 0x11}, {59, 0x22}}, "58-59"},
        {"backup time stamp", {{89, 0x44}, {92, 0x55}}, "89,92"},
        {"cache limits behind the named members", {{279, 16}, {280, 32}}, "279-280"},
        {"reserved tail byte", {{511, 0xA5}}, "511"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SetUp();
        std::vector<std::uint8_t> record = sense(0);
        for (const auto& [at, value] : row.bytes) record[at] = value;
        EXPECT_EQ(write(0, record), row.changed);
        EXPECT_EQ(sense(0), record);
        // The state file keeps it for the next run.
        const Json saved = Json::parse(m_document.dump());
        EXPECT_TRUE(Configuration::logicalDriveEntry(const_cast<Json&>(saved)[controller().domain], 0)
                        ->contains("logical_drive_config_bytes"));
    }
}

TEST_F(LogicalDriveRecordsTest, AMemberTheFixtureSetsTakesTheWrittenValue) {
    (*Configuration::logicalDriveEntry(domain(), 3))["logical_drive_config"] = {{"bMoreUnitFlags", 0x01}};
    std::vector<std::uint8_t> record = sense(3);
    ASSERT_EQ(record[26], 0x01);
    record[26] = 0x09;
    EXPECT_EQ(write(3, record), "26");
    EXPECT_EQ(sense(3)[26], 0x09);
}

TEST_F(LogicalDriveRecordsTest, ARecordKeptIsTheDrivesOwn) {
    // The other logical drives answer as before; a drive deleted and made
    // again under its number does not answer with its old record.
    const std::vector<std::uint8_t> other = sense(3);
    std::vector<std::uint8_t> record = sense(0);
    record[73] = 1;
    write(0, record);
    EXPECT_EQ(sense(3), other);
    std::vector<std::uint8_t> gone(RECORD, 0);
    write(0, gone);
    EXPECT_EQ(Configuration::logicalDriveEntry(domain(), 0), nullptr);
}

TEST(ConfigurationLock, EachHostIsAnsweredAsTheControllerDoes) {
    constexpr std::uint32_t TAKE = 0x80002400;
    constexpr std::uint32_t RELEASE = 0x80000000;
    struct Row {
        const char* name;
        const char* ownerBefore;  // empty: free
        std::uint32_t parameter;
        std::uint32_t answer;
        const char* ownerAfter;
        bool changed;
    };
    const Row rows[] = {
        {"free lock taken", "", TAKE, 1, "this", true},
        {"taken again by its holder", "this", TAKE, 8, "this", false},
        {"held by another host", "other", TAKE, 4, "other", false},
        {"released by its holder", "this", RELEASE, 1, "", true},
        {"release of another host's lock", "other", RELEASE, 4, "other", false},
        {"release of a free lock", "", RELEASE, 1, "", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::string source;
        Json document = StateStore::load(StandInTest::fixturePath("settings_controller.json"), "", source);
        ObjectModel model;
        model.build(document);
        const SimObject target = *model.find(model.handleOf("slot3"));
        Json& domain = document[target.domain];
        if (*row.ownerBefore != '\0') domain["configuration_lock_owner"] = row.ownerBefore;
        std::vector<std::uint8_t> reply(4, 0xEE);
        BmicCall bmic;
        bmic.opcode = LOCK_MANAGEMENT;
        bmic.mode = Mode::DATA_IN;
        bmic.parameter = row.parameter;
        bmic.data = reply.data();
        bmic.dataLength = 4;
        const BmicResult result = executeBmic(document, target, bmic);
        EXPECT_EQ(result.changed, row.changed);
        EXPECT_EQ(reply, (std::vector<std::uint8_t>{static_cast<std::uint8_t>(row.answer), 0, 0, 0}));
        EXPECT_EQ(domain.value("configuration_lock_owner", std::string()), row.ownerAfter);
    }
    // Any other parameter is refused.
    std::string source;
    Json document = StateStore::load(StandInTest::fixturePath("settings_controller.json"), "", source);
    ObjectModel model;
    model.build(document);
    std::vector<std::uint8_t> reply(4, 0);
    BmicCall bmic;
    bmic.opcode = LOCK_MANAGEMENT;
    bmic.mode = Mode::DATA_IN;
    bmic.parameter = 0x80001234;
    bmic.data = reply.data();
    bmic.dataLength = 4;
    EXPECT_NE(executeBmic(document, *model.find(model.handleOf("slot3")), bmic).completion.commandStatus, 0);
}

}  // namespace

}  // namespace logical_drive_records_test
