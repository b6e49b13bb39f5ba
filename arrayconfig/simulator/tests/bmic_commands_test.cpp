/*
 * Exercises executeBmic on fixture documents: a test picks a target by name, sends an opcode with
 * a buffer, and checks the completion and, depending on the command, the returned bytes or the
 * changed document. Document and model are members of the test class, so what one call writes is
 * visible to the next call of the same test. load has to run before the first send, because target
 * names are resolved through the model.
 */
#include "bmic_commands.h"

#include <gtest/gtest.h>

#include "state_store.h"
#include "testing/test_support.h"

namespace bmic_commands_test {

using namespace StandIn;
using StandInTest::get;
using StandInTest::text;

namespace {

class BmicCommands : public ::testing::Test {
protected:
    // Replaces document and model together, which lets one test go through several fixtures in
    // turn.
    void load(const std::string& name) {
        std::string source;
        m_document = StateStore::load(StandInTest::fixturePath(name), "", source);
        m_model.build(m_document);
    }
    // The size of the vector is the transfer length the command sees, so each test chooses it on
    // purpose. The call's parameter field is not set here.
    BmicResult send(const std::string& target, std::uint8_t opcode, std::uint32_t mode, std::vector<std::uint8_t>& data,
                    std::uint16_t unit = 0) {
        BmicCall call;
        call.opcode = opcode;
        call.unit = unit;
        call.mode = mode;
        call.data = data.data();
        call.dataLength = static_cast<std::uint32_t>(data.size());
        // The result of find is dereferenced at once, so the target name must exist in the loaded
        // fixture.
        const SimObject object = *m_model.find(m_model.handleOf(target));
        return executeBmic(m_document, object, call);
    }
    Json m_document;
    ObjectModel m_model;
};

TEST_F(BmicCommands, SenseCommandsFillTheWholeTransfer) {
    load("raid_levels.json");
    // With this fill, a byte the command fails to write shows up; a buffer of zeros would hide it.
    std::vector<std::uint8_t> data(512, 0xEE);
    const auto result = send("slot3", 0x11, Mode::DATA_IN, data);
    EXPECT_EQ(result.completion.commandStatus, CommandStatus::SUCCESS);
    EXPECT_EQ(result.completion.scsiStatus, 0);
    EXPECT_FALSE(result.changed);
    EXPECT_EQ(get(data.data(), 196, 4), 512u);
    EXPECT_EQ(data[511], 0);  // reserved bytes are zero, not left as they were
}

// The payload here is 512 bytes. A 100-byte buffer receives its first part and DATA_OVERRUN; a
// 2048-byte buffer receives all of it and DATA_UNDERRUN. The short buffer starts as zeros, so the
// '5' at byte 5 proves that data is copied even when it does not fit.
TEST_F(BmicCommands, TransferLengthsOtherThanThePayloadsAreReported) {
    load("raid_levels.json");
    std::vector<std::uint8_t> shorter(100, 0);
    EXPECT_EQ(send("slot3", 0x11, Mode::DATA_IN, shorter).completion.commandStatus, CommandStatus::DATA_OVERRUN);
    EXPECT_EQ(shorter[5], '5');
    std::vector<std::uint8_t> longer(2048, 0xEE);
    EXPECT_EQ(send("slot3", 0x11, Mode::DATA_IN, longer).completion.commandStatus, CommandStatus::DATA_UNDERRUN);
    EXPECT_EQ(longer[511], 0);
    EXPECT_EQ(longer[512], 0xEE);  // nothing written beyond the payload
}

// The refusal must be told by the command status alone, with no sense data and no change to the
// document. All targets resolve in the model, so each refusal comes from executeBmic and not from
// a failed lookup.
TEST_F(BmicCommands, UnknownOpcodesWrongDirectionsAndNonRaidTargetsAreInvalid) {
    load("external_storage.json");
    std::vector<std::uint8_t> data(512, 0);
    struct Case {
        const char* name;
        const char* target;
        std::uint8_t opcode;
        std::uint32_t mode;
    };
    const Case cases[] = {
        {"unknown opcode", "vault1-A@fc0", 0xEB, Mode::DATA_IN},
        {"sense sent as data out", "vault1-A@fc0", 0x11, Mode::DATA_OUT},
        {"set sent as data in", "vault1-A@fc0", 0x63, Mode::DATA_IN},
        {"host device answers no BMIC", "fc0", 0x11, Mode::DATA_IN},
        {"drive answers no BMIC", "vault1:pd0", 0x11, Mode::DATA_IN},
    };
    for (const auto& entry : cases) {
        const auto result = send(entry.target, entry.opcode, entry.mode, data);
        EXPECT_EQ(result.completion.commandStatus, CommandStatus::INVALID) << entry.name;
        EXPECT_FALSE(result.completion.hasSense) << entry.name;
        EXPECT_FALSE(result.changed) << entry.name;
    }
}

// Reads the record through controller A, alters two fields, writes it through A and reads it back
// through B. Comparing all 512 bytes also catches a field that the write loses or the read builds
// differently.
TEST_F(BmicCommands, SetControllerParametersChangesWhatBothControllersOfASystemSense) {
    load("external_storage.json");
    std::vector<std::uint8_t> parameters(512, 0);
    ASSERT_EQ(send("vault1-A@fc0", 0x64, Mode::DATA_IN, parameters).completion.commandStatus, 0);
    EXPECT_EQ(text(parameters.data(), 82, 32), "VAULT 2040");
    const char access[] = "NEW-ACCESS";
    // sizeof counts the terminating null; minus one, the 10 characters go to bytes 140-149 and the
    // byte after them keeps its sensed value.
    std::copy(access, access + sizeof access - 1, parameters.begin() + 140);
    parameters[14] = 3;  // rebuild priority
    const auto set = send("vault1-A@fc0", 0x63, Mode::DATA_OUT, parameters);
    EXPECT_EQ(set.completion.commandStatus, 0);
    EXPECT_TRUE(set.changed);
    std::vector<std::uint8_t> readBack(512, 0);
    ASSERT_EQ(send("vault1-B@fc0", 0x64, Mode::DATA_IN, readBack).completion.commandStatus, 0);
    EXPECT_EQ(readBack, parameters);
    EXPECT_EQ(m_document["storage_systems"][0]["controller_parameters"]["sAccessID"], "NEW-ACCESS");
}

// A storage system whose fixture keeps an empty server-name table reads as
// one that holds no name: all zeros, with nothing copied from an empty text.
TEST_F(BmicCommands, AnEmptyServerNameTableReadsAsNoName) {
    load("capture_storage_system.json");
    // Set after load without rebuilding the model, as executeBmic is handed the document itself.
    m_document["storage_systems"][0]["server_names"] = "";
    std::vector<std::uint8_t> table(2048, 0xEE);
    ASSERT_EQ(send("vault1-A@fc0", 0xD7, Mode::DATA_IN, table).completion.commandStatus, CommandStatus::SUCCESS);
    EXPECT_EQ(table, std::vector<std::uint8_t>(2048, 0));
}

TEST_F(BmicCommands, LogicalDriveCommandsAreAddressedByUnit) {
    load("raid_levels.json");
    std::vector<std::uint8_t> config(512, 0);
    ASSERT_EQ(send("slot3", 0x50, Mode::DATA_IN, config, 3).completion.commandStatus, 0);
    // One bit per drive: 0x780 has bits 7 to 10 set, so unit 3 lies on drives 7, 8, 9 and 10.
    EXPECT_EQ(get(config.data(), 46, 4), 0x780u);
    std::vector<std::uint8_t> identify(512, 0);
    ASSERT_EQ(send("slot3", 0x10, Mode::DATA_IN, identify, 2).completion.commandStatus, 0);
    EXPECT_EQ(text(identify.data(), 30, 64), "archive");
}

TEST_F(BmicCommands, ADrivesOwnRecordWithNoAssignedDrivesDeletesIt) {
    load("logical_drive_deletion.json");
    auto drivesOfArrayA = [this]() {
        std::vector<std::uint64_t> numbers;
        for (const auto& drive : m_document["controllers"][0]["arrays"][0]["logical_drives"])
            numbers.push_back(drive["number"].get<std::uint64_t>());
        return numbers;
    };
    std::vector<std::uint8_t> config(512, 0);
    ASSERT_EQ(send("slot1", 0x50, Mode::DATA_IN, config, 2).completion.commandStatus, 0);
    // If the count were zero already, clearing it below would change nothing and the test would
    // prove nothing.
    ASSERT_NE(get(config.data(), 10, 2), 0u);
    StandInTest::put(config.data(), 10, 2, 0);  // wAssignedDrives
    const auto result = send("slot1", 0x51, Mode::DATA_OUT, config, 2);
    EXPECT_EQ(result.completion.commandStatus, 0);
    EXPECT_TRUE(result.changed);
    // The array outlives the deleted unit 2, because units 0 and 1 are still on it.
    EXPECT_EQ(drivesOfArrayA(), (std::vector<std::uint64_t>{0, 1}));
    EXPECT_EQ(m_document["controllers"][0]["arrays"].size(), 3u);
}

// The program byte-reverses the drive number of IDENTIFY PHYSICAL DRIVE for a
// storage system's controller (the number in the low byte) and not for a
// local controller (the number in the high byte).
TEST_F(BmicCommands, IdentifyPhysicalDriveReadsTheDriveNumberAsEachControllerKindTakesIt) {
    struct Case {
        const char* fixture;
        const char* target;
        std::uint32_t parameter;
        std::uint8_t bay;  // bPhysicalBay of the drive the fixture places there
    };
    // 0x00000003 and 0x03000000 both mean drive 3, in bay 4 in both fixtures. Drive 8 in bay 3
    // shows that the bay is looked up and is not just the drive number plus one.
    const Case cases[] = {
        {"capture_storage_system.json", "vault1-A@fc0", 0x00000003, 4},
        {"capture_storage_system.json", "vault1-B@fc0", 0x00000005, 6},
        {"capture_arrays_and_spares.json", "slot3", 0x03000000, 4},
        {"capture_arrays_and_spares.json", "slot3", 0x08000000, 3},
    };
    for (const Case& c : cases) {
        load(c.fixture);
        std::vector<std::uint8_t> data(2048, 0);
        // Built by hand because send cannot pass the parameter that carries the drive number.
        BmicCall call;
        call.opcode = 0x15;
        call.parameter = c.parameter;
        call.mode = Mode::DATA_IN;
        call.data = data.data();
        call.dataLength = static_cast<std::uint32_t>(data.size());
        const auto result = executeBmic(m_document, *m_model.find(m_model.handleOf(c.target)), call);
        EXPECT_EQ(result.completion.commandStatus, CommandStatus::SUCCESS) << c.target << " " << c.parameter;
        EXPECT_EQ(data[115], c.bay) << c.target << " " << c.parameter;
    }
}

}  // namespace

}  // namespace bmic_commands_test
