// The access objects against the stand-in: each request reaches the library
// with the control code, transfer mode, record length and fields its
// direction and kind call for (checked in the stand-in's command log), and
// the completion comes back into the caller's request.
#include "commands/device_access.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "testing/stand_in_handles.h"
#include "testing/stand_in_run.h"

namespace device_access_test {

using StandInTest::ChildChecks;

namespace {

// Scenarios of this file against the stand-in.
class DeviceAccessRun : public StandInRun {};

constexpr std::uint8_t IDENTIFY_CONTROLLER = 0x11;
constexpr std::uint8_t SENSE_CONTROLLER_PARAMETERS = 0x64;
constexpr std::uint32_t IDENTIFY_CONTROLLER_SIZE = 4096;
constexpr std::uint8_t INQUIRY[6] = {0x12, 0, 0, 0, 36, 0};
constexpr std::uint8_t TEST_UNIT_READY[6] = {};

struct BmicRow {
    const char* name;
    std::int32_t direction;
    const char* mode;
    const char* dir;
};
// BMIC direction -> transfer mode.
const BmicRow BMIC_ROWS[] = {
    {"data in", BmicDirection::DATA_IN, "0x01", "in"},
    {"data out", BmicDirection::DATA_OUT, "0x02", "out"},
    {"no data", BmicDirection::NO_DATA, "0x03", "none"},
    {"unknown direction", 7, "0x03", "none"},
};

[[noreturn]] void bmicDirections() {
    ChildChecks checks;
    void* handle = StandInHandles::controller();
    checks.expect(handle != nullptr, "no controller");
    ConcreteBMICDevice device(handle, false, 32, 128);
    for (const auto& row : BMIC_ROWS) {
        std::vector<std::uint8_t> data(IDENTIFY_CONTROLLER_SIZE, 0);
        std::uint8_t sense[SENSE_BUFFER_SIZE] = {};
        BmicRequest request;
        request.direction = row.direction;
        request.opcode = IDENTIFY_CONTROLLER;
        request.parameter = 0x01020304;
        request.unit = 0x0506;
        request.extraWord = 0x0708090A;
        request.timeout = 30;
        request.dataBuffer = data.data();
        request.dataLength = static_cast<std::uint32_t>(data.size());
        request.senseBuffer = sense;
        request.senseLength = SENSE_BUFFER_SIZE;
        const bool sent = device.send(request);
        checks.expect(request.lowLevelStatus == 0, std::string(row.name) + ": not delivered");
        // Only data in is a valid identify; the stand-in refuses the others
        // with command status 4, which the send does not look at.
        checks.expect(sent, std::string(row.name) + ": send answered false");
        if (row.direction == BmicDirection::DATA_IN)
            checks.expect(request.commandStatus != 4, "identify refused");
    }
    checks.finish();
}

TEST_F(DeviceAccessRun, BmicRequestsReachTheLibraryWithTheirModeAndFields) {
    environment("raid_levels.json");
    EXPECT_CHILD_PASSES(bmicDirections());
    const auto lines = logged("control");
    ASSERT_EQ(lines.size(), std::size(BMIC_ROWS));
    for (std::size_t i = 0; i < std::size(BMIC_ROWS); ++i) {
        SCOPED_TRACE(BMIC_ROWS[i].name);
        auto line = lines[i];
        EXPECT_EQ(line["target"], "slot3");
        EXPECT_EQ(line["code"], "0x8001");
        EXPECT_EQ(line["mode"], BMIC_ROWS[i].mode);
        EXPECT_EQ(line["dir"], BMIC_ROWS[i].dir);
        EXPECT_EQ(line["rlen"], "56");
        EXPECT_EQ(line["opcode"], "0x11");
        EXPECT_EQ(line["param"], "0x01020304");
        EXPECT_EQ(line["unit"], "0x0506");
        EXPECT_EQ(line["extra"], "0x0708090A");
        EXPECT_EQ(line["dlen"], "4096");
        EXPECT_EQ(line["timeout"], "30");
    }
    EXPECT_EQ(lines[1].at("cmdstatus"), "0x0004") << "identify refused as data out";
}

struct ScsiRow {
    const char* name;
    std::int32_t direction;
    const char* mode;
};
// SCSI direction -> transfer mode of a controller's SCSI access.
const ScsiRow SCSI_ROWS[] = {
    {"data in", ScsiDirection::DATA_IN, "0x01"},
    {"extended data in", ScsiDirection::EXTENDED_DATA_IN, "0x51"},
    {"data out", ScsiDirection::DATA_OUT, "0x02"},
    {"extended data out", ScsiDirection::EXTENDED_DATA_OUT, "0x52"},
    {"no data", ScsiDirection::NO_DATA, "0x03"},
};

ScsiRequest scsiRequest(const std::uint8_t* cdb, std::uint8_t length, std::int32_t direction, std::uint8_t* data,
                        std::uint32_t dataLength, std::uint8_t* sense) {
    ScsiRequest request;
    request.direction = direction;
    request.setCdb(cdb, length);
    request.dataBuffer = data;
    request.dataLength = dataLength;
    request.senseBuffer = sense;
    request.senseLength = SENSE_BUFFER_SIZE;
    request.timeout = 9;
    return request;
}

[[noreturn]] void scsiDirections() {
    ChildChecks checks;
    ConcreteSCSIDevice device(StandInHandles::controller());
    for (const auto& row : SCSI_ROWS) {
        std::uint8_t data[36] = {};
        std::uint8_t sense[SENSE_BUFFER_SIZE] = {};
        auto request = scsiRequest(INQUIRY, sizeof INQUIRY, row.direction, data, sizeof data, sense);
        device.send(request);
        checks.expect(request.lowLevelStatus == 0, std::string(row.name) + ": not delivered");
        if (row.direction == ScsiDirection::DATA_IN)
            checks.expect(std::string(reinterpret_cast<char*>(data + 8), 3) == "VXW", "inquiry vendor");
    }
    checks.finish();
}

TEST_F(DeviceAccessRun, ScsiRequestsChooseTheirModeByDirection) {
    environment("raid_levels.json");  // its controller offers the extended modes
    EXPECT_CHILD_PASSES(scsiDirections());
    const auto lines = logged("control");
    ASSERT_EQ(lines.size(), std::size(SCSI_ROWS));
    for (std::size_t i = 0; i < std::size(SCSI_ROWS); ++i) {
        SCOPED_TRACE(SCSI_ROWS[i].name);
        auto line = lines[i];
        EXPECT_EQ(line["code"], "0x8002");
        EXPECT_EQ(line["mode"], SCSI_ROWS[i].mode);
        EXPECT_EQ(line["rlen"], "56");
        EXPECT_EQ(line["cdb"], "120000002400");
        EXPECT_EQ(line["dlen"], "36");
        EXPECT_EQ(line["timeout"], "9");
    }
    // The extended modes were offered, so the capability record was read for
    // each of them.
    EXPECT_EQ(logged("getinfo").size(), 2u);
}

[[noreturn]] void extendedModeNotOffered() {
    ChildChecks checks;
    ConcreteSCSIDevice device(StandInHandles::controller());
    for (const std::int32_t direction : {ScsiDirection::EXTENDED_DATA_IN, ScsiDirection::EXTENDED_DATA_OUT}) {
        std::uint8_t sense[SENSE_BUFFER_SIZE] = {};
        auto request = scsiRequest(TEST_UNIT_READY, sizeof TEST_UNIT_READY, direction, nullptr, 0, sense);
        request.commandStatus = 7;
        request.scsiStatus = 7;
        request.senseLength = 5;
        checks.expect(!device.send(request), "sent without the extended mode");
        checks.expect(request.commandStatus == 0 && request.scsiStatus == 0, "statuses not cleared");
        checks.expect(request.senseLength == 5, "sense length touched");
        checks.expect(request.lowLevelStatus == 0, "low-level status set");
    }
    checks.finish();
}

TEST_F(DeviceAccessRun, ExtendedScsiModesAreNotSentWhereTheDriverLacksThem) {
    environment("empty_controller.json");
    EXPECT_CHILD_PASSES(extendedModeNotOffered());
    EXPECT_TRUE(logged("control").empty());
    EXPECT_EQ(logged("getinfo").size(), 2u);
}

[[noreturn]] void deliveryFailures() {
    ChildChecks checks;
    void* handle = StandInHandles::controller();
    ConcreteBMICDevice bmic(handle, false, 32, 128);
    std::uint8_t data[64] = {};
    std::uint8_t sense[SENSE_BUFFER_SIZE] = {};
    BmicRequest request;
    request.opcode = SENSE_CONTROLLER_PARAMETERS;
    request.dataBuffer = data;
    request.dataLength = sizeof data;
    request.senseBuffer = sense;
    request.senseLength = SENSE_BUFFER_SIZE;
    request.scsiStatus = 0x44;
    request.commandStatus = 0x55;
    // First call: the library fails it with status 5.
    checks.expect(!bmic.send(request), "failed call answered true");
    checks.expect(request.lowLevelStatus == 5, "low-level status " + std::to_string(request.lowLevelStatus));
    checks.expect(request.scsiStatus == 0x44 && request.commandStatus == 0x55 && request.senseLength == 32,
                  "a failed call touched the completion");
    // Second call: CHECK CONDITION 6/29/00.
    request.lowLevelStatus = 0;
    checks.expect(!bmic.send(request), "CHECK CONDITION answered true");
    checks.expect(request.scsiStatus == 2, "SCSI status " + std::to_string(request.scsiStatus));
    checks.expect(request.commandStatus == 1, "command status " + std::to_string(request.commandStatus));
    checks.expect(request.senseLength == 18, "sense length " + std::to_string(request.senseLength));
    checks.expect((sense[2] & 0x0F) == 6 && sense[12] == 0x29, "sense data");
    checks.finish();
}

TEST_F(DeviceAccessRun, AFailedCallLeavesTheCompletionAndACheckConditionFillsIt) {
    environment("raid_levels.json", R"([{"opcode": "0x64", "nth": 1, "status": 5},
                                        {"opcode": "0x64", "nth": 2, "sense_key": 6, "asc": "0x29", "ascq": 0}])");
    EXPECT_CHILD_PASSES(deliveryFailures());
}

[[noreturn]] void vqRegisterBlock() {
    ChildChecks checks;
    ConcreteVQDevice device(StandInHandles::controller());
    std::uint8_t data[512] = {};
    ScsiRequest request;
    request.direction = ScsiDirection::DATA_IN;
    request.commandArea[AtaRegister::CURRENT + AtaRegister::SECTOR_COUNT] = 1;
    request.commandArea[AtaRegister::CURRENT + AtaRegister::COMMAND] = 0xEC;
    request.dataBuffer = data;
    request.dataLength = sizeof data;
    device.send(request);
    checks.expect(request.lowLevelStatus == 0, "not delivered");
    request.direction = ScsiDirection::DATA_OUT;  // a BMIC-style direction: no data
    device.send(request);
    request.direction = BmicDirection::DATA_OUT;
    device.send(request);
    checks.finish();
}

TEST_F(DeviceAccessRun, AnAtaRegisterBlockTravelsAsASixteenByteCommandBlock) {
    environment("raid_levels.json");
    EXPECT_CHILD_PASSES(vqRegisterBlock());
    const auto lines = logged("control");
    ASSERT_EQ(lines.size(), 3u);
    auto first = lines[0];
    EXPECT_EQ(first["code"], "0x8002");
    EXPECT_EQ(first["mode"], "0x01");
    EXPECT_EQ(first["cdb"], "0000000000000000" "000100000000EC00");
    EXPECT_EQ(first["senselen"], "0") << "no sense buffer for ATA";
    auto second = lines[1];
    EXPECT_EQ(second["mode"], "0x03");
    auto third = lines[2];
    EXPECT_EQ(third["mode"], "0x02");
}

[[noreturn]] void passThroughAndWrapped() {
    ChildChecks checks;
    // The storage system's controller, listed below the fibre host device.
    void* handle = StandInHandles::child(StandInHandles::controller(StandInHandles::ROOT_HOST_DEVICES),
                                         StandInHandles::REMOTE_DEVICE, 0);
    checks.expect(handle != nullptr, "no storage-system controller");

    ConcretePassThruDevice unset;
    std::uint8_t sense[SENSE_BUFFER_SIZE] = {};
    auto untouched = scsiRequest(TEST_UNIT_READY, sizeof TEST_UNIT_READY, ScsiDirection::NO_DATA, nullptr, 0, sense);
    untouched.scsiStatus = 0x33;
    checks.expect(!unset.send(untouched), "a pass-through device without a handle sent");
    checks.expect(untouched.scsiStatus == 0x33 && untouched.lowLevelStatus == 0, "request touched");

    ConcretePassThruDevice addressed({handle, 0x0000000100000000ull});
    checks.expect(addressed.target().address == 0x0000000100000000ull, "target");
    for (const std::int32_t direction :
         {ScsiDirection::DATA_IN, ScsiDirection::EXTENDED_DATA_IN, ScsiDirection::DATA_OUT, ScsiDirection::NO_DATA}) {
        std::uint8_t data[36] = {};
        auto request = scsiRequest(INQUIRY, sizeof INQUIRY, direction, data, sizeof data, sense);
        addressed.send(request);
        checks.expect(request.lowLevelStatus == 0, "pass-through not delivered");
        if (direction == ScsiDirection::DATA_IN)
            checks.expect(data[0] == 0x0D, "inquiry of the enclosure processor");
    }

    ConcreteC5PassThroughDevice wrapped(handle, 0x12);
    const std::uint8_t six[6] = {0x12, 0x01, 0x80, 0x00, 0xFF, 0x00};
    auto request = scsiRequest(six, sizeof six, ScsiDirection::DATA_IN, nullptr, 0, sense);
    wrapped.send(request);
    const std::uint8_t fourteen[14] = {0x12};
    auto tooLong = scsiRequest(fourteen, sizeof fourteen, ScsiDirection::DATA_IN, nullptr, 0, sense);
    checks.expect(!wrapped.send(tooLong), "a CDB the vendor block cannot hold was sent");
    BmicRequest bmic;
    bmic.scsiStatus = 0x21;
    checks.expect(!wrapped.send(bmic) && bmic.scsiStatus == 0x21, "the wrapped device's BMIC side sent");
    checks.expect(wrapped.transferSize(0x11) == 0 && wrapped.maxLogicalDrives() == 0, "BMIC side values");
    checks.finish();
}

TEST_F(DeviceAccessRun, PassThroughAndWrappedRequests) {
    environment("external_storage.json");
    EXPECT_CHILD_PASSES(passThroughAndWrapped());
    const auto lines = logged("control");
    ASSERT_EQ(lines.size(), 5u);
    const char* modes[] = {"0x01", "0x03", "0x02", "0x03"};
    for (std::size_t i = 0; i < 4; ++i) {
        auto line = lines[i];
        EXPECT_EQ(line["code"], "0x8005") << i;
        EXPECT_EQ(line["rlen"], "64") << i;
        EXPECT_EQ(line["mode"], modes[i]) << i;
        EXPECT_EQ(line["address"], "0x0000000100000000") << i;
        EXPECT_EQ(line["cdb"], "120000002400") << i;
    }
    auto wrapped = lines[4];
    EXPECT_EQ(wrapped["code"], "0x8002");
    EXPECT_EQ(wrapped["mode"], "0x01");
    EXPECT_EQ(wrapped["cdb"], "C51200120180" "00FF00" "00000000000000");
}

struct RescanRow {
    const char* name;
    const char* fixture;
    const char* faults;
    bool result;
    std::size_t controls;  // scan commands that reached the library
};

const RescanRow RESCAN_ROWS[] = {
    {"the controller scans", "raid_levels.json", "", true, 1},
    {"the driver refuses the rescan", "raid_levels.json", R"([{"entry": "setinfo", "status": 5}])", false, 0},
    {"no extended mode for the scan", "empty_controller.json", "", false, 0},
};

[[noreturn]] void rescan(bool expected) {
    ChildChecks checks;
    ConcreteSCSIDevice device(StandInHandles::controller());
    checks.expect(device.rescan() == expected, "rescan result");
    checks.finish();
}

TEST_F(DeviceAccessRun, ARescanAsksTheDriverThenTheController) {
    for (const auto& row : RESCAN_ROWS) {
        SCOPED_TRACE(row.name);
        std::remove(log().c_str());
        environment(row.fixture, row.faults);
        EXPECT_CHILD_PASSES(rescan(row.result));
        // No ASSERT in this loop: a child re-runs the rows before its own,
        // and a fatal failure there would keep it from its scenario.
        auto requests = logged("setinfo");
        EXPECT_EQ(requests.size(), 1u);
        if (requests.size() == 1) {
            EXPECT_EQ(requests[0]["class"], "0x6001");
            EXPECT_EQ(requests[0]["len"], "10");
        }
        auto scans = logged("control");
        EXPECT_EQ(scans.size(), row.controls);
        if (row.controls == 0 || scans.size() != row.controls) continue;
        EXPECT_EQ(scans[0]["mode"], "0x52");
        EXPECT_EQ(scans[0]["cdb"], "02000000000000000000000000000000");
        EXPECT_EQ(scans[0]["dlen"], "0");
    }
}

TEST(ConcreteBMICDeviceTable, TransferSizesAreRememberedPerOpcode) {
    ConcreteBMICDevice device(nullptr, true, 64, 256);
    EXPECT_TRUE(device.bigEndianDriveIndex());
    EXPECT_EQ(device.maxLogicalDrives(), 64);
    EXPECT_EQ(device.maxPhysicalDrives(), 256);
    EXPECT_EQ(device.transferSize(0x11), 0u) << "never set";
    device.setTransferSize(0x11, 4096);
    device.setTransferSize(0x64, 512);
    device.setTransferSize(0x11, 8192);
    EXPECT_EQ(device.transferSize(0x11), 8192u);
    EXPECT_EQ(device.transferSize(0x64), 512u);
    device.setHandle(reinterpret_cast<void*>(0x1234));
    EXPECT_EQ(device.handle(), reinterpret_cast<void*>(0x1234));
}

}  // namespace

}  // namespace device_access_test
