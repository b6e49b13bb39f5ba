// The host-device, adapter, CSMI-device and remote-device listings against
// the stand-in's fixtures.
#include "commands/controller_iterators.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "commands/drive_iterators.h"
#include "testing/stand_in_run.h"

namespace controller_iterators_test {

using StandInTest::ChildChecks;

namespace {

std::string text(const Common::string& value) { return std::string(value.c_str(), value.length()); }

std::string hex(const std::uint8_t* bytes, std::size_t count) {
    std::string out;
    char pair[3];
    for (std::size_t i = 0; i < count; ++i) {
        std::snprintf(pair, sizeof pair, "%02X", bytes[i]);
        out += pair;
    }
    return out;
}

[[noreturn]] void hostDevicesAndAdapters() {
    ChildChecks checks;
    HostDeviceIterator hosts;
    std::vector<std::uint16_t> slots;
    void* fibre = nullptr;
    for (auto it = hosts.begin(); it != hosts.end(); ++it) {
        slots.push_back(hosts.hostDeviceInfo(*it).slot);
        if (hosts.hostDeviceInfo(*it).slot == 6) fibre = *it;
    }
    checks.expect(slots.size() == 8, "every controller and adapter: " + std::to_string(slots.size()));
    checks.expect(slots[0] == 1 && slots[1] == 2 && slots[2] == 4, "in the library's order");
    checks.expect(fibre != nullptr && hex(hosts.fibreDeviceInfo(fibre).nodeWorldWideName, 8) == "50060B0000C2621A",
                  "node name");
    checks.expect(fibre != nullptr && hex(hosts.fibreDeviceInfo(fibre).portWorldWideName, 8) == "50060B0000C26218",
                  "port name");

    HostBusAdapterIterator adapters;
    std::vector<std::uint32_t> identifiers;
    for (auto it = adapters.begin(); it != adapters.end(); ++it)
        identifiers.push_back(adapters.hostDeviceInfo(*it).pciSubsystemId);
    checks.expect(identifiers == std::vector<std::uint32_t>{0x15900041, 0x15900046}, "only the supported range");
    void* stranger = reinterpret_cast<void*>(0x1234);
    checks.expect(adapters.hostDeviceInfo(stranger).pciSubsystemId == 0, "an unknown handle reads a zero record");
    checks.finish();
}

[[noreturn]] void csmiDevices() {
    ChildChecks checks;
    HostDeviceIterator hosts;
    void* controller = *hosts.begin();
    CSMIDeviceIterator devices(controller);
    std::vector<void*> handles(devices.begin(), devices.end());
    checks.expect(handles.size() == 2, "two CSMI devices");
    if (handles.size() == 2) {
        void* end = handles[0];
        checks.expect(devices.deviceType(end) == 0x10 && devices.deviceType(handles[1]) == 0x20, "device types");
        checks.expect(devices.phyIdentifier(end) == 3, "phy identifier");
        checks.expect(devices.portIdentifier(end) == 7, "port identifier from library byte 10");
        checks.expect(text(devices.sasAddress(end)) == "500605B000000001", "address text");
        checks.expect(text(devices.attachedSASAddress(end)) == "500605B0000000FF", "attached address text");
        std::uint64_t value = 0;
        devices.sasAddressValue(end, value);
        checks.expect(value == 0x01000000B0050650ull, "the first printed byte is the least significant");
    }
    void* stranger = reinterpret_cast<void*>(0x1234);
    std::uint64_t untouched = 77;
    devices.sasAddressValue(stranger, untouched);
    checks.expect(untouched == 77, "an unknown handle leaves the output alone");
    checks.expect(devices.deviceType(stranger) == 0 && devices.sasAddress(stranger).empty() &&
                      devices.attachedSASAddress(stranger).empty(),
                  "an unknown handle answers 0 and empty texts");
    checks.expect(std::vector<void*>(devices.begin(), devices.end()).size() == 2, "and is not added");
    checks.finish();
}

[[noreturn]] void remoteDevices(std::uint16_t hostSlot, std::vector<std::string> products, std::size_t drives) {
    ChildChecks checks;
    HostDeviceIterator hosts;
    void* host = nullptr;
    for (auto it = hosts.begin(); it != hosts.end(); ++it)
        if (hosts.hostDeviceInfo(*it).slot == hostSlot) host = *it;
    RemoteDeviceIterator remote(host);
    std::vector<std::string> found;
    for (auto it = remote.begin(); it != remote.end(); ++it)
        found.push_back(std::string(remote.info(*it).productId, strnlen(remote.info(*it).productId, 16)));
    checks.expect(found == products, "remote devices: " + std::to_string(found.size()));
    if (remote.begin() != remote.end()) {
        void* first = *remote.begin();
        checks.expect(remote.info(first).deviceType == 12, "a storage array controller device");
        PhysicalDriveIterator physical(first);
        checks.expect(std::vector<void*>(physical.begin(), physical.end()).size() == drives,
                      "the storage system's drives below its controller");
    }
    checks.finish();
}

// (slot, access identifier) of each array controller listed.
[[noreturn]] void arrayControllers(std::vector<std::pair<std::uint16_t, std::string>> expected) {
    ChildChecks checks;
    ArrayControllerIterator controllers;
    std::vector<std::pair<std::uint16_t, std::string>> found;
    for (auto it = controllers.begin(); it != controllers.end(); ++it)
        found.emplace_back(controllers.hostDeviceInfo(*it).slot, text(controllers.accessID(*it)));
    checks.expect(found == expected, "array controllers: " + std::to_string(found.size()));
    checks.expect(controllers.accessID(reinterpret_cast<void*>(0x1234)).empty(), "unknown handle: empty text");
    HostDeviceIterator hosts;
    checks.expect(std::vector<void*>(hosts.begin(), hosts.end()).size() == 8, "every host device is still listed");
    checks.finish();
}

using ControllerIterators = StandInRun;

TEST_F(ControllerIterators, ArrayControllersAnswerSenseControllerParameters) {
    environment("iterator_objects.json");
    // Six characters and NULs; sixteen characters with no NUL stop before
    // the boot volume that follows them.
    EXPECT_CHILD_PASSES(arrayControllers({{1, "ABCDEF"}, {2, "0123456789ABCDEF"}}));
    std::vector<std::string> asked;
    for (const auto& line : logged("control")) {
        asked.push_back(line.at("target"));
        EXPECT_EQ(line.at("opcode"), "0x64");
        EXPECT_EQ(line.at("dir"), "in");
        EXPECT_EQ(line.at("dlen"), "512");
    }
    // The EISA board never receives the command.
    EXPECT_EQ(asked, (std::vector<std::string>{"slot1", "slot2"}));
}

TEST_F(ControllerIterators, AControllerThatRefusesTheCommandIsNotAnArrayController) {
    environment("iterator_objects.json",
                R"([{"code": "0x8001", "opcode": "0x64", "target": "slot2", "command_status": 4}])");
    EXPECT_CHILD_PASSES(arrayControllers({{1, "ABCDEF"}}));
}

TEST_F(ControllerIterators, HostDevicesAndSupportedAdapters) {
    environment("iterator_objects.json");
    EXPECT_CHILD_PASSES(hostDevicesAndAdapters());
}

TEST_F(ControllerIterators, CsmiDevicesBelowAController) {
    environment("iterator_objects.json");
    EXPECT_CHILD_PASSES(csmiDevices());
}

TEST_F(ControllerIterators, RemoteDevicesOtherThanArrayControllers) {
    environment("iterator_objects.json");
    // "ARRAY CONTROLLER" and a device of type 0 are skipped; one character
    // of difference is enough to be kept.
    EXPECT_CHILD_PASSES(remoteDevices(6, {"VXW VAULT 2040", "ARRAY CONTROLLEX"}, 0));
}

TEST_F(ControllerIterators, ExternalStorageReachedThroughBothControllers) {
    environment("external_storage.json");
    EXPECT_CHILD_PASSES(remoteDevices(2, {"VXW VAULT 2040  ", "VXW VAULT 2040  "}, 6));
}

TEST_F(ControllerIterators, ALibraryThatDoesNotLoadListsNothing) {
    environment("iterator_objects.json", "", {{"KRNVXM_INIT_STATUS", "0x80000003"}});
    EXPECT_CHILD_PASSES(remoteDevices(6, {}, 0));
}

}  // namespace

}  // namespace controller_iterators_test
