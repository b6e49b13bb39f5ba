#include "library.h"

#include <gtest/gtest.h>

#include <cstring>

#include "status_codes.h"
#include "testing/test_support.h"

namespace library_test {

using namespace StandIn;
using StandInTest::get;
using StandInTest::put;
using StandInTest::putPointer;

namespace {

// A 56-byte BMIC request record built by hand at the record's offsets.
struct BmicRecord {
    std::uint8_t bytes[56] = {};
    std::uint8_t sense[32] = {};
    BmicRecord(std::uint8_t opcode, std::uint16_t unit, std::vector<std::uint8_t>& data) {
        bytes[0] = opcode;
        put(bytes, 8, 2, unit);
        putPointer(bytes, 16, data.data());
        put(bytes, 24, 4, data.size());
        putPointer(bytes, 32, sense);
        put(bytes, 40, 4, sizeof sense);
    }
};

class LibraryTest : public ::testing::Test {
protected:
    Settings settings(const std::string& fixture) {
        Settings result;
        result.fixturePath = StandInTest::fixturePath(fixture);
        result.logPath = m_directory.file("commands.log");
        return result;
    }
    std::uint32_t bmic(Library& library, void* handle, BmicRecord& record, std::uint32_t mode) {
        std::uint32_t length = sizeof record.bytes;
        return library.controlObject(handle, ControlCode::BMIC, mode, record.bytes, &length);
    }
    void* firstController(Library& library, std::uint32_t rootType) {
        void* root = nullptr;
        EXPECT_EQ(library.openObject(nullptr, rootType, &root), Status::SUCCESS);
        void* controller = nullptr;
        EXPECT_EQ(library.enumObject(root, 0x8000, 0, &controller), Status::SUCCESS);
        EXPECT_EQ(library.closeObject(root), Status::SUCCESS);
        return controller;
    }
    StandInTest::ScratchDirectory m_directory;
};

TEST_F(LibraryTest, EnumerationEndsWithNoSuchObjectAndRootsAreClosedOnce) {
    Library library(settings("raid_levels.json"));
    EXPECT_EQ(library.initStatus(), Status::SUCCESS);
    void* root = nullptr;
    ASSERT_EQ(library.openObject(nullptr, 0x4002, &root), Status::SUCCESS);
    void* child = nullptr;
    EXPECT_EQ(library.enumObject(root, 0x8000, 0, &child), Status::SUCCESS);
    EXPECT_NE(child, nullptr);
    void* past = reinterpret_cast<void*>(0x1);
    EXPECT_EQ(library.enumObject(root, 0x8000, 1, &past), Status::NO_SUCH_OBJECT);
    EXPECT_EQ(past, reinterpret_cast<void*>(0x1));  // left alone when nothing is listed
    EXPECT_EQ(library.enumObject(root, 0x8003, 0, &past), Status::NO_SUCH_OBJECT);
    EXPECT_EQ(library.closeObject(root), Status::SUCCESS);
    EXPECT_EQ(library.closeObject(root), Status::INVALID_HANDLE);
    EXPECT_EQ(library.enumObject(root, 0x8000, 0, &child), Status::INVALID_HANDLE);
    void* none = reinterpret_cast<void*>(0x1);
    EXPECT_EQ(library.openObject(nullptr, 0x4007, &none), Status::NO_SUCH_OBJECT);
    EXPECT_EQ(none, nullptr);
}

TEST_F(LibraryTest, InformationRecordsNeedRoomForTheWholeRecord) {
    Library library(settings("raid_levels.json"));
    void* controller = firstController(library, 0x4001);
    std::vector<std::uint8_t> buffer(624, 0);
    std::uint32_t length = 100;
    EXPECT_EQ(library.getObjectInfo(controller, 1, buffer.data(), &length), Status::INVALID_PARAMETER);
    EXPECT_EQ(length, 624u);
    EXPECT_EQ(library.getObjectInfo(controller, 1, buffer.data(), &length), Status::SUCCESS);
    EXPECT_EQ(get(buffer.data(), 8, 2), 3u);
    length = 624;
    EXPECT_EQ(library.getObjectInfo(controller, 7, buffer.data(), &length), Status::INVALID_PARAMETER);
    std::uint8_t rescan[10] = {};
    std::uint32_t rescanLength = sizeof rescan;
    EXPECT_EQ(library.setObjectInfo(controller, 0x6001, rescan, &rescanLength), Status::SUCCESS);
    EXPECT_EQ(library.setObjectInfo(controller, 0x7777, rescan, &rescanLength), Status::INVALID_PARAMETER);
}

TEST_F(LibraryTest, BmicRequestsAreAnsweredInTheRecord) {
    Library library(settings("raid_levels.json"));
    void* controller = firstController(library, 0x4002);
    std::vector<std::uint8_t> identify(512, 0);
    BmicRecord record(0x11, 0, identify);
    record.bytes[44] = 0xEE;
    ASSERT_EQ(bmic(library, controller, record, Mode::DATA_IN), Status::SUCCESS);
    EXPECT_EQ(record.bytes[44], 0);            // SCSI status
    EXPECT_EQ(get(record.bytes, 46, 2), 0u);   // command status
    EXPECT_EQ(get(record.bytes, 40, 4), 0u);   // no sense returned
    EXPECT_EQ(identify[0], 4);
    std::vector<std::uint8_t> other(512, 0);
    BmicRecord unknown(0xEB, 0, other);
    ASSERT_EQ(bmic(library, controller, unknown, Mode::DATA_IN), Status::SUCCESS);
    EXPECT_EQ(get(unknown.bytes, 46, 2), CommandStatus::INVALID);
    std::uint32_t wrongLength = 48;
    EXPECT_EQ(library.controlObject(controller, ControlCode::BMIC, Mode::DATA_IN, record.bytes, &wrongLength),
              Status::INVALID_PARAMETER);
    EXPECT_EQ(bmic(library, reinterpret_cast<void*>(0x1234), record, Mode::DATA_IN), Status::INVALID_HANDLE);
    EXPECT_EQ(bmic(library, controller, record, 7), Status::INVALID_PARAMETER);
    std::uint32_t length = 56;
    EXPECT_EQ(library.controlObject(controller, 0x8009, 1, record.bytes, &length), Status::NOT_SUPPORTED);
}

TEST_F(LibraryTest, InjectedFaultsAnswerTheirStatusOrCompletion) {
    Settings faulty = settings("raid_levels.json");
    faulty.faults = R"([{"opcode": "0x11", "nth": 2, "sense_key": 6, "asc": "0x29", "ascq": 2},
                        {"opcode": "0x64", "status": "0x80000010"}])";
    Library library(faulty);
    void* controller = firstController(library, 0x4002);
    std::vector<std::uint8_t> data(512, 0);
    BmicRecord first(0x11, 0, data);
    ASSERT_EQ(bmic(library, controller, first, Mode::DATA_IN), Status::SUCCESS);
    EXPECT_EQ(first.bytes[44], 0);
    std::vector<std::uint8_t> untouched(512, 0);
    BmicRecord second(0x11, 0, untouched);
    ASSERT_EQ(bmic(library, controller, second, Mode::DATA_IN), Status::SUCCESS);
    EXPECT_EQ(second.bytes[44], 2);
    EXPECT_EQ(get(second.bytes, 46, 2), 1u);
    EXPECT_EQ(get(second.bytes, 40, 4), 18u);
    EXPECT_EQ(second.sense[2], 6);
    EXPECT_EQ(second.sense[12], 0x29);
    EXPECT_EQ(second.sense[13], 2);
    EXPECT_EQ(untouched, std::vector<std::uint8_t>(512, 0));
    BmicRecord delivery(0x64, 0, data);
    delivery.bytes[44] = 0xEE;
    EXPECT_EQ(bmic(library, controller, delivery, Mode::DATA_IN), 0x80000010u);
    EXPECT_EQ(delivery.bytes[44], 0xEE);  // a failed delivery leaves the completion fields alone
    const auto lines = StandInTest::logEntries(StandInTest::readLog(m_directory.file("commands.log")), "control");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].count("fault"), 0u);
    EXPECT_EQ(lines[1].at("fault"), "0");
    EXPECT_EQ(lines[1].at("sense"), "06/29/02");
    EXPECT_EQ(lines[2].at("fault"), "1");
    EXPECT_EQ(lines[2].at("status"), "0x80000010");
}

TEST_F(LibraryTest, RomVariablesAreReadWrittenAndSaved) {
    Settings saved = settings("raid_levels.json");
    saved.statePath = m_directory.file("state.json");
    Library library(saved);
    auto rom = [&](const char* name, std::uint8_t* data, std::uint32_t size, std::uint32_t mode) {
        std::uint8_t record[24] = {};
        putPointer(record, 0, name);
        putPointer(record, 8, data);
        put(record, 16, 4, size);
        std::uint32_t length = sizeof record;
        return library.controlObject(nullptr, ControlCode::ROM_VARIABLE, mode, record, &length);
    };
    std::uint8_t order[16] = {};
    ASSERT_EQ(rom("KRHIPL", order, sizeof order, Mode::DATA_IN), Status::SUCCESS);
    EXPECT_EQ(order[3], 0x03);
    EXPECT_EQ(order[4], 0xFF);
    std::uint8_t record[8] = {0x15, 0x90, 0x01, 0x03, 0x03, 0x05, 0x00, 0x01};
    std::uint8_t one = 0;
    ASSERT_EQ(rom("KRHORD", &one, 1, Mode::DATA_IN), Status::SUCCESS);
    EXPECT_EQ(one, 0x15);
    const std::uint8_t newOrder[4] = {2, 1, 0, 0xFF};
    ASSERT_EQ(rom("KRHIPL", const_cast<std::uint8_t*>(newOrder), sizeof newOrder, Mode::DATA_OUT), Status::SUCCESS);
    std::uint8_t readBack[16];
    std::memset(readBack, 0xAA, sizeof readBack);
    ASSERT_EQ(rom("KRHIPL", readBack, sizeof readBack, Mode::DATA_IN), Status::SUCCESS);
    EXPECT_EQ(readBack[0], 2);
    EXPECT_EQ(readBack[3], 0xFF);
    EXPECT_EQ(readBack[4], 0xAA);  // the variable is four bytes long now
    EXPECT_EQ(rom("NOSUCHVAR", record, sizeof record, Mode::DATA_IN), Status::NOT_FOUND);
    std::uint32_t length = 24;
    std::uint8_t request[24] = {};
    EXPECT_EQ(library.controlObject(reinterpret_cast<void*>(0x10), ControlCode::ROM_VARIABLE, 1, request, &length),
              Status::INVALID_PARAMETER);  // no name
    const Json state = Json::parse(StandInTest::readFile(saved.statePath));
    EXPECT_EQ(state["rom_variables"]["KRHIPL"], "020100FF");
    EXPECT_EQ(state["controllers"][0]["id"], "slot3");
}

TEST_F(LibraryTest, AFailedInitialisationAnswersEveryCall) {
    struct Case {
        const char* name;
        Settings settings;
        std::uint32_t expected;
    };
    Settings told = settings("raid_levels.json");
    told.initStatus = "0x80000003";
    Settings missing = settings("no-such-fixture.json");
    Settings badFaults = settings("raid_levels.json");
    badFaults.faults = "[{";
    Settings custom = settings("raid_levels.json");
    custom.initStatus = "17";
    const Case cases[] = {{"told to fail", told, 0x80000003},
                          {"missing fixture", missing, Status::INIT_FAILED},
                          {"bad fault rules", badFaults, Status::INIT_FAILED},
                          {"any status", custom, 17}};
    for (const auto& entry : cases) {
        Library library(entry.settings);
        EXPECT_EQ(library.initStatus(), entry.expected) << entry.name;
        void* root = nullptr;
        EXPECT_EQ(library.openObject(nullptr, 0x4002, &root), Status::NOT_INITIALISED) << entry.name;
        EXPECT_EQ(root, nullptr) << entry.name;
    }
}

TEST_F(LibraryTest, OptionalEntries) {
    Settings plain = settings("raid_levels.json");
    Library library(plain);
    char version[32];
    std::memset(version, 'x', sizeof version);
    EXPECT_EQ(library.getVersion(version, sizeof version), 1u);
    EXPECT_STREQ(version, "8.70.12.0");
    char tiny[4];
    EXPECT_EQ(library.getVersion(tiny, sizeof tiny), 1u);
    EXPECT_STREQ(tiny, "8.7");
    std::uint32_t value = 7;
    EXPECT_EQ(library.option(1, &value, 0), Status::SUCCESS);
    EXPECT_EQ(value, 1u);
    value = 0;
    EXPECT_EQ(library.option(1, &value, 1), Status::SUCCESS);
    value = 7;
    EXPECT_EQ(library.option(1, &value, 0), Status::SUCCESS);
    EXPECT_EQ(value, 0u);
    EXPECT_EQ(library.option(2, &value, 0), Status::INVALID_PARAMETER);
    EXPECT_EQ(library.supportsEVs(), Status::SUCCESS);
}

TEST_F(LibraryTest, LibraryWithoutSplitLogicalDriveTypes) {
    const std::string fixture = m_directory.file("fixture.json");
    Json document = Json::parse(StandInTest::readFile(StandInTest::fixturePath("raid_levels.json")));
    document["library"]["split_logical_drive_types"] = false;
    document["library"]["rom_variables_supported"] = false;
    StandInTest::writeFile(fixture, document.dump());
    Settings changed = settings("raid_levels.json");
    changed.fixturePath = fixture;
    Library library(changed);
    void* controller = firstController(library, 0x4002);
    void* child = nullptr;
    EXPECT_EQ(library.enumObject(controller, 0x8009, 0, &child), Status::NOT_AVAILABLE);
    EXPECT_EQ(library.enumObject(controller, 0x8003, 0, &child), Status::SUCCESS);
    EXPECT_EQ(library.supportsEVs(), Status::NOT_AVAILABLE);
}

}  // namespace

}  // namespace library_test
