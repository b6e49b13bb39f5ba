// The program's request records against the stand-in, which reads and writes
// them by byte offset: a field at the wrong place on either side shows up as
// a wrong answer here. Each scenario runs in a fresh child, as in the binding
// tests.
#include "commands/vexmar_requests.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "commands/vexmar_library.h"
#include "testing/test_support.h"

namespace vexmar_requests_test {

using StandInTest::ChildChecks;
using StandInTest::get;

namespace {

void* firstChild(ChildChecks& checks, void* parent, std::uint32_t type) {
    void* child = nullptr;
    checks.expect(VexmarLibrary::enumObject(parent, type, 0, &child, 0, 0) == 0, "enumerate " + std::to_string(type));
    return child;
}

void* firstHostDevice(ChildChecks& checks, std::uint32_t rootType) {
    checks.expect(VexmarLibrary::load() == 0, "load");
    void* root = nullptr;
    checks.expect(VexmarLibrary::openObject(nullptr, rootType, &root, 0, 0) == 0, "open root");
    void* host = firstChild(checks, root, 0x8000);
    VexmarLibrary::closeObject(root);
    return host;
}

std::uint32_t send(void* handle, std::uint32_t code, std::uint32_t mode, void* request, std::uint32_t size) {
    std::uint32_t length = size;
    return VexmarLibrary::controlObject(handle, code, mode, request, &length, nullptr, 0);
}

[[noreturn]] void bmicRequests() {
    ChildChecks checks;
    void* controller = firstHostDevice(checks, 0x4002);
    std::uint8_t identify[512] = {};
    std::uint8_t sense[32] = {};
    VexmarBmicRequest request{};
    request.opcode = 0x11;
    request.dataBuffer = identify;
    request.dataLength = sizeof identify;
    request.senseBuffer = sense;
    request.senseLength = sizeof sense;
    request.scsiStatus = 0xEE;
    request.commandStatus = 0xEEEE;
    checks.expect(send(controller, VexmarControl::BMIC, VexmarControl::MODE_READ, &request, sizeof request) == 0,
                  "identify delivered");
    checks.expect(request.scsiStatus == 0 && request.commandStatus == 0 && request.senseLength == 0,
                  "identify completed");
    // IDENTIFY_CONTROLLER: configured logical drives at 0, drive map at 18,
    // total structure length at 196 (hand-read from the layout table).
    checks.expect(identify[0] == 4, "four logical drives");
    checks.expect(get(identify, 18, 4) == 0x0FFF, "twelve drives present");
    checks.expect(get(identify, 196, 4) == 512, "total structure length");

    // The second identify meets the injected unit attention.
    std::memset(identify, 0, sizeof identify);
    request.senseLength = sizeof sense;
    checks.expect(send(controller, VexmarControl::BMIC, VexmarControl::MODE_READ, &request, sizeof request) == 0,
                  "second identify delivered");
    checks.expect(request.scsiStatus == 2, "CHECK CONDITION");
    checks.expect(request.commandStatus == 1, "target status");
    checks.expect(request.senseLength == 18, "fixed-format sense length");
    checks.expect((sense[2] & 0x0F) == 6 && sense[12] == 0x29 && sense[13] == 0x02, "unit attention 29/02");

    // Logical drive 3 by its unit: RAID 10 over drives 7 to 10.
    std::uint8_t config[512] = {};
    VexmarBmicRequest logical{};
    logical.opcode = 0x50;
    logical.unit = 3;
    logical.dataBuffer = config;
    logical.dataLength = sizeof config;
    logical.senseBuffer = sense;
    logical.senseLength = sizeof sense;
    checks.expect(send(controller, VexmarControl::BMIC, VexmarControl::MODE_READ, &logical, sizeof logical) == 0,
                  "logical drive configuration");
    checks.expect(get(config, 46, 4) == 0x780 && get(config, 12, 2) == 2, "RAID 10 over drives 7 to 10");

    // An opcode the stand-in does not know is a delivered, invalid command.
    VexmarBmicRequest unknown = logical;
    unknown.opcode = 0xEB;
    unknown.senseLength = sizeof sense;
    checks.expect(send(controller, VexmarControl::BMIC, VexmarControl::MODE_READ, &unknown, sizeof unknown) == 0,
                  "unknown opcode delivered");
    checks.expect(unknown.commandStatus == 4 && unknown.scsiStatus == 0, "invalid command");

    // A request length other than the record's is refused before anything is done.
    VexmarBmicRequest refused = logical;
    refused.scsiStatus = 0xEE;
    checks.expect(send(controller, VexmarControl::BMIC, VexmarControl::MODE_READ, &refused, 48) != 0, "short record");
    checks.expect(refused.scsiStatus == 0xEE, "refused request untouched");
    checks.finish();
}

[[noreturn]] void scsiRequests() {
    ChildChecks checks;
    void* controller = firstHostDevice(checks, 0x4002);
    void* drive = firstChild(checks, controller, 0x8005);
    const std::uint8_t inquiry[6] = {0x12, 0, 0, 0, 96, 0};
    std::uint8_t data[96] = {};
    std::uint8_t sense[32] = {};
    VexmarScsiRequest request{};
    request.cdb = inquiry;
    request.cdbLength = sizeof inquiry;
    request.dataBuffer = data;
    request.dataLength = sizeof data;
    request.timeout = 15;
    request.senseBuffer = sense;
    request.senseLength = sizeof sense;
    request.scsiStatus = 0xEE;
    checks.expect(send(drive, VexmarControl::SCSI, VexmarControl::MODE_READ, &request, sizeof request) == 0,
                  "inquiry delivered");
    checks.expect(request.scsiStatus == 0 && request.commandStatus == 0, "inquiry completed");
    checks.expect(std::string(reinterpret_cast<char*>(data) + 16, 16) == "VXD1000S        ", "product identification");

    const std::uint8_t unknown[10] = {0xC7};
    request.cdb = unknown;
    request.cdbLength = sizeof unknown;
    request.senseLength = sizeof sense;
    checks.expect(send(drive, VexmarControl::SCSI, VexmarControl::MODE_READ, &request, sizeof request) == 0,
                  "unknown command delivered");
    checks.expect(request.scsiStatus == 2 && request.commandStatus == 1, "CHECK CONDITION");
    checks.expect(request.senseLength == 18 && sense[2] == 5 && sense[12] == 0x20, "invalid command operation code");

    void* logicalDrive = firstChild(checks, controller, 0x8003);
    const std::uint8_t capacity[10] = {0x25};
    std::uint8_t answer[8] = {};
    request.cdb = capacity;
    request.cdbLength = sizeof capacity;
    request.dataBuffer = answer;
    request.dataLength = sizeof answer;
    checks.expect(send(logicalDrive, VexmarControl::SCSI, VexmarControl::MODE_READ, &request, sizeof request) == 0,
                  "read capacity");
    // Logical drive 0 has 585871964 blocks: the last is 0x22EBB25B, big-endian on the wire.
    checks.expect(answer[0] == 0x22 && answer[1] == 0xEB && answer[2] == 0xB2 && answer[3] == 0x5B, "last block");
    checks.expect(answer[6] == 0x02 && answer[7] == 0x00, "block length 512");
    checks.finish();
}

[[noreturn]] void addressedRequests() {
    ChildChecks checks;
    void* host = firstHostDevice(checks, 0x4001);
    void* remote = firstChild(checks, host, 0xC001);
    const std::uint8_t inquiry[6] = {0x12, 0, 0, 0, 36, 0};
    std::uint8_t data[36] = {};
    std::uint8_t sense[32] = {};
    VexmarPassThruRequest request{};
    request.targetAddress = 0x0000000100000000ull;
    request.cdb = inquiry;
    request.cdbLength = sizeof inquiry;
    request.dataBuffer = data;
    request.dataLength = sizeof data;
    request.senseBuffer = sense;
    request.senseLength = sizeof sense;
    request.scsiStatus = 0xEE;
    checks.expect(send(remote, VexmarControl::ADDRESSED_SCSI, VexmarControl::MODE_READ, &request, sizeof request) == 0,
                  "addressed inquiry delivered");
    checks.expect(request.scsiStatus == 0 && request.commandStatus == 0, "addressed inquiry completed");
    checks.expect(data[0] == 13, "enclosure services device");
    checks.expect(std::string(reinterpret_cast<char*>(data) + 16, 16) == "VAULT 2040 SEP  ", "its product");
    request.targetAddress = 0x0000000200000000ull;
    checks.expect(send(remote, VexmarControl::ADDRESSED_SCSI, VexmarControl::MODE_READ, &request, sizeof request) == 0,
                  "nobody at that address, still delivered");
    checks.expect(request.commandStatus == 4, "invalid for an empty address");
    checks.finish();
}

[[noreturn]] void romVariables() {
    ChildChecks checks;
    checks.expect(VexmarLibrary::load() == 0, "load");
    checks.expect(VexmarLibrary::supportsEVs() != VexmarLibrary::STATUS_NOT_BOUND, "ROM variables supported");
    // {name pointer, data pointer, 32-bit length, 4 reserved bytes}: the
    // record belongs to the Common library, so it is laid out here by hand.
    auto variable = [](const char* name, std::uint8_t* data, std::uint32_t size, std::uint32_t mode) {
        std::uint8_t record[24] = {};
        std::memcpy(record, &name, 8);
        std::memcpy(record + 8, &data, 8);
        std::memcpy(record + 16, &size, 4);
        std::uint32_t length = sizeof record;
        return VexmarLibrary::controlObject(nullptr, VexmarControl::ROM_VARIABLE, mode, record, &length, nullptr, 0);
    };
    std::uint8_t records[256] = {};
    checks.expect(variable("KRHORD", records, sizeof records, VexmarControl::MODE_READ) == 0, "read KRHORD");
    checks.expect(records[0] == 0x15 && records[3] == 0x03 && records[7] == 1, "first boot record");
    std::uint8_t order[16] = {1, 0, 2, 3, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    checks.expect(variable("KRHIPL", order, sizeof order, VexmarControl::MODE_WRITE) == 0, "write KRHIPL");
    std::uint8_t readBack[16] = {};
    checks.expect(variable("KRHIPL", readBack, sizeof readBack, VexmarControl::MODE_READ) == 0, "read KRHIPL");
    checks.expect(std::memcmp(order, readBack, sizeof order) == 0, "KRHIPL as written");
    checks.expect(variable("NOSUCH", readBack, 1, VexmarControl::MODE_READ) != 0, "an unknown variable fails");
    checks.finish();
}

class VexmarRequests : public ::testing::Test {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }

    void environment(const char* fixture, const char* faults = "") {
        for (const char* name : {"KRNVXM_STATE", "KRNVXM_FAULTS", "KRNVXM_INIT_STATUS", "KRNVXM_TEST_CRASH_BEFORE_RENAME"})
            unsetenv(name);
        setenv("LD_LIBRARY_PATH", KRNVXM_DIRECTORY, 1);
        setenv("KRNVXM_FIXTURE", StandInTest::fixturePath(fixture).c_str(), 1);
        setenv("KRNVXM_LOG", m_directory.file("commands.log").c_str(), 1);
        if (*faults != '\0') setenv("KRNVXM_FAULTS", faults, 1);
    }

    StandInTest::SharedScratchDirectory m_directory;
};

TEST_F(VexmarRequests, BmicRecord) {
    environment("raid_levels.json", R"([{"opcode": "0x11", "nth": 2, "sense_key": 6, "asc": "0x29", "ascq": 2}])");
    EXPECT_EXIT(bmicRequests(), ::testing::ExitedWithCode(0), "");
    const auto controls = StandInTest::logEntries(StandInTest::readLog(m_directory.file("commands.log")), "control");
    ASSERT_GE(controls.size(), 3u);
    EXPECT_EQ(controls[2].at("opcode"), "0x50");
    EXPECT_EQ(controls[2].at("unit"), "0x0003");
    EXPECT_EQ(controls[2].at("dlen"), "512");
}

TEST_F(VexmarRequests, ScsiRecord) {
    environment("raid_levels.json");
    EXPECT_EXIT(scsiRequests(), ::testing::ExitedWithCode(0), "");
    const auto controls = StandInTest::logEntries(StandInTest::readLog(m_directory.file("commands.log")), "control");
    ASSERT_FALSE(controls.empty());
    EXPECT_EQ(controls[0].at("cdb"), "120000006000");
    EXPECT_EQ(controls[0].at("timeout"), "15");
}

TEST_F(VexmarRequests, PassThroughRecord) {
    environment("external_storage.json");
    EXPECT_EXIT(addressedRequests(), ::testing::ExitedWithCode(0), "");
    const auto controls = StandInTest::logEntries(StandInTest::readLog(m_directory.file("commands.log")), "control");
    ASSERT_FALSE(controls.empty());
    EXPECT_EQ(controls[0].at("target"), "vault1-A@fc0");
    EXPECT_EQ(controls[0].at("address"), "0x0000000100000000");
}

TEST_F(VexmarRequests, RomVariableRequests) {
    environment("raid_levels.json");
    EXPECT_EXIT(romVariables(), ::testing::ExitedWithCode(0), "");
}

}  // namespace

}  // namespace vexmar_requests_test
